// The window and canvas gadgets the programs show their GL view in. A window is a desktop window; its
// canvas is the window's GL area and always fills it, so shaping either one sizes the GL area.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics.h"

namespace platform {

class GLWindow;
class Canvas;

// Window style bits; 0 is a bare window without title bar or frame.
constexpr int WINDOW_TITLEBAR = 1;

class Gadget {
 public:
  virtual ~Gadget() = default;
  virtual GLWindow* gl_window() const = 0;
  virtual int X() const = 0;
  virtual int Y() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetShape(int x, int y, int width, int height) = 0;

  void SetLayout(int left, int right, int top, int bottom);
  int layout_left = 0, layout_right = 0, layout_top = 0, layout_bottom = 0;
};

class Window : public Gadget {
 public:
  explicit Window(std::unique_ptr<GLWindow> gl);
  ~Window() override;
  GLWindow* gl_window() const override { return gl_.get(); }
  int X() const override;
  int Y() const override;
  int Width() const override;
  int Height() const override;
  void SetShape(int x, int y, int width, int height) override;

  Canvas* canvas() const { return canvas_.get(); }

 private:
  friend Canvas* CreateCanvas(int, int, int, int, Gadget*, int);
  std::unique_ptr<GLWindow> gl_;
  std::unique_ptr<Canvas> canvas_;
};

class Canvas : public Gadget {
 public:
  explicit Canvas(Window* window);
  GLWindow* gl_window() const override;
  int X() const override { return x_; }
  int Y() const override { return y_; }
  int Width() const override;
  int Height() const override;
  void SetShape(int x, int y, int width, int height) override;

  Graphics* graphics() { return &graphics_; }

 private:
  Window* window_;
  Graphics graphics_;
  int x_ = 0, y_ = 0;
};

// A window at (x, y) of the given size, shown at once; group is not used (no parent windows). Its GL
// context asks for the buffers of graphics flags 62 (alpha, depth, stencil, accumulation, back buffer).
// Null when no window can be opened (GLWindow::OpenError says why).
std::unique_ptr<Window> CreateWindow(const std::string& title, int x, int y, int width, int height, Gadget* group,
                                     int style);
// The canvas of the window group (the window owns it); null when group is not a window or already has
// one. The canvas gets the given size; a position other than (0, 0) is kept but the GL area stays at
// the window's corner.
Canvas* CreateCanvas(int x, int y, int width, int height, Gadget* group, int style);

void SetGadgetShape(Gadget* gadget, int x, int y, int width, int height);
// Edge alignment of a gadget in its parent; a canvas fills its window whatever the layout.
void SetGadgetLayout(Gadget* gadget, int left, int right, int top, int bottom);
// Gives the gadget's window the input focus (on a desktop without a window manager the window takes it
// itself).
void ActivateGadget(Gadget* gadget);
int GadgetX(Gadget* gadget);
int GadgetY(Gadget* gadget);
int GadgetWidth(Gadget* gadget);
int GadgetHeight(Gadget* gadget);

Graphics* CanvasGraphics(Canvas* canvas);

}  // namespace platform
