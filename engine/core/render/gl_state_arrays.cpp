// What a mesh run remembers of the arrays, the index buffer and a few switches.
#include "engine/core/render/gl_state_arrays.h"

#include <GL/glew.h>

#include "engine/core/render/gl_state.h"
#include "engine/core/render/gl_state_units.h"

namespace {

struct ArrayHeld {
  bool known = false;
  GLuint buffer = 0;
  const void* pointer = nullptr;
};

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

int run_depth = 0;
std::uint64_t array_change_count = 0;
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
      return valid_unit(active_unit) ? &switches.texture_2d[active_unit] : nullptr;
    default:
      return nullptr;
  }
}

void forget_all() {
  gl_state::note_change();
  ++array_change_count;
  gl_state::restore_view();
  for (ArrayHeld& a : arrays) a = ArrayHeld{};
  for (CoordinatesHeld& c : coordinates) c = CoordinatesHeld{};
  switches = Switches{};
  if (index_known && index_buffer != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  index_known = false;
  index_buffer = 0;
}

}  // namespace

namespace gl_state {

void begin_mesh_run() {
  ++run_depth;
  forget_all();
}

void end_mesh_run() {
  forget_all();
  if (run_depth > 0) --run_depth;
}

void forget_run() { forget_all(); }

[[gnu::hot]] bool mesh_run_open() { return run_depth > 0; }

[[gnu::hot]] std::uint64_t array_changes() { return array_change_count; }

[[gnu::hot]] void point_array(ArrayKind kind, unsigned int buffer, const void* pointer) {
  ArrayHeld& held = arrays[kind];
  if (run_depth > 0 && held.known && held.buffer == buffer && held.pointer == pointer) return;
  ++array_change_count;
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
  held.known = run_depth > 0;
  held.buffer = buffer;
  held.pointer = pointer;
}

[[gnu::hot]] void bind_index_buffer(unsigned int buffer) {
  if (run_depth > 0 && index_known && index_buffer == buffer) return;
  ++array_change_count;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  index_known = run_depth > 0;
  index_buffer = buffer;
}

[[gnu::hot]] void after_draw() {
  if (run_depth > 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

[[gnu::hot]] void switch_cap(unsigned int cap, bool on) {
  int* held = run_depth > 0 ? remembered(cap) : nullptr;
  const int want = on ? 1 : 0;
  if (held && *held == want) return;
  gl_state::note_change();
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
  if (held) *held = want;
}

[[gnu::hot]] void switch_depth_caps(bool depth_test) {
  if (run_depth > 0 && switches.alpha_test == 0 && switches.depth_test == (depth_test ? 1 : 0)) return;
  switch_cap(GL_ALPHA_TEST, false);
  switch_cap(GL_DEPTH_TEST, depth_test);
}

[[gnu::hot]] void set_shade_model(unsigned int model) {
  if (run_depth > 0 && switches.shade_model == model) return;
  note_change();
  glShadeModel(model);
  switches.shade_model = run_depth > 0 ? model : 0;
}

[[gnu::hot]] void select_matrix(unsigned int mode) {
  if (run_depth > 0 && switches.matrix_mode == mode) return;
  note_change();
  glMatrixMode(mode);
  switches.matrix_mode = run_depth > 0 ? mode : 0;
}

void forget_matrix_mode() {
  note_change();
  switches.matrix_mode = 0;
}

[[gnu::hot]] bool coordinate_array_holds(int unit, int comps, unsigned int buffer, const void* pointer, int stride) {
  if (run_depth == 0 || !valid_unit(unit)) return false;
  const CoordinatesHeld& c = coordinates[unit];
  return c.known && c.on && c.comps == comps && c.buffer == buffer && c.pointer == pointer && c.stride == stride;
}

[[gnu::hot]] void note_coordinate_array(int unit, int comps, unsigned int buffer, const void* pointer, int stride, bool on) {
  ++array_change_count;
  if (!valid_unit(unit)) return;
  CoordinatesHeld& c = coordinates[unit];
  c.known = run_depth > 0;
  c.on = on;
  c.comps = comps;
  c.buffer = buffer;
  c.pointer = pointer;
  c.stride = stride;
}

[[gnu::hot]] bool unit_selected(int unit) { return run_depth > 0 && switches.selected_unit == unit; }

[[gnu::hot]] void note_selected_unit(int unit) {
  note_change();
  active_unit = unit;
  switches.selected_unit = run_depth > 0 ? unit : -1;
}

}  // namespace gl_state
