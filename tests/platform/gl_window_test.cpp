// GL windows: the context the engine draws into, and the engine's key codes.
#include "platform/gl_window.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "tests/support/gl_context.h"

namespace {

using WindowTest = gltest::GLTest;

TEST(KeyCodes, GlfwKeysMapToTheEngineCodes) {
  struct Case {
    int glfw, code;
  };
  const Case cases[] = {
      {GLFW_KEY_ESCAPE, 27}, {GLFW_KEY_ENTER, 13}, {GLFW_KEY_TAB, 9}, {GLFW_KEY_SPACE, 32},
      {GLFW_KEY_0, 48},      {GLFW_KEY_9, 57},     {GLFW_KEY_1, 49},  {GLFW_KEY_6, 54},
      {GLFW_KEY_A, 65},      {GLFW_KEY_Z, 90},     {GLFW_KEY_F1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::KeyCodeFromGlfw(c.glfw), c.code) << c.glfw;
}

TEST_F(WindowTest, SharedWindowHasTheAskedSizeAndAContext) {
  platform::GLWindow* w = gltest::Window();
  EXPECT_EQ(w->Width(), gltest::kWidth);
  EXPECT_EQ(w->Height(), gltest::kHeight);
  EXPECT_NE(glGetString(GL_VERSION), nullptr);
  EXPECT_FALSE(w->KeyDown(27));
  EXPECT_FALSE(w->KeyDown(-1));
  EXPECT_FALSE(w->KeyDown(1000));
}

}  // namespace
