// Test helpers that look at the X server directly (Xlib), independently of the platform layer, and
// drive it with xdotool; plus a lock that keeps tests of different processes from sharing the focus,
// the pointer or the screen at the same time.
#pragma once

#include <functional>
#include <string>

namespace xtest {

// Whether an X display can be opened.
bool Available();

// Size and colour depth of the default screen.
bool ScreenSize(int* width, int* height, int* depth);

// The X window whose name is title, or 0 (searched in the whole window tree).
unsigned long FindWindow(const std::string& title);

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};
// Position on the screen and size of the window.
bool WindowGeometry(unsigned long window, Geometry* out);

struct Rgb {
  int r = 0, g = 0, b = 0;
};
// The colour the window shows at (x, y) from its top-left corner.
bool WindowPixel(unsigned long window, int x, int y, Rgb* out);

// Whether the window asks for no decorations (Motif hints with no decoration bits).
bool WindowIsUndecorated(unsigned long window);

unsigned long FocusedWindow();
bool PointerPosition(int* x, int* y);

// Runs xdotool with the arguments, bounded in time; true on success.
bool Xdotool(const std::string& args);

// Calls pred until it holds or timeout_ms pass, taking in window events in between.
bool WaitFor(const std::function<bool()>& pred, int timeout_ms = 2000);

// Held by every test that uses the focus, the pointer or what the screen shows.
class ScreenLock {
 public:
  ScreenLock();
  ~ScreenLock();
  ScreenLock(const ScreenLock&) = delete;
  ScreenLock& operator=(const ScreenLock&) = delete;

 private:
  int fd_;
};

// A window title no other test process uses.
std::string UniqueTitle(const std::string& base);

}  // namespace xtest
