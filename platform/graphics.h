// Graphics: a GL drawable with its context (a canvas's, or one opened on its own), the current
// graphics, the page flip, the GL 2D driver's default flags, and the desktop's display mode.
#pragma once

#include <memory>

namespace platform {

class GLWindow;

class Graphics {
 public:
  // Graphics over a window owned elsewhere (a canvas's, or a test's).
  explicit Graphics(GLWindow* window);
  // Graphics that own their window.
  explicit Graphics(std::unique_ptr<GLWindow> window);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  GLWindow* window() const { return window_; }
  int Width() const;
  int Height() const;

 private:
  friend void SetGraphics(Graphics* graphics);
  std::unique_ptr<GLWindow> owned_;
  GLWindow* window_;
  bool attached_ = false;  // the 2D state has been set up in its context
};

// Selects the GL 2D driver with the graphics flags that CreateGraphics uses by default (2 back buffer,
// 4 alpha, 8 depth, 16 stencil, 32 accumulation). The current graphics becomes none; the GL context
// that is current stays current.
void SelectGLDraw2DDriver(int flags);
int DefaultGraphicsFlags();

// Opens graphics of their own: a window when depth is 0 (at x, y; -1, -1 centres it on the desktop),
// framed unless borderless, else full screen at depth and hertz. Null when none can be opened
// (GLWindow::OpenError says why).
std::unique_ptr<Graphics> CreateGraphics(int width, int height, int depth, int hertz, int flags, int x = -1,
                                         int y = -1, bool borderless = false);

// Makes the graphics current: their context becomes the current GL context and the 2D module draws
// into them over their whole area. The first time, the 2D module's GL state is set up in that context
// (pixel projection with y downwards, no depth test, lighting, culling or fog); later calls leave GL
// state alone. Null only forgets the current graphics.
void SetGraphics(Graphics* graphics);
Graphics* CurrentGraphics();
int GraphicsWidth();
int GraphicsHeight();

// Shows the back buffer of the current GL context and takes in the window events. sync 0 does not wait
// for the vertical blank; 1 and -1 (the default flip mode) do.
void Flip(int sync = -1);

// The primary monitor's mode: width, height, colour depth in bits and refresh rate (a rate the monitor
// does not report counts as 60). 0 without a display.
int DesktopWidth();
int DesktopHeight();
int DesktopDepth();
int DesktopHertz();
// The part of the desktop that windows may use.
int DesktopClientWidth();
int DesktopClientHeight();

// The refresh rate reported for a mode, with 0 (unknown) counted as 60.
int DesktopHertzFromRate(int refresh_rate);

}  // namespace platform
