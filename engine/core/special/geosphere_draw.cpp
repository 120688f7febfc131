// The geosphere's draw: its refinement for the current camera drawn at once from client arrays,
// with the entity brush's depth, blending, lighting, fog, culling, material and texture layers.
#include <GL/glew.h>

#include <algorithm>

#include "engine/core/material/brush.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/texture.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/scene/global.h"
#include "engine/core/special/geosphere.h"

namespace {

constexpr int kStride = 8 * sizeof(float);

struct Layers {
  int count = 0;
  bool generation = false;
};

// The brush's texture layers on the fixed units. A layer asking for coordinate set 1 reads set 0:
// a geosphere keeps no second set, and an empty array would be read past its end.
Layers set_layers(const Brush& b, const float* tex_coords) {
  Layers used;
  used.count = std::clamp(b.no_texs, 0, std::min(gl_state::unit_limits().fixed_units, Brush::kSlots));
  gl_state::release_left_units(0);
  for (int i = 0; i < used.count; ++i) {
    if (!b.tex[i]) continue;
    const Texture& t = *b.tex[i];
    const bool cube = t.flags & Texture::kCubeMap;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    gl_state::select_unit(i);
    gl_state::take_over_unit(i, cube);
    gl_state::set_texture(i, target, b.cache_frame[i], true);
    if (t.flags & Texture::kMasked)
      glEnable(GL_ALPHA_TEST);
    else
      glDisable(GL_ALPHA_TEST);
    gl_state::set_texture_parameters(target, t.flags);
    gl_state::set_generation(t.flags, t.cube_mode, used.generation);
    gl_state::set_texture_environment(t.blend);
    gl_state::set_coordinate_array(2, 0, tex_coords, kStride);
    gl_state::set_texture_matrix(t.u_pos, t.v_pos, t.angle, t.u_scale, t.v_scale, t.flags);
  }
  glMatrixMode(GL_MODELVIEW);
  gl_state::select_unit(0);
  return used;
}

}  // namespace

void Geosphere::UpdateTerrain() {
  // Nothing to draw for: a geosphere that no camera pass reached, or one without a grid.
  if (!UpdateLOD()) return;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisable(GL_ALPHA_TEST);

  bool restore_depth_mask = false;
  if (order != 0) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    restore_depth_mask = true;
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }
  const Brush& b = brush;
  if (brush_asks_blending(b)) {
    gl_state::set_blending(true);
    glDepthMask(GL_FALSE);
    restore_depth_mask = true;
  } else {
    gl_state::set_blending(false);
  }
  gl_state::set_blend_mode(b.blend, b.gl_blend_src, b.gl_blend_dst);
  const bool bright = b.fx & 1;
  gl_state::set_full_bright(bright);
  gl_state::set_vertex_colours(false);
  glShadeModel((b.fx & 4) ? GL_FLAT : GL_SMOOTH);
  bool restore_fog = false;
  if ((b.fx & 8) && Global::fog_enabled == 1) {
    glDisable(GL_FOG);
    restore_fog = true;
  }
  if (b.fx & 16)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
  const float ambient[4] = {bright ? 1.0f : Global::ambient_red, bright ? 1.0f : Global::ambient_green,
                            bright ? 1.0f : Global::ambient_blue, 1.0f};
  const float colour[4] = {b.red, b.green, b.blue, b.alpha};
  gl_state::set_material(colour, b.shine, 100, ambient);

  const float* data = vertices.empty() ? nullptr : vertices.data();
  Shader* shader = ShaderMat;
  Layers layers;
  if (shader) {
    gl_state::release_left_units(0);
    shader->Activate(&mat, nullptr, this);
  } else {
    layers = set_layers(b, data ? data + 6 : nullptr);
  }

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(&mat.grid[0][0]);
  if (data && triangleindex > 0) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, kStride, data);
    glNormalPointer(GL_FLOAT, kStride, data + 3);
    glDrawArrays(GL_TRIANGLES, 0, 3 * triangleindex);
  }
  glPopMatrix();

  for (int i = 0; i < layers.count; ++i) gl_state::release_unit(i, layers.generation);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (restore_depth_mask) glDepthMask(GL_TRUE);
  if (restore_fog && Global::fog_enabled == 1) glEnable(GL_FOG);
  if (shader) {
    shader->Deactivate();
    gl_state::forget_bound_textures();
  }
}
