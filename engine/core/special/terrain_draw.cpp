// Drawing a terrain: the level-of-detail pass for the eye camera, then one client-array draw with
// the entity brush's state, its texture layers or its shader material.
#include <GL/glew.h>

#include <algorithm>

#include "engine/core/material/brush.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/texture.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/scene/global.h"
#include "engine/core/special/terrain.h"

namespace {

constexpr float kShininessExponent = 100;
constexpr int kFloatsPerVertex = 8;
constexpr GLsizei kVertexStride = kFloatsPerVertex * sizeof(float);

struct DrawMarks {
  bool restore_depth_mask = false;
  bool restore_fog = false;
  bool generation = false;
  int units = 0;
};

void set_depth_and_blending(const Terrain& terr, DrawMarks& marks) {
  glDisable(GL_ALPHA_TEST);
  if (terr.order != 0) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    marks.restore_depth_mask = true;
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }
  const Brush& b = terr.brush;
  // Through the cached state, so that the next mesh sees what the terrain left.
  if (brush_asks_blending(b)) {
    gl_state::set_blending(true);
    glDepthMask(GL_FALSE);
    marks.restore_depth_mask = true;
  } else {
    gl_state::set_blending(false);
  }
  if (b.blend >= 0 && b.blend <= 3) gl_state::set_blend_mode(b.blend, 0, 0);
}

void set_lighting_and_material(const Terrain& terr, DrawMarks& marks) {
  const Brush& b = terr.brush;
  const bool full_bright = b.fx & 1;
  gl_state::set_full_bright(full_bright);
  gl_state::set_vertex_colours(false);
  glShadeModel((b.fx & 4) ? GL_FLAT : GL_SMOOTH);
  if ((b.fx & 8) && Global::fog_enabled == 1) {
    glDisable(GL_FOG);
    marks.restore_fog = true;
  }
  if (b.fx & 16)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
  const float ambient[4] = {full_bright ? 1.0f : Global::ambient_red, full_bright ? 1.0f : Global::ambient_green,
                            full_bright ? 1.0f : Global::ambient_blue, 1.0f};
  const float colour[4] = {b.red, b.green, b.blue, b.alpha};
  gl_state::set_material(colour, b.shine, kShininessExponent, ambient);
}

void set_filters(const Texture& t) {
  if (t.flags & Texture::kCubeMap) return;  // a cube map is sampled nearest
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  (t.flags & Texture::kMipmapped) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
}

void set_texture_layers(Terrain& terr, DrawMarks& marks) {
  const Brush& b = terr.brush;
  marks.units = std::clamp(b.no_texs, 0, std::min(gl_state::unit_limits().fixed_units, Brush::kSlots));
  for (int i = 0; i < marks.units; ++i) {
    const Texture* t = b.tex[i];
    if (!t) continue;
    const bool cube = t->flags & Texture::kCubeMap;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    gl_state::select_unit(i);
    gl_state::take_over_unit(i, cube);
    gl_state::set_texture(i, target, b.cache_frame[i], true);
    if (t->flags & Texture::kMasked)
      glEnable(GL_ALPHA_TEST);
    else
      glDisable(GL_ALPHA_TEST);
    gl_state::set_texture_parameters(target, t->flags);
    set_filters(*t);
    gl_state::set_generation(t->flags, t->cube_mode, marks.generation);
    gl_state::set_texture_environment(t->blend);
    if (t->coords != 0)
      gl_state::set_coordinate_array(2, 0, terr.tex_coords1.empty() ? nullptr : terr.tex_coords1.data(), 0);
    else
      gl_state::set_coordinate_array(2, 0, terr.vertices.empty() ? nullptr : terr.vertices.data() + 6, kVertexStride);
    gl_state::set_texture_matrix(t->u_pos, t->v_pos, t->angle, t->u_scale, t->v_scale, t->flags);
  }
  glMatrixMode(GL_MODELVIEW);
  gl_state::select_unit(0);
}

void draw_arrays(const Terrain& terr) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(&terr.mat.grid[0][0]);
  if (terr.triangleindex > 0) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, kVertexStride, terr.vertices.data());
    glNormalPointer(GL_FLOAT, kVertexStride, terr.vertices.data() + 3);
    glDrawArrays(GL_TRIANGLES, 0, 3 * terr.triangleindex);
  }
  glPopMatrix();
}

// Every unit the layers counted goes back to rest, its coordinate array included, so that no
// later draw reads coordinates from this terrain's arrays.
void release_layers(const DrawMarks& marks) {
  for (int i = 0; i < marks.units; ++i) gl_state::release_unit(i, marks.generation);
  gl_state::select_unit(0);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

}  // namespace

void Terrain::UpdateTerrain() {
  // Without an eye camera (one no camera pass reached, or a freed one) there is nothing to draw,
  // and no GL state is touched.
  if (!eyepoint) {
    UpdateLOD();
    return;
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  UpdateLOD();
  DrawMarks marks;
  set_depth_and_blending(*this, marks);
  set_lighting_and_material(*this, marks);
  // Units another draw left set up would texture the terrain with what they hold.
  gl_state::release_left_units(0);
  Shader* shader = ShaderMat;
  if (shader)
    shader->Activate(&mat, nullptr, this, vertexindex);
  else
    set_texture_layers(*this, marks);
  draw_arrays(*this);
  if (!shader) release_layers(marks);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (marks.restore_depth_mask) glDepthMask(GL_TRUE);
  if (marks.restore_fog && Global::fog_enabled == 1) glEnable(GL_FOG);
  if (shader) {
    shader->Deactivate();
    gl_state::forget_bound_textures();
  }
}
