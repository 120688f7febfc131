// The object layer's B3D reader: the model building both readers share, with this layer's objects
// made through the flat creators and the handles, its log lines, its header checks and the model's
// folder current meanwhile; a load that fails frees all it made.
#include "engine/core/files/file.h"
#include "engine/objects/readers/b3d_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/bone.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/inspector/field_dump.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/material/texture.h"
#include "engine/core/readers/b3d_format.h"
#include "engine/core/readers/b3d_model.h"
#include "engine/core/readers/b3d_reader.h"
#include "platform/debug_log.h"
#include "platform/filesystem.h"
#include "platform/stream.h"

std::string TB3D::filepath;

namespace {

using b3d::ByteReader;
using b3d::FormatError;
using b3d::VertexTable;

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kMaxVersion = 99;

// Makes a folder current for the length of a read and puts the old one back on every way out.
class CurrentDirScope {
 public:
  explicit CurrentDirScope(const std::string& dir) : saved_(platform::CurrentDir()) {
    if (!dir.empty()) platform::ChangeDir(dir);
  }
  ~CurrentDirScope() { platform::ChangeDir(saved_); }
  CurrentDirScope(const CurrentDirScope&) = delete;
  CurrentDirScope& operator=(const CurrentDirScope&) = delete;

 private:
  std::string saved_;
};

// The frame rate as a whole number, for the log; any value a file holds (a vast one, NaN) gives one.
std::string fps_text(float fps) {
  if (!(std::fabs(fps) < 2e9f)) return "0";
  return std::to_string(long(fps));
}

void log_b3d(const std::string& line) {
  if (TGlobal3D::Log_B3D) platform::DebugLog(line);
}

using EntityHandle = std::shared_ptr<TEntity>;

// The object layer's objects for a model: made through the flat creators, each with its handle at
// once, and joined to the lists through the handles so that their mirrors follow; with Log_B3D
// each chunk read is reported. The file's brushes only paint (meshes and surfaces hold copies) and
// go with the load; on a failure the entities go too, then the texture loads.
class ObjectBuilder : public b3d::Builder {
 public:
  ObjectBuilder(const platform::RawBytes& bytes, const EntityHandle& parent) : bytes_(bytes), parent_(parent) {}
  ~ObjectBuilder() override;

  // The root's handle once the model is read; the meshes are reported with Log_B3D.
  std::shared_ptr<TMesh> Finish(Mesh* root);
  // Whether the failure was the data ending before a chunk did.
  bool Truncated() const { return truncated_; }
  Entity* Parent() const { return TEntity::GetInstance(parent_); }

  Texture* MakeTexture(const b3d::TextureEntry& e) override;
  Brush* MakeBrush() override {
    brush_.push_back(TBrush::CreateBrush(255, 255, 255));
    return TBrush::GetInstance(brush_.back());
  }
  void BrushSlot(Brush& b, int brush_no, int ix, int t) override;
  Mesh* MakeMesh() override { return static_cast<Mesh*>(made(TMesh::NewMesh())); }
  Bone* MakeBone() override { return static_cast<Bone*>(made(TBone::NewBone())); }
  AnimationKeys* MakeKeys(Bone& bone) override;
  Surface* MakeSurface(Mesh& mesh, int brush) override {
    return mesh_handle(mesh).CreateSurface(brush < 0 ? nullptr : brush_[std::size_t(brush)])->instance;
  }
  Surface* MakeAnimSurface(Mesh& mesh) override;
  void ListEntity(Entity& e) override { handle(e)->EntityListAdd(HandleRegistry::entity_list, nullptr); }
  void ListBone(Bone& bone, Mesh* mesh) override;
  void AddParent(Entity& e, Entity* parent) override {
    handle(e)->AddParent(parent == Parent() ? parent_ : TEntity::GetObject(parent));
  }
  void UpdateMat(Mesh& m) override { mesh_handle(m).UpdateMat(0); }
  void PaintEntity(Mesh& m, int brush) override { mesh_handle(m).PaintEntity(brush_[std::size_t(brush)]); }
  void UpdateNormals(Mesh& m) override { mesh_handle(m).UpdateNormals(); }

  void ChunkStart(std::size_t start, bool enclosed) override;
  void BrushRead(const Brush& b, int n_texs) override {
    if (!TGlobal3D::Log_B3D) return;
    log_b3d(" " + indent() + "BRUS name=" + b.name + " blend=" + std::to_string(b.blend) + " fx=" +
            std::to_string(b.fx) + " b_no_texs=" + std::to_string(n_texs));
  }
  void NodeRead(const std::string& name, const Entity* parent) override {
    if (!TGlobal3D::Log_B3D) return;
    const std::string info = parent ? std::string(" (parent= ") + parent->name + ")" : std::string();
    log_b3d(" " + indent() + "NODE name=" + name + info);
  }
  void MeshRead(int brush) override {
    if (TGlobal3D::Log_B3D) log_b3d(" " + indent() + "MESH brush_id=" + std::to_string(brush));
  }
  void VertexListStart(int flags, int sets, int size) override {
    if (!TGlobal3D::Log_B3D) return;
    log_b3d(" " + indent() + "VRTS flags=" + std::to_string(flags) + " tc_sets=" + std::to_string(sets) +
            " tc_size=" + std::to_string(size));
  }
  void VerticesRead(int sets, const VertexTable& verts) override;
  // Built only when it is written: a file may hold a TRIS chunk for every triangle.
  void TrianglesRead(int brush) override {
    if (TGlobal3D::Log_B3D) log_b3d(" " + indent() + "TRIS tr_brush_id=" + std::to_string(brush));
  }
  void AnimRead(int flags, int frames, float fps) override {
    if (!TGlobal3D::Log_B3D) return;
    log_b3d(" " + indent() + "ANIM flags=" + std::to_string(flags) + " frames=" + std::to_string(frames) +
            " fps=" + fps_text(fps));
  }

 private:
  Entity* made(const EntityHandle& e) {
    made_.push_back(e);
    return e->instance;
  }
  EntityHandle handle(Entity& e) const { return TEntity::GetObject(&e); }
  // The handle of a mesh the load made; the last one asked for is kept, as chunks come a mesh at a
  // time.
  TMesh& mesh_handle(Mesh& m);
  std::string indent() const {
    std::string s;
    for (int i = 0; i <= NodeLevel(); ++i) s += "- ";
    return s;
  }

  const platform::RawBytes& bytes_;
  EntityHandle parent_;
  std::vector<std::shared_ptr<TTexture>> tex_;     // by texture number; Null for one that did not load
  std::vector<std::shared_ptr<TTexture>> loaded_;  // one entry per load that gave a texture
  std::vector<std::shared_ptr<TBrush>> brush_;
  std::vector<EntityHandle> made_;
  std::shared_ptr<TMesh> last_mesh_;
  bool truncated_ = false;
  bool succeeded_ = false;
};

ObjectBuilder::~ObjectBuilder() {
  for (auto it = brush_.rbegin(); it != brush_.rend(); ++it) (*it)->FreeBrush();
  if (succeeded_) return;
  for (auto it = made_.rbegin(); it != made_.rend(); ++it)
    if ((*it)->exists) (*it)->instance->FreeEntity();
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) (*it)->FreeTexture();
}

TMesh& ObjectBuilder::mesh_handle(Mesh& m) {
  if (!last_mesh_ || last_mesh_->instance != &m) last_mesh_ = std::dynamic_pointer_cast<TMesh>(handle(m));
  return *last_mesh_;
}

std::shared_ptr<TMesh> ObjectBuilder::Finish(Mesh* root) {
  std::shared_ptr<TMesh> h = std::dynamic_pointer_cast<TMesh>(handle(*root));
  if (!h) throw FormatError("no mesh made");
  if (TGlobal3D::Log_B3D) {
    for (const EntityHandle& e : made_) {
      auto* mesh = dynamic_cast<Mesh*>(e->instance);
      if (!mesh) continue;
      platform::DebugLog(std::string(" MESH name=") + e->name());
      for (Surface* s : mesh->surf_list)
        platform::DebugLog(" TRIS no_verts=" + std::to_string(s->no_verts) + " no_tris=" + std::to_string(s->no_tris));
    }
    platform::DebugLog("");
  }
  succeeded_ = true;
  return h;
}

// A chunk that no open chunk encloses and whose header or content runs past the data is a cut
// file, told apart from one whose chunks contradict each other (a child longer than its parent).
void ObjectBuilder::ChunkStart(std::size_t start, bool enclosed) {
  if (enclosed) return;
  if (bytes_.size() - start < 8) {
    truncated_ = true;
    throw FormatError("chunk header cut short");
  }
  ByteReader size_field(bytes_.data(), bytes_.size());
  size_field.Skip(start + 4);
  const std::int32_t size = size_field.ReadInt();
  if (size >= 0 && std::uint64_t(size) > bytes_.size() - start - 8) {
    truncated_ = true;
    throw FormatError("chunk cut short");
  }
}

// Only the bare file name is looked up, in the model's folder, which is current meanwhile, as
// written or else in another case.
Texture* ObjectBuilder::MakeTexture(const b3d::TextureEntry& e) {
  log_b3d(" " + indent() + "TEXS file=" + e.file + " flags=" + std::to_string(e.flags_read) +
          " blend=" + std::to_string(e.blend) + " tex_no=" + std::to_string(e.index));
  std::shared_ptr<TTexture> bare = TTexture::NewTexture();
  b3d::PlaceTexture(*TTexture::GetInstance(bare), e, kDegreesPerRadian);
  const std::string name = File::MatchCase(platform::StripDir(e.file));
  std::shared_ptr<TTexture> tex = name.empty() ? nullptr : TTexture::LoadTexture(name, e.flags, bare);
  if (tex) loaded_.push_back(tex);
  // A bare record that no slot takes would be one that nothing could free.
  if (tex != bare) bare->FreeTexture();
  if (tex) log_b3d(" " + indent() + "TEXS tex_name=" + name + " flags=" + std::to_string(*tex->flags));
  tex_.push_back(tex);
  return tex ? TTexture::GetInstance(tex) : nullptr;
}

void ObjectBuilder::BrushSlot(Brush& b, int brush_no, int ix, int t) {
  const std::shared_ptr<TTexture>& tex = tex_[std::size_t(t)];
  brush_[std::size_t(brush_no)]->tex[std::size_t(ix)] = tex;
  const int flags = b.tex[ix]->flags;
  if ((flags & Texture::kAlpha) && (b.fx & 16)) b.fx |= 32;
  log_b3d(" " + indent() + "BRUS brush_no=" + std::to_string(brush_no) + " b_tex_id=" + std::to_string(t) +
          " ix=" + std::to_string(ix) + " flags=" + std::to_string(flags));
}

AnimationKeys* ObjectBuilder::MakeKeys(Bone& bone) {
  const std::shared_ptr<TBone> h = std::dynamic_pointer_cast<TBone>(handle(bone));
  if (!h) return nullptr;
  h->keys = TAnimationKeys::Create(h);
  return h->keys ? bone.keys : nullptr;
}

Surface* ObjectBuilder::MakeAnimSurface(Mesh& mesh) {
  std::shared_ptr<TSurface> h = TSurface::NewSurface();
  TMesh& m = mesh_handle(mesh);
  m.MeshListAdd(m.anim_surf_list, h);
  return h->instance;
}

void ObjectBuilder::ListBone(Bone& bone, Mesh* mesh) {
  const std::shared_ptr<TBone> h = std::dynamic_pointer_cast<TBone>(handle(bone));
  h->EntityListAdd(HandleRegistry::entity_list, nullptr);
  if (!mesh) return;
  TMesh& m = mesh_handle(*mesh);
  m.MeshListAdd(m.bones, h);
}

void ObjectBuilder::VerticesRead(int sets, const VertexTable& verts) {
  if (!TGlobal3D::Log_B3D || verts.Count() == 0) return;
  for (int set = 0; set < std::min(sets, 2); ++set) {
    const std::size_t uv = set == 0 ? VertexTable::kUV0 : VertexTable::kUV1;
    platform::DebugLog(" VRTS[0]: u=" + float_text(verts.At(0, uv)) + " v=" + float_text(verts.At(0, uv + 1)) +
                       " cset=" + std::to_string(set) + " nsets=" + std::to_string(sets));
  }
}

}  // namespace

std::shared_ptr<TMesh> TB3D::LoadAnimB3DFromStream(platform::Stream& stream, const std::string& url,
                                                   const std::shared_ptr<TEntity>& parent) {
  filepath = platform::ExtractDir(url);
  const std::size_t cut = url.find_last_of("/\\");
  const std::string dir = cut == std::string::npos ? url : url.substr(0, cut);
  CurrentDirScope in_model_folder(filepath);

  const platform::RawBytes bytes = platform::ReadAllRawBytes(stream);
  const std::string tag(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(4, bytes.size()));
  if (tag != "BB3D") {
    platform::DebugLog(" Invalid B3D file: " + dir);
    return nullptr;
  }
  if (bytes.size() < std::size_t(b3d::kHeaderSize)) throw platform::StreamReadException();
  ByteReader header(bytes.data(), bytes.size());
  header.Skip(8);
  const std::int32_t version = header.ReadInt();
  if (version > kMaxVersion) {
    platform::DebugLog(" Invalid B3D version: " + std::to_string(version));
    return nullptr;
  }
  log_b3d(" Dir=" + dir + " file.size=" + std::to_string(stream.Size()));

  ObjectBuilder builder(bytes, parent);
  b3d::ModelReader load(bytes.data(), bytes.size(), builder, false, builder.Parent());
  try {
    return builder.Finish(load.Run());
  } catch (const FormatError& e) {
    log_b3d(std::string(" B3D load failed: ") + e.what() + (load.Tag().empty() ? "" : " in " + load.Tag()) +
            " at byte " + std::to_string(load.Pos()));
    if (builder.Truncated()) throw platform::StreamReadException();
    return nullptr;
  }
}

std::shared_ptr<TMesh> TB3D::LoadAnimB3D(const std::string& url, const std::shared_ptr<TEntity>& parent) {
  std::unique_ptr<platform::Stream> stream = platform::ReadStream(url);
  if (!stream) {
    platform::DebugLog(" Invalid B3D stream: " + url);
    return nullptr;
  }
  std::shared_ptr<TMesh> mesh = LoadAnimB3DFromStream(*stream, url, parent);
  stream->Close();
  return mesh;
}

int TB3D::TrimVerts(const std::shared_ptr<TSurface>& surf) {
  if (surf) ::TrimVerts(surf->instance);
  return 0;
}
