// The object layer's static 3DS reader: the shared flat model built through the handles, with its
// log lines, its texture lookup and the model's folder current meanwhile. A load that fails frees
// everything it made.
#include "engine/objects/readers/3ds_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/material/texture.h"
#include "engine/core/readers/3ds_format.h"
#include "engine/core/readers/3ds_model.h"
#include "engine/objects/readers/3ds_reader_support.h"
#include "platform/debug_log.h"
#include "platform/filesystem.h"
#include "platform/stream.h"

namespace {

using m3ds::Log;
using m3ds::Logging;

// A new mesh handle named name (when given), class "Mesh", under parent and in the entity list.
std::shared_ptr<TMesh> new_child_mesh(const std::shared_ptr<TEntity>& parent, const std::string* name) {
  std::shared_ptr<TMesh> m = TMesh::NewMesh();
  if (name) m->SetString(m->name(), *name);
  m->SetString(m->class_name(), "Mesh");
  m->AddParent(parent);
  m->EntityListAdd(HandleRegistry::entity_list, nullptr);
  return m;
}

// The object layer's objects for the flat walk: a "ROOT" mesh with a child mesh for each triangle
// mesh and each material group, through the handles, with z turned and corners reversed; with
// Log_3DS each chunk read is reported. The file's brushes only paint (surfaces hold copies) and go
// with the load; on a failure the model and its textures go too.
class ObjectBuilder : public m3ds::Builder {
 public:
  ObjectBuilder(const std::shared_ptr<TEntity>& parent, int flags, std::string folder, std::string dir)
      : root_(new_child_mesh(parent, nullptr)), flags_(flags), folder_(std::move(folder)), dir_(std::move(dir)) {
    root_->SetString(root_->name(), "ROOT");
  }
  ~ObjectBuilder() override;

  // Finishes the meshes once the model's walk has ended; the root.
  std::shared_ptr<TMesh> Finish(m3ds::FlatModel& model);

  Surface* MakeTriMesh(const std::string* name) override {
    mesh_ = new_child_mesh(root_, name);
    return TSurface::GetInstance(mesh_->CreateSurface());
  }
  void CloseTriMesh(Surface& surface, m3ds::SurfaceWork& work, const m3ds::Smoothing& smoothing) override;
  Surface* MakeGroupSurface(const std::string* name, bool first) override;
  void PaintGroup(int brush) override {
    for (const auto& s : group_) s->PaintSurface(brushes_[std::size_t(brush)]);
  }
  Brush* MakeBrush() override {
    brushes_.push_back(TBrush::CreateBrush(255, 255, 255));
    return TBrush::GetInstance(brushes_.back());
  }
  void BrushColor(int brush, const std::uint8_t rgb[3]) override {
    brushes_[std::size_t(brush)]->BrushColor(rgb[0], rgb[1], rgb[2]);
  }
  Texture* LoadMap(const std::string& file) override;
  void BrushTexture(int brush, int index) override {
    brushes_[std::size_t(brush)]->BrushTexture(loaded_.back(), 0, index);
  }

  // The notices' lines are only put together while the log is on: a model of many groups reads
  // several notices for each.
  void ObjectRead(const std::string& name) override {
    if (Logging()) Log(" M3D_3DS_OBJECTBLOCK: " + name);
  }
  void TriMeshRead(bool had) override {
    if (Logging()) Log(std::string(" M3D_3DS_TRIMESH: CheckSurface = ") + (had ? "1" : "0"));
  }
  void VertexListRead(std::size_t count) override {
    if (Logging()) Log(" M3D_3DS_VERTEXLIST: VertexCount = " + std::to_string(count));
  }
  void FaceListRead(std::size_t count) override {
    if (Logging()) Log(" M3D_3DS_FACELIST: TriangleCount = " + std::to_string(count));
  }
  void MapListRead(std::size_t count) override {
    if (Logging()) Log(" M3D_3DS_TEXCOORDS: CoordCount = " + std::to_string(count));
  }
  void MatrixRead(const std::array<float, 12>& m) override {
    new_matrix_ = m;
    Log(" M3D_3DS_TRANSMATRIX");
  }
  void GroupRead(const std::string& material) override {
    if (Logging()) Log(" M3D_3DS_FACEMATLIST: BrushName = " + material);
  }
  void MaterialNamed(const std::string& name) override {
    if (Logging()) Log(" M3D_3DS_BrushNAME: " + name);
  }
  void DiffuseRead(std::uint16_t id, const std::uint8_t rgb[3]) override {
    if (Logging())
      Log(std::string("  M3D_3DS_") + m3ds::ColourKind(id) + ": " + std::to_string(rgb[0]) + " " +
          std::to_string(rgb[1]) + " " + std::to_string(rgb[2]));
  }
  void MapParamRead(std::uint16_t id, float value) override {
    if (Logging()) Log(std::string(" M3D_3DS_") + m3ds::MapParamKind(id) + ": " + m3ds::LogFloat(value));
  }

 private:
  std::shared_ptr<TMesh> root_;
  int flags_;
  std::string folder_, dir_;
  std::shared_ptr<TMesh> mesh_;
  std::vector<std::shared_ptr<TSurface>> group_;
  std::vector<std::shared_ptr<TBrush>> brushes_;
  std::vector<std::shared_ptr<TTexture>> loaded_;
  std::vector<std::shared_ptr<TMesh>> group_meshes_;
  // The object matrix in force when each group mesh was made (none before the first), by the
  // mesh's place in group_meshes_.
  std::vector<std::optional<std::array<float, 12>>> group_matrices_;
  std::size_t groups_finished_ = 0;
  std::optional<std::array<float, 12>> new_matrix_;
  bool succeeded_ = false;
};

ObjectBuilder::~ObjectBuilder() {
  for (auto it = brushes_.rbegin(); it != brushes_.rend(); ++it) (*it)->FreeBrush();
  if (succeeded_) return;
  if (root_->exists) root_->FreeEntity();
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) (*it)->FreeTexture();
}

// A triangle mesh left without faces goes. What stays is finished once the walk ends, the object
// mesh as the meshes that are no material group's, the group meshes as group meshes.
void ObjectBuilder::CloseTriMesh(Surface& surface, m3ds::SurfaceWork& work, const m3ds::Smoothing& smoothing) {
  if (surface.no_tris == 0) {
    mesh_->FreeEntity();
    mesh_ = nullptr;
  } else {
    for (Surface* s : mesh_->mesh()->surf_list) work.Add([s, &smoothing] { smoothing.Normals(*s); });
  }
  for (; groups_finished_ < group_meshes_.size(); ++groups_finished_) {
    const auto& matrix = group_matrices_[groups_finished_];
    m3ds::FinishMesh(group_meshes_[groups_finished_], matrix ? &*matrix : nullptr, work, smoothing);
  }
}

// A group's first surface is that of a new mesh, which keeps the object matrix read last.
Surface* ObjectBuilder::MakeGroupSurface(const std::string* name, bool first) {
  if (first) {
    std::shared_ptr<TMesh> mesh = new_child_mesh(root_, name);
    group_matrices_.push_back(new_matrix_);
    group_meshes_.push_back(mesh);
    group_.clear();
  }
  group_.push_back(group_meshes_.back()->CreateSurface());
  return group_.back()->instance;
}

Texture* ObjectBuilder::LoadMap(const std::string& file) {
  const std::string path = m3ds::MapPath(file, folder_, dir_);
  Log(" M3D_3DS_MAPFILENAME: Filename = " + file + " Texname = " + path);
  std::shared_ptr<TTexture> texture = m3ds::LoadMapTexture(path, flags_);
  if (!texture) return nullptr;
  loaded_.push_back(texture);
  return TTexture::GetInstance(texture);
}

// The object meshes that keep faces get their normals as the group meshes do, so that no surface
// is lit with the zero normals that its vertices start with. Every mesh is made within a triangle
// mesh (a material group needs one open), so each was finished when its triangle mesh closed and
// the last one closes here: no child of the root is left to finish.
std::shared_ptr<TMesh> ObjectBuilder::Finish(m3ds::FlatModel& model) {
  const bool had = model.TriMeshOpen();
  model.Finish();
  Log(std::string(" Surface: CheckSurface = ") + (had ? "1" : "0"));
  Log("");
  succeeded_ = true;
  return root_;
}

}  // namespace

std::shared_ptr<TMesh> T3DS::Load3DSFromStream(platform::Stream& stream, const std::string& url,
                                               const std::shared_ptr<TEntity>& parent, int flags) {
  const std::int64_t size = stream.Size();
  const platform::RawBytes bytes = platform::ReadAllRawBytes(stream);
  if (!m3ds::MainChunkValid(bytes.data(), bytes.size(), size)) {
    platform::DebugLog(" Invalid 3DS file: " + url);
    return nullptr;
  }
  Log(" Dir: " + url + " Size: " + std::to_string(size));
  const std::size_t cut = url.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? url : url.substr(0, cut);
  const std::string dir = platform::ExtractDir(url);
  std::shared_ptr<TMesh> root;
  {
    m3ds::CurrentDirScope in_model_folder(dir);
    Log(" OldDir: " + in_model_folder.Saved());
    m3ds::ByteReader in(bytes.data(), bytes.size());
    try {
      ObjectBuilder make(parent, m3ds::TextureFlags(flags), folder, dir);
      m3ds::FlatModel model(make, {.mirror_z = true, .failed_map_clears = true}, bytes.size());
      m3ds::WalkFlat(in, model, true);
      root = make.Finish(model);
    } catch (const m3ds::FormatError& e) {
      m3ds::LogFailure(e.what(), in.Pos());
      throw platform::StreamReadException();
    }
  }
  return root;
}

std::shared_ptr<TMesh> T3DS::Load3DS(const std::string& url, const std::shared_ptr<TEntity>& parent, int flags) {
  std::unique_ptr<platform::Stream> stream = platform::ReadStream(url);
  if (!stream) {
    platform::DebugLog(" Invalid 3DS stream: " + url);
    return nullptr;
  }
  std::shared_ptr<TMesh> mesh = T3DS().Load3DSFromStream(*stream, url, parent, flags);
  stream->Close();
  return mesh;
}
