// The one GL window and context of a test binary, made on first use and shared by every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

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

// Puts the shared context back as it was made: GL's own defaults, the window's framebuffer, no
// program, identity matrices. The test mains call it after every test; it does nothing before the
// window exists.
void RestoreDefaultState();

// The fixed-function fog as GL holds it.
struct FogState {
  bool enabled = false;
  float start = 0, end = 0, colour[4] = {};
  int mode = 0;
};
FogState CurrentFog();

// The buffers of the current framebuffer, as GL reports them.
struct BufferBits {
  int depth = 0, stencil = 0, accum_red = 0;
};
BufferBits CurrentBufferBits();

// The rule for what the engine asks of a window (depth 24, stencil 8, 16 accumulation bits a
// channel): depth and stencil every driver has, so their lack fails; the accumulation buffer is
// the one a driver may lack, so a test that needs it skips. Empty when the bits are enough.
std::string MissingDepthOrStencil(const BufferBits& bits);
std::string MissingAccumulation(const BufferBits& bits);

// Base of the tests that need GL: fails the test when no context could be made.
class GLTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace gltest

// Fails the test unless the buffers have depth and stencil, then skips it, with the reason, when
// they have no accumulation buffer.
#define GLTEST_EXPECT_BUFFERS(bits)                                                     \
  do {                                                                                  \
    const ::gltest::BufferBits gltest_bits_ = (bits);                                   \
    EXPECT_EQ(::gltest::MissingDepthOrStencil(gltest_bits_), "");                       \
    if (const std::string why = ::gltest::MissingAccumulation(gltest_bits_); !why.empty()) \
      GTEST_SKIP() << why;                                                              \
  } while (0)

// Skips the test, with the reason, when the current framebuffer has no accumulation buffer.
#define GLTEST_NEEDS_ACCUMULATION()                                                     \
  do {                                                                                  \
    const std::string why = ::gltest::MissingAccumulation(::gltest::CurrentBufferBits()); \
    if (!why.empty()) GTEST_SKIP() << why;                                              \
  } while (0)
