// The core MD2 reader: the whole file read and checked first, then the shared model building makes
// one mesh of bare core objects, so a file it cannot take leaves nothing behind.
#include "engine/core/readers/md2_reader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/files/file.h"
#include "engine/core/readers/md2_format.h"
#include "engine/core/readers/md2_model.h"

namespace {

// The core's objects for a model: bare ones, straight into the core's lists.
class CoreBuilder : public md2::Builder {
 public:
  explicit CoreBuilder(Entity* parent) : parent_(parent) {}
  Mesh* MakeMesh() override { return Mesh::CreateMesh(parent_); }
  Surface* MakeSurface(Mesh& mesh) override { return mesh.CreateSurface(nullptr); }
  Surface* MakeAnimSurface(Mesh& mesh) override {
    mesh.anim_surf_list.push_back(new Surface);
    return mesh.anim_surf_list.back();
  }

 private:
  Entity* parent_;
};

}  // namespace

Mesh* LoadMD2Mesh(const std::string& file, Entity* parent_ent) {
  const std::string path = File::ResourceFilePath(file);
  if (path.empty()) return nullptr;
  File* f = File::ReadFile(path);
  if (!f) return nullptr;
  const bool long_enough = File::FileSize(f) >= 8;
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  const bool read = File::ReadAll(f, bytes, size);
  File::CloseFile(f);
  md2::Model model;
  if (!long_enough || !read || md2::Parse(bytes.get(), size, false, model) != md2::Problem::kNone ||
      model.header.ident != md2::kMagic || model.header.version != md2::kVersion)
    return nullptr;
  // The frames are written before anything is made, so a bad normal index leaves nothing behind.
  // Colours are white and second coordinates 0 throughout, the arrays as large as the frames'. The
  // model stands as the object layer's reader stands it by its axis matrix's start.
  const std::size_t nv = model.vertex_position.size(), nf = model.frames.size();
  const std::size_t stored = std::max<std::size_t>(nf, 1) * nv;
  md2::Stores stores;
  static const Matrix turn = md2::StartTurn();
  if (!md2::WriteFrameStores(model, &turn, stores.pos, stores.nrm,
                             {{&stores.col, stored * 4, nf > 0 ? 1.0f : 0.0f}, {&stores.tex1, stored * 2, 0.0f}}))
    return nullptr;
  CoreBuilder make(parent_ent);
  Mesh* mesh = md2::BuildMesh(model, stores, make);
  mesh->ResetBounds();
  return mesh;
}

void KeepFirstFrame(Mesh* mesh) {
  if (!mesh || mesh->no_surfs >= 0) return;
  for (Surface* s : mesh->surf_list) {
    const std::size_t n = std::size_t(std::max(s->no_verts, 0));
    const auto cut = [](VertexArray& array, std::size_t size) { array.resize(std::min(array.size(), size)); };
    cut(s->vert_coords, n * 3);
    cut(s->vert_norm, n * 3);
    cut(s->vert_col, n * 4);
    cut(s->vert_tex_coords0, n * 2);
    cut(s->vert_tex_coords1, n * 2);
    s->reset_vbo = Surface::kAll;
  }
  mesh->no_surfs = int(mesh->surf_list.size());
  mesh->anim = 0;
}
