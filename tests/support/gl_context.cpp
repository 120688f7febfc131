// The shared test window: a compatibility context with depth 24, stencil 8 and accumulation
// bits, on the display the tests run on (Xvfb under CI), with GLEW initialised.
#include "tests/support/gl_context.h"

#include <GL/glew.h>

#include <cstdlib>
#include <memory>

#include "platform/gl_window.h"

namespace gltest {

platform::GLWindow* Window() {
  static std::unique_ptr<platform::GLWindow> window = [] {
    platform::GLContextSettings settings;
    auto w = platform::GLWindow::Open("tarnel tests", 0, 0, kWidth, kHeight, settings);
    if (w) {
      glewExperimental = GL_TRUE;
      if (glewInit() != GLEW_OK) w.reset();
    }
    return w;
  }();
  if (window) window->MakeCurrent();
  return window.get();
}

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

Rgba ReadPixel(int x, int y) {
  Rgba c{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
  return c;
}

::testing::AssertionResult ColorNear(const Rgba& c, int r, int g, int b, int tolerance) {
  if (std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel " << c << " is not within " << tolerance << " of (" << r << ", "
                                       << g << ", " << b << ")";
}

void GLTest::SetUp() {
  ASSERT_NE(Window(), nullptr) << "no GL context: the tests need a display (run them under Xvfb)";
}

}  // namespace gltest
