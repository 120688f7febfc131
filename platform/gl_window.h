// A desktop window with an OpenGL compatibility context, on GLFW: the drawable under the gadgets and
// graphics of the platform layer. All windows share one group of GL objects (textures, lists).
#pragma once

#include <memory>
#include <string>

struct GLFWwindow;

namespace platform {

struct GLContextSettings {
  int depth_bits = 24;
  int stencil_bits = 8;
  int accum_bits = 16;  // per channel, red, green, blue and alpha
  int alpha_bits = 8;
  bool double_buffer = true;
  bool visible = true;
  bool borderless = true;
  bool fullscreen = false;  // on the primary monitor, at refresh_rate (0: the monitor's own)
  int refresh_rate = 0;
};

// Graphics flags of the GL 2D driver: 2 back buffer, 4 alpha, 8 depth, 16 stencil, 32 accumulation.
GLContextSettings SettingsFromGraphicsFlags(int flags);

class GLWindow {
 public:
  // Opens the window with its context made current; null when no display or no context can be had.
  // The window does not take the input focus when it appears; Focus() asks for it.
  static std::unique_ptr<GLWindow> Open(const std::string& title, int x, int y, int width, int height,
                                        const GLContextSettings& settings = {});
  // Why the last Open gave null (as GLFW puts it: no display, no such context); empty after one
  // that opened. GLFW's errors before a window is asked for go only here.
  static const std::string& OpenError();
  ~GLWindow();
  GLWindow(const GLWindow&) = delete;
  GLWindow& operator=(const GLWindow&) = delete;

  void MakeCurrent();
  // Swaps the buffers; sync 0 does not wait for the vertical blank, any other value does.
  void Flip(int sync);
  // The swap interval the last Flip asked the driver for (-1 before the first Flip).
  int SwapInterval() const { return swap_interval_; }
  void PollEvents();
  bool KeyDown(int key) const;
  bool CloseRequested() const;
  // Size of the GL area in pixels.
  int Width() const;
  int Height() const;
  int X() const;
  int Y() const;
  void SetPosition(int x, int y);
  void SetSize(int width, int height);
  void Focus();
  bool Focused() const;

  GLFWwindow* handle() const { return handle_; }

 private:
  explicit GLWindow(GLFWwindow* handle);
  static void OnKey(GLFWwindow* handle, int key, int scancode, int action, int mods);
  static void OnScroll(GLFWwindow* handle, double x_offset, double y_offset);
  static void OnMouseButton(GLFWwindow* handle, int button, int action, int mods);

  GLFWwindow* handle_;
  int swap_interval_ = -1;
};

// Counts the lifetimes of the shared GL object group: it changes when the last window closes, so that
// GL names made in an earlier group are known to be gone.
int GLShareGroup();

}  // namespace platform
