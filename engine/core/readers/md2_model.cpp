// The MD2 model building, the same for both readers; the builder makes its own layer's objects.
#include "engine/core/readers/md2_model.h"

#include <utility>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/surface_append.h"

namespace md2 {

Mesh* BuildMesh(const Model& model, Stores& stores, Builder& builder) {
  const std::size_t nv = model.vertex_position.size(), nf = model.frames.size();

  Mesh* mesh = builder.MakeMesh();
  Surface* s = builder.MakeSurface(*mesh);
  // One frame's vertices, not the arrays' whole length: with 100 vertices and 3 frames this is
  // 100, while vert_coords takes 900 floats.
  s->no_verts = int(nv);

  Surface* a = builder.MakeAnimSurface(*mesh);
  a->no_verts = s->no_verts;
  a->vert_coords.assign(nv * 3, 0.0f);

  // The index array grown once.
  readers::AppendTriangles(*s, model.corners.size(),
                           [&](std::size_t t, int k) { return model.corners[t][std::size_t(k)]; });
  // Sized for one frame, since these coordinates are the same in every frame; the colours and
  // second coordinates in the stores cover all frames.
  s->vert_tex_coords0.resize(nv * 2);
  for (std::size_t v = 0; v < nv; ++v) {
    s->vert_tex_coords0[v * 2] = model.VertexU(v);
    s->vert_tex_coords0[v * 2 + 1] = model.VertexV(v);
  }

  a->vert_weight4.resize(nf);
  for (std::size_t k = 0; k < nf; ++k) {
    a->vert_weight4[k] = float(k);
    builder.FrameRead(*mesh, k, model.frames[k]);
  }
  s->vert_coords = std::move(stores.pos);
  s->vert_norm = std::move(stores.nrm);
  s->vert_col = std::move(stores.col);
  s->vert_tex_coords1 = std::move(stores.tex1);
  s->reset_vbo = Surface::kAll;
  a->reset_vbo = Surface::kAll;

  const int frames = int(nf);
  if (frames > 1) mesh->anim = 2;
  // The lists may already have entries, so one is added only to an empty list, and entry 0 is
  // overwritten either way.
  if (mesh->anim_seqs_first.empty()) mesh->anim_seqs_first.push_back(0);
  if (mesh->anim_seqs_last.empty()) mesh->anim_seqs_last.push_back(0);
  mesh->anim_seqs_first[0] = 0;
  // The last frame's own number: 3 frames give 0 to 2, and a model without frames gives -1.
  mesh->anim_seqs_last[0] = frames - 1;
  // KeepFirstFrame knows a mesh of stacked frames by this negative count.
  mesh->no_surfs = -1;
  return mesh;
}

}  // namespace md2
