// Texture levels read straight from GL for the tests that check what a transfer or upload left in
// a texture, and the pixel at a place of such a read.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "tests/support/gl_context.h"

namespace gltest {

// Level 0 (or another) of a 2D texture as packed RGBA rows, row 0 first.
inline std::vector<std::uint8_t> TextureLevel(GLuint name, int level, int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

// Pixel (x, y) of packed RGBA rows w pixels wide, row 0 first.
inline Rgba Texel(const std::vector<std::uint8_t>& px, int w, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

// Level 0 of a depth texture as floats, row 0 first.
inline std::vector<float> DepthLevel(GLuint name, int w, int h) {
  std::vector<float> depth(static_cast<std::size_t>(w) * h);
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  return depth;
}

// The whole depth buffer of the window cleared to depth (the clear depth is 1 again after).
inline void ClearWindowDepth(double depth) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearDepth(depth);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
}

}  // namespace gltest
