// The viewport quad, drawn and read back: whatever the matrices were, it covers the whole viewport
// in exactly the colour asked for, and gives back both matrices and the light model's ambient.
#include "engine/core/render/screen_quad.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/core/scene/global.h"
#include "tests/support/gl_context.h"

namespace {

class ScreenQuad : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    Global::GraphicsInit();
    glDisable(GL_FOG);  // as in a pass of a camera without fog; the quad would take the fog colour
    glViewport(0, 0, gltest::kWidth, gltest::kHeight);
    glScissor(0, 0, gltest::kWidth, gltest::kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override {
    glEnable(GL_FOG);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
};

void get_matrix(GLenum which, float out[16]) { glGetFloatv(which, out); }

struct QuadColour {
  float r, g, b;
  int want_r, want_g, want_b;  // 255 times the colour, rounded
};
const QuadColour kColours[] = {
    {1, 0, 0, 255, 0, 0},
    {0, 1, 0.5f, 0, 255, 128},
    {0.2f, 0.4f, 0.6f, 51, 102, 153},
};

TEST_F(ScreenQuad, CoversTheViewportInTheColourAndGivesTheMatricesBack) {
  // Matrices that would put a quad of unit size anywhere but over the viewport.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-10, 10, -10, 10, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(3, -2, 0);
  float projection[16], modelview[16], ambient[4];
  get_matrix(GL_PROJECTION_MATRIX, projection);
  get_matrix(GL_MODELVIEW_MATRIX, modelview);
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);

  const int corners[][2] = {{0, 0}, {gltest::kWidth - 1, 0}, {0, gltest::kHeight - 1},
                            {gltest::kWidth - 1, gltest::kHeight - 1}, {gltest::kWidth / 2, gltest::kHeight / 2}};
  for (const QuadColour& c : kColours) {
    screen_quad::begin();
    screen_quad::draw_material(c.r, c.g, c.b, 1);
    screen_quad::end();
    for (const auto& p : corners)
      EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(p[0], p[1]), c.want_r, c.want_g, c.want_b, 2))
          << c.r << "," << c.g << "," << c.b << " at " << p[0] << "," << p[1];

    float after[16];
    get_matrix(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], projection[i]) << "projection cell " << i;
    get_matrix(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], modelview[i]) << "modelview cell " << i;
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    float ambient_after[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient_after);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ambient_after[i], ambient[i]) << "light model ambient " << i;
  }
}

}  // namespace
