// The X server helpers of the platform tests (Xlib and xdotool), kept in one file so that Xlib's macros
// stay out of the tests themselves.
#include "tests/platform/xserver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/input.h"

// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on

namespace xtest {

namespace {

// A server busy with many test processes at once can refuse a connection for a moment; try again for a
// bounded time before giving up.
Display* display() {
  // Opened on the first call and shared by every helper here. A null result is kept as well, so
  // later calls do not wait again.
  static Display* d = [] {
    Display* opened = nullptr;
    // At most 60 tries 50 ms apart, about 3 seconds. Without DISPLAY the loop body never runs and
    // the result is null at once.
    for (int attempt = 0; attempt < 60 && !opened && std::getenv("DISPLAY"); ++attempt) {
      opened = XOpenDisplay(nullptr);
      if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return opened;
  }();
  return d;
}

// Depth first, the window itself before its children; the title must match exactly, and the first
// match ends the search.
unsigned long find_in(Display* d, ::Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    bool match = title == name;
    XFree(name);
    if (match) return w;
  }
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  unsigned long found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = find_in(d, children[i], title);
  if (children) XFree(children);
  return found;
}

// Scales one colour field to 0..255. Mask 0xf800 gives shift 11 and max 31, so a field of 31
// becomes 255 and one of 16 becomes 16 * 255 / 31 = 131. A zero mask has to leave first, as the
// loop below looks for a set bit.
int channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long max = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

bool Available() { return display() != nullptr; }

bool ScreenSize(int* width, int* height, int* depth) {
  Display* d = display();
  if (!d) return false;
  *width = DisplayWidth(d, DefaultScreen(d));
  *height = DisplayHeight(d, DefaultScreen(d));
  *depth = DefaultDepth(d, DefaultScreen(d));
  return true;
}

unsigned long FindWindow(const std::string& title) {
  Display* d = display();
  if (!d) return 0;
  XSync(d, False);
  return find_in(d, DefaultRootWindow(d), title);
}

bool WindowGeometry(unsigned long window, Geometry* out) {
  Display* d = display();
  XWindowAttributes a;
  // On failure out keeps its old values.
  if (!d || !XGetWindowAttributes(d, window, &a)) return false;
  ::Window child = 0;
  int x = 0, y = 0;
  // The attributes give a position relative to the parent, which may be a window manager's frame,
  // so the window's own corner is translated to root coordinates instead.
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  *out = {x, y, a.width, a.height};
  return true;
}

bool WindowPixel(unsigned long window, int x, int y, Rgb* out) {
  Display* d = display();
  if (!d) return false;
  XImage* image = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  unsigned long p = XGetPixel(image, 0, 0);
  *out = {channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask)};
  // Frees the pixel data along with the image, so the pixel and the masks are read before this.
  XDestroyImage(image);
  return true;
}

bool WindowIsUndecorated(unsigned long window) {
  Display* d = display();
  if (!d) return false;
  // True asks for the atom only if it already exists; when no client has ever made it, no window
  // can carry the hint.
  Atom hints = XInternAtom(d, "_MOTIF_WM_HINTS", True);
  if (hints == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window, hints, 0, 5, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
          Success ||
      !data)
    return false;
  // Motif hints: flags, functions, decorations, ...; flag bit 2 says the decorations field counts.
  const auto* fields = reinterpret_cast<const unsigned long*>(data);
  // Format 32 items arrive as longs, whatever the size of long, and count is in items: 3 of them
  // are needed before fields[2] may be read. {2, 0, 0} is undecorated, {0, 0, 0} is not.
  bool undecorated = count >= 3 && (fields[0] & 2) && fields[2] == 0;
  XFree(data);
  return undecorated;
}

unsigned long FocusedWindow() {
  Display* d = display();
  if (!d) return 0;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  return focus;
}

bool PointerPosition(int* x, int* y) {
  Display* d = display();
  if (!d) return false;
  ::Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned int mask = 0;
  return XQueryPointer(d, DefaultRootWindow(d), &root, &child, x, y, &wx, &wy, &mask);
}

bool Xdotool(const std::string& args) {
  // The shell reads args as written, so a title with spaces needs its own quotes. A run cut off
  // after 5 seconds counts as a failure.
  std::string command = "timeout 5 xdotool " + args + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool WaitFor(const std::function<bool()>& pred, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Events are taken in before each check, so pred sees their effect. It runs at least once,
    // even with a timeout of 0.
    platform::PollSystem();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

ScreenLock::ScreenLock() {
  std::string name = "/tmp/tarnel-screen";
  // One lock for each display: ":99" gives /tmp/tarnel-screen_99.lock, so tests on different
  // servers do not wait for each other.
  if (const char* disp = std::getenv("DISPLAY"))
    for (const char* p = disp; *p; ++p) name += (*p >= '0' && *p <= '9') ? *p : '_';
  name += ".lock";
  fd_ = ::open(name.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  // Blocks until the holder lets go. The lock belongs to this open file, so a second ScreenLock in
  // the same process would wait for the first forever.
  if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

ScreenLock::~ScreenLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

std::string UniqueTitle(const std::string& base) {
  static int counter = 0;
  // The process id separates processes, the counter the calls within one: "Main 4711-1", then
  // "Main 4711-2".
  return base + " " + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

}  // namespace xtest
