// The object layer's MD2 reader. It reads the file with the byte rules both readers share, then
// the shared model building makes the mesh through the handles; a file it cannot take makes
// nothing.
#include "engine/objects/readers/md2_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/md2_model.h"
#include "engine/core/scene/maths.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/mesh/surface.h"
#include "platform/debug_log.h"
#include "platform/stream.h"

namespace {

void log_md2(const std::string& line) {
  if (TGlobal3D::Log_MD2) platform::DebugLog(line);
}

// The text with the characters of code 32 or below taken off both ends.
std::string trimmed(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string number(float v) { return std::to_string(v); }

void log_header(const md2::Header& h) {
  if (!TGlobal3D::Log_MD2) return;
  const std::pair<const char*, std::int32_t> fields[] = {
      {" skinwidth: ", h.skinwidth},       {" skinheight: ", h.skinheight},   {" framesize: ", h.framesize},
      {" num_skins: ", h.num_skins},       {" num_vertices: ", h.num_vertices}, {" num_st: ", h.num_st},
      {" num_tris: ", h.num_tris},         {" num_frames: ", h.num_frames},   {" offset_skins: ", h.offset_skins},
      {" offset_st: ", h.offset_st},       {" offset_tris: ", h.offset_tris}, {" offset_frames: ", h.offset_frames}};
  for (const auto& [label, value] : fields) platform::DebugLog(label + std::to_string(value));
}

// The reader's axis matrix, looked up once: the same turn as the handle's, without a lookup per
// vertex. Before a display opening has made the handle, the turn it starts with, so that a model
// stands the same way whenever it is loaded.
const Matrix* axis_turn() {
  const std::shared_ptr<TMatPtr>& axes = TGlobal3D::Matrix_MD2;
  if (axes) return TMatPtr::GetInstance(axes);
  static const Matrix start = md2::StartTurn();
  return &start;
}

// The whole stream, as platform::ReadAllRawBytes reads it, and the model with every frame's store
// through the axis matrix (false for a normal index past the table).
md2::Problem read_model(platform::Stream& stream, platform::RawBytes& bytes, md2::Model& model,
                        md2::Stores& stores) {
  bytes = platform::ReadAllRawBytes(stream);
  const md2::Problem problem = md2::Parse(bytes.data(), bytes.size(), true, model);
  if (problem != md2::Problem::kNone) return problem;
  const bool stored = md2::WriteFrameStores(model, axis_turn(), stores.pos, stores.nrm);
  return stored ? md2::Problem::kNone : md2::Problem::kInvalid;
}

// The object layer's objects for a model, made with their handles at once and joined to the lists
// through them; the mesh is named after the first frame, and with Log_MD2 the header and each
// frame are reported.
class ObjectBuilder : public md2::Builder {
 public:
  ObjectBuilder(const md2::Header& header, const std::shared_ptr<TEntity>& parent) : header_(header), parent_(parent) {}

  std::shared_ptr<TMesh> Made() const { return mesh_; }

  Mesh* MakeMesh() override {
    mesh_ = TMesh::NewMesh();
    mesh_->SetString(mesh_->class_name(), "Mesh");
    mesh_->AddParent(parent_);
    mesh_->EntityListAdd(HandleRegistry::entity_list, nullptr);
    log_header(header_);
    return mesh_->mesh();
  }
  Surface* MakeSurface(Mesh&) override { return mesh_->CreateSurface(nullptr)->instance; }
  Surface* MakeAnimSurface(Mesh&) override {
    std::shared_ptr<TSurface> a = TSurface::NewSurface();
    mesh_->MeshListAdd(mesh_->anim_surf_list, a);
    return a->instance;
  }
  void FrameRead(Mesh&, std::size_t k, const md2::Frame& f) override {
    if (k == 0) mesh_->SetString(mesh_->name(), trimmed(f.name));
    if (!TGlobal3D::Log_MD2) return;
    log_md2(" frames[" + std::to_string(k) + "].name: " + trimmed(f.name));
    log_md2(" scale: " + number(f.scale[0]) + ", " + number(f.scale[1]) + ", " + number(f.scale[2]));
    log_md2(" trans: " + number(f.translate[0]) + ", " + number(f.translate[1]) + ", " + number(f.translate[2]));
  }

 private:
  const md2::Header& header_;
  const std::shared_ptr<TEntity>& parent_;
  std::shared_ptr<TMesh> mesh_;
};

// Colours and second coordinates cover the vertex count once, as zeros.
std::shared_ptr<TMesh> build(const md2::Model& model, md2::Stores& stores, const std::shared_ptr<TEntity>& parent) {
  const std::size_t nv = model.vertex_position.size();
  stores.tex1.assign(nv * 2, 0.0f);
  stores.col.assign(nv * 4, 0.0f);
  ObjectBuilder make(model.header, parent);
  md2::BuildMesh(model, stores, make)->reset_bounds = 1;
  log_md2("");
  return make.Made();
}

}  // namespace

std::shared_ptr<TMesh> ReadMD2Stream(platform::Stream& stream, const std::shared_ptr<TEntity>& parent) {
  const std::int32_t version = stream.ReadInt();
  if (version != md2::kVersion) platform::DebugLog(" Invalid MD2 version: " + std::to_string(version));
  stream.Seek(0);
  platform::RawBytes bytes;
  md2::Model model;
  md2::Stores stores;
  // The frames are written before anything is made, so a bad normal index leaves nothing behind.
  switch (read_model(stream, bytes, model, stores)) {
    case md2::Problem::kNone: return build(model, stores, parent);
    case md2::Problem::kTruncated:
      log_md2(" MD2 load failed: the header or a table runs past the end of the file");
      throw platform::StreamReadException();
    case md2::Problem::kInvalid:
      log_md2(" MD2 load failed: a count, offset or index the file cannot mean, or more vertices than a surface holds");
      break;
    case md2::Problem::kTooLarge:
      // Said whatever the log switch: a file that reads well refused for its size would be a puzzle.
      platform::DebugLog(" MD2 load failed: " + std::to_string(model.header.num_frames) + " frames of " +
                         std::to_string(model.vertex_position.size()) +
                         " vertices (texture seams split) are more than " + std::to_string(bytes.size()) +
                         " bytes of file stand for");
      break;
  }
  return nullptr;
}

std::shared_ptr<TMesh> TMD2::LoadMD2FromStream(platform::Stream& stream, const std::string& url,
                                               const std::shared_ptr<TEntity>& parent) {
  if (stream.ReadInt() != md2::kMagic) {
    platform::DebugLog(" Invalid MD2 file: " + url);
    return nullptr;
  }
  return ReadMD2Stream(stream, parent);
}

// A file cut short is this command's failure: the stream is closed and Null comes back.
std::shared_ptr<TMesh> TMD2::LoadMD2(const std::string& url, const std::shared_ptr<TEntity>& parent) {
  std::unique_ptr<platform::Stream> stream = platform::ReadStream(url);
  if (!stream) {
    platform::DebugLog(" Invalid MD2 stream: " + url);
    return nullptr;
  }
  std::shared_ptr<TMesh> mesh;
  try {
    mesh = LoadMD2FromStream(*stream, url, parent);
  } catch (const platform::StreamException&) {
    mesh = nullptr;
  }
  stream->Close();
  return mesh;
}
