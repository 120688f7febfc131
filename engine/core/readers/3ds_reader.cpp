// The core 3DS reader: the flat chunk walk building one mesh from core objects, the file's
// coordinates kept as they are. A load that fails for its input frees everything it made.
#include "engine/core/readers/3ds_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/3ds_format.h"
#include "engine/core/readers/surface_append.h"
#include "engine/core/files/file.h"

namespace {

using m3ds::FormatError;

class Core3DSLoad : public m3ds::FlatVisitor {
 public:
  Core3DSLoad(Entity* parent, std::size_t bytes) : mesh_(Mesh::CreateMesh(parent)), finish_(bytes) {}
  ~Core3DSLoad() override;

  Mesh* Finish();

  void ObjectBlock(const std::string&) override {}
  void TriMesh() override;
  void VertexList(const m3ds::ListBytes& xyz) override;
  void FaceList(const m3ds::ListBytes& faces) override;
  void FaceMatList(const m3ds::FaceGroup& group) override;
  void MapList(const m3ds::ListBytes& uv) override;
  void MatBlock() override;
  void MatName(const std::string& name) override;
  void Diffuse(std::uint16_t, const std::uint8_t rgb[3]) override;
  void MapStart(std::uint16_t layer) override {
    layer_ = layer;
    texture_ = nullptr;
  }
  void MapFile(const std::string& file) override;
  void MapParam(std::uint16_t id, float value) override;

 private:
  void close_trimesh();

  Mesh* mesh_;
  Surface* surface_ = nullptr;
  // Where the triangle mesh's surfaces start in the mesh's list.
  std::size_t first_new_ = 0;
  std::vector<int> moved_;
  // The materials of this load; surfaces hold copies of them.
  std::vector<std::unique_ptr<Brush>> materials_;
  Brush* brush_ = nullptr;
  std::uint16_t layer_ = 0;
  Texture* texture_ = nullptr;
  std::vector<Texture*> loaded_;
  std::uint8_t rgb_[3] = {0, 0, 0};
  // The diffuse colour each material's own block gave, for the materials that have one.
  std::unordered_map<const Brush*, std::array<std::uint8_t, 3>> diffuse_;
  bool succeeded_ = false;
  // The closed triangle meshes' surfaces' normals, worked out once the walk ends.
  m3ds::SurfaceWork finish_;
};

Core3DSLoad::~Core3DSLoad() {
  if (succeeded_) return;
  mesh_->FreeEntity();
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) (*it)->FreeTexture();
}

// The triangle mesh's surfaces are done: each gets its normals once the walk ends.
void Core3DSLoad::close_trimesh() {
  if (!surface_) return;
  m3ds::RemoveTriangles(surface_, moved_);
  moved_.clear();
  auto& list = mesh_->surf_list;
  if (surface_->no_tris == 0) {
    list.erase(std::remove(list.begin(), list.end(), surface_), list.end());
    delete surface_;
    mesh_->no_surfs = int(list.size());
  }
  for (std::size_t i = first_new_; i < list.size(); ++i) {
    Surface* s = list[i];
    finish_.Add([s] { s->UpdateNormals(); });
  }
  surface_ = nullptr;
}

void Core3DSLoad::TriMesh() {
  close_trimesh();
  first_new_ = mesh_->surf_list.size();
  surface_ = mesh_->CreateSurface();
}

void Core3DSLoad::VertexList(const m3ds::ListBytes& xyz) {
  if (!surface_) return;
  if (!readers::AppendPositions(*surface_, xyz.bytes, xyz.count, false))
    throw FormatError("too many vertices in one mesh");
}

void Core3DSLoad::FaceList(const m3ds::ListBytes& faces) {
  if (!surface_) return;
  m3ds::AppendFaces(*surface_, faces, false);
}

void Core3DSLoad::MapList(const m3ds::ListBytes& uv) {
  if (surface_) m3ds::SetMapCoords(*surface_, uv);
}

// The group's faces, each on three vertices of its own, go to new surfaces of the material; a
// further surface starts whenever one is full.
void Core3DSLoad::FaceMatList(const m3ds::FaceGroup& group) {
  Brush* brush = nullptr;
  for (const auto& b : materials_)
    if (b->name == group.material) {
      brush = b.get();
      break;
    }
  if (!brush || !surface_) return;
  for (const int f : group.faces)
    if (f >= surface_->no_tris) throw FormatError("material group names a face that does not exist");
  // A material without a texture shows its own diffuse colour.
  if (const auto own = diffuse_.find(brush); own != diffuse_.end() && !brush->tex[0] && !brush->tex[1])
    brush->BrushColor(own->second[0], own->second[1], own->second[2]);
  std::vector<Surface*> made;
  Surface* s = nullptr;
  for (const int f : group.faces) {
    if (!s || s->no_verts + 3 > Surface::kMaxVertices) {
      s = mesh_->CreateSurface();
      made.push_back(s);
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
  if (made.empty()) made.push_back(mesh_->CreateSurface());
  for (Surface* m : made) m->PaintSurface(brush);
}

void Core3DSLoad::MatBlock() {
  materials_.push_back(std::make_unique<Brush>());
  brush_ = materials_.back().get();
  brush_->BrushColor(255, 255, 255);
}

void Core3DSLoad::Diffuse(std::uint16_t, const std::uint8_t rgb[3]) {
  std::copy(rgb, rgb + 3, rgb_);
  if (brush_) diffuse_[brush_] = {rgb[0], rgb[1], rgb[2]};
}

void Core3DSLoad::MatName(const std::string& name) {
  if (brush_) brush_->name = name;
}

void Core3DSLoad::MapFile(const std::string& file) {
  Texture* tex = file.empty() ? nullptr : Texture::LoadTexture(file, 4, nullptr);
  if (tex) {
    loaded_.push_back(tex);
    texture_ = tex;
    if (brush_) brush_->BrushTexture(tex, 0, layer_ == m3ds::kTextureMap2 ? 1 : 0);
  }
  if (brush_ && !brush_->tex[0] && !brush_->tex[1]) brush_->BrushColor(rgb_[0], rgb_[1], rgb_[2]);
}

void Core3DSLoad::MapParam(std::uint16_t id, float value) {
  if (!texture_) return;
  switch (id) {
    case m3ds::kMapVScale: texture_->v_scale = value; break;
    case m3ds::kMapUScale: texture_->u_scale = value; break;
    case m3ds::kMapUOffset: texture_->u_pos = value; break;
    case m3ds::kMapVOffset: texture_->v_pos = value; break;
    default: texture_->angle = value; break;
  }
}

// Every surface is made within a triangle mesh, so each has its normals once the last is closed.
Mesh* Core3DSLoad::Finish() {
  close_trimesh();
  finish_.Run();
  mesh_->class_name = "Mesh";
  succeeded_ = true;
  return mesh_;
}

}  // namespace

Mesh* Load3DSMesh(const std::string& file, Entity* parent_ent) {
  File* opened = File::ReadResourceFile(file);
  if (!opened) return nullptr;
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  const bool read = File::ReadAll(opened, bytes, size);
  File::CloseFile(opened);
  if (!read || !m3ds::MainChunkValid(bytes.get(), size, std::int64_t(size))) return nullptr;
  try {
    Core3DSLoad load(parent_ent, size);
    m3ds::ByteReader in(bytes.get(), size);
    m3ds::WalkFlat(in, load, false);
    return load.Finish();
  } catch (const FormatError&) {
    return nullptr;
  }
}
