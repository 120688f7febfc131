// Graphics objects, the current graphics and the page flip on GLFW; the desktop mode from the primary
// monitor.
#include "platform/graphics.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include "platform/gl_window.h"
#include "platform/glfw_support.h"

namespace platform {

namespace {

// Keeps one process-wide, non-owning pointer to the selected graphics, opens windows for graphics
// of their own and reads the primary monitor's mode. CreateGraphics only builds the object;
// SetGraphics must follow before the 2D module draws into it. Flip goes by the GL context current
// on the thread, not by this pointer, so it still shows a window after the pointer has been set to
// null.
Graphics* current_graphics = nullptr;
// 2 + 4 + 8 + 16 + 32, so each flag listed at SelectGLDraw2DDriver is on until that function is
// called.
int default_flags = 62;

const GLFWvidmode* desktop_mode() {
  if (!detail::InitGlfw()) return nullptr;
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  return monitor ? glfwGetVideoMode(monitor) : nullptr;
}

// The state a 2D frame starts from; the context is fresh, so only what differs from GL's defaults and
// what a pixel-exact view needs is set.
void set_up_2d_state(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom is height and top is 0, which turns y downwards: in an 800 x 600 window (0, 0) is the
  // top-left corner, (800, 600) the bottom-right, and one unit is one pixel.
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FOG);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace

Graphics::Graphics(GLWindow* window) : window_(window) {}

// owned_ is declared before window_ and so is initialised first; swapping the members would read
// owned_ before it exists.
Graphics::Graphics(std::unique_ptr<GLWindow> window) : owned_(std::move(window)), window_(owned_.get()) {}

Graphics::~Graphics() {
  if (current_graphics == this) current_graphics = nullptr;
}

int Graphics::Width() const { return window_ ? window_->Width() : 0; }
int Graphics::Height() const { return window_ ? window_->Height() : 0; }

void SelectGLDraw2DDriver(int flags) {
  default_flags = flags;
  current_graphics = nullptr;
}

int DefaultGraphicsFlags() { return default_flags; }

std::unique_ptr<Graphics> CreateGraphics(int width, int height, int depth, int hertz, int flags, int x, int y,
                                         bool borderless) {
  GLContextSettings settings = SettingsFromGraphicsFlags(flags);
  settings.borderless = borderless;
  if (depth != 0) {
    settings.fullscreen = true;
    settings.refresh_rate = hertz;
  } else if (x == -1 && y == -1) {
    // Only the pair -1, -1 centres; -1 beside another value is a real position. A width of 800 on
    // a 1920 wide area gives x = 560.
    x = (DesktopClientWidth() - width) / 2;
    y = (DesktopClientHeight() - height) / 2;
  }
  auto window = GLWindow::Open("Tarnel", x, y, width, height, settings);
  if (!window) return nullptr;
  return std::make_unique<Graphics>(std::move(window));
}

void SetGraphics(Graphics* graphics) {
  current_graphics = graphics;
  if (!graphics || !graphics->window_) return;
  // Must come before the set-up below, since GL calls act on whichever context is current.
  graphics->window_->MakeCurrent();
  int w = graphics->Width(), h = graphics->Height();
  if (!graphics->attached_) {
    set_up_2d_state(w, h);
    graphics->attached_ = true;
  }
  detail::ResetDraw2DViewport(w, h);
}

Graphics* CurrentGraphics() { return current_graphics; }
int GraphicsWidth() { return current_graphics ? current_graphics->Width() : 0; }
int GraphicsHeight() { return current_graphics ? current_graphics->Height() : 0; }

void Flip(int sync) {
  if (GLWindow* window = detail::CurrentGLWindow()) window->Flip(sync);
  // Events are polled even when no context is current.
  if (detail::InitGlfw()) glfwPollEvents();
}

int DesktopHertzFromRate(int refresh_rate) { return refresh_rate > 0 ? refresh_rate : 60; }

int DesktopWidth() {
  const GLFWvidmode* m = desktop_mode();
  return m ? m->width : 0;
}

int DesktopHeight() {
  const GLFWvidmode* m = desktop_mode();
  return m ? m->height : 0;
}

int DesktopDepth() {
  const GLFWvidmode* m = desktop_mode();
  // The sum of the colour bits alone: 8 + 8 + 8 gives 24, not 32.
  return m ? m->redBits + m->greenBits + m->blueBits : 0;
}

int DesktopHertz() {
  const GLFWvidmode* m = desktop_mode();
  return m ? DesktopHertzFromRate(m->refreshRate) : 0;
}

int DesktopClientWidth() {
  // A mode implies that GLFW is running and a primary monitor exists, which the work area call
  // needs.
  if (!desktop_mode()) return 0;
  int x = 0, y = 0, w = 0, h = 0;
  glfwGetMonitorWorkarea(glfwGetPrimaryMonitor(), &x, &y, &w, &h);
  return w;
}

int DesktopClientHeight() {
  if (!desktop_mode()) return 0;
  int x = 0, y = 0, w = 0, h = 0;
  glfwGetMonitorWorkarea(glfwGetPrimaryMonitor(), &x, &y, &w, &h);
  return h;
}

}  // namespace platform
