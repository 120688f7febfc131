// TZantor2D: the 2D state kept on the GL stacks between frames, the pixel view of the 2D phase and
// the 3D defaults put back after it.
#include "engine/objects/world/draw2d_bracket.h"

#include <GL/glew.h>

#include <cstring>

#include "engine/core/render/gl_state.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/registry/handle_registry.h"
#include "platform/draw2d.h"

namespace {

bool saved = false;
// The colour matrix stack exists only with the imaging subset; a push is popped only if it was made.
bool colour_stack_saved = false;
// The program the 3D phase had bound: glPushAttrib does not save it, and the 2D phase draws with
// fixed-function GL.
GLuint program_of_3d = 0;
// The GL switches a program sets for its 3D drawing (Wireframe, MSAntiAlias): the state the 2D
// phase takes back from the stacks would undo them, so they go back with the 3D phase.
GLint polygon_mode_of_3d[2] = {GL_FILL, GL_FILL};
GLboolean multisample_of_3d = GL_FALSE;
bool settings_of_3d_kept = false;

bool has_imaging() {
  const GLubyte* extensions = glGetString(GL_EXTENSIONS);
  return extensions && std::strstr(reinterpret_cast<const char*>(extensions), "GL_ARB_imaging");
}

int display_width() { return TGlobal3D::width ? *TGlobal3D::width : 0; }
int display_height() { return TGlobal3D::height ? *TGlobal3D::height : 0; }

void set_up_2d_view() {
  int vx = 0, vy = 0, vw = 0, vh = 0;
  platform::GetViewport(vx, vy, vw, vh);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);

  const int width = display_width(), height = display_height();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  platform::SetViewport(vx, vy, vw, vh);

  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  for (GLint unit = 0; unit < units; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
  }
  glActiveTexture(GL_TEXTURE0);
  glViewport(0, 0, width, height);
  glScissor(0, 0, width, height);
  glEnable(GL_TEXTURE_2D);
}

void put_back_3d_defaults() {
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_FOG);
  glEnable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_NORMALIZE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_TEXTURE_2D);
  // The 2D phase changed blending, the colour array and the lights behind the core's cache.
  gl_state::reset();
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glAlphaFunc(GL_GEQUAL, 0.5f);
}

void put_back_fog_of_camera_in_use() {
  if (!TGlobal3D::camera_in_use) return;
  for (const auto& cam : HandleRegistry::cam_list)
    if (cam && cam == TGlobal3D::camera_in_use) {
      cam->UpdateFog();
      return;
    }
}

}  // namespace

void TZantor2D::SaveState() {
  if (saved) return;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  for (GLenum stack : {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE}) {
    glMatrixMode(stack);
    glPushMatrix();
  }
  colour_stack_saved = has_imaging();
  if (colour_stack_saved) {
    glMatrixMode(GL_COLOR);
    glPushMatrix();
  }
  saved = true;
}

void TZantor2D::RestoreState() {
  if (!saved) return;
  glPopClientAttrib();
  glPopAttrib();
  for (GLenum stack : {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE}) {
    glMatrixMode(stack);
    glPopMatrix();
  }
  if (colour_stack_saved) {
    glMatrixMode(GL_COLOR);
    glPopMatrix();
  }
  saved = false;
}

bool TZantor2D::StateSaved() { return saved; }

int TZantor2D::BeginDraw2D(int mode) {
  if (mode != 0 && mode != 1) return 0;
  // Taken on the way out of the 3D phase only: a second BeginDraw2D is already in the 2D phase.
  if (saved || !settings_of_3d_kept) {
    glGetIntegerv(GL_POLYGON_MODE, polygon_mode_of_3d);
    multisample_of_3d = glIsEnabled(GL_MULTISAMPLE);
    settings_of_3d_kept = true;
  }
  RestoreState();
  // 2D drawing is filled whatever the 3D phase draws with.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (glUseProgram) {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    program_of_3d = static_cast<GLuint>(program);
    if (program_of_3d) glUseProgram(0);
  }
  if (mode == 1) set_up_2d_view();
  return 0;
}

int TZantor2D::EndDraw2D(int mode) {
  if (mode != 0 && mode != 1) return 0;
  SaveState();
  put_back_3d_defaults();
  if (settings_of_3d_kept) {
    glPolygonMode(GL_FRONT, static_cast<GLenum>(polygon_mode_of_3d[0]));
    glPolygonMode(GL_BACK, static_cast<GLenum>(polygon_mode_of_3d[1]));
    if (multisample_of_3d)
      glEnable(GL_MULTISAMPLE);
    else
      glDisable(GL_MULTISAMPLE);
    settings_of_3d_kept = false;
  }
  put_back_fog_of_camera_in_use();
  if (program_of_3d && glIsProgram(program_of_3d)) glUseProgram(program_of_3d);
  program_of_3d = 0;
  return 0;
}
