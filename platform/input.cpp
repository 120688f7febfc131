// Polled input over GLFW callbacks: one process-wide key, button and wheel state fed by every window,
// and the pointer read from the source window when asked.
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

constexpr int kButtonCount = 3;

struct InputState {
  // Physical keys held per code: two keys share one code (Enter and the keypad's Enter; either Shift,
  // Ctrl or Alt and the code of both sides), so the code is down while any of them is.
  std::array<int, kKeyCount> held{};
  std::array<int, kKeyCount> hits{};
  // Pressed since KeyDown last reported the key: a tap that starts and ends between two polls
  // still reads as down once.
  std::array<bool, kKeyCount> pressed_unreported{};
  std::array<bool, kButtonCount + 1> button_down{};
  std::array<int, kButtonCount + 1> button_hits{};
  // As pressed_unreported, for the buttons: a click between two polls reads as down once.
  std::array<bool, kButtonCount + 1> button_pressed_unreported{};
  double wheel = 0;
  GLWindow* source = nullptr;
};

InputState& state() {
  static InputState s;
  return s;
}

bool valid_key(int key) { return key >= 0 && key < kKeyCount; }

// The keys outside the runs of digits, letters, keypad digits and function keys.
struct KeyName {
  int glfw, code;
};
constexpr KeyName kKeys[] = {
    {GLFW_KEY_BACKSPACE, 8},       {GLFW_KEY_TAB, 9},
    {GLFW_KEY_ENTER, 13},          {GLFW_KEY_KP_ENTER, 13},
    {GLFW_KEY_PAUSE, 19},          {GLFW_KEY_CAPS_LOCK, 20},
    {GLFW_KEY_ESCAPE, 27},         {GLFW_KEY_SPACE, 32},
    {GLFW_KEY_PAGE_UP, 33},        {GLFW_KEY_PAGE_DOWN, 34},
    {GLFW_KEY_END, 35},            {GLFW_KEY_HOME, 36},
    {GLFW_KEY_LEFT, 37},           {GLFW_KEY_UP, 38},
    {GLFW_KEY_RIGHT, 39},          {GLFW_KEY_DOWN, 40},
    {GLFW_KEY_PRINT_SCREEN, 44},   {GLFW_KEY_INSERT, 45},
    {GLFW_KEY_DELETE, 46},         {GLFW_KEY_LEFT_SUPER, 91},
    {GLFW_KEY_RIGHT_SUPER, 92},    {GLFW_KEY_MENU, 93},
    {GLFW_KEY_KP_MULTIPLY, 106},   {GLFW_KEY_KP_ADD, 107},
    {GLFW_KEY_KP_SUBTRACT, 109},   {GLFW_KEY_KP_DECIMAL, 110},
    {GLFW_KEY_KP_DIVIDE, 111},     {GLFW_KEY_NUM_LOCK, 144},
    {GLFW_KEY_SCROLL_LOCK, 145},   {GLFW_KEY_LEFT_SHIFT, 160},
    {GLFW_KEY_RIGHT_SHIFT, 161},   {GLFW_KEY_LEFT_CONTROL, 162},
    {GLFW_KEY_RIGHT_CONTROL, 163}, {GLFW_KEY_LEFT_ALT, 164},
    {GLFW_KEY_RIGHT_ALT, 165},     {GLFW_KEY_SEMICOLON, 186},
    {GLFW_KEY_EQUAL, 187},         {GLFW_KEY_COMMA, 188},
    {GLFW_KEY_MINUS, 189},         {GLFW_KEY_PERIOD, 190},
    {GLFW_KEY_SLASH, 191},         {GLFW_KEY_GRAVE_ACCENT, 192},
    {GLFW_KEY_LEFT_BRACKET, 219},  {GLFW_KEY_BACKSLASH, 220},
    {GLFW_KEY_RIGHT_BRACKET, 221}, {GLFW_KEY_APOSTROPHE, 222},
    {GLFW_KEY_WORLD_1, 226},
};

// Either side's Shift, Ctrl and Alt also counts as the key of both sides.
int SharedKeyCode(int code) {
  if (code == 160 || code == 161) return 16;
  if (code == 162 || code == 163) return 17;
  if (code == 164 || code == 165) return 18;
  return -1;
}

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
  for (int c : {code, SharedKeyCode(code)}) {
    if (c < 0) continue;
    if (action == GLFW_PRESS) {
      ++s.held[c];
      ++s.hits[c];
      s.pressed_unreported[c] = true;
    } else if (action == GLFW_RELEASE && s.held[c] > 0) {
      --s.held[c];
    }
  }
}

void OnMouseButtonEvent(int glfw_button, int action) {
  // GLFW numbers the buttons left, right, middle from 0; ours from 1.
  int button = glfw_button + 1;
  if (button < 1 || button > kButtonCount) return;
  InputState& s = state();
  if (action == GLFW_PRESS) {
    s.button_down[button] = true;
    ++s.button_hits[button];
    s.button_pressed_unreported[button] = true;
  } else if (action == GLFW_RELEASE) {
    s.button_down[button] = false;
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
  if (glfw_key >= GLFW_KEY_F1 && glfw_key <= GLFW_KEY_F24) return 112 + (glfw_key - GLFW_KEY_F1);
  for (const KeyName& k : kKeys) {
    if (k.glfw == glfw_key) return k.code;
  }
  return -1;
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

bool KeyDownState(int key) {
  if (!valid_key(key)) return false;
  InputState& s = state();
  const bool down = s.held[key] > 0 || s.pressed_unreported[key];
  s.pressed_unreported[key] = false;
  return down;
}

void FlushKeys() {
  PollSystem();
  state().held.fill(0);
  state().hits.fill(0);
  state().pressed_unreported.fill(false);
}

int MouseHit(int button) {
  PollSystem();
  if (button < 1 || button > kButtonCount) return 0;
  int n = state().button_hits[button];
  state().button_hits[button] = 0;
  return n;
}

bool MouseDown(int button) {
  PollSystem();
  if (button < 1 || button > kButtonCount) return false;
  InputState& s = state();
  const bool down = s.button_down[button] || s.button_pressed_unreported[button];
  s.button_pressed_unreported[button] = false;
  return down;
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
