// Mesh drawing: per surface the buffers or client arrays, the combined material of the entity's
// and the surface's brush, the cached blend and lighting state, and either the surface's shader
// material or fixed-function texturing; also the transparency decision and the bare geometry pass.
#include "engine/core/render/mesh_render.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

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
  // The refresh binds buffers of its own and may make new ones.
  gl_state::forget_run();
  s.UpdateVBO();
}

// Deleted buffers come back filled whole, so nothing is drawn from half-filled new ones.
void drop_buffers(Surface& s) {
  if (s.vbo_id[0] == 0) return;
  gl_state::forget_run();
  s.FreeVBO();
  s.reset_vbo = Surface::kAll;
}

// The indices drawn and the vertex count they reach (highest index + 1).
struct IndexRange {
  GLsizei count = 0;
  std::size_t reach = 0;
};

IndexRange index_range(const Surface& s) {
  IndexRange r;
  const std::size_t wanted = s.no_tris > 0 ? static_cast<std::size_t>(s.no_tris) * 3 : 0;
  const std::size_t n = std::min(wanted, s.tris.size());
  std::uint16_t top = 0;
  for (std::size_t i = 0; i < n; ++i) top = std::max(top, s.tris[i]);
  r.count = static_cast<GLsizei>(n);
  r.reach = n ? static_cast<std::size_t>(top) + 1 : 0;
  return r;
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
bool point_arrays(Surface& surf, Surface& positions, bool buffers, bool colours, const IndexRange& range,
                  const void*& indices) {
  const std::size_t reach = range.reach;
  if (!holds(positions.vert_coords, reach, 3) || !holds(surf.vert_norm, reach, 3)) return false;
  if (colours && !holds(surf.vert_col, reach, 4)) return false;
  point_from(gl_state::kPositions, positions, 0, buffers, reach, positions.vert_coords);
  point_from(gl_state::kNormals, surf, 3, buffers, reach, surf.vert_norm);
  if (colours)
    point_from(gl_state::kColours, surf, 4, buffers, reach, surf.vert_col);
  else if (!buffers)
    gl_state::point_array(gl_state::kColours, 0, nullptr);
  if (buffers && surf.BufferHolds(5, static_cast<std::size_t>(range.count))) {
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
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(&m.grid[0][0]);
}

// What the buffer refresh, the arrays' pointing and the coordinate arrays of a draw read of its
// surface (and of the units' textures), as words in a row: a draw of a surface whose shape equals
// the last draw's, with nothing since changed what GL draws from, would call GL for none of them.
struct SurfaceShape {
  // Six counts and marks, the six buffers' names and sizes, the six arrays' addresses and sizes,
  // the index range, and each unit's coordinate set.
  static constexpr int kWords = 6 + 2 * 6 + 2 * 6 + 2 + brush_state::SurfaceInputs::kSlots;
  std::uintptr_t words[kWords];
};

// Gives each word of the shape of a surface drawn with its own positions, no shader material and
// the units of draw, in order, to take.
template <typename Take>
[[gnu::always_inline]] inline void each_shape_word(const Surface& s, const brush_state::SurfaceRepeat& draw,
                                                   const IndexRange& range, Take take) {
  const auto word = [](auto v) { return static_cast<std::uintptr_t>(v); };
  take(word(s.vbo_enabled));
  take(word(s.no_tris));
  take(word(s.no_verts));
  take(word(Global::vbo_min_tris));
  take(word(s.reset_vbo));
  take(word(draw.inputs.count));
  for (int i = 0; i < 6; ++i) take(word(s.vbo_id[i]));
  for (int i = 0; i < 6; ++i) take(word(s.vbo_items[i]));
  const VertexArray* arrays[] = {&s.vert_coords, &s.vert_norm, &s.vert_col, &s.vert_tex_coords0, &s.vert_tex_coords1};
  for (const VertexArray* a : arrays) {
    take(reinterpret_cast<std::uintptr_t>(a->data()));
    take(word(a->size()));
  }
  take(reinterpret_cast<std::uintptr_t>(s.tris.data()));
  take(word(s.tris.size()));
  take(word(range.count));
  take(word(range.reach));
  for (int i = 0; i < brush_state::SurfaceInputs::kSlots; ++i)
    take(i < draw.inputs.count && draw.textures[i] ? word(draw.textures[i]->coords) : 0);
}

void keep_shape_words(const Surface& s, const brush_state::SurfaceRepeat& draw, const IndexRange& range,
                      SurfaceShape& shape) {
  std::uintptr_t* w = shape.words;
  each_shape_word(s, draw, range, [&w](std::uintptr_t v) { *w++ = v; });
}

// Compared word by word where they are read, so that no copy is written.
[[gnu::hot]] bool same_shape(const Surface& s, const brush_state::SurfaceRepeat& draw, const IndexRange& range,
                             const SurfaceShape& shape) {
  const std::uintptr_t* w = shape.words;
  std::uintptr_t differ = 0;
  each_shape_word(s, draw, range, [&w, &differ](std::uintptr_t v) { differ |= *w++ ^ v; });
  return differ == 0;
}

// The last surface draw's shape and what it drew from, when the next draw of that shape may take
// them as they are: the draw was the repeatable kind (no shader material, its own positions), its
// buffers needed no refill, and the counts of the cached state's and the arrays' changes stood so
// when it ended. Every surface draw writes it.
struct KeptShape {
  bool valid = false;
  std::uint64_t changes = 0, array_changes = 0;
  SurfaceShape shape;
  bool pointed = false;
  const void* indices = nullptr;
};
KeptShape kept_shape;
unsigned long long shape_repeats = 0;

// Each surface's draw, in order; the marks for depth writes and fog live for one surface.
struct SurfaceDraw {
  Mesh& mesh;
  Surface& surf;
  Surface& positions;  // the paired animated surface when the mesh draws its animation
  Surface* anim_surf;
  bool blended;
  bool restore_depth_mask;
};

// The draw of a surface that repeats the last draw's look, units and shape: the buffers need no
// refill and every array, coordinate array and the index buffer already is what the draw would
// point, so it sets its marks, loads its matrix and draws. False, having set nothing, otherwise.
[[gnu::hot]] bool draw_repeated(const SurfaceDraw& d, const Matrix& drawn) {
  Surface& surf = d.surf;
  if (!kept_shape.valid || d.anim_surf || &d.positions != &surf || surf.ShaderMat) return false;
  if (kept_shape.changes != gl_state::changes() || kept_shape.array_changes != gl_state::array_changes())
    return false;
  brush_state::SurfaceRepeat repeat;
  brush_state::gather_surface(d.mesh.brush, *surf.brush, d.blended, false, repeat);
  if (!repeat.again) return false;
  const IndexRange range = index_range(surf);
  if (!same_shape(surf, repeat, range, kept_shape.shape)) return false;

  brush_state::Marks marks;
  marks.restore_depth_mask = d.restore_depth_mask;
  brush_state::repeat_look(repeat, marks);
  const bool loaded = gl_state::load_model(&drawn.grid[0][0]);
  if (kept_shape.pointed && range.count > 0)
    glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_SHORT, kept_shape.indices);
  gl_state::end_model(loaded);
  gl_state::after_draw();
  brush_state::finish_draw(marks);
  brush_state::note_surface(repeat);
  kept_shape.changes = gl_state::changes();
  kept_shape.array_changes = gl_state::array_changes();
  ++shape_repeats;
  return true;
}

// Keeps the shape of a surface just drawn by the whole road, for the next draw to repeat, when its
// draw may be repeated.
void keep_shape(const SurfaceDraw& d, const brush_state::SurfaceRepeat& repeat, const IndexRange& range,
                bool pointed, const void* indices) {
  const Surface& surf = d.surf;
  const bool settled = uses_buffers(surf) ? surf.vbo_id[0] != 0 && surf.reset_vbo == 0 && surf.OutgrownBuffers() == 0
                                          : surf.vbo_id[0] == 0;
  kept_shape.valid = settled && !d.anim_surf && &d.positions == &surf && !surf.ShaderMat && !repeat.shader &&
                     gl_state::mesh_run_open() && gl_state::unit_batch_open();
  if (!kept_shape.valid) return;
  keep_shape_words(surf, repeat, range, kept_shape.shape);
  kept_shape.pointed = pointed;
  kept_shape.indices = indices;
  kept_shape.changes = gl_state::changes();
  kept_shape.array_changes = gl_state::array_changes();
}

// The whole road of a surface's draw. Kept out of line, so that the repeated draw's code lies
// together.
[[gnu::noinline]] void draw_whole_surface(const SurfaceDraw& d, const Matrix& drawn) {
  Mesh& mesh = d.mesh;
  Surface& surf = d.surf;

  const bool buffers = uses_buffers(surf);
  if (buffers) {
    refresh_buffers(surf);
    if (d.anim_surf && mesh.anim != 0) refresh_buffers(*d.anim_surf);
  } else {
    drop_buffers(surf);
  }

  Shader* shader = surf.ShaderMat;
  // A draw that reads what the last one read finds the cached state right: it sets only the marks
  // and the coordinate arrays.
  brush_state::SurfaceRepeat repeat;
  brush_state::gather_surface(mesh.brush, *surf.brush, d.blended, shader != nullptr, repeat);
  const brush_state::Look& look = repeat.inputs.look;
  const bool again = repeat.again;
  brush_state::Marks marks;
  marks.restore_depth_mask = d.restore_depth_mask;
  if (again)
    brush_state::repeat_look(repeat, marks);
  else
    brush_state::set_look(look, d.blended, brush_state::Rules{}, marks);

  const IndexRange range = index_range(surf);
  const void* indices = nullptr;
  const bool pointed = point_arrays(surf, d.positions, buffers, look.fx & 2, range, indices);

  brush_state::Units units;
  if (shader) {
    gl_state::release_left_units(0);
    gl_state::restore_view();
    shader->Activate(&mesh.mat, &surf, nullptr, static_cast<int>(range.reach));
    // The material selects matrix stacks of its own.
    gl_state::forget_matrix_mode();
  } else {
    CoordinateSource source{&surf, buffers, range.reach};
    brush_state::TextureRules rules;
    rules.coordinates = &set_coordinate_array;
    rules.context = &source;
    if (again)
      brush_state::repeat_textures(repeat, rules);
    else
      units = brush_state::set_textures(mesh.brush, surf.brush, rules);
  }

  const bool loaded = gl_state::load_model(&drawn.grid[0][0]);
  if (pointed && range.count > 0)
    glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_SHORT, indices);
  gl_state::end_model(loaded);
  gl_state::after_draw();

  if (!again) brush_state::leave_textures(units);
  brush_state::finish_draw(marks);
  if (shader) {
    shader->Deactivate();
    gl_state::forget_bound_textures();
    // The material sets arrays, units and switches of its own.
    gl_state::forget_run();
  }
  brush_state::note_surface(repeat);
  keep_shape(d, repeat, range, pointed, indices);
}

[[gnu::hot]] void draw_surface(const SurfaceDraw& d, const Matrix& drawn) {
  if (!draw_repeated(d, drawn)) draw_whole_surface(d, drawn);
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

unsigned long long repeated_shapes() { return shape_repeats; }

void Mesh::Render() { DrawWithOrder(order); }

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
  for (Surface* surf : surf_list) {
    Surface* anim_surf = nullptr;
    if (paired) {
      anim_surf = anim_index < anim_surf_list.size() ? anim_surf_list[anim_index] : nullptr;
      if (anim != 0) ++anim_index;
    }
    const bool asks = brush_asks_blending(*surf->brush);
    const bool blended = blended_so_far || asks;
    if (asks) blended_so_far = true;

    // Without its paired animated surface a mesh draws its own positions.
    Surface& positions = (anim_surf && anim_render != 0) ? *anim_surf : *surf;
    draw_surface({*this, *surf, positions, anim_surf, blended, restore_depth_mask}, drawn);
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
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const IndexRange range = index_range(*surf);
    if (!holds(positions.vert_coords, range.reach, 3) || !holds(surf->vert_norm, range.reach, 3) ||
        !holds(surf->vert_col, range.reach, 4))
      continue;
    glVertexPointer(3, GL_FLOAT, 0, positions.vert_coords.data());
    glNormalPointer(GL_FLOAT, 0, surf->vert_norm.data());
    glColorPointer(4, GL_FLOAT, 0, surf->vert_col.data());
    push_drawn_matrix(drawn);
    if (range.count > 0) glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_SHORT, surf->tris.data());
    glPopMatrix();
  }
}
