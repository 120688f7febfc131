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
#include "engine/core/render/gl_state.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/material/shader.h"
#include "engine/core/render/sprite.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/material/texture.h"

namespace {

constexpr float kShininessExponent = 100.0f;

// What one surface is drawn with, from the entity's brush and the surface's.
struct SurfaceLook {
  float colour[4];
  float specular;
  int blend;
  int fx;
};

SurfaceLook combine_brushes(const Brush& ent, const Brush& surf) {
  SurfaceLook look{};
  look.colour[0] = ent.red * surf.red;
  look.colour[1] = ent.green * surf.green;
  look.colour[2] = ent.blue * surf.blue;
  look.colour[3] = ent.alpha * surf.alpha;
  float shine = ent.shine != 0 ? ent.shine : surf.shine;
  if (shine != 0 && surf.shine != 0) shine *= surf.shine;
  look.specular = shine;
  look.blend = ent.blend != 0 ? ent.blend : surf.blend;
  look.fx = (ent.fx | surf.fx) & 0xff;
  return look;
}

// Fixed-function texture units a brush can use: one per slot, as far as GL offers them.
int fixed_units() { return std::min(gl_state::unit_limits().fixed_units, Brush::kSlots); }

bool uses_buffers(const Surface& s) { return s.vbo_enabled == 1 && s.no_tris >= Global::vbo_min_tris; }

// Buffers that do not exist yet are filled whole, whatever the dirty bits say.
void refresh_buffers(Surface& s) {
  if (s.vbo_id[0] == 0) s.reset_vbo = Surface::kAll;
  if (s.reset_vbo != 0) s.UpdateVBO();
}

// Deleted buffers come back filled whole, so nothing is drawn from half-filled new ones.
void drop_buffers(Surface& s) {
  if (s.vbo_id[0] == 0) return;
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

bool holds(const std::vector<float>& array, std::size_t reach, std::size_t comps) {
  return array.size() >= reach * comps;
}

// Points the vertex, normal and colour arrays; false when an array GL would read from is shorter
// than the indices reach (the surface is then not drawn).
bool point_arrays(Surface& surf, Surface& positions, bool buffers, bool colours, std::size_t reach) {
  if (!holds(positions.vert_coords, reach, 3) || !holds(surf.vert_norm, reach, 3)) return false;
  if (colours && !holds(surf.vert_col, reach, 4)) return false;
  if (buffers) {
    glBindBuffer(GL_ARRAY_BUFFER, positions.vbo_id[0]);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, surf.vbo_id[5]);
    glBindBuffer(GL_ARRAY_BUFFER, surf.vbo_id[3]);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    if (colours) {
      glBindBuffer(GL_ARRAY_BUFFER, surf.vbo_id[4]);
      glColorPointer(4, GL_FLOAT, 0, nullptr);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexPointer(3, GL_FLOAT, 0, positions.vert_coords.data());
    glNormalPointer(GL_FLOAT, 0, surf.vert_norm.data());
    glColorPointer(4, GL_FLOAT, 0, colours ? surf.vert_col.data() : nullptr);
  }
  return true;
}

void set_material(const SurfaceLook& look) {
  const float ambient_light[4] = {
      (look.fx & 1) ? 1.0f : Global::ambient_red,
      (look.fx & 1) ? 1.0f : Global::ambient_green,
      (look.fx & 1) ? 1.0f : Global::ambient_blue,
      1.0f,
  };
  gl_state::set_material(look.colour, look.specular, kShininessExponent, ambient_light);
}

struct UnitsUsed {
  int count = 0;
  bool generation = false;
  unsigned set_up = 0;  // bit i: unit i was given a texture
};

void set_environment(const Texture& t) {
  // Modes 6 to 9 are fixed-function only; the combine modes reset the scale mode 5 may have left.
  const float env_colour[4] = {1, 1, 1, t.multitex_factor};
  switch (t.blend) {
    case 6:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
      break;
    case 7:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
      break;
    case 8:
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env_colour);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
      break;
    case 9: {
      const int n = std::clamp(t.glenv_count, 0, Texture::kEnvEntries);
      for (int i = 0; i < n; ++i) {
        const GLenum target = static_cast<GLenum>(t.glenv_target[i]);
        const GLenum pname = static_cast<GLenum>(t.glenv_pname[i]);
        if (pname == 0) continue;
        if (pname == GL_RGB_SCALE || pname == GL_ALPHA_SCALE)
          glTexEnvf(target, pname, t.glenv_fvalue[i]);
        else if (pname == GL_TEXTURE_ENV_COLOR)
          glTexEnvfv(target, pname, env_colour);
        else
          glTexEnvf(target, pname, static_cast<float>(t.glenv_ivalue[i]));
      }
      break;
    }
    default:
      gl_state::set_texture_environment(t.blend);
      break;
  }
}

// The unit's coordinate array from set 1 or set 0; switched off when the set is too short.
void set_coordinate_array(const Texture& t, Surface& surf, bool buffers, std::size_t reach) {
  const bool set1 = t.coords != 0;
  const std::vector<float>& array = set1 ? surf.vert_tex_coords1 : surf.vert_tex_coords0;
  if (!holds(array, reach, 2))
    gl_state::set_coordinate_array(2, 0, nullptr, 0);
  else if (buffers)
    gl_state::set_coordinate_array(2, surf.vbo_id[set1 ? 2 : 1], nullptr, 0);
  else
    gl_state::set_coordinate_array(2, 0, array.data(), 0);
}

UnitsUsed set_fixed_textures(const Brush& ent, const Brush& surf_brush, Surface& surf, bool buffers,
                             std::size_t reach) {
  UnitsUsed used;
  used.count = std::clamp(std::max(ent.no_texs, surf_brush.no_texs), 0, fixed_units());
  gl_state::release_left_units(used.count);
  for (int i = 0; i < used.count; ++i) {
    const Brush* winner = ent.tex[i] ? &ent : surf_brush.tex[i] ? &surf_brush : nullptr;
    if (!winner) {
      if (gl_state::unit_left_set_up(i)) gl_state::release_unit(i, false);
      continue;
    }
    const Texture& t = *winner->tex[i];
    const GLuint name = winner->cache_frame[i];
    // A cube map is bound as a cube map only: GL refuses a cube map's name as a 2D texture.
    const bool cube = t.flags & Texture::kCubeMap;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;

    gl_state::select_unit(i);
    gl_state::take_over_unit(i, cube);
    used.set_up |= 1u << i;
    gl_state::set_texture(i, target, name, true);
    if (t.flags & Texture::kMasked)
      glEnable(GL_ALPHA_TEST);
    else
      glDisable(GL_ALPHA_TEST);
    gl_state::set_texture_parameters(target, t.flags);
    gl_state::set_generation(t.flags, t.cube_mode, used.generation);
    set_environment(t);
    set_coordinate_array(t, surf, buffers, reach);
    gl_state::set_texture_matrix(t.u_pos, t.v_pos, t.angle, t.u_scale, t.v_scale, t.flags);
  }
  glMatrixMode(GL_MODELVIEW);
  gl_state::select_unit(0);
  return used;
}

// After the draw: inside a unit batch the units stay as they are for the next draw, else each
// unit the draw counted is released.
void leave_units(const UnitsUsed& used) {
  if (gl_state::unit_batch_open()) {
    for (int i = 0; i < used.count; ++i)
      if (used.set_up & (1u << i)) gl_state::leave_unit_set_up(i, used.generation);
    return;
  }
  if (used.count <= 0) {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    return;
  }
  for (int i = 0; i < used.count; ++i) gl_state::release_unit(i, used.generation);
}

void push_drawn_matrix(const Matrix& m) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(&m.grid[0][0]);
}

// Each surface's draw, in order; the marks for depth writes and fog live for one surface.
struct SurfaceDraw {
  Mesh& mesh;
  Surface& surf;
  Surface& positions;  // the paired animated surface when the mesh draws its animation
  Surface* anim_surf;
  bool blended;
  bool restore_depth_mask;
};

void draw_surface(const SurfaceDraw& d, const Matrix& drawn) {
  Mesh& mesh = d.mesh;
  Surface& surf = d.surf;

  const bool buffers = uses_buffers(surf);
  if (buffers) {
    refresh_buffers(surf);
    if (mesh.anim != 0 && d.anim_surf) refresh_buffers(*d.anim_surf);
  } else {
    drop_buffers(surf);
  }
  // Buffers are drawn from only when the surface giving the positions has them too.
  const bool position_buffers = buffers && d.positions.vbo_id[0] != 0;

  const SurfaceLook look = combine_brushes(mesh.brush, *surf.brush);
  bool restore_depth_mask = d.restore_depth_mask;
  if (d.blended) {
    gl_state::set_blending(true);
    glDepthMask(GL_FALSE);
    restore_depth_mask = true;
  } else {
    gl_state::set_blending(false);
  }
  gl_state::set_blend_mode(look.blend, surf.brush->gl_blend_src, surf.brush->gl_blend_dst);
  gl_state::set_full_bright(look.fx & 1);
  gl_state::set_vertex_colours(look.fx & 2);
  glShadeModel((look.fx & 4) ? GL_FLAT : GL_SMOOTH);
  bool restore_fog = false;
  if ((look.fx & 8) && Global::fog_enabled == 1) {
    glDisable(GL_FOG);
    restore_fog = true;
  }
  if (look.fx & 16)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);

  const IndexRange range = index_range(surf);
  const bool pointed = point_arrays(surf, d.positions, position_buffers, look.fx & 2, range.reach);
  set_material(look);

  Shader* shader = surf.ShaderMat;
  UnitsUsed units;
  if (shader) {
    gl_state::release_left_units(0);
    shader->Activate(&mesh.mat, &surf, nullptr, static_cast<int>(range.reach));
  } else
    units = set_fixed_textures(mesh.brush, *surf.brush, surf, buffers, range.reach);

  push_drawn_matrix(drawn);
  if (pointed && range.count > 0)
    glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_SHORT,
                   position_buffers ? nullptr : static_cast<const void*>(surf.tris.data()));
  glPopMatrix();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

  leave_units(units);
  if (restore_depth_mask) glDepthMask(GL_TRUE);
  if (restore_fog && Global::fog_enabled == 1) glEnable(GL_FOG);
  if (shader) {
    shader->Deactivate();
    gl_state::forget_bound_textures();
  }
}

}  // namespace

int brush_asks_blending(const Brush& b) {
  const bool wants = b.alpha < 1 || b.blend == 2 || b.blend == 3 || (b.fx & 32);
  const bool colour_kept = !b.tex[0] || b.tex[0]->blend != 0;
  return wants && colour_kept ? 1 : 0;
}

int mesh_alpha(Mesh* mesh) {
  int result = brush_asks_blending(mesh->brush);
  for (Surface* surf : mesh->surf_list) {
    surf->alpha_enable = 0;
    const int asks = brush_asks_blending(*surf->brush);
    if (result == 1 || asks) surf->alpha_enable = 1;
    if (asks) result = 1;
  }
  return result;
}

void Mesh::Render() {
  glDisable(GL_ALPHA_TEST);
  bool restore_depth_mask = false;
  if (order != 0) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    restore_depth_mask = true;
    if (surf_list.empty()) {
      glDepthMask(GL_TRUE);
      return;
    }
  } else {
    glEnable(GL_DEPTH_TEST);
    if (surf_list.empty()) return;
  }

  const auto* sprite = dynamic_cast<const Sprite*>(this);
  const Matrix& drawn = sprite ? mat_sp : mat;

  // Blending is decided here, per entity and surface, rather than read from the surfaces: a
  // surface shared by several entities (every sprite's quad, a copy's surfaces) holds the flag of
  // whichever entity the camera pass looked at last.
  bool blended_so_far = brush_asks_blending(brush);
  std::size_t anim_index = 0;
  for (Surface* surf : surf_list) {
    Surface* anim_surf = anim_index < anim_surf_list.size() ? anim_surf_list[anim_index] : nullptr;
    if (anim != 0) ++anim_index;
    const bool asks = brush_asks_blending(*surf->brush);
    const bool blended = blended_so_far || asks;
    if (asks) blended_so_far = true;

    // Without its paired animated surface a mesh draws its own positions.
    Surface& positions = (anim_render != 0 && anim_surf) ? *anim_surf : *surf;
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
