// The cached GL state of the renderers: blending, blend function, full-bright lighting with the
// GL lights it switches, vertex colours and the material, each changed through here only.
#include "engine/core/render/gl_state.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstring>

#include "engine/core/render/gl_state_arrays.h"
#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"

namespace {

// Global::blend_mode records the mode only; for mode 6 the factors it stood for are kept here.
int mode6_src = -1, mode6_dst = -1;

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

bool view_known = false;
float view_matrix[16] = {};
// While the view is known the last drawn model matrix may stay on the modelview until the next
// draw loads its own over it or restore_view puts the view back.
bool model_left = false;

bool same4(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3]; }

}  // namespace

namespace gl_state {

void reset() {
  Global::alpha_enable = Global::blend_mode = Global::fx1 = Global::fx2 = -1;
  mode6_src = mode6_dst = -1;
  forget_material();
  forget_arrays();
}

// Marked hot: on the path of every mesh draw (see mesh_render.cpp).
[[gnu::hot]] void set_blending(bool on) {
  const int want = on ? 1 : 0;
  if (Global::alpha_enable == want) return;
  if (on)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  Global::alpha_enable = want;
}

[[gnu::hot]] void set_blend_mode(int mode, int src, int dst) {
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

[[gnu::hot]] void set_full_bright(bool on) {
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

[[gnu::hot]] void set_vertex_colours(bool on) {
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

[[gnu::hot]] void set_material(const float colour[4], float specular, float shininess, const float ambient_light[4]) {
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

void set_view(const float v[16]) {
  for (int k = 0; k < 16; ++k) view_matrix[k] = v[k];
  view_known = true;
}

void forget_view() {
  restore_view();
  view_known = false;
}

void restore_view() {
  if (!model_left) return;
  model_left = false;
  gl_state::select_matrix(GL_MODELVIEW);
  glLoadMatrixf(view_matrix);
}

const float* view() { return view_known ? view_matrix : nullptr; }

[[gnu::hot]] bool load_model(const float drawn[16]) {
  gl_state::select_matrix(GL_MODELVIEW);
  if (!view_known) {
    glPushMatrix();
    glMultMatrixf(drawn);
    return false;
  }
  // Column order: element (row r, column c) at 4 c + r; the product is the view times drawn, each
  // of its columns the view's columns weighted by one column of drawn, four rows at a time.
  using Column = float __attribute__((vector_size(16)));
  Column v[4];
  std::memcpy(v, view_matrix, sizeof v);
  alignas(16) float m[16];
  for (int c = 0; c < 4; ++c) {
    const Column column = v[0] * drawn[4 * c] + v[1] * drawn[4 * c + 1] + v[2] * drawn[4 * c + 2] + v[3] * drawn[4 * c + 3];
    std::memcpy(&m[4 * c], &column, sizeof column);
  }
  glLoadMatrixf(m);
  return true;
}

[[gnu::hot]] void end_model(bool loaded) {
  if (!loaded) {
    glPopMatrix();
  } else {
    // The next draw loads its own matrix over this one.
    model_left = true;
  }
}

void switch_light(int gl_light, bool on) {
  if (on)
    glEnable(static_cast<GLenum>(gl_light));
  else
    glDisable(static_cast<GLenum>(gl_light));
  // Switching one off while all are off keeps full-bright true; anything else may not.
  if (!(Global::fx1 == 1 && !on)) Global::fx1 = -1;
}

}  // namespace gl_state
