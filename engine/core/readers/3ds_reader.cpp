// The core 3DS reader: the shared flat model building one mesh from core objects, the file's
// right-handed coordinates taken into ours as the object layer's readers take them, z mirrored. A load that fails for its input frees everything it made.
#include "engine/core/readers/3ds_reader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/3ds_format.h"
#include "engine/core/readers/3ds_model.h"
#include "engine/core/files/file.h"

namespace {

// The core's objects for a model: every triangle mesh and material group one more surface of one
// mesh. The materials only paint (surfaces hold copies) and go with the load; on a failure the
// mesh and the loaded textures go too.
class CoreBuilder : public m3ds::Builder {
 public:
  explicit CoreBuilder(Entity* parent) : mesh_(Mesh::CreateMesh(parent)) {}
  ~CoreBuilder() override;

  Mesh* Succeeded() {
    succeeded_ = true;
    mesh_->class_name = "Mesh";
    return mesh_;
  }

  Surface* MakeTriMesh(const std::string*) override {
    first_new_ = mesh_->surf_list.size();
    return mesh_->CreateSurface();
  }
  void CloseTriMesh(Surface& surface, m3ds::SurfaceWork& work, const m3ds::Smoothing& smoothing) override;
  Surface* MakeGroupSurface(const std::string*, bool first) override {
    if (first) group_.clear();
    group_.push_back(mesh_->CreateSurface());
    return group_.back();
  }
  void PaintGroup(int brush) override {
    for (Surface* s : group_) s->PaintSurface(materials_[std::size_t(brush)].get());
  }
  Brush* MakeBrush() override {
    materials_.push_back(std::make_unique<Brush>());
    materials_.back()->BrushColor(255, 255, 255);
    return materials_.back().get();
  }
  void BrushColor(int brush, const std::uint8_t rgb[3]) override {
    materials_[std::size_t(brush)]->BrushColor(rgb[0], rgb[1], rgb[2]);
  }
  Texture* LoadMap(const std::string& file) override {
    Texture* tex = file.empty() ? nullptr : Texture::LoadTexture(file, 4, nullptr);
    if (tex) loaded_.push_back(tex);
    return tex;
  }
  void BrushTexture(int brush, int index) override {
    materials_[std::size_t(brush)]->BrushTexture(loaded_.back(), 0, index);
  }

 private:
  Mesh* mesh_;
  // Where the triangle mesh's surfaces start in the mesh's list.
  std::size_t first_new_ = 0;
  std::vector<Surface*> group_;
  std::vector<std::unique_ptr<Brush>> materials_;
  std::vector<Texture*> loaded_;
  bool succeeded_ = false;
};

CoreBuilder::~CoreBuilder() {
  if (succeeded_) return;
  mesh_->FreeEntity();
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) (*it)->FreeTexture();
}

// A surface left without faces goes; the triangle mesh's surfaces get their normals once the
// walk ends.
void CoreBuilder::CloseTriMesh(Surface& surface, m3ds::SurfaceWork& work, const m3ds::Smoothing& smoothing) {
  auto& list = mesh_->surf_list;
  if (surface.no_tris == 0) {
    list.erase(std::remove(list.begin(), list.end(), &surface), list.end());
    delete &surface;
    mesh_->no_surfs = int(list.size());
  }
  for (std::size_t i = first_new_; i < list.size(); ++i) {
    Surface* s = list[i];
    work.Add([s, &smoothing] { smoothing.Normals(*s); });
  }
}

}  // namespace

// Every surface is made within a triangle mesh, so each has its normals once the last is closed.
Mesh* Load3DSMesh(const std::string& file, Entity* parent_ent) {
  File* opened = File::ReadResourceFile(file);
  if (!opened) return nullptr;
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  const bool read = File::ReadAll(opened, bytes, size);
  File::CloseFile(opened);
  if (!read || !m3ds::MainChunkValid(bytes.get(), size, std::int64_t(size))) return nullptr;
  try {
    CoreBuilder make(parent_ent);
    m3ds::FlatModel model(make, {.mirror_z = true}, size);
    m3ds::ByteReader in(bytes.get(), size);
    m3ds::WalkFlat(in, model, false);
    model.Finish();
    return make.Succeeded();
  } catch (const m3ds::FormatError&) {
    return nullptr;
  }
}
