// The GL text routine: pixel-exact 8 x 16 glyphs relative to the viewport, and the GL state it keeps.
#include "platform/gl_text.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/font.h"
#include "tests/support/gl_context.h"

namespace {

// Draws text with the GL routine and compares every pixel of a glyph cell with the built-in font's
// bitmap. The fixture starts each test with a full-window viewport, a black background and white
// as the GL colour, so a lit pixel means a set bit. The last test surrounds the call with hostile
// GL state and checks that the text still comes out right and that the state survives.
class GLTextTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    glViewport(0, 0, gltest::kWidth, gltest::kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(255, 255, 255);
  }
  // Whether the text "X" cell at (x, y) from the top-left of a viewport at (vx, vy) shows glyph c.
  static void ExpectCell(int c, int x, int y, int viewport_top, int viewport_x) {
    const auto& rows = platform::BuiltInGlyph(c);
    for (int row = 0; row < 16; ++row)
      for (int col = 0; col < 8; ++col) {
        // Each row is one byte with the leftmost pixel in the highest bit: column 0 tests 0x80,
        // column 7 tests 0x01.
        bool bit = rows[row] & (0x80 >> col);
        // `viewport_top` is the GL row just above the viewport. For a viewport at y 60 and 90 high
        // it is 150, so text row 2 is read at GL row 147.
        int gl_y = viewport_top - 1 - (y + row);
        gltest::Rgba p = gltest::ReadPixel(viewport_x + x + col, gl_y);
        ASSERT_EQ(p.r > 127, bit) << "glyph " << c << " at " << col << "," << row;
      }
  }
};

TEST_F(GLTextTest, GlyphsAreDrawnEightPixelsApartFromTheTopLeft) {
  platform::GLDrawText("Hi", 8, 16);
  ExpectCell('H', 8, 16, gltest::kHeight, 0);
  ExpectCell('i', 16, 16, gltest::kHeight, 0);
  // Nothing outside the two cells.
  for (int x = 0; x < 40; ++x) {
    // The cells cover rows 16 to 31, so rows 15 and 32 are the ones that touch them.
    EXPECT_LT(gltest::ReadPixel(x, gltest::kHeight - 1 - 15).r, 128);
    EXPECT_LT(gltest::ReadPixel(x, gltest::kHeight - 1 - 32).r, 128);
  }
}

TEST_F(GLTextTest, PositionsCountFromTheViewportAndTextNearTheEdgeIsStillDrawn) {
  glViewport(100, 60, 120, 90);
  platform::GLDrawText("A", 4, 2);
  // The viewport's own x is added when reading, so the glyph is expected from window column 104.
  ExpectCell('A', 4, 2, 60 + 90, 100);
  // The last line of a viewport: the raster position would be outside it at the cell's bottom.
  glViewport(0, 0, gltest::kWidth, gltest::kHeight);
  platform::GLDrawText("B", 0, gltest::kHeight - 16);
  ExpectCell('B', 0, gltest::kHeight - 16, gltest::kHeight, 0);
}

TEST_F(GLTextTest, TheCallersStateAndProgramAreKept) {
  // Depth testing, lighting and texturing could each hide or recolour the text, so the routine has
  // to turn them off for itself and on again afterwards.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A projection other than the identity, so that resetting the matrix without restoring it would
  // show.
  glFrustum(-1, 1, -1, 1, 1, 10);
  // The texture matrix is an unusual one to leave selected, which makes a mode that was not put
  // back easy to tell.
  glMatrixMode(GL_TEXTURE);
  GLfloat projection[16], after[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);

  // A program that would paint everything green.
  const char* vs = "void main() { gl_Position = ftransform(); }";
  const char* fs = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";
  GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(v, 1, &vs, nullptr);
  glShaderSource(f, 1, &fs, nullptr);
  glCompileShader(v);
  glCompileShader(f);
  GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  glLinkProgram(program);
  glUseProgram(program);

  // Magenta has no green and the program paints pure green, so the two results cannot be confused.
  glColor3ub(255, 0, 255);
  platform::GLDrawText("M", 50, 50);
  gltest::Rgba lit{};
  const auto& rows = platform::BuiltInGlyph('M');
  // Looks for a set bit of the glyph and reads its pixel, going on to the next row while the pixel
  // read has no red.
  for (int row = 0; row < 16 && !lit.r; ++row)
    for (int col = 0; col < 8; ++col)
      if (rows[row] & (0x80 >> col)) {
        lit = gltest::ReadPixel(50 + col, gltest::kHeight - 1 - (50 + row));
        break;
      }
  EXPECT_TRUE(gltest::ColorNear(lit, 255, 0, 255, 2)) << "drawn in the GL colour, not by the program";

  GLint current = 0, mode = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetFloatv(GL_PROJECTION_MATRIX, after);
  EXPECT_EQ(static_cast<GLuint>(current), program);
  EXPECT_EQ(mode, GL_TEXTURE);
  // The bytes must match exactly, which a saved and restored matrix gives and a recomputed one
  // might not.
  EXPECT_EQ(std::memcmp(projection, after, sizeof(after)), 0);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // Green is 0 in the magenta set above, so a colour left at white would fail here.
  EXPECT_EQ(colour[1], 0.0f);

  // GL puts off deleting a program that is in use, so it is unbound first. The rest undoes the
  // state set above for the tests that follow.
  glUseProgram(0);
  glDeleteProgram(program);
  glDeleteShader(v);
  glDeleteShader(f);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  // Also catches a GL error raised earlier, by the text routine or by this test's own calls.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
