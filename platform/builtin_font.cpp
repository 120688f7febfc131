// The built-in font's glyphs: stb_easy_font's public-domain stroke glyphs, drawn once into 8 x 16
// cells (three blank rows above, room for descenders below).
#include <stb/stb_easy_font.h>

#include <array>
#include <cmath>

#include "platform/font.h"

namespace platform {

namespace {

constexpr int kTop = 3;

using GlyphRows = std::array<std::uint8_t, 16>;

std::array<GlyphRows, 128> make_glyphs() {
  std::array<GlyphRows, 128> glyphs{};
  // stb_easy_font writes 16-byte vertices (x, y, z as floats, then a colour), four to a quad.
  static char vertices[64 * 1024];
  for (int c = 33; c < 127; ++c) {
    char text[2] = {static_cast<char>(c), 0};
    int quads = stb_easy_font_print(0, kTop, text, nullptr, vertices, sizeof(vertices));
    const auto* v = reinterpret_cast<const float*>(vertices);
    for (int q = 0; q < quads; ++q) {
      const float* corner0 = v + q * 16;
      const float* corner2 = v + q * 16 + 8;
      int x0 = static_cast<int>(std::lround(corner0[0])), y0 = static_cast<int>(std::lround(corner0[1]));
      int x1 = static_cast<int>(std::lround(corner2[0])), y1 = static_cast<int>(std::lround(corner2[1]));
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          if (x >= 0 && x < 8 && y >= 0 && y < 16) glyphs[c][y] |= static_cast<std::uint8_t>(0x80 >> x);
    }
  }
  return glyphs;
}

}  // namespace

const std::array<std::uint8_t, 16>& BuiltInGlyph(int code) {
  static const std::array<GlyphRows, 128> glyphs = make_glyphs();
  static const GlyphRows blank{};
  return code >= 0 && code < 128 ? glyphs[code] : blank;
}

}  // namespace platform
