// Mesh drawing: per surface the buffers or client arrays, the combined material of the entity's
// and the surface's brush, the cached blend and lighting state, and either the surface's shader
// material or fixed-function texturing; also the transparency decision and the bare geometry pass.
#include "engine/core/render/mesh_render.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstddef>

#include "engine/core/material/brush.h"
#include "engine/core/render/brush_state.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/gl_state_arrays.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/material/shader.h"
#include "engine/core/render/sprite.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/material/texture.h"

namespace {

bool uses_buffers(const Surface& s) { return s.vbo_enabled == 1 && s.no_tris >= Global::vbo_min_tris; }

// Buffers that do not exist yet are filled whole, whatever the dirty bits say; buffers the surface
// has outgrown are filled again.
void refresh_buffers(Surface& s) {
  if (s.vbo_id[0] == 0)
    s.reset_vbo = Surface::kAll;
  else
    s.reset_vbo |= s.OutgrownBuffers();
  if (s.reset_vbo == 0) return;
  s.UpdateVBO();
  // The refresh binds buffers of its own.
  gl_state::forget_arrays();
}

// Deleted buffers come back filled whole, so nothing is drawn from half-filled new ones.
void drop_buffers(Surface& s) {
  if (s.vbo_id[0] == 0) return;
  s.FreeVBO();
  // Deleted buffers are unbound wherever GL had them.
  gl_state::forget_arrays();
  s.reset_vbo = Surface::kAll;
}

bool holds(const VertexArray& array, std::size_t reach, std::size_t comps) { return array.size() >= reach * comps; }

// Points one array of the draw at the surface's buffer object when the draw uses buffers and that
// buffer holds every vertex reached, else at the array itself.
void point_from(gl_state::ArrayKind kind, const Surface& s, int buffer, bool buffers, std::size_t reach,
                const VertexArray& array) {
  if (buffers && s.BufferHolds(buffer, reach))
    gl_state::point_array(kind, s.vbo_id[buffer], nullptr);
  else
    gl_state::point_array(kind, 0, array.data());
}

// Points the vertex, normal and colour arrays and gives the index pointer; false when an array GL
// would read from is shorter than the indices reach (the surface is then not drawn).
bool point_arrays(Surface& surf, Surface& positions, bool buffers, bool colours, const Surface::IndexRange& range,
                  const void*& indices) {
  const std::size_t reach = range.reach;
  // An index past the vertices (written by hand) would draw what the arrays hold beyond them.
  if (reach > std::size_t(std::max(surf.no_verts, 0))) return false;
  if (!holds(positions.vert_coords, reach, 3) || !holds(surf.vert_norm, reach, 3)) return false;
  if (colours && !holds(surf.vert_col, reach, 4)) return false;
  point_from(gl_state::kPositions, positions, 0, buffers, reach, positions.vert_coords);
  point_from(gl_state::kNormals, surf, 3, buffers, reach, surf.vert_norm);
  if (colours)
    point_from(gl_state::kColours, surf, 4, buffers, reach, surf.vert_col);
  else if (!buffers)
    gl_state::point_array(gl_state::kColours, 0, nullptr);
  if (buffers && surf.BufferHolds(5, range.count)) {
    gl_state::bind_index_buffer(surf.vbo_id[5]);
    indices = nullptr;
  } else {
    gl_state::bind_index_buffer(0);
    indices = surf.tris.data();
  }
  return true;
}

// The unit's coordinate array from set 1 or set 0, from the buffer when it holds every vertex
// reached; switched off when the set is too short.
struct CoordinateSource {
  Surface* surf;
  bool buffers;
  std::size_t reach;
};

// What every draw of a mesh runs is marked hot: the compiler keeps it together, so that the code
// a draw needs, pushed out of the instruction cache by the driver between draws, comes back in
// fewer lines.
[[gnu::hot]] void set_coordinate_array(const Texture& t, void* context) {
  const auto& c = *static_cast<const CoordinateSource*>(context);
  const bool set1 = t.coords != 0;
  const VertexArray& array = set1 ? c.surf->vert_tex_coords1 : c.surf->vert_tex_coords0;
  const int buffer = set1 ? 2 : 1;
  if (!holds(array, c.reach, 2))
    gl_state::set_coordinate_array(2, 0, nullptr, 0);
  else if (c.buffers && c.surf->BufferHolds(buffer, c.reach))
    gl_state::set_coordinate_array(2, c.surf->vbo_id[buffer], nullptr, 0);
  else
    gl_state::set_coordinate_array(2, 0, array.data(), 0);
}

void push_drawn_matrix(const Matrix& m) {
  gl_state::restore_view();
  gl_state::select_matrix(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(&m.grid[0][0]);
}

// Each surface's draw, in order; the marks for depth writes and fog live for one surface.
struct SurfaceDraw {
  Mesh& mesh;
  Surface& surf;
  bool paired;            // the mesh paired its surfaces with animated ones when its draw began
  std::size_t anim_slot;  // the animated surface's place in the mesh's list
  bool blended;
  bool restore_depth_mask;
};

// The surface's animated partner, looked up once the material's callbacks have run: a callback
// may have rebuilt the mesh's animated surfaces (RepeatMesh bakes them, freeing those it posed).
Surface* paired_surface(const SurfaceDraw& d) {
  const auto& list = d.mesh.anim_surf_list;
  return d.paired && d.anim_slot < list.size() ? list[d.anim_slot] : nullptr;
}

[[gnu::hot]] void draw_surface(const SurfaceDraw& d, const Matrix& drawn) {
  Mesh& mesh = d.mesh;
  Surface& surf = d.surf;

  // Every setter compares with what GL holds and calls GL only for what differs: a draw that
  // reads what the draw before it read calls GL for little but its matrix and the draw itself.
  Shader* shader = surf.ShaderMat;
  const brush_state::Look look = brush_state::combined_look(mesh.brush, *surf.brush);
  brush_state::Marks marks;
  marks.restore_depth_mask = d.restore_depth_mask;
  brush_state::set_look(look, d.blended, brush_state::Rules{}, marks);

  // The material's activation callbacks run before the draw reads the surface's buffers, arrays
  // and counts: a callback may change the surface, which is drawn as the callbacks leave it.
  if (shader) {
    gl_state::release_left_units(0);
    gl_state::restore_view();
    shader->UploadBindings(&mesh.mat);
    // The callbacks may select matrix stacks of their own.
    gl_state::forget_matrix_mode();
  }

  Surface* anim_surf = paired_surface(d);
  // Without its paired animated surface a mesh draws its own positions.
  Surface& positions = (anim_surf && mesh.anim_render != 0) ? *anim_surf : surf;
  const bool buffers = uses_buffers(surf);
  if (buffers) {
    refresh_buffers(surf);
    if (anim_surf && mesh.anim != 0) refresh_buffers(*anim_surf);
  } else {
    drop_buffers(surf);
  }

  const Surface::IndexRange& range = surf.DrawnIndices();
  const void* indices = nullptr;
  const bool pointed = point_arrays(surf, positions, buffers, look.fx & 2, range, indices);

  brush_state::Units units;
  if (shader) {
    shader->BindArrays(&surf, nullptr, static_cast<int>(range.reach));
    // The material selects matrix stacks of its own.
    gl_state::forget_matrix_mode();
  } else {
    CoordinateSource source{&surf, buffers, range.reach};
    brush_state::TextureRules rules;
    rules.coordinates = &set_coordinate_array;
    rules.context = &source;
    units = brush_state::set_textures(mesh.brush, surf.brush, rules);
  }

  const bool loaded = gl_state::load_model(&drawn.grid[0][0]);
  if (pointed && range.count > 0)
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.count), GL_UNSIGNED_SHORT, indices);
  gl_state::end_model(loaded);

  brush_state::leave_textures(units);
  brush_state::finish_draw(marks);
  if (shader) {
    shader->Deactivate();
    gl_state::forget_bound_textures();
    // The material sets arrays, units and switches of its own.
    gl_state::forget_arrays();
  }
}

}  // namespace

[[gnu::hot]] int brush_asks_blending(const Brush& b) {
  // The first texture is read only when the colours ask: a brush that does not is decided by its
  // first cache line.
  if (!(b.alpha < 1 || b.blend == 2 || b.blend == 3 || (b.fx & 32))) return 0;
  return !b.tex[0] || b.tex[0]->blend != 0 ? 1 : 0;
}

[[gnu::hot]] int mesh_alpha(Mesh* mesh) {
  int result = brush_asks_blending(mesh->brush);
  for (Surface* surf : mesh->surf_list) {
    const int asks = brush_asks_blending(*surf->brush);
    const int blended = result == 1 || asks ? 1 : 0;
    // Written only when it differs: copies share their surfaces.
    if (surf->alpha_enable != blended) surf->alpha_enable = blended;
    if (asks) result = 1;
  }
  return result;
}

void Mesh::Render() {
  // Drawn on its own, outside a camera pass's list, a mesh may follow GL calls the caches did not
  // see; it leaves no index buffer bound for the GL calls that may follow it.
  gl_state::forget_arrays();
  DrawWithOrder(order);
  gl_state::bind_index_buffer(0);
}

[[gnu::hot]] void Mesh::DrawWithOrder(int drawn_order) {
  brush_state::Marks depth;
  brush_state::set_depth(drawn_order, false, depth);
  if (surf_list.empty()) {
    brush_state::finish_draw(depth);
    return;
  }
  bool restore_depth_mask = depth.restore_depth_mask;

  const Matrix& drawn = sprite_mark ? mat_sp : mat;

  // Blending is decided here, per entity and surface, rather than read from the surfaces: a
  // surface shared by several entities (every sprite's quad, a copy's surfaces) holds the flag of
  // whichever entity the camera pass looked at last.
  bool blended_so_far = brush_asks_blending(brush);
  // The animation fields sit on a line of their own: a mesh without animated surfaces, which
  // pairs no surface with one, does not read them.
  const bool paired = !anim_surf_list.empty();
  std::size_t anim_index = 0;
  // By index: a material's callback may add a surface to the mesh, which is then drawn too.
  for (std::size_t i = 0; i < surf_list.size(); ++i) {
    Surface* surf = surf_list[i];
    const std::size_t anim_slot = anim_index;
    if (paired && anim != 0) ++anim_index;
    const bool asks = brush_asks_blending(*surf->brush);
    const bool blended = blended_so_far || asks;
    if (asks) blended_so_far = true;

    draw_surface({*this, *surf, paired, anim_slot, blended, restore_depth_mask}, drawn);
    restore_depth_mask = false;
  }
}

void mesh_update_shadow(Mesh* mesh) {
  const auto* sprite = dynamic_cast<const Sprite*>(mesh);
  const Matrix& drawn = sprite ? mesh->mat_sp : mesh->mat;
  std::size_t anim_index = 0;
  for (Surface* surf : mesh->surf_list) {
    Surface* anim_surf = anim_index < mesh->anim_surf_list.size() ? mesh->anim_surf_list[anim_index] : nullptr;
    if (mesh->anim != 0) ++anim_index;
    Surface& positions = (mesh->anim_render != 0 && anim_surf) ? *anim_surf : *surf;

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl_state::bind_index_buffer(0);
    const Surface::IndexRange& range = surf->DrawnIndices();
    if (range.reach > std::size_t(std::max(surf->no_verts, 0)) || !holds(positions.vert_coords, range.reach, 3) ||
        !holds(surf->vert_norm, range.reach, 3) || !holds(surf->vert_col, range.reach, 4))
      continue;
    gl_state::point_array(gl_state::kPositions, 0, positions.vert_coords.data());
    gl_state::point_array(gl_state::kNormals, 0, surf->vert_norm.data());
    gl_state::point_array(gl_state::kColours, 0, surf->vert_col.data());
    push_drawn_matrix(drawn);
    if (range.count > 0)
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.count), GL_UNSIGNED_SHORT, surf->tris.data());
    glPopMatrix();
  }
}
