// Pointer centring over the platform's random numbers and polled input.
#include "demos/common/pointer.h"

#include "platform/input.h"
#include "platform/random.h"

// Moves the pointer to the view's middle until it reads back on that exact pixel, and turns
// pointer positions into angles.
bool CenterPointer(int view_width, int view_height, const std::function<void(int, int)>& move,
                   const std::function<void(int&, int&)>& read, int max_tries) {
  const float half_width = 0.5f * float(view_width);
  const float half_height = 0.5f * float(view_height);
  for (int i = 0; i < max_tries; ++i) {
    const double r1 = platform::Rnd(-0.1, 0.1);
    const double r2 = platform::Rnd(-0.1, 0.1);
    // The cast cuts toward zero: for a width of 800, 400 - 0.05 gives 399 and misses, while 400 +
    // 0.05 gives 400 and hits. For 801, 400.5 with any jitter gives 400, which is 801 / 2.
    move(int(double(half_width) + r2), int(double(half_height) + r1));
    int x = 0, y = 0;
    read(x, y);
    if (x == view_width / 2 && y == view_height / 2) return true;
  }
  return false;
}

bool CenterMouse(int view_width, int view_height) {
  return CenterPointer(
      view_width, view_height, [](int x, int y) { platform::MoveMouse(x, y); },
      [](int& x, int& y) {
        x = platform::MouseX();
        y = platform::MouseY();
      },
      1000);
}

// The top edge gives 180 + offset, the middle offset and the bottom edge -180 + offset.
float PointerPitch(float y, int view_height, float offset) {
  return (1 - 2 * y / float(view_height)) * 180 + offset;
}

float PointerYaw(float x, int view_width, float offset) { return x / float(view_width) * 360 + offset; }
