// Image fonts for 2D text: TrueType fonts rendered by FreeType into a glyph atlas, and the built-in
// font of fixed 8 x 16 cells. Glyphs cover code points 32 to 255.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gl_texture.h"
#include "platform/pixmap.h"

namespace platform {

// Font style bits; only smoothing changes the glyphs (bold and italic are not synthesised).
constexpr int BOLDFONT = 1;
constexpr int ITALICFONT = 2;
constexpr int SMOOTHFONT = 4;

class ImageFont {
 public:
  struct Glyph {
    bool present = false;
    int advance = 0;  // pen movement in pixels
    int left = 0;     // from the pen to the bitmap's left edge
    int top = 0;      // from the text's top to the bitmap's top edge
    int width = 0, height = 0;
    int atlas_x = 0, atlas_y = 0;
  };
  static constexpr int kFirst = 32, kLast = 255;

  // Renders the font file at the given pixel height; null when FreeType cannot read it.
  static std::shared_ptr<ImageFont> FromFile(const std::string& path, int size, int style);
  // The built-in font: 8 x 16 cells, advance 8, height 16.
  static std::shared_ptr<ImageFont> BuiltIn();
  ~ImageFont();

  const std::string& path() const { return path_; }
  bool smooth() const { return smooth_; }
  // Line height: the text's top to the bottom of the lowest descender.
  int Height() const { return height_; }
  int TextWidth(std::string_view utf8) const;
  // Null for code points the font has no glyph for.
  const Glyph* GlyphFor(char32_t code) const;
  // The glyph coverage, one alpha byte a pixel.
  const Pixmap& atlas() const { return *atlas_; }
  // The atlas as a GL texture in the current GL object group, made on first use.
  unsigned Texture();

 private:
  ImageFont() = default;
  std::string path_;
  bool smooth_ = false;
  int height_ = 0;
  std::array<Glyph, kLast - kFirst + 1> glyphs_{};
  std::shared_ptr<Pixmap> atlas_;
  detail::SharedTexture texture_;
};

// Loads an image font. A file that does not exist (such as "C:/Windows/Fonts/Arial.ttf" here) is looked
// up by its name through fontconfig, which answers with the installed font that best stands in for it
// (for Arial a metric-compatible one). Null when neither gives a font; the program then draws with the
// built-in font.
std::shared_ptr<ImageFont> LoadImageFont(const std::string& url, int size, int style = SMOOTHFONT);

// The file fontconfig matches for a family name; "" when it has none.
std::string FontconfigMatch(const std::string& family);

// Code points of UTF-8 text; bytes that are not valid UTF-8 count as Latin-1 characters.
std::u32string DecodeUtf8(std::string_view text);

// The built-in font's glyph for an ASCII code: 16 rows from the top, bit 7 the leftmost pixel; blank
// for codes it has no glyph for.
const std::array<std::uint8_t, 16>& BuiltInGlyph(int code);

}  // namespace platform
