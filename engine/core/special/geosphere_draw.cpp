// The geosphere's draw: its refinement for the current camera drawn at once from client arrays,
// with the entity brush's depth, blending, lighting, fog, culling, material and texture layers.
#include <GL/glew.h>

#include "engine/core/material/brush.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/texture.h"
#include "engine/core/render/brush_state.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/scene/global.h"
#include "engine/core/special/geosphere.h"

namespace {

constexpr int kStride = 8 * sizeof(float);

// Every layer reads coordinate set 0: a geosphere keeps no second set, and an empty array would be
// read past its end.
void set_coordinates(const Texture&, void* context) {
  gl_state::set_coordinate_array(2, 0, static_cast<const float*>(context), kStride);
}

}  // namespace

void Geosphere::UpdateTerrain() {
  // Nothing to draw for: a geosphere that no camera pass reached, or one without a grid.
  if (!UpdateLOD()) return;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // The brush's state as a mesh surface takes it, but without vertex colours.
  brush_state::Marks marks;
  brush_state::set_depth(order, true, marks);
  brush_state::Rules rules;
  rules.vertex_colours = false;
  brush_state::set_look(brush_state::look_of(brush), brush_asks_blending(brush) != 0, rules, marks);

  const float* data = vertices.empty() ? nullptr : vertices.data();
  Shader* shader = ShaderMat;
  brush_state::Units units;
  gl_state::release_left_units(0);
  if (shader) {
    shader->Activate(&mat, nullptr, this);
  } else {
    brush_state::TextureRules layers;
    layers.all_environments = false;
    layers.coordinates = &set_coordinates;
    layers.context = const_cast<float*>(data ? data + 6 : nullptr);
    units = brush_state::set_textures(brush, nullptr, layers);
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

  if (!shader) brush_state::leave_textures(units);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  brush_state::finish_draw(marks);
  if (shader) {
    shader->Deactivate();
    gl_state::forget_bound_textures();
  }
}
