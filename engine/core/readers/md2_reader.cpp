// The core MD2 reader: the whole file read and checked first, then one mesh built from it, so a file
// it cannot take leaves nothing behind.
#include "engine/core/readers/md2_reader.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/files/file.h"
#include "engine/core/readers/md2_format.h"

namespace {

Mesh* build(const md2::Model& model, Entity* parent_ent) {
  const std::size_t nv = model.vertex_position.size(), nf = model.frames.size();

  Mesh* mesh = Mesh::CreateMesh(parent_ent);
  Surface* s = mesh->CreateSurface(nullptr);
  s->no_verts = int(nv);

  auto* a = new Surface;
  mesh->anim_surf_list.push_back(a);
  a->no_verts = s->no_verts;
  a->vert_coords.assign(nv * 3, 0.0f);

  for (const auto& c : model.corners) s->AddTriangle(c[2], c[1], c[0]);
  s->vert_tex_coords0.resize(nv * 2);
  for (std::size_t v = 0; v < nv; ++v) {
    s->vert_tex_coords0[v * 2] = model.VertexU(v);
    s->vert_tex_coords0[v * 2 + 1] = model.VertexV(v);
  }

  // Every frame's store, frame after frame; colours white and second coordinates 0 throughout.
  // The arrays cover the vertex count whatever the frame count.
  const std::size_t stored = std::max<std::size_t>(nf, 1) * nv;
  s->vert_col.assign(nf * nv * 4, 1.0f);
  s->vert_col.resize(stored * 4, 0.0f);
  s->vert_tex_coords1.assign(stored * 2, 0.0f);
  md2::WriteFrameStores(model, nullptr, s->vert_coords, s->vert_norm);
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
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  const bool read = File::ReadAll(f, bytes, size);
  File::CloseFile(f);
  if (!read || size < 8) return nullptr;

  md2::Model model;
  if (md2::Parse(bytes.get(), size, false, model) != md2::Problem::kNone) return nullptr;
  if (model.header.ident != md2::kMagic || model.header.version != md2::kVersion) return nullptr;
  return build(model, parent_ent);
}

void KeepFirstFrame(Mesh* mesh) {
  if (!mesh || mesh->no_surfs >= 0) return;
  for (Surface* s : mesh->surf_list) {
    const std::size_t n = std::size_t(std::max(s->no_verts, 0));
    const auto cut = [](std::vector<float>& array, std::size_t size) { array.resize(std::min(array.size(), size)); };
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
