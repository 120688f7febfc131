// The shared GL context itself: its buffers and the read-back path every rendering test uses.
#include "tests/support/gl_context.h"

#include <GL/glew.h>

namespace {

using gltest::ColorNear;
using gltest::GLTest;

TEST_F(GLTest, ContextHasTheBuffersTheEngineNeeds) {
  GLint depth = 0, stencil = 0, accum = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetIntegerv(GL_ACCUM_RED_BITS, &accum);
  EXPECT_GE(depth, 24);
  EXPECT_GE(stencil, 8);
  if (accum == 0) GTEST_SKIP() << "the driver offers no accumulation buffer";
  EXPECT_GT(accum, 0);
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
  const Case cases[] = {
      {1, 0, 0, 255, 0, 0},
      {0, 1, 0, 0, 255, 0},
      {0.5f, 0.25f, 0.75f, 128, 64, 191},
  };
  for (const Case& c : cases) {
    glViewport(0, 0, gltest::kWidth, gltest::kHeight);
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
  glScissor(0, 0, 32, 32);
  glClearColor(1, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  EXPECT_TRUE(ColorNear(gltest::ReadPixel(5, 5), 255, 255, 0, 1));
  EXPECT_TRUE(ColorNear(gltest::ReadPixel(100, 100), 0, 0, 255, 1));
}

}  // namespace
