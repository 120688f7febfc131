// The core MD2 reader: the whole file read and checked first, then one mesh built from it, so a file
// it cannot take leaves nothing behind.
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
#include "engine/core/readers/surface_append.h"

namespace {

// Every frame's store, frame after frame, and the arrays as large beside them: colours white and
// second coordinates 0 throughout. The arrays cover the vertex count whatever the frame count.
struct Stores {
  VertexArray pos, nrm, col, tex1;
};

Mesh* build(const md2::Model& model, Stores& stores, Entity* parent_ent) {
  const std::size_t nv = model.vertex_position.size(), nf = model.frames.size();

  Mesh* mesh = Mesh::CreateMesh(parent_ent);
  Surface* s = mesh->CreateSurface(nullptr);
  s->no_verts = int(nv);

  auto* a = new Surface;
  mesh->anim_surf_list.push_back(a);
  a->no_verts = s->no_verts;
  a->vert_coords.assign(nv * 3, 0.0f);

  // As AddTriangle(c[2], c[1], c[0]) for each triangle's corners c, the index array grown once.
  readers::AppendTriangles(*s, model.corners.size(),
                           [&](std::size_t t, int k) { return model.corners[t][std::size_t(2 - k)]; });
  s->vert_tex_coords0.resize(nv * 2);
  for (std::size_t v = 0; v < nv; ++v) {
    s->vert_tex_coords0[v * 2] = model.VertexU(v);
    s->vert_tex_coords0[v * 2 + 1] = model.VertexV(v);
  }

  s->vert_coords = std::move(stores.pos);
  s->vert_norm = std::move(stores.nrm);
  s->vert_col = std::move(stores.col);
  s->vert_tex_coords1 = std::move(stores.tex1);
  a->vert_weight4.resize(nf);
  for (std::size_t k = 0; k < nf; ++k) a->vert_weight4[k] = float(k);
  s->reset_vbo = Surface::kAll;
  a->reset_vbo = Surface::kAll;

  const int frames = int(nf);
  if (frames > 1) mesh->anim = 2;
  if (mesh->anim_seqs_first.empty()) mesh->anim_seqs_first.push_back(0);
  if (mesh->anim_seqs_last.empty()) mesh->anim_seqs_last.push_back(0);
  mesh->anim_seqs_first[0] = 0;
  mesh->anim_seqs_last[0] = frames - 1;
  mesh->no_surfs = -1;
  mesh->ResetBounds();
  return mesh;
}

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
  const std::size_t nv = model.vertex_position.size(), nf = model.frames.size();
  const std::size_t stored = std::max<std::size_t>(nf, 1) * nv;
  Stores stores;
  if (!md2::WriteFrameStores(model, nullptr, stores.pos, stores.nrm,
                             {{&stores.col, stored * 4, nf > 0 ? 1.0f : 0.0f}, {&stores.tex1, stored * 2, 0.0f}}))
    return nullptr;
  return build(model, stores, parent_ent);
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
