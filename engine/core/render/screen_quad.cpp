// The viewport quad of the shadow, stencil and post-effect passes, and the fixed-function guard.
#include "engine/core/render/screen_quad.h"

#include <GL/glew.h>

#include "engine/core/material/shader.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/gl_state_arrays.h"
#include "engine/core/render/texture_target.h"

FixedFunction::FixedFunction() { glUseProgram(0); }
FixedFunction::~FixedFunction() { glUseProgram(Shader::current_program); }

namespace screen_quad {

// The quad's own GL calls go past the draw's caches: they are forgotten on the way in and out.
void begin() {
  gl_state::forget_arrays();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Mirrored as the pass is, the quad keeps its winding against the pass's front faces.
  if (texture_target::mirrored()) glScalef(1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 1, 0, 0, 1);
}

void end() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  gl_state::forget_arrays();
}

// The normal and colour arrays, enabled for the meshes, would read through whatever pointers the
// last surface left for four vertices.
void draw(bool tex_coords) {
  static const float kPositions[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  static const float kTexCoords[8] = {0, 1, 0, 0, 1, 0, 1, 1};
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glClientActiveTexture(GL_TEXTURE0);
  const GLboolean normals = glIsEnabled(GL_NORMAL_ARRAY);
  const GLboolean colours = glIsEnabled(GL_COLOR_ARRAY);
  const GLboolean coords = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, kPositions);
  if (tex_coords) {
    glTexCoordPointer(2, GL_FLOAT, 0, kTexCoords);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  if (normals) glEnableClientState(GL_NORMAL_ARRAY);
  if (colours) glEnableClientState(GL_COLOR_ARRAY);
  if (coords)
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  else
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// The colour comes from the ambient material times the light model's ambient, which the last
// surface left at its own value; 1 for the quad makes it exactly the colour asked for.
void draw_material(float red, float green, float blue, float alpha) {
  FixedFunction fixed;
  GLfloat model_ambient[4];
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, model_ambient);
  const GLfloat one[4] = {1, 1, 1, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, one);
  gl_state::set_full_bright(true);
  gl_state::set_vertex_colours(false);
  glEnable(GL_LIGHTING);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);

  const GLfloat ambient[4] = {red, green, blue, 1};
  const GLfloat diffuse[4] = {0, 0, 0, alpha};
  const GLfloat specular[4] = {0, 0, 0, 0.5f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 0);
  glColor4f(0, 0, 0, 1);
  draw(false);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model_ambient);
  gl_state::forget_material();
}

}  // namespace screen_quad
