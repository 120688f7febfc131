// Polled input over GLFW callbacks: one process-wide key and wheel state fed by every window, and the
// pointer read from the source window when asked.
#include "platform/input.h"

#include <GLFW/glfw3.h>

#include <array>
#include <cmath>

#include "platform/gadgets.h"
#include "platform/gl_window.h"
#include "platform/glfw_support.h"

namespace platform {

namespace {

constexpr int kKeyCount = 256;

struct InputState {
  std::array<bool, kKeyCount> down{};
  std::array<int, kKeyCount> hits{};
  double wheel = 0;
  GLWindow* source = nullptr;
};

InputState& state() {
  static InputState s;
  return s;
}

bool valid_key(int key) { return key >= 0 && key < kKeyCount; }

GLWindow* pointer_window() {
  InputState& s = state();
  if (s.source) return s.source;
  if (GLWindow* focused = detail::FocusedGLWindow()) return focused;
  if (GLWindow* current = detail::CurrentGLWindow()) return current;
  return detail::NewestGLWindow();
}

}  // namespace

namespace detail {

void OnKeyEvent(int glfw_key, int action) {
  int code = KeyCodeFromGlfw(glfw_key);
  if (!valid_key(code)) return;
  InputState& s = state();
  // A held key repeats as GLFW_REPEAT; only real presses count as hits.
  if (action == GLFW_PRESS) {
    s.down[code] = true;
    ++s.hits[code];
  } else if (action == GLFW_RELEASE) {
    s.down[code] = false;
  }
}

void OnScrollEvent(double y_offset) { state().wheel += y_offset; }

void OnWindowDestroyed(GLWindow* window) {
  InputState& s = state();
  if (s.source == window) s.source = nullptr;
}

}  // namespace detail

int KeyCodeFromGlfw(int glfw_key) {
  if (glfw_key >= GLFW_KEY_0 && glfw_key <= GLFW_KEY_9) return 48 + (glfw_key - GLFW_KEY_0);
  if (glfw_key >= GLFW_KEY_A && glfw_key <= GLFW_KEY_Z) return 65 + (glfw_key - GLFW_KEY_A);
  if (glfw_key >= GLFW_KEY_KP_0 && glfw_key <= GLFW_KEY_KP_9) return 96 + (glfw_key - GLFW_KEY_KP_0);
  switch (glfw_key) {
    case GLFW_KEY_ESCAPE:
      return 27;
    case GLFW_KEY_ENTER:
      return 13;
    case GLFW_KEY_KP_ENTER:
      return 13;
    case GLFW_KEY_TAB:
      return 9;
    case GLFW_KEY_SPACE:
      return 32;
    case GLFW_KEY_BACKSPACE:
      return 8;
    case GLFW_KEY_KP_MULTIPLY:
      return 106;
    case GLFW_KEY_KP_ADD:
      return 107;
    case GLFW_KEY_KP_SUBTRACT:
      return 109;
    case GLFW_KEY_KP_DECIMAL:
      return 110;
    case GLFW_KEY_KP_DIVIDE:
      return 111;
    default:
      return -1;
  }
}

void EnablePolledInput(Gadget* source) { state().source = source ? source->gl_window() : nullptr; }

void PollSystem() {
  if (detail::InitGlfw()) glfwPollEvents();
}

int KeyHit(int key) {
  PollSystem();
  if (!valid_key(key)) return 0;
  int n = state().hits[key];
  state().hits[key] = 0;
  return n;
}

bool KeyDown(int key) {
  PollSystem();
  return KeyDownState(key);
}

bool KeyDownState(int key) { return valid_key(key) && state().down[key]; }

void FlushKeys() {
  PollSystem();
  state().down.fill(false);
  state().hits.fill(0);
}

namespace {

bool pointer(int* x, int* y) {
  PollSystem();
  GLWindow* w = pointer_window();
  if (!w) return false;
  double px = 0, py = 0;
  glfwGetCursorPos(w->handle(), &px, &py);
  *x = static_cast<int>(std::floor(px));
  *y = static_cast<int>(std::floor(py));
  return true;
}

}  // namespace

int MouseX() {
  int x = 0, y = 0;
  return pointer(&x, &y) ? x : 0;
}

int MouseY() {
  int x = 0, y = 0;
  return pointer(&x, &y) ? y : 0;
}

int MouseZ() {
  PollSystem();
  return static_cast<int>(std::lround(state().wheel));
}

bool MoveMouse(int x, int y) {
  GLWindow* w = pointer_window();
  if (!w) return false;
  glfwSetCursorPos(w->handle(), x, y);
  int rx = 0, ry = 0;
  return pointer(&rx, &ry) && rx == x && ry == y;
}

}  // namespace platform
