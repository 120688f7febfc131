// The object layer's static 3DS reader: the flat chunk walk building a "ROOT" mesh with a child
// for each triangle mesh and each material group, through the handles, with z turned and corners
// reversed. A load that fails frees everything it made.
#include "engine/objects/readers/3ds_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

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
#include "engine/core/readers/surface_append.h"
#include "engine/objects/readers/3ds_reader_support.h"
#include "platform/debug_log.h"
#include "platform/filesystem.h"
#include "platform/stream.h"

namespace {

using m3ds::FormatError;
using m3ds::Log;

// A new mesh handle named name (when given), class "Mesh", under parent and in the entity list.
std::shared_ptr<TMesh> new_child_mesh(const std::shared_ptr<TEntity>& parent, const std::string* name) {
  std::shared_ptr<TMesh> m = TMesh::NewMesh();
  if (name) m->SetString(m->name(), *name);
  m->SetString(m->class_name(), "Mesh");
  m->AddParent(parent);
  m->EntityListAdd(HandleRegistry::entity_list, nullptr);
  return m;
}

class Static3DSLoad : public m3ds::FlatVisitor {
 public:
  // bytes: the file's size.
  Static3DSLoad(const std::shared_ptr<TEntity>& parent, int flags, std::string folder, std::string dir,
                std::size_t bytes)
      : root_(new_child_mesh(parent, nullptr)), flags_(flags), folder_(std::move(folder)), dir_(std::move(dir)),
        finish_(bytes) {
    root_->SetString(root_->name(), "ROOT");
  }
  ~Static3DSLoad() override;

  // Closes the last triangle mesh and finishes the meshes; the root.
  std::shared_ptr<TMesh> Finish();

  void ObjectBlock(const std::string& name) override;
  void TriMesh() override;
  void VertexList(const m3ds::ListBytes& xyz) override;
  void FaceList(const m3ds::ListBytes& faces) override;
  void FaceMatList(const m3ds::FaceGroup& group) override;
  void MapList(const m3ds::ListBytes& uv) override;
  void TransMatrix(const std::array<float, 12>& m) override;
  void MatBlock() override;
  void MatName(const std::string& name) override;
  void Diffuse(std::uint16_t id, const std::uint8_t rgb[3]) override;
  void MapStart(std::uint16_t layer) override {
    layer_ = layer;
    texture_ = nullptr;
  }
  void MapFile(const std::string& file) override;
  void MapParam(std::uint16_t id, float value) override;

 private:
  void close_trimesh();
  const std::string* object_name() const { return object_names_.empty() ? nullptr : &object_names_.back(); }

  std::shared_ptr<TMesh> root_;
  int flags_;
  std::string folder_, dir_;
  std::shared_ptr<TMesh> mesh_;
  Surface* surface_ = nullptr;
  std::vector<int> moved_;
  std::vector<std::string> object_names_;
  std::vector<std::shared_ptr<TBrush>> brushes_;
  // The first brush of each name among brushes_[0, named_), for the material groups' lookups.
  std::unordered_map<std::string, std::shared_ptr<TBrush>> by_name_;
  std::size_t named_ = 0;
  std::shared_ptr<TBrush> brush_;
  std::uint16_t layer_ = 0;
  std::shared_ptr<TTexture> texture_;
  std::vector<std::shared_ptr<TTexture>> loaded_;
  std::uint8_t rgb_[3] = {0, 0, 0};
  // The diffuse colour each material's own block gave, for the materials that have one.
  std::unordered_map<const TBrush*, std::array<std::uint8_t, 3>> diffuse_;
  std::vector<std::shared_ptr<TMesh>> group_meshes_;
  std::size_t groups_finished_ = 0;
  // The meshes finished so far.
  std::unordered_set<const TEntity*> finished_;
  std::unordered_map<const TMesh*, std::optional<std::array<float, 12>>> matrix_map_;
  std::optional<std::array<float, 12>> new_matrix_;
  bool succeeded_ = false;
  // The finished meshes' surface work, done once the walk ends.
  m3ds::SurfaceWork finish_;
};

// The file's brushes only paint: surfaces hold copies. On a failure the model and its textures go.
Static3DSLoad::~Static3DSLoad() {
  for (auto it = brushes_.rbegin(); it != brushes_.rend(); ++it) (*it)->FreeBrush();
  if (succeeded_) return;
  if (root_->exists) root_->FreeEntity();
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) (*it)->FreeTexture();
}

void Static3DSLoad::ObjectBlock(const std::string& name) {
  object_names_.push_back(name);
  Log(" M3D_3DS_OBJECTBLOCK: " + name);
}

// The triangle mesh's meshes are done: each is finished once the walk ends, the object mesh as the
// meshes that are no material group's, the group meshes as group meshes.
void Static3DSLoad::close_trimesh() {
  if (!surface_) return;
  m3ds::RemoveTriangles(surface_, moved_);
  moved_.clear();
  if (surface_->no_tris == 0) {
    mesh_->FreeEntity();
    mesh_ = nullptr;
  } else {
    for (Surface* s : mesh_->mesh()->surf_list) finish_.Add([s] { s->UpdateNormals(); });
    finished_.insert(mesh_.get());
  }
  for (; groups_finished_ < group_meshes_.size(); ++groups_finished_) {
    const std::shared_ptr<TMesh>& m = group_meshes_[groups_finished_];
    const auto& matrix = matrix_map_[m.get()];
    m3ds::FinishMesh(m, matrix ? &*matrix : nullptr, finish_);
    finished_.insert(m.get());
  }
  surface_ = nullptr;
}

void Static3DSLoad::TriMesh() {
  const bool had = surface_ != nullptr;
  close_trimesh();
  Log(std::string(" M3D_3DS_TRIMESH: CheckSurface = ") + (had ? "1" : "0"));
  mesh_ = new_child_mesh(root_, object_name());
  surface_ = TSurface::GetInstance(mesh_->CreateSurface());
}

void Static3DSLoad::VertexList(const m3ds::ListBytes& xyz) {
  Log(" M3D_3DS_VERTEXLIST: VertexCount = " + std::to_string(xyz.count));
  if (!surface_) return;
  if (!readers::AppendPositions(*surface_, xyz.bytes, xyz.count, true))
    throw FormatError("too many vertices in one mesh");
}

void Static3DSLoad::FaceList(const m3ds::ListBytes& faces) {
  Log(" M3D_3DS_FACELIST: TriangleCount = " + std::to_string(faces.count));
  if (!surface_) return;
  m3ds::AppendFaces(*surface_, faces, true);
}

void Static3DSLoad::MapList(const m3ds::ListBytes& uv) {
  Log(" M3D_3DS_TEXCOORDS: CoordCount = " + std::to_string(uv.count));
  if (surface_) m3ds::SetMapCoords(*surface_, uv);
}

void Static3DSLoad::TransMatrix(const std::array<float, 12>& m) {
  new_matrix_ = m;
  Log(" M3D_3DS_TRANSMATRIX");
}

// The group's faces, each on three vertices of its own, go to a new mesh of the material; a
// further surface of that mesh starts whenever one is full.
void Static3DSLoad::FaceMatList(const m3ds::FaceGroup& group) {
  Log(" M3D_3DS_FACEMATLIST: BrushName = " + group.material);
  for (; named_ < brushes_.size(); ++named_)
    by_name_.try_emplace(TBrush::GetInstance(brushes_[named_])->name, brushes_[named_]);
  auto named = by_name_.find(group.material);
  std::shared_ptr<TBrush> brush = named == by_name_.end() ? nullptr : named->second;
  if (!brush || !surface_) return;
  for (const int f : group.faces)
    if (f >= surface_->no_tris) throw FormatError("material group names a face that does not exist");
  // A material without a texture shows its own diffuse colour.
  const Brush* b = TBrush::GetInstance(brush);
  if (const auto own = diffuse_.find(brush.get()); own != diffuse_.end() && !b->tex[0] && !b->tex[1])
    brush->BrushColor(own->second[0], own->second[1], own->second[2]);
  std::shared_ptr<TMesh> mesh = new_child_mesh(root_, object_name());
  matrix_map_[mesh.get()] = new_matrix_;
  group_meshes_.push_back(mesh);
  std::vector<std::shared_ptr<TSurface>> made{mesh->CreateSurface()};
  Surface* s = made.back()->instance;
  for (const int f : group.faces) {
    if (s->no_verts + 3 > Surface::kMaxVertices) {
      made.push_back(mesh->CreateSurface());
      s = made.back()->instance;
    }
    int n[3];
    for (int j = 0; j < 3; ++j) {
      const int v = surface_->TriangleVertex(f, j);
      n[j] = s->AddVertex(surface_->VertexX(v), surface_->VertexY(v), surface_->VertexZ(v), surface_->VertexU(v, 0),
                          surface_->VertexV(v, 0), surface_->VertexW(v, 0));
    }
    s->AddTriangle(n[0], n[1], n[2]);
    moved_.push_back(f);
  }
  for (const auto& m : made) m->PaintSurface(brush);
}

void Static3DSLoad::MatBlock() {
  brush_ = TBrush::CreateBrush(255, 255, 255);
  brushes_.push_back(brush_);
}

void Static3DSLoad::MatName(const std::string& name) {
  Log(" M3D_3DS_BrushNAME: " + name);
  if (!brush_) return;
  TBrush::GetInstance(brush_)->name = name;
  // A brush named after the lookups saw it: they read every name again.
  if (named_ == brushes_.size()) {
    by_name_.clear();
    named_ = 0;
  }
}

void Static3DSLoad::Diffuse(std::uint16_t id, const std::uint8_t rgb[3]) {
  std::copy(rgb, rgb + 3, rgb_);
  if (brush_) diffuse_[brush_.get()] = {rgb[0], rgb[1], rgb[2]};
  Log(std::string("  M3D_3DS_") + m3ds::ColourKind(id) + ": " + std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]));
}

void Static3DSLoad::MapFile(const std::string& file) {
  const std::string path = m3ds::MapPath(file, folder_, dir_);
  Log(" M3D_3DS_MAPFILENAME: Filename = " + file + " Texname = " + path);
  texture_ = m3ds::LoadMapTexture(path, flags_);
  if (texture_) {
    loaded_.push_back(texture_);
    if (brush_) brush_->BrushTexture(texture_, 0, layer_ == m3ds::kTextureMap2 ? 1 : 0);
  }
  if (brush_) {
    const Brush* b = TBrush::GetInstance(brush_);
    if (!b->tex[0] && !b->tex[1]) brush_->BrushColor(rgb_[0], rgb_[1], rgb_[2]);
  }
}

void Static3DSLoad::MapParam(std::uint16_t id, float value) {
  Log(std::string(" M3D_3DS_") + m3ds::MapParamKind(id) + ": " + m3ds::LogFloat(value));
  if (!texture_) return;
  Texture* t = TTexture::GetInstance(texture_);
  switch (id) {
    case m3ds::kMapVScale: t->v_scale = value; break;
    case m3ds::kMapUScale: t->u_scale = value; break;
    case m3ds::kMapUOffset: t->u_pos = value; break;
    case m3ds::kMapVOffset: t->v_pos = value; break;
    default: t->angle = value; break;
  }
}

// The object meshes that keep faces get their normals as the group meshes do, so that no surface
// is lit with the zero normals that its vertices start with; every mesh is made within a triangle
// mesh, so each was finished when its triangle mesh closed.
std::shared_ptr<TMesh> Static3DSLoad::Finish() {
  const bool had = surface_ != nullptr;
  close_trimesh();
  finish_.Run();
  Log(std::string(" Surface: CheckSurface = ") + (had ? "1" : "0"));
  for (int i = 1; i <= root_->CountChildren(); ++i) {
    auto child = std::dynamic_pointer_cast<TMesh>(root_->GetChild(i));
    if (child && !finished_.count(child.get())) child->UpdateNormals();
  }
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
      Static3DSLoad load(parent, m3ds::TextureFlags(flags), folder, dir, bytes.size());
      m3ds::WalkFlat(in, load, true);
      root = load.Finish();
    } catch (const FormatError& e) {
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
