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

bool read_whole_file(File* file, std::vector<std::uint8_t>& bytes) {
  const int size = File::FileSize(file);
  if (size < 0) return false;
  bytes.resize(std::size_t(size));
  return size == 0 || File::ReadBlock(file, bytes.data(), 1, size) == size;
}

Mesh* build(const md2::Model& model, Entity* parent_ent) {
  const int v_count = model.header.num_vertices;
  const std::size_t nv = std::size_t(v_count), nf = model.frames.size();

  Mesh* mesh = Mesh::CreateMesh(parent_ent);
  Surface* s = mesh->CreateSurface(nullptr);
  s->no_verts = v_count;
  s->vert_tex_coords0.assign(nv * 2, 0.0f);

  auto* a = new Surface;
  mesh->anim_surf_list.push_back(a);
  a->no_verts = s->no_verts;
  a->vert_coords.assign(nv * 3, 0.0f);

  for (const md2::Triangle& t : model.tris) {
    s->AddTriangle(t.vertex[2], t.vertex[1], t.vertex[0]);
    for (int k = 0; k < 3; ++k) s->VertexTexCoords(t.vertex[k], model.U(t.st[k]), model.V(t.st[k]), 0, 0);
  }

  s->vert_coords.clear();
  s->vert_norm.clear();
  s->vert_col.clear();
  s->vert_tex_coords1.clear();
  s->vert_coords.reserve(nf * nv * 3);
  s->vert_norm.reserve(nf * nv * 3);
  s->vert_col.reserve(nf * nv * 4);
  s->vert_tex_coords1.reserve(nf * nv * 2);
  a->vert_weight4.reserve(nf);
  for (std::size_t k = 0; k < nf; ++k) {
    const md2::Frame& f = model.frames[k];
    for (std::size_t i = 0; i < nv; ++i) {
      const auto p = f.Position(i);
      const float* n = &md2::kNormals[3 * std::size_t(f.verts[i].normal)];
      s->vert_coords.insert(s->vert_coords.end(), {p[0], p[1], -p[2]});
      s->vert_norm.insert(s->vert_norm.end(), {n[2], n[1], -n[0]});
      s->vert_col.insert(s->vert_col.end(), {1.0f, 1.0f, 1.0f, 1.0f});
      s->vert_tex_coords1.insert(s->vert_tex_coords1.end(), {0.0f, 0.0f});
    }
    a->vert_weight4.push_back(float(k));
  }
  // The arrays stay as long as the vertex count says, whatever the frame count.
  s->vert_coords.resize(std::max(s->vert_coords.size(), nv * 3), 0.0f);
  s->vert_norm.resize(std::max(s->vert_norm.size(), nv * 3), 0.0f);
  s->vert_col.resize(std::max(s->vert_col.size(), nv * 4), 0.0f);
  s->vert_tex_coords1.resize(std::max(s->vert_tex_coords1.size(), nv * 2), 0.0f);
  s->reset_vbo = Surface::kAll;
  a->reset_vbo = Surface::kAll;

  const int frames = int(nf);
  if (frames > 1) mesh->anim = 2;
  if (mesh->anim_seqs_first.empty()) mesh->anim_seqs_first.push_back(0);
  if (mesh->anim_seqs_last.empty()) mesh->anim_seqs_last.push_back(0);
  mesh->anim_seqs_first[0] = 0;
  mesh->anim_seqs_last[0] = frames - 1;
  mesh->no_surfs = -1;
  mesh->reset_bounds = 1;
  return mesh;
}

}  // namespace

Mesh* LoadMD2Mesh(const std::string& file, Entity* parent_ent) {
  const std::string path = File::ResourceFilePath(file);
  if (path.empty()) return nullptr;
  File* f = File::ReadFile(path);
  if (!f) return nullptr;
  std::vector<std::uint8_t> bytes;
  const bool read = read_whole_file(f, bytes);
  File::CloseFile(f);
  if (!read || bytes.size() < 8) return nullptr;

  md2::Model model;
  if (md2::Parse(bytes.data(), bytes.size(), false, model) != md2::Problem::kNone) return nullptr;
  if (model.header.ident != md2::kMagic || model.header.version != md2::kVersion) return nullptr;
  return build(model, parent_ent);
}
