// The one GL window and context of a test binary, made on first use and shared by every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace platform {
class GLWindow;
}

namespace gltest {

constexpr int kWidth = 256;
constexpr int kHeight = 256;

// The shared window with its context current, or null when none could be made.
platform::GLWindow* Window();

struct Rgba {
  std::uint8_t r, g, b, a;
};
std::ostream& operator<<(std::ostream& out, const Rgba& c);

// The colour of one pixel of the read buffer; (0, 0) is the lower left corner.
Rgba ReadPixel(int x, int y);

// True when every channel of c lies within tolerance of the expected one (alpha not compared).
::testing::AssertionResult ColorNear(const Rgba& c, int r, int g, int b, int tolerance);

// Base of the tests that need GL: fails the test when no context could be made.
class GLTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace gltest
