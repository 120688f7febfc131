// The 2D module's settings as the 2D drawing tests start from them: white, opaque, solid, unscaled,
// handle at the corner, the built-in font, on a black window.
#pragma once

#include <GL/gl.h>

#include "platform/draw2d.h"

namespace gltest {

inline void ResetDraw2D() {
  platform::SetColor(255, 255, 255);
  platform::SetAlpha(1);
  platform::SetBlend(platform::SOLIDBLEND);
  platform::SetScale(1, 1);
  platform::SetHandle(0, 0);
  platform::SetImageFont(nullptr);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace gltest
