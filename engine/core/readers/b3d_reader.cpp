// The core B3D reader, the shared model building with bare core objects, and vertex trimming.
// A load that fails for its input frees everything it made, so nothing half-built stays behind.
#include "engine/core/readers/b3d_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/large_arrays.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/bone.h"
#include "engine/core/readers/b3d_model.h"
#include "engine/core/files/file.h"

namespace {

using b3d::FormatError;

// 180 / pi in single precision, as the core's reader has always scaled texture rotations.
constexpr double kDegreesPerRadian = 57.29577791868205;

// The core's objects for a model: bare ones, straight into the core's lists. Brushes only paint
// (meshes and surfaces hold copies) and go with the load; on a failure what was made goes too.
class CoreBuilder : public b3d::Builder {
 public:
  ~CoreBuilder() override;
  void Succeeded() { succeeded_ = true; }

  Texture* MakeTexture(const b3d::TextureEntry& e) override;
  Brush* MakeBrush() override {
    brush_.push_back(std::make_unique<Brush>());
    return brush_.back().get();
  }
  void BrushSlot(Brush& b, int, int ix, int) override {
    if ((b.tex[ix]->flags & Texture::kAlpha) && b.blend == 1) b.fx |= 32;
  }
  Mesh* MakeMesh() override { return made(Mesh::NewMesh()); }
  Bone* MakeBone() override { return made(Bone::NewBone()); }
  AnimationKeys* MakeKeys(Bone& bone) override { return bone.keys = new AnimationKeys; }
  Surface* MakeSurface(Mesh& mesh, int brush) override {
    return mesh.CreateSurface(brush < 0 ? nullptr : brush_[std::size_t(brush)].get());
  }
  Surface* MakeAnimSurface(Mesh& mesh) override {
    mesh.anim_surf_list.push_back(Surface::NewSurface());
    return mesh.anim_surf_list.back();
  }
  void ListEntity(Entity& e) override { Entity::entity_list.push_back(&e); }
  void ListBone(Bone& bone, Mesh* mesh) override {
    Entity::entity_list.push_back(&bone);
    if (mesh) mesh->ListBone(&bone);
  }
  void AddParent(Entity& e, Entity* parent) override { e.AddParent(parent); }
  void UpdateMat(Mesh& m) override { m.UpdateMat(); }
  void PaintEntity(Mesh& m, int brush) override { m.PaintEntity(*brush_[std::size_t(brush)]); }
  void UpdateNormals(Mesh& m) override { m.UpdateNormals(); }

 private:
  template <class T>
  T* made(T* e) {
    made_.push_back(e);
    return e;
  }
  std::vector<Texture*> loaded_;  // one entry per load that gave a texture
  std::vector<std::unique_ptr<Brush>> brush_;
  std::vector<Entity*> made_;  // every entity made, in order
  bool succeeded_ = false;
};

// On any way out but success, what the load made goes: the entities last made first (so children
// before their parents), then the loads of textures.
CoreBuilder::~CoreBuilder() {
  if (succeeded_) return;
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) (*it)->FreeEntity();
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) (*it)->FreeTexture();
}

// The name is looked up as stored. A file the texture loader cannot find or decode leaves the
// slot empty: a bare record in no list would be one that no free could ever reach.
Texture* CoreBuilder::MakeTexture(const b3d::TextureEntry& e) {
  std::unique_ptr<Texture> bare(Texture::NewTexture());
  b3d::PlaceTexture(*bare, e, kDegreesPerRadian);
  Texture* tex = Texture::LoadTexture(e.file, e.flags, bare.get());
  if (tex) loaded_.push_back(tex);
  if (tex == bare.get()) bare.release();
  return tex;
}

// The file's bytes, as File::ReadAll reads them, into a buffer that a large file asks 2 MB pages
// for before the read first writes it.
bool read_whole(File* file, std::unique_ptr<std::uint8_t[]>& bytes, std::size_t& size) {
  const int n = File::FileSize(file);
  size = 0;
  if (n < 0) return false;
  bytes.reset(new std::uint8_t[std::size_t(n) + 1]);  // one spare byte, so an empty file has a buffer
  large_arrays::AdviseHugePages(bytes.get(), std::size_t(n));
  File::SeekFile(file, 0);
  if (n > 0 && File::ReadBlock(file, bytes.get(), 1, n) != n) return false;
  size = std::size_t(n);
  return true;
}

}  // namespace

Mesh* LoadB3DMesh(const std::string& file, Entity* parent_ent) {
  File* opened = File::ReadResourceFile(file);
  if (!opened) return nullptr;
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  const bool read = read_whole(opened, bytes, size);
  File::CloseFile(opened);
  try {
    if (!read) throw FormatError("file not readable");
    CoreBuilder builder;
    Mesh* root = b3d::ModelReader(bytes.get(), size, builder, true, parent_ent).Run();
    builder.Succeeded();
    return root;
  } catch (const FormatError&) {
    std::printf("Error: Can't Load File '%s'\n", file.c_str());
    std::fflush(stdout);
    return nullptr;
  }
}

void TrimVerts(Surface* surf) {
  if (!surf || surf->no_tris < 1) return;
  const int lo = surf->vmin, hi = surf->vmax;
  // Trimming must keep every triangle on its own vertices: a range outside the surface, or a
  // triangle using a vertex outside the range, leaves the surface as it is.
  if (lo < 0 || lo > hi || hi >= surf->no_verts) return;
  const size_t tri_count = std::min(size_t(surf->no_tris), surf->tris.size() / 3);
  for (size_t i = 0; i < tri_count * 3; ++i)
    if (surf->tris[i] < lo || surf->tris[i] > hi) return;

  const size_t first = size_t(lo), count = size_t(hi - lo + 1);
  auto keep = [&](VertexArray& array, size_t comps) {
    VertexArray kept(count * comps, 0.0f);
    const size_t from = first * comps;
    if (from < array.size())
      std::copy(array.begin() + long(from), array.begin() + long(std::min(array.size(), from + kept.size())),
                kept.begin());
    array.swap(kept);
  };
  keep(surf->vert_coords, 3);
  keep(surf->vert_col, 4);
  keep(surf->vert_norm, 3);
  keep(surf->vert_tex_coords0, 2);
  keep(surf->vert_tex_coords1, 2);
  for (size_t i = 0; i < tri_count * 3; ++i) surf->tris[i] = static_cast<std::uint16_t>(surf->tris[i] - lo);
  surf->no_verts = int(count);
  surf->reset_vbo = Surface::kAll;
}
