// The texture units: the limits GL reports, the set-up steps the draw paths share, the units the
// draws of a batch leave set up and the 2D texture each has bound.
#include "engine/core/render/gl_state_units.h"

#include <GL/glew.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/core/material/texture.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/gl_state_arrays.h"

namespace {

bool limits_known = false;
gl_state::UnitLimits limits;

// What the draws left on each fixed-function unit, and how many unit batches are open.
struct UnitLeft {
  bool set_up = false;
  bool generation = false;
};
UnitLeft units_left[gl_state::kUnits];
// Bit i: unit i is left set up, so that finding the units to release looks at those alone.
std::uint32_t left_mask = 0;
static_assert(gl_state::kUnits <= 32, "one bit a unit");
int batch_depth = 0;
// The 2D texture bound on each unit inside the batch; 0 when not known.
GLuint bound_2d[gl_state::kUnits] = {};

// What else the batch knows of each fixed unit, so that a draw setting the same again calls no GL:
// the environment's blend mode (-1 unknown), whether the texture matrix is the identity, and the
// flags whose filters and wrap were last set on the unit's bound 2D texture (name 0: none known).
struct UnitKnown {
  int environment = -1;
  bool identity_matrix = false;
  GLuint parameters_of = 0;
  int parameter_flags = 0;
};
UnitKnown known[gl_state::kUnits];
// The unit select_unit made active.
int selected = 0;

// Marked hot: on the path of every mesh draw (see mesh_render.cpp).
[[gnu::hot]] bool batch_knows(int unit) { return batch_depth > 0 && unit >= 0 && unit < gl_state::kUnits; }

[[gnu::hot]] bool valid_unit(int unit) { return unit >= 0 && unit < gl_state::kUnits; }

void ask_limits() {
  GLint units = 0, coords = 0, image = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  glGetIntegerv(GL_MAX_TEXTURE_COORDS, &coords);
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &image);
  // A unit set up in full needs both a conventional unit and a coordinate set.
  limits.fixed_units = std::clamp<int>(std::min(units, coords), 0, gl_state::kUnits);
  limits.image_units = std::max<int>(image, limits.fixed_units);
  limits.max_anisotropy = 1;
  if (GLEW_EXT_texture_filter_anisotropic) {
    GLfloat level = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &level);
    if (level > 1) limits.max_anisotropy = level;
  }
  // A query made before any context existed reports nothing and is asked again.
  limits_known = limits.fixed_units > 0;
}

}  // namespace

namespace gl_state {

[[gnu::hot]] const UnitLimits& unit_limits() {
  if (!limits_known) ask_limits();
  return limits;
}

void forget_unit_limits() { limits_known = false; }

[[gnu::hot]] void select_unit(int unit) {
  selected = unit;
  if (unit_selected(unit)) return;
  note_selected_unit(unit);
  const GLenum name = GL_TEXTURE0 + static_cast<GLenum>(unit);
  glActiveTexture(name);
  if (unit < unit_limits().fixed_units) glClientActiveTexture(name);
}

[[gnu::hot]] void set_texture(int unit, unsigned int target, unsigned int name, bool enable) {
  if (enable) switch_cap(target, true);
  if (target == GL_TEXTURE_2D) {
    bind_texture_2d(unit, name);
  } else {
    glBindTexture(target, name);
  }
}

[[gnu::hot]] void set_texture_parameters(unsigned int target, int flags) {
  // Inside a batch, a 2D texture bound on the selected unit that was given the same flags there
  // already holds these parameters.
  const bool knowable = target == GL_TEXTURE_2D && batch_knows(selected) && bound_2d[selected] != 0;
  if (knowable) {
    UnitKnown& k = known[selected];
    if (k.parameters_of == bound_2d[selected] && k.parameter_flags == flags) return;
    // The parameters belong to the texture, wherever else it is bound.
    for (UnitKnown& other : known)
      if (other.parameters_of == bound_2d[selected]) other.parameters_of = 0;
    k.parameters_of = bound_2d[selected];
    k.parameter_flags = flags;
  } else if (batch_depth > 0) {
    forget_parameters();
  }
  if (Texture::AnIsoSupport) {
    GLfloat level = unit_limits().max_anisotropy;
    if (Texture::global_aniso > 0 && Texture::global_aniso < level) level = Texture::global_aniso;
    glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, (flags & Texture::kAnisotropic) ? level : 1.0f);
  }
  const bool mipmapped = flags & Texture::kMipmapped;
  if (target == GL_TEXTURE_3D) {
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  } else {
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mipmapped ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
  }
  glTexParameteri(target, GL_TEXTURE_WRAP_S, (flags & Texture::kClampU) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, (flags & Texture::kClampV) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  if (flags & Texture::kCubeMap) {
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  }
}

[[gnu::hot]] void set_generation(int flags, int cube_mode, bool& generation) {
  const bool sphere = flags & Texture::kSphereMap;
  const bool cube = flags & Texture::kCubeMap;
  if (sphere) {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    if (!cube) {
      glDisable(GL_TEXTURE_CUBE_MAP);
      glDisable(GL_TEXTURE_GEN_R);
    }
    generation = true;
  }
  if (cube) {
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    const GLint mode = cube_mode == 1 ? GL_REFLECTION_MAP : cube_mode == 2 ? GL_NORMAL_MAP : 0;
    if (mode) {
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
    }
    generation = true;
  }
  if (!sphere && !cube && generation) disable_cube_and_generation();
}

[[gnu::hot]] void set_coordinate_array(int comps, unsigned int buffer, const float* pointer, int stride) {
  const void* from = buffer != 0 ? nullptr : pointer;
  if ((buffer != 0 || pointer) && coordinate_array_holds(selected, comps, buffer, from, stride)) return;
  note_coordinate_array(selected, comps, buffer, from, stride, buffer != 0 || pointer);
  if (buffer != 0) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glTexCoordPointer(comps, GL_FLOAT, stride, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  } else if (pointer) {
    glTexCoordPointer(comps, GL_FLOAT, stride, pointer);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    return;
  }
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

[[gnu::hot]] void take_over_unit(int unit, bool cube) {
  if (!unit_left_set_up(unit)) return;
  if (unit_left_with_generation(unit)) disable_cube_and_generation();
  if (cube) switch_cap(GL_TEXTURE_2D, false);
}

[[gnu::hot]] void set_texture_environment(int blend) {
  if (batch_knows(selected)) {
    if (known[selected].environment == blend) return;
    known[selected].environment = blend;
  }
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

[[gnu::hot]] void set_texture_matrix(float u_pos, float v_pos, float angle, float u_scale, float v_scale, int flags) {
  const bool identity = u_pos == 0 && v_pos == 0 && angle == 0 && u_scale == 1 && v_scale == 1 &&
                        !(flags & (Texture::kSphereMap | Texture::kCubeMap));
  // A cube map's matrix is taken from the view on the modelview.
  if (flags & Texture::kCubeMap) restore_view();
  if (batch_knows(selected)) {
    UnitKnown& k = known[selected];
    const bool was_identity = k.identity_matrix;
    k.identity_matrix = identity;
    if (identity && was_identity) return;
  }
  gl_state::select_matrix(GL_TEXTURE);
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

[[gnu::hot]] void bind_texture_2d(int unit, unsigned int name) {
  const bool known = batch_depth > 0 && valid_unit(unit);
  if (known && name != 0 && bound_2d[unit] == name) return;
  glBindTexture(GL_TEXTURE_2D, name);
  if (known) bound_2d[unit] = name;
}

void forget_bound_textures() {
  for (GLuint& name : bound_2d) name = 0;
  for (UnitKnown& k : known) k = UnitKnown{};
}

void forget_parameters() {
  for (UnitKnown& k : known) k.parameters_of = 0;
}

void forget_environment() {
  if (selected >= 0 && selected < kUnits) known[selected].environment = -1;
}

[[gnu::hot]] bool unit_batch_open() { return batch_depth > 0; }

[[gnu::hot]] void leave_unit_set_up(int unit, bool generation) {
  if (!valid_unit(unit)) return;
  units_left[unit].set_up = true;
  units_left[unit].generation = generation;
  left_mask |= 1u << unit;
}

[[gnu::hot]] bool unit_left_set_up(int unit) { return valid_unit(unit) && units_left[unit].set_up; }

[[gnu::hot]] bool unit_left_with_generation(int unit) { return valid_unit(unit) && units_left[unit].generation; }

}  // namespace gl_state

namespace {

void rest_unit(int unit, bool generation, bool three_d) {
  gl_state::select_unit(unit);
  gl_state::select_matrix(GL_TEXTURE);
  glLoadIdentity();
  if (batch_depth > 0) known[unit].identity_matrix = true;
  gl_state::switch_cap(GL_TEXTURE_2D, false);
  if (three_d) glDisable(GL_TEXTURE_3D);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  gl_state::note_coordinate_array(unit, 0, 0, nullptr, 0, false);
  if (generation || units_left[unit].generation) gl_state::disable_cube_and_generation();
  units_left[unit] = UnitLeft{};
  left_mask &= ~(1u << unit);
}

}  // namespace

namespace gl_state {

void release_unit(int unit, bool generation, bool three_d) {
  if (!valid_unit(unit)) return;
  rest_unit(unit, generation, three_d);
  gl_state::select_matrix(GL_MODELVIEW);
  select_unit(0);
}

[[gnu::hot]] void release_left_units(int first) {
  std::uint32_t left = first <= 0 ? left_mask : first >= kUnits ? 0 : left_mask & ~((1u << first) - 1);
  if (left == 0) return;
  for (; left != 0; left &= left - 1) rest_unit(std::countr_zero(left), false, false);
  gl_state::select_matrix(GL_MODELVIEW);
  select_unit(0);
}

void forget_units() {
  const int fixed = unit_limits().fixed_units;
  for (int unit = 0; unit < fixed; ++unit) leave_unit_set_up(unit, true);
}

void disable_cube_and_generation() {
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
}

}  // namespace gl_state
