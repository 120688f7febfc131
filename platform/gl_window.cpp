// GLFW windows with compatibility contexts; GLFW is initialised on first use. Every new context shares
// its GL objects with the windows already open, so fonts and images work in any of them.
#include "platform/gl_window.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/glfw_support.h"
#include "platform/input.h"

namespace platform {

namespace {

// Never destroyed: a window held by a static elsewhere (a program's own display) closes after
// this file's statics would have gone.
std::vector<GLWindow*>& live_windows() {
  static auto* windows = new std::vector<GLWindow*>;
  return *windows;
}

int share_group = 1;

// GLFW's complaints. The last is kept as the reason a window could not open; they are printed
// only while GLFW is up and no window is being opened, so that a program that never asks for a
// display hears nothing of there being none, and one that does is told once, by its caller.
std::string& glfw_failure() {
  static auto* text = new std::string;
  return *text;
}
bool print_glfw_errors = false;

void on_glfw_error(int code, const char* text) {
  // After a failed start every call says GLFW is not initialised; the start's own reason stays.
  if (code != GLFW_NOT_INITIALIZED) glfw_failure() = text ? text : "";
  if (print_glfw_errors) std::fprintf(stderr, "GLFW error %d: %s\n", code, text ? text : "");
}

}  // namespace

namespace detail {

bool InitGlfw() {
  static const bool ok = [] {
    glfwSetErrorCallback(on_glfw_error);
    // An X server busy with many clients can refuse a connection for a moment, so a display that is
    // named is tried again for a short, bounded time; without one GLFW fails at once.
    bool named = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    const int attempts = named ? 20 : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
      if (glfwInit() == GLFW_TRUE) {
        glfw_failure().clear();
        print_glfw_errors = true;
        return true;
      }
      if (attempt < attempts) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }();
  return ok;
}

GLWindow* CurrentGLWindow() {
  if (live_windows().empty()) return nullptr;
  GLFWwindow* current = glfwGetCurrentContext();
  if (!current) return nullptr;
  return static_cast<GLWindow*>(glfwGetWindowUserPointer(current));
}

GLWindow* FocusedGLWindow() {
  for (GLWindow* w : live_windows())
    if (w->Focused()) return w;
  return nullptr;
}

GLWindow* NewestGLWindow() { return live_windows().empty() ? nullptr : live_windows().back(); }

}  // namespace detail

GLContextSettings SettingsFromGraphicsFlags(int flags) {
  GLContextSettings s;
  s.double_buffer = (flags & 2) != 0;
  s.alpha_bits = (flags & 4) ? 8 : 0;
  s.depth_bits = (flags & 8) ? 24 : 0;
  s.stencil_bits = (flags & 16) ? 8 : 0;
  s.accum_bits = (flags & 32) ? 16 : 0;
  return s;
}

int GLShareGroup() { return share_group; }

std::unique_ptr<GLWindow> GLWindow::Open(const std::string& title, int x, int y, int width, int height,
                                         const GLContextSettings& settings) {
  if (!detail::InitGlfw()) return nullptr;
  if (width <= 0 || height <= 0) {
    glfw_failure() = "a window needs a width and a height above 0";
    return nullptr;
  }
  glfw_failure().clear();
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
  glfwWindowHint(GLFW_ALPHA_BITS, settings.alpha_bits);
  glfwWindowHint(GLFW_DEPTH_BITS, settings.depth_bits);
  glfwWindowHint(GLFW_STENCIL_BITS, settings.stencil_bits);
  glfwWindowHint(GLFW_ACCUM_RED_BITS, settings.accum_bits);
  glfwWindowHint(GLFW_ACCUM_GREEN_BITS, settings.accum_bits);
  glfwWindowHint(GLFW_ACCUM_BLUE_BITS, settings.accum_bits);
  glfwWindowHint(GLFW_ACCUM_ALPHA_BITS, settings.accum_bits);
  glfwWindowHint(GLFW_DOUBLEBUFFER, settings.double_buffer ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DECORATED, settings.borderless ? GLFW_FALSE : GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  // Showing a window must not steal the keyboard from another one; activation asks for the focus.
  glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
  GLFWmonitor* monitor = nullptr;
  if (settings.fullscreen) {
    monitor = glfwGetPrimaryMonitor();
    if (settings.refresh_rate > 0) glfwWindowHint(GLFW_REFRESH_RATE, settings.refresh_rate);
  }
  GLFWwindow* share = live_windows().empty() ? nullptr : live_windows().front()->handle_;
  print_glfw_errors = false;
  GLFWwindow* handle = glfwCreateWindow(width, height, title.c_str(), monitor, share);
  print_glfw_errors = true;
  if (!handle) return nullptr;
  if (!monitor) glfwSetWindowPos(handle, x, y);
  if (settings.visible) glfwShowWindow(handle);
  std::unique_ptr<GLWindow> window(new GLWindow(handle));
  window->MakeCurrent();
  return window;
}

const std::string& GLWindow::OpenError() { return glfw_failure(); }

GLWindow::GLWindow(GLFWwindow* handle) : handle_(handle) {
  glfwSetWindowUserPointer(handle_, this);
  glfwSetKeyCallback(handle_, &GLWindow::OnKey);
  glfwSetScrollCallback(handle_, &GLWindow::OnScroll);
  glfwSetMouseButtonCallback(handle_, &GLWindow::OnMouseButton);
  live_windows().push_back(this);
}

GLWindow::~GLWindow() {
  detail::OnWindowDestroyed(this);
  if (glfwGetCurrentContext() == handle_) glfwMakeContextCurrent(nullptr);
  glfwDestroyWindow(handle_);
  auto& windows = live_windows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  if (windows.empty()) ++share_group;
}

void GLWindow::OnKey(GLFWwindow*, int key, int, int action, int) { detail::OnKeyEvent(key, action); }

void GLWindow::OnScroll(GLFWwindow*, double, double y_offset) { detail::OnScrollEvent(y_offset); }

void GLWindow::OnMouseButton(GLFWwindow*, int button, int action, int) {
  detail::OnMouseButtonEvent(button, action);
}

void GLWindow::MakeCurrent() { glfwMakeContextCurrent(handle_); }

void GLWindow::Flip(int sync) {
  int interval = sync == 0 ? 0 : 1;
  if (glfwGetCurrentContext() != handle_) glfwMakeContextCurrent(handle_);
  // The interval belongs to the context; asking again every frame costs a driver call for nothing.
  if (interval != swap_interval_) {
    glfwSwapInterval(interval);
    swap_interval_ = interval;
  }
  glfwSwapBuffers(handle_);
}

void GLWindow::PollEvents() { glfwPollEvents(); }

bool GLWindow::KeyDown(int key) const { return platform::KeyDownState(key); }

bool GLWindow::CloseRequested() const { return glfwWindowShouldClose(handle_) == GLFW_TRUE; }

int GLWindow::Width() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(handle_, &w, &h);
  return w;
}

int GLWindow::Height() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(handle_, &w, &h);
  return h;
}

int GLWindow::X() const {
  int x = 0, y = 0;
  glfwGetWindowPos(handle_, &x, &y);
  return x;
}

int GLWindow::Y() const {
  int x = 0, y = 0;
  glfwGetWindowPos(handle_, &x, &y);
  return y;
}

void GLWindow::SetPosition(int x, int y) { glfwSetWindowPos(handle_, x, y); }

void GLWindow::SetSize(int width, int height) {
  if (width > 0 && height > 0) glfwSetWindowSize(handle_, width, height);
}

void GLWindow::Focus() {
  if (!glfwGetWindowAttrib(handle_, GLFW_VISIBLE)) glfwShowWindow(handle_);
  glfwFocusWindow(handle_);
}

bool GLWindow::Focused() const { return glfwGetWindowAttrib(handle_, GLFW_FOCUSED) == GLFW_TRUE; }

}  // namespace platform
