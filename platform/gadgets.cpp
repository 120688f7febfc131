// Window and canvas gadgets over GLWindow: shape maps onto the window's position and size, activation
// onto the input focus.
#include "platform/gadgets.h"

#include <GLFW/glfw3.h>

#include "platform/gl_window.h"

namespace platform {

// Builds a two-level gadget tree: a Window owns its GLWindow and at most one Canvas, and the
// Canvas points back to the Window without owning it. CreateWindow comes first, and its result is
// passed to CreateCanvas as the group. Sizes are read from the GLWindow on each call rather than
// stored, while layout values and a canvas position are merely remembered. The free functions
// accept a null gadget and then do nothing or return 0 or null.
void Gadget::SetLayout(int left, int right, int top, int bottom) {
  layout_left = left;
  layout_right = right;
  layout_top = top;
  layout_bottom = bottom;
}

Window::Window(std::unique_ptr<GLWindow> gl) : gl_(std::move(gl)) {}

// Defined here because deleting gl_ needs the complete GLWindow type, which the header only
// declares. canvas_ is declared after gl_, so it is destroyed first, while the GLWindow still
// exists.
Window::~Window() = default;

int Window::X() const { return gl_->X(); }
int Window::Y() const { return gl_->Y(); }
int Window::Width() const { return gl_->Width(); }
int Window::Height() const { return gl_->Height(); }

void Window::SetShape(int x, int y, int width, int height) {
  gl_->SetPosition(x, y);
  // GLWindow::SetSize ignores a width or height of 0 or less, yet the move above still takes
  // effect.
  gl_->SetSize(width, height);
}

Canvas::Canvas(Window* window) : window_(window), graphics_(window->gl_window()) {}

GLWindow* Canvas::gl_window() const { return window_->gl_window(); }
int Canvas::Width() const { return window_->gl_window()->Width(); }
int Canvas::Height() const { return window_->gl_window()->Height(); }

void Canvas::SetShape(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  window_->gl_window()->SetSize(width, height);
}

std::unique_ptr<Window> CreateWindow(const std::string& title, int x, int y, int width, int height, Gadget*,
                                     int style) {
  GLContextSettings settings = SettingsFromGraphicsFlags(62);
  settings.borderless = (style & WINDOW_TITLEBAR) == 0;
  // Opening makes the new context current; the program makes the canvas current when it is ready.
  GLFWwindow* current = glfwGetCurrentContext();
  auto gl = GLWindow::Open(title, x, y, width, height, settings);
  // Runs before the null test, so the earlier context is current again on either outcome; if there
  // was none, null detaches the new one.
  glfwMakeContextCurrent(current);
  if (!gl) return nullptr;
  return std::make_unique<Window>(std::move(gl));
}

Canvas* CreateCanvas(int x, int y, int width, int height, Gadget* group, int) {
  // The cast gives null both for a null group and for a gadget that is not a Window, such as a
  // Canvas.
  auto* window = dynamic_cast<Window*>(group);
  if (!window || window->canvas_) return nullptr;
  window->canvas_ = std::make_unique<Canvas>(window);
  window->canvas_->SetShape(x, y, width, height);
  return window->canvas_.get();
}

void SetGadgetShape(Gadget* gadget, int x, int y, int width, int height) {
  if (gadget) gadget->SetShape(x, y, width, height);
}

void SetGadgetLayout(Gadget* gadget, int left, int right, int top, int bottom) {
  if (gadget) gadget->SetLayout(left, right, top, bottom);
}

void ActivateGadget(Gadget* gadget) {
  if (gadget) gadget->gl_window()->Focus();
}

int GadgetX(Gadget* gadget) { return gadget ? gadget->X() : 0; }
int GadgetY(Gadget* gadget) { return gadget ? gadget->Y() : 0; }
int GadgetWidth(Gadget* gadget) { return gadget ? gadget->Width() : 0; }
int GadgetHeight(Gadget* gadget) { return gadget ? gadget->Height() : 0; }

Graphics* CanvasGraphics(Canvas* canvas) { return canvas ? canvas->graphics() : nullptr; }

}  // namespace platform
