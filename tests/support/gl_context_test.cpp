// The shared GL context itself: its buffers and the read-back path every rendering test uses.
#include "tests/support/gl_context.h"

#include <GL/glew.h>

namespace {

using gltest::ColorNear;
using gltest::GLTest;

// The shared context is checked for what other rendering tests rely on: its buffers, fixed
// function beside shaders, and clears that read back as expected. The GLTest cases get the context
// made current by SetUp, while the BufferRule case feeds made-up bit counts to the rule and needs
// no display. Too little depth or stencil fails a test, but a small accumulation buffer only skips
// it.
TEST_F(GLTest, ContextHasTheBuffersTheEngineNeeds) { GLTEST_EXPECT_BUFFERS(gltest::CurrentBufferBits()); }

TEST(BufferRule, DepthAndStencilAreRequiredAndTheAccumulationBufferMayBeMissing) {
  struct Case {
    gltest::BufferBits bits;
    bool depth_or_stencil_missing, accumulation_missing;
  };
  // The last case has an accumulation buffer, but its 8 bits a channel fall short of 16.
  const Case cases[] = {
      {{24, 8, 16}, false, false}, {{32, 8, 32}, false, false}, {{16, 8, 16}, true, false},
      {{24, 0, 16}, true, false},  {{24, 8, 0}, false, true},   {{24, 8, 8}, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!gltest::MissingDepthOrStencil(c.bits).empty(), c.depth_or_stencil_missing) << c.bits.depth;
    EXPECT_EQ(!gltest::MissingAccumulation(c.bits).empty(), c.accumulation_missing) << c.bits.accum_red;
  }
}

TEST_F(GLTest, FixedFunctionAndShadersAreBothThere) {
  // A compatibility context: the fixed-function matrix stack answers, and GLSL programs exist.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_TRUE(GLEW_VERSION_2_0);
  EXPECT_TRUE(GLEW_ARB_framebuffer_object || GLEW_EXT_framebuffer_object);
}

TEST_F(GLTest, ClearColourReadsBack) {
  struct Case {
    float r, g, b;
    int er, eg, eb;
  };
  // 0.5 x 255 is 127.5, which may read back as 127 or 128; the tolerance of 1 takes either.
  const Case cases[] = {
      {1, 0, 0, 255, 0, 0},
      {0, 1, 0, 0, 255, 0},
      {0.5f, 0.25f, 0.75f, 128, 64, 191},
  };
  for (const Case& c : cases) {
    glViewport(0, 0, gltest::kWidth, gltest::kHeight);
    // Scissoring limits glClear, so the far corner would keep its old colour if it were on.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(c.r, c.g, c.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(ColorNear(gltest::ReadPixel(10, 10), c.er, c.eg, c.eb, 1));
    EXPECT_TRUE(ColorNear(gltest::ReadPixel(gltest::kWidth - 1, gltest::kHeight - 1), c.er, c.eg, c.eb, 1));
  }
}

TEST_F(GLTest, ScissoredClearTouchesOnlyItsRectangle) {
  glViewport(0, 0, gltest::kWidth, gltest::kHeight);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // The rectangle covers pixels 0 to 31 each way: (5, 5) turns yellow and (100, 100) stays blue.
  glScissor(0, 0, 32, 32);
  glClearColor(1, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  EXPECT_TRUE(ColorNear(gltest::ReadPixel(5, 5), 255, 255, 0, 1));
  EXPECT_TRUE(ColorNear(gltest::ReadPixel(100, 100), 0, 0, 255, 1));
}

}  // namespace
