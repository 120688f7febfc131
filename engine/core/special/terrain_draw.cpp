// Drawing a terrain: the level-of-detail pass for the eye camera, then one client-array draw with
// the entity brush's state, its texture layers or its shader material.
#include <GL/glew.h>

#include "engine/core/material/brush.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/texture.h"
#include "engine/core/render/brush_state.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/scene/global.h"
#include "engine/core/special/terrain.h"

namespace {

constexpr int kFloatsPerVertex = 8;
constexpr GLsizei kVertexStride = kFloatsPerVertex * sizeof(float);

// A layer reads coordinate set 1 from its own array, set 0 from the interleaved vertices.
void set_coordinates(const Texture& t, void* context) {
  const Terrain& terr = *static_cast<const Terrain*>(context);
  if (t.coords != 0)
    gl_state::set_coordinate_array(2, 0, terr.tex_coords1.empty() ? nullptr : terr.tex_coords1.data(), 0);
  else
    gl_state::set_coordinate_array(2, 0, terr.vertices.empty() ? nullptr : terr.vertices.data() + 6, kVertexStride);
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
  // The brush's state as a mesh surface takes it, but without vertex colours or a blend mode 6 of
  // its own factors, and with linear filtering for every layer.
  brush_state::Marks marks;
  brush_state::set_depth(order, true, marks);
  brush_state::Rules rules;
  rules.vertex_colours = false;
  rules.own_blend_factors = false;
  brush_state::set_look(brush_state::look_of(brush), brush_asks_blending(brush) != 0, rules, marks);
  // Units another draw left set up would texture the terrain with what they hold.
  gl_state::release_left_units(0);
  Shader* shader = ShaderMat;
  brush_state::Units units;
  if (shader) {
    shader->Activate(&mat, nullptr, this, vertexindex);
  } else {
    brush_state::TextureRules layers;
    layers.all_environments = false;
    layers.linear_filters = true;
    layers.coordinates = &set_coordinates;
    layers.context = this;
    units = brush_state::set_textures(brush, nullptr, layers);
  }
  draw_arrays(*this);
  // Every unit the layers counted goes back to rest, its coordinate array included, so that no
  // later draw reads coordinates from this terrain's arrays.
  if (!shader) brush_state::leave_textures(units);
  gl_state::select_unit(0);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  brush_state::finish_draw(marks);
  if (shader) {
    shader->Deactivate();
    gl_state::forget_bound_textures();
  }
}
