// A desktop window with an OpenGL compatibility context, on GLFW.
// Key codes at this interface are the engine's: 27 Esc, 13 Enter, 9 Tab, 32 Space, 48-57 digits, 65-90 letters.
#pragma once

#include <array>
#include <memory>
#include <string>

struct GLFWwindow;

namespace platform {

struct GLContextSettings {
  int depth_bits = 24;
  int stencil_bits = 8;
  int accum_bits = 16;  // per channel, red, green, blue and alpha
  bool visible = true;
  bool borderless = true;
};

class GLWindow {
 public:
  // Opens the window with its context made current; null when no display or no context can be had.
  static std::unique_ptr<GLWindow> Open(const std::string& title, int x, int y, int width, int height,
                                        const GLContextSettings& settings = {});
  ~GLWindow();
  GLWindow(const GLWindow&) = delete;
  GLWindow& operator=(const GLWindow&) = delete;

  void MakeCurrent();
  // Swaps the buffers; sync 1 waits for the vertical blank, 0 does not.
  void Flip(int sync);
  void PollEvents();
  bool KeyDown(int key) const;
  bool CloseRequested() const;
  int Width() const;
  int Height() const;

 private:
  explicit GLWindow(GLFWwindow* handle);
  static void OnKey(GLFWwindow* handle, int key, int scancode, int action, int mods);

  GLFWwindow* handle_;
  std::array<bool, 256> keys_down_{};
};

// Maps a GLFW key to the engine's key code, or -1 for keys without one.
int KeyCodeFromGlfw(int glfw_key);

}  // namespace platform
