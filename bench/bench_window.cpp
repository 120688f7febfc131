// The benchmark windows, and the covered-pixel count of a drawn frame.
#include "bench/bench_window.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "bench/bench_scene.h"
#include "bench/scene_renderer.h"

namespace bench {

// Opens a window with a ready GL context and counts the pixels a frame has drawn over the clear
// colour. Slots are 300 pixels apart for windows 256 wide, and a failed GLEW start closes the
// window again by dropping its pointer. CoveredPixels reads the back buffer of the current
// context, so call it after drawing and before the flip.
std::unique_ptr<platform::GLWindow> OpenBenchWindow(int slot) {
  platform::GLContextSettings settings;
  settings.accum_bits = 0;
  const int x = 300 * (slot + 1);
  auto window = platform::GLWindow::Open("tarnel bench", x, 0, kViewportSize, kViewportSize, settings);
  if (!window) return nullptr;
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) return nullptr;
  window->Flip(0);  // the swap interval is set once, to no waiting
  return window;
}

int CoveredPixels() {
  std::vector<unsigned char> pixels(kViewportSize * kViewportSize * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kViewportSize, kViewportSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  int covered = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    bool clear = true;
    // Alpha is ignored. Each channel may be off by 2 for rounding: 0.1 becomes 26, so 24 to 28
    // still counts as clear.
    for (int k = 0; k < 3; ++k)
      if (std::abs(static_cast<int>(pixels[i + k]) - static_cast<int>(std::lround(kClear[k] * 255))) > 2) clear = false;
    if (!clear) ++covered;
  }
  return covered;
}

}  // namespace bench
