// The GL graphics module's text routine: the built-in font's fixed 8 x 16 glyphs, 8 pixels a character.
#pragma once

#include <string_view>

namespace platform {

// Draws ASCII text with its top-left corner at (x, y) pixels from the top-left of the current GL
// viewport, in the current GL colour, blended as GL is set. It sets up its own pixel view (with face
// culling, alpha test, depth test, lighting, fog and texturing off, and no GLSL program) and puts the
// matrices, those switches and the program back afterwards, so it works inside and outside a 2D frame.
void GLDrawText(std::string_view text, int x, int y);

}  // namespace platform
