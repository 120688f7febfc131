// GL textures of the 2D module (font atlases, image frames).
#include "platform/gl_texture.h"

#include <GL/gl.h>

#include "platform/gl_window.h"
#include "platform/glfw_support.h"

namespace platform::detail {

// Ties a GL texture name to the share group it was made in, since the bare number means nothing
// once that group is gone. UploadTexture makes a name, Adopt stores it with the current group, and
// Valid compares that group with GLShareGroup, which moves on when the last window closes. Release
// relies on the same test, so it does not delete an unrelated texture that has the same number.
bool SharedTexture::Valid() const { return name != 0 && group == GLShareGroup(); }

void SharedTexture::Adopt(unsigned adopted) {
  Release();
  name = adopted;
  group = GLShareGroup();
}

void SharedTexture::Release() {
  if (Valid() && CurrentGLWindow()) {
    GLuint n = name;
    glDeleteTextures(1, &n);
  }
  name = 0;
}

unsigned UploadTexture(const unsigned char* pixels, int width, int height, bool alpha_only, bool filtered,
                       bool mipmapped) {
  if (!CurrentGLWindow() || width <= 0 || height <= 0) return 0;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  // Rows are packed: with GL's default alignment of 4, an alpha image 3 pixels wide would be read
  // as 4 bytes a row and come out skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
  GLint min_filter = filtered ? (mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR)
                              : (mipmapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  // Core since GL 1.4, so no extension loader is needed for it.
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, mipmapped ? GL_TRUE : GL_FALSE);
  GLenum format = alpha_only ? GL_ALPHA : GL_RGBA;
  // Must follow GL_GENERATE_MIPMAP, because writing level 0 is what builds the smaller levels; a
  // mipmapping filter without them leaves the texture incomplete.
  glTexImage2D(GL_TEXTURE_2D, 0, alpha_only ? GL_ALPHA8 : GL_RGBA8, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  glPopClientAttrib();
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return name;
}

}  // namespace platform::detail
