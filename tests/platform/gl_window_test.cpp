// GL windows: the context the engine draws into, graphics flags, the shared GL object group, and the
// engine's key codes.
#include "platform/gl_window.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "platform/input.h"
#include "tests/platform/swap_interval_spy.h"
#include "tests/support/gl_context.h"

namespace {

using WindowTest = gltest::GLTest;

// Checks the window layer in two ways: the key-code and graphics-flag mappings are called as plain
// functions on tables of cases, while the WindowTest cases work on the one window that
// gltest::Window() hands out. That window and its context are shared state. A case that opens a
// second window leaves another context current, so it calls MakeCurrent on the shared window
// before going on or ending; without that, later GL calls would miss the context they expect.
TEST(KeyCodes, GlfwKeysMapToTheEngineCodes) {
  struct Case {
    int glfw, code;
  };
  // The rows sample the ends of each run, so a wrong offset shows: F1 is 112 and F24 is 112 + 23 =
  // 135, keypad 0 is 96 and keypad 9 is 105. Both Enter keys give 13, while Shift and Alt give the
  // code of their own side.
  const Case cases[] = {
      {GLFW_KEY_ESCAPE, 27},      {GLFW_KEY_ENTER, 13},
      {GLFW_KEY_KP_ENTER, 13},    {GLFW_KEY_TAB, 9},
      {GLFW_KEY_SPACE, 32},       {GLFW_KEY_BACKSPACE, 8},
      {GLFW_KEY_0, 48},           {GLFW_KEY_9, 57},
      {GLFW_KEY_1, 49},           {GLFW_KEY_6, 54},
      {GLFW_KEY_A, 65},           {GLFW_KEY_Z, 90},
      {GLFW_KEY_KP_0, 96},        {GLFW_KEY_KP_5, 101},
      {GLFW_KEY_KP_9, 105},       {GLFW_KEY_KP_MULTIPLY, 106},
      {GLFW_KEY_KP_ADD, 107},     {GLFW_KEY_KP_SUBTRACT, 109},
      {GLFW_KEY_KP_DECIMAL, 110}, {GLFW_KEY_KP_DIVIDE, 111},
      {GLFW_KEY_F1, 112},         {GLFW_KEY_F12, 123},
      {GLFW_KEY_F24, 135},        {GLFW_KEY_LEFT, 37},
      {GLFW_KEY_DOWN, 40},        {GLFW_KEY_LEFT_SHIFT, 160},
      {GLFW_KEY_RIGHT_ALT, 165},  {GLFW_KEY_WORLD_1, 226},
      {GLFW_KEY_APOSTROPHE, 222}, {GLFW_KEY_DELETE, 46},
      // Keys without a virtual-key code.
      {GLFW_KEY_F25, -1},         {GLFW_KEY_KP_EQUAL, -1},
      {GLFW_KEY_WORLD_2, -1},     {GLFW_KEY_UNKNOWN, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::KeyCodeFromGlfw(c.glfw), c.code) << c.glfw;
}

TEST(GraphicsFlags, EachBitAsksForItsBuffer) {
  struct Case {
    int flags;
    bool back;
    int alpha, depth, stencil, accum;
  };
  // Single-bit rows pin 2 to the back buffer, 8 to depth and 16 to stencil. 30 is 2 + 4 + 8 + 16,
  // which leaves 4 for alpha, and 62 adds 32 for the accumulation buffer.
  const Case cases[] = {
      {62, true, 8, 24, 8, 16}, {30, true, 8, 24, 8, 0}, {2, true, 0, 0, 0, 0},
      {8, false, 0, 24, 0, 0},  {16, false, 0, 0, 8, 0}, {0, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    platform::GLContextSettings s = platform::SettingsFromGraphicsFlags(c.flags);
    EXPECT_EQ(s.double_buffer, c.back) << c.flags;
    EXPECT_EQ(s.alpha_bits, c.alpha) << c.flags;
    EXPECT_EQ(s.depth_bits, c.depth) << c.flags;
    EXPECT_EQ(s.stencil_bits, c.stencil) << c.flags;
    EXPECT_EQ(s.accum_bits, c.accum) << c.flags;
  }
}

TEST_F(WindowTest, SharedWindowHasTheAskedSizeAndBuffers) {
  platform::GLWindow* w = gltest::Window();
  EXPECT_EQ(w->Width(), gltest::kWidth);
  EXPECT_EQ(w->Height(), gltest::kHeight);
  // glGetString gives null when no context is current, so this also shows that the fixture made
  // one current.
  EXPECT_NE(glGetString(GL_VERSION), nullptr);
  EXPECT_FALSE(w->KeyDown(27));
  // Codes outside the key range must read as not held.
  EXPECT_FALSE(w->KeyDown(-1));
  EXPECT_FALSE(w->KeyDown(1000));
  GLTEST_EXPECT_BUFFERS(gltest::CurrentBufferBits());
}

TEST_F(WindowTest, ContextsShareTheirTexturesAndTheGroupOutlivesAWindow) {
  int group = platform::GLShareGroup();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const GLubyte red[4] = {255, 0, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
  {
    platform::GLContextSettings hidden;
    hidden.visible = false;
    auto other = platform::GLWindow::Open("tarnel second context", 0, 0, 16, 16, hidden);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);  // the new context is current and sees the texture
    GLint width = 0;
    // Texture objects are shared between contexts but bindings are not, so the new context needs
    // its own bind before the level can be queried.
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 1);
  }
  // Closing one window of several keeps the group.
  EXPECT_EQ(platform::GLShareGroup(), group);
  // The second window closed with the block above; a current context is needed again before the
  // texture can be looked up and deleted.
  gltest::Window()->MakeCurrent();
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);
  glDeleteTextures(1, &texture);
}

// A window that cannot open says why to its caller only; one that opens leaves no reason behind.
TEST_F(WindowTest, AWindowThatCannotOpenKeepsTheReasonForItsCaller) {
  platform::GLContextSettings hidden;
  hidden.visible = false;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform::GLWindow::Open("tarnel no size", 0, 0, 0, 16, hidden), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(platform::GLWindow::OpenError(), "");
  {
    auto opened = platform::GLWindow::Open("tarnel sized", 0, 0, 16, 16, hidden);
    ASSERT_NE(opened, nullptr);
    // A successful open clears the text that the failed one above left.
    EXPECT_EQ(platform::GLWindow::OpenError(), "");
  }
  gltest::Window()->MakeCurrent();
}

TEST_F(WindowTest, FlipAsksGLFWForTheSwapIntervalOfItsSync) {
  platform::GLWindow* w = gltest::Window();
  struct Case {
    int sync, interval;
  };
  // Sync 0 gives interval 0, and 1, -1 and 2 all give 1. The second 0 comes after nonzero values
  // to show that the interval goes back down.
  const Case cases[] = {{0, 0}, {1, 1}, {-1, 1}, {0, 0}, {2, 1}};
  for (const Case& c : cases) {
    w->Flip(c.sync);
    EXPECT_EQ(swapspy::LastInterval(w->handle()), c.interval) << c.sync;
  }
}

}  // namespace
