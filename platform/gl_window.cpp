// GLFW windows with compatibility contexts; GLFW is initialised on the first window.
#include "platform/gl_window.h"

#include <GLFW/glfw3.h>

#include <cstdio>

namespace platform {

namespace {

bool init_glfw() {
  static const bool ok = [] {
    glfwSetErrorCallback([](int code, const char* text) { std::fprintf(stderr, "GLFW error %d: %s\n", code, text); });
    return glfwInit() == GLFW_TRUE;
  }();
  return ok;
}

}  // namespace

int KeyCodeFromGlfw(int glfw_key) {
  if (glfw_key >= GLFW_KEY_0 && glfw_key <= GLFW_KEY_9) return 48 + (glfw_key - GLFW_KEY_0);
  if (glfw_key >= GLFW_KEY_A && glfw_key <= GLFW_KEY_Z) return 65 + (glfw_key - GLFW_KEY_A);
  switch (glfw_key) {
    case GLFW_KEY_ESCAPE: return 27;
    case GLFW_KEY_ENTER: return 13;
    case GLFW_KEY_KP_ENTER: return 13;
    case GLFW_KEY_TAB: return 9;
    case GLFW_KEY_SPACE: return 32;
    case GLFW_KEY_BACKSPACE: return 8;
    default: return -1;
  }
}

std::unique_ptr<GLWindow> GLWindow::Open(const std::string& title, int x, int y, int width, int height,
                                         const GLContextSettings& settings) {
  if (!init_glfw()) return nullptr;
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
  glfwWindowHint(GLFW_DEPTH_BITS, settings.depth_bits);
  glfwWindowHint(GLFW_STENCIL_BITS, settings.stencil_bits);
  glfwWindowHint(GLFW_ACCUM_RED_BITS, settings.accum_bits);
  glfwWindowHint(GLFW_ACCUM_GREEN_BITS, settings.accum_bits);
  glfwWindowHint(GLFW_ACCUM_BLUE_BITS, settings.accum_bits);
  glfwWindowHint(GLFW_ACCUM_ALPHA_BITS, settings.accum_bits);
  glfwWindowHint(GLFW_DECORATED, settings.borderless ? GLFW_FALSE : GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* handle = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
  if (!handle) return nullptr;
  glfwSetWindowPos(handle, x, y);
  if (settings.visible) glfwShowWindow(handle);
  std::unique_ptr<GLWindow> window(new GLWindow(handle));
  window->MakeCurrent();
  return window;
}

GLWindow::GLWindow(GLFWwindow* handle) : handle_(handle) {
  glfwSetWindowUserPointer(handle_, this);
  glfwSetKeyCallback(handle_, &GLWindow::OnKey);
}

GLWindow::~GLWindow() {
  if (glfwGetCurrentContext() == handle_) glfwMakeContextCurrent(nullptr);
  glfwDestroyWindow(handle_);
}

void GLWindow::OnKey(GLFWwindow* handle, int key, int, int action, int) {
  auto* self = static_cast<GLWindow*>(glfwGetWindowUserPointer(handle));
  int code = KeyCodeFromGlfw(key);
  if (!self || code < 0) return;
  if (action == GLFW_PRESS) self->keys_down_[code] = true;
  if (action == GLFW_RELEASE) self->keys_down_[code] = false;
}

void GLWindow::MakeCurrent() { glfwMakeContextCurrent(handle_); }

void GLWindow::Flip(int sync) {
  glfwSwapInterval(sync ? 1 : 0);
  glfwSwapBuffers(handle_);
}

void GLWindow::PollEvents() { glfwPollEvents(); }

bool GLWindow::KeyDown(int key) const { return key >= 0 && key < 256 && keys_down_[key]; }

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

}  // namespace platform
