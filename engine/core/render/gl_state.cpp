// The cached GL state of the renderers: blending, blend function, full-bright lighting, vertex
// colours and the texture units left set up, each changed through here only.
#include "engine/core/render/gl_state.h"

#include <GL/glew.h>

#include <cstddef>

#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "engine/core/material/texture.h"

namespace {

// Global::blend_mode records the mode only; for mode 6 the factors it stood for are kept here.
int mode6_src = -1, mode6_dst = -1;

// What the draws left on each fixed-function unit, and how many unit batches are open.
struct UnitLeft {
  bool set_up = false;
  bool generation = false;
};
constexpr int kUnits = 8;
UnitLeft units_left[kUnits];
int batch_depth = 0;
// The 2D texture bound on each unit inside the batch; 0 when not known.
GLuint bound_2d[kUnits] = {};

// The material and ambient light last set, when known.
struct Material {
  bool known = false;
  float colour[4] = {};
  float specular = 0;
  float shininess = 0;
};
Material material;
bool ambient_known = false;
float ambient[4] = {};

bool same4(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3]; }

bool valid_unit(int unit) { return unit >= 0 && unit < kUnits; }

void select_unit(int unit) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

}  // namespace

namespace gl_state {

void reset() {
  Global::alpha_enable = Global::blend_mode = Global::fx1 = Global::fx2 = -1;
  mode6_src = mode6_dst = -1;
  forget_material();
}

void set_blending(bool on) {
  const int want = on ? 1 : 0;
  if (Global::alpha_enable == want) return;
  if (on)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  Global::alpha_enable = want;
}

void set_blend_mode(int mode, int src, int dst) {
  if (Global::blend_mode == mode && (mode != 6 || (src == mode6_src && dst == mode6_dst))) return;
  Global::blend_mode = mode;
  switch (mode) {
    case 0:
    case 1:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case 2:
      glBlendFunc(GL_DST_COLOR, GL_ZERO);
      break;
    case 3:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case 6:
      glBlendFunc(static_cast<GLenum>(src), static_cast<GLenum>(dst));
      mode6_src = src;
      mode6_dst = dst;
      break;
    default:
      break;
  }
}

void set_full_bright(bool on) {
  const int want = on ? 1 : 0;
  if (Global::fx1 == want) return;
  Global::fx1 = want;
  if (on) {
    for (int i = 0; i < Light::kGLLights; ++i) glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
    return;
  }
  // Each light has the GL light of its place in the list, as its update gave it this pass.
  for (std::size_t i = 0; i < Light::light_list.size() && i < static_cast<std::size_t>(Light::kGLLights); ++i) {
    const GLenum gl = static_cast<GLenum>(Light::gl_light[i]);
    if (Light::light_list[i]->hide == 1)
      glDisable(gl);
    else
      glEnable(gl);
  }
}

void set_vertex_colours(bool on) {
  const int want = on ? 1 : 0;
  if (Global::fx2 == want) return;
  Global::fx2 = want;
  if (on) {
    glEnableClientState(GL_COLOR_ARRAY);
    glEnable(GL_COLOR_MATERIAL);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_COLOR_MATERIAL);
  }
}

void set_material(const float colour[4], float specular, float shininess, const float ambient_light[4]) {
  if (!ambient_known || !same4(ambient, ambient_light)) {
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient_light);
    for (int k = 0; k < 4; ++k) ambient[k] = ambient_light[k];
    ambient_known = true;
  }
  const bool colours_from_vertices = Global::fx2 == 1;
  if (!colours_from_vertices && material.known && same4(material.colour, colour) && material.specular == specular &&
      material.shininess == shininess)
    return;
  const float grey[4] = {specular, specular, specular, specular};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, grey);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
  for (int k = 0; k < 4; ++k) material.colour[k] = colour[k];
  material.specular = specular;
  material.shininess = shininess;
  material.known = !colours_from_vertices;
}

void forget_material() {
  material.known = false;
  ambient_known = false;
}

void set_texture_environment(int blend) {
  switch (blend) {
    case 0:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      break;
    case 1:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
      break;
    case 3:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
      break;
    case 4:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB_EXT);
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
      break;
    case 5:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
      break;
    default:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      break;
  }
}

void set_texture_matrix(float u_pos, float v_pos, float angle, float u_scale, float v_scale, int flags) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  if (u_pos != 0 || v_pos != 0) glTranslatef(u_pos, v_pos, 0);
  if (angle != 0) glRotatef(angle, 0, 0, 1);
  if (u_scale != 1 || v_scale != 1) glScalef(u_scale, v_scale, 1);
  if (flags & Texture::kSphereMap) glScalef(1, -1, -1);
  if (flags & Texture::kCubeMap) {
    glScalef(1, -1, -1);
    // Reflection vectors come out in eye space; the view's rotation, transposed, takes them back
    // to the world.
    GLfloat view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    GLfloat back[16] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) back[4 * i + j] = view[4 * j + i];
    back[15] = 1;
    glMultMatrixf(back);
  }
}

void begin_unit_batch() {
  ++batch_depth;
  forget_bound_textures();
}

void end_unit_batch() {
  release_left_units(0);
  forget_bound_textures();
  if (batch_depth > 0) --batch_depth;
}

void bind_texture_2d(int unit, unsigned int name) {
  const bool known = batch_depth > 0 && valid_unit(unit);
  if (known && name != 0 && bound_2d[unit] == name) return;
  glBindTexture(GL_TEXTURE_2D, name);
  if (known) bound_2d[unit] = name;
}

void forget_bound_textures() {
  for (GLuint& name : bound_2d) name = 0;
}

bool unit_batch_open() { return batch_depth > 0; }

void leave_unit_set_up(int unit, bool generation) {
  if (!valid_unit(unit)) return;
  units_left[unit].set_up = true;
  units_left[unit].generation = generation;
}

bool unit_left_set_up(int unit) { return valid_unit(unit) && units_left[unit].set_up; }

bool unit_left_with_generation(int unit) { return valid_unit(unit) && units_left[unit].generation; }

void release_unit(int unit, bool generation) {
  if (!valid_unit(unit)) return;
  select_unit(unit);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (generation || units_left[unit].generation) disable_cube_and_generation();
  units_left[unit] = UnitLeft{};
  glMatrixMode(GL_MODELVIEW);
  select_unit(0);
}

void release_left_units(int first) {
  for (int unit = first < 0 ? 0 : first; unit < kUnits; ++unit)
    if (units_left[unit].set_up) release_unit(unit, false);
}

void disable_cube_and_generation() {
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
}

}  // namespace gl_state
