// GL text with glBitmap: pixel-exact glyphs that need no texture, so they work in any context.
#include "platform/gl_text.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <array>

#include "platform/font.h"
#include "platform/glfw_support.h"

namespace platform {

namespace {

using UseProgram = void (*)(GLuint);

// glBitmap takes rows from the bottom up.
const std::array<std::array<GLubyte, 16>, 128>& bottom_up_glyphs() {
  static const auto glyphs = [] {
    std::array<std::array<GLubyte, 16>, 128> g{};
    for (int c = 0; c < 128; ++c) {
      const auto& rows = BuiltInGlyph(c);
      for (int y = 0; y < 16; ++y) g[c][15 - y] = rows[y];
    }
    return g;
  }();
  return glyphs;
}

}  // namespace

void GLDrawText(std::string_view text, int x, int y) {
  if (!detail::CurrentGLWindow()) return;
  // A GLSL program would shade the bitmap's fragments; it is set aside and put back exactly.
  static auto use_program = reinterpret_cast<UseProgram>(glfwGetProcAddress("glUseProgram"));
  GLint program = 0;
  if (use_program) glGetIntegerv(0x8B8D /* GL_CURRENT_PROGRAM */, &program);
  if (use_program && program) use_program(0);

  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_FOG);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, viewport[2], viewport[3], 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  // A raster position outside the view is invalid and would drop the whole text, so the position is
  // set at a corner that is always inside and then moved by a bitmap of no pixels.
  glRasterPos2f(0.5f, static_cast<float>(viewport[3]) - 0.5f);
  glBitmap(0, 0, 0, 0, static_cast<GLfloat>(x) - 0.5f, static_cast<GLfloat>(viewport[3] - y - 16) - 0.5f, nullptr);
  const auto& glyphs = bottom_up_glyphs();
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    glBitmap(8, 16, 0, 0, 8, 0, glyphs[c < 128 ? c : 0].data());
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
  if (use_program && program) use_program(static_cast<GLuint>(program));
}

}  // namespace platform
