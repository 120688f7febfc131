// What the draws remember of the arrays, the index buffer and a few switches, as GL holds them.
#include "engine/core/render/gl_state_arrays.h"

#include <GL/glew.h>

#include "engine/core/render/gl_state.h"
#include "engine/core/render/gl_state_units.h"

namespace {

// glVertexPointer and its kin capture the array buffer bound at the call, so pointer means nothing
// without buffer: offset 0 in buffer 5 is not offset 0 in buffer 6.
struct ArrayHeld {
  bool known = false;
  GLuint buffer = 0;
  const void* pointer = nullptr;
};

// Component count and stride vary between calls here, while point_array fixes them for the other
// arrays, so they are part of the comparison.
struct CoordinatesHeld {
  bool known = false;
  bool on = false;
  int comps = 0;
  int stride = 0;
  GLuint buffer = 0;
  const void* pointer = nullptr;
};

// A switch: -1 unknown, else 0 or 1.
struct Switches {
  int alpha_test = -1, depth_test = -1, cull_face = -1;
  int texture_2d[gl_state::kUnits];
  unsigned int shade_model = 0;  // 0 unknown
  unsigned int matrix_mode = 0;  // 0 unknown
  int selected_unit = -1;
  Switches() {
    for (int& t : texture_2d) t = -1;
  }
};

ArrayHeld arrays[3];
bool index_known = false;
GLuint index_buffer = 0;
CoordinatesHeld coordinates[gl_state::kUnits];
Switches switches;
// The unit glActiveTexture last selected through select_unit, for the texturing switch.
int active_unit = 0;

bool valid_unit(int unit) { return unit >= 0 && unit < gl_state::kUnits; }

// Marked hot: on the path of every mesh draw (see mesh_render.cpp).
[[gnu::hot]] int* remembered(unsigned int cap) {
  switch (cap) {
    case GL_ALPHA_TEST:
      return &switches.alpha_test;
    case GL_DEPTH_TEST:
      return &switches.depth_test;
    case GL_CULL_FACE:
      return &switches.cull_face;
    case GL_TEXTURE_2D:
      // GL keeps this switch per texture unit, so the slot depends on the unit noted last: after
      // note_selected_unit(1), switch_cap(GL_TEXTURE_2D, true) tests and sets texture_2d[1].
      return valid_unit(active_unit) ? &switches.texture_2d[active_unit] : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

namespace gl_state {

void forget_arrays() {
  // Must come before the switches are cleared: it may select the modelview through select_matrix,
  // which would leave matrix_mode known again.
  restore_view();
  for (ArrayHeld& a : arrays) a = ArrayHeld{};
  for (CoordinatesHeld& c : coordinates) c = CoordinatesHeld{};
  switches = Switches{};
  // While an index buffer is bound, glDrawElements takes its indices argument as an offset into
  // it, so a draw from client memory needs it unbound.
  if (index_known && index_buffer != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  index_known = false;
  index_buffer = 0;
}

[[gnu::hot]] void point_array(ArrayKind kind, unsigned int buffer, const void* pointer) {
  ArrayHeld& held = arrays[kind];
  if (held.known && held.buffer == buffer && held.pointer == pointer) return;
  // The binding has to be in place before the pointer call, which records it. With buffer 0
  // nothing is bound here, so pointer counts as a client address only if no array buffer is bound
  // on entry.
  if (buffer != 0) glBindBuffer(GL_ARRAY_BUFFER, buffer);
  switch (kind) {
    case kPositions:
      glVertexPointer(3, GL_FLOAT, 0, pointer);
      break;
    case kNormals:
      glNormalPointer(GL_FLOAT, 0, pointer);
      break;
    case kColours:
      glColorPointer(4, GL_FLOAT, 0, pointer);
      break;
  }
  if (buffer != 0) glBindBuffer(GL_ARRAY_BUFFER, 0);
  held.known = true;
  held.buffer = buffer;
  held.pointer = pointer;
}

[[gnu::hot]] void bind_index_buffer(unsigned int buffer) {
  if (index_known && index_buffer == buffer) return;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  index_known = true;
  index_buffer = buffer;
}

[[gnu::hot]] void switch_cap(unsigned int cap, bool on) {
  int* held = remembered(cap);
  const int want = on ? 1 : 0;
  // A capability without a slot gives null and reaches GL on each call; an unknown slot holds -1,
  // which equals neither 0 nor 1.
  if (held && *held == want) return;
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
  if (held) *held = want;
}

[[gnu::hot]] void switch_depth_caps(bool depth_test) {
  // One test for the case where both already hold; an unknown -1 in either falls through, and
  // switch_cap then skips whichever is right.
  if (switches.alpha_test == 0 && switches.depth_test == (depth_test ? 1 : 0)) return;
  switch_cap(GL_ALPHA_TEST, false);
  switch_cap(GL_DEPTH_TEST, depth_test);
}

[[gnu::hot]] void set_shade_model(unsigned int model) {
  if (switches.shade_model == model) return;
  glShadeModel(model);
  switches.shade_model = model;
}

[[gnu::hot]] void select_matrix(unsigned int mode) {
  if (switches.matrix_mode == mode) return;
  glMatrixMode(mode);
  switches.matrix_mode = mode;
}

void forget_matrix_mode() { switches.matrix_mode = 0; }

// Compares only; false, also for a unit out of range, means the caller cannot rely on the array as
// it stands.
[[gnu::hot]] bool coordinate_array_holds(int unit, int comps, unsigned int buffer, const void* pointer, int stride) {
  if (!valid_unit(unit)) return false;
  const CoordinatesHeld& c = coordinates[unit];
  return c.known && c.on && c.comps == comps && c.buffer == buffer && c.pointer == pointer && c.stride == stride;
}

// Makes no GL call, so the values must be those the caller has given GL.
[[gnu::hot]] void note_coordinate_array(int unit, int comps, unsigned int buffer, const void* pointer, int stride, bool on) {
  if (!valid_unit(unit)) return;
  CoordinatesHeld& c = coordinates[unit];
  c.known = true;
  c.on = on;
  c.comps = comps;
  c.buffer = buffer;
  c.pointer = pointer;
  c.stride = stride;
}

[[gnu::hot]] bool unit_selected(int unit) { return switches.selected_unit == unit; }

[[gnu::hot]] void note_selected_unit(int unit) {
  active_unit = unit;
  switches.selected_unit = unit;
}

}  // namespace gl_state
