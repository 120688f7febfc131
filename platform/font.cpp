// Image fonts: FreeType renders every glyph from 32 to 255 once into an alpha atlas; fontconfig finds a
// stand-in for a font file that is not there; the built-in font is drawn from its 8 x 16 cells.
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/filesystem.h"
#include "platform/stream.h"

namespace platform {

namespace {

// Turns a font file or the built-in cells into a table of glyph metrics and one alpha atlas those
// metrics point into. LoadImageFont settles on a path; FromFile then renders the glyphs, packs
// them and copies them into the atlas, in that order, because the atlas height is known only after
// packing. Text passes through DecodeUtf8 to GlyphFor, while Texture uploads the finished atlas
// when no usable GL name is held.
constexpr int kPad = 2;  // between atlas glyphs, so that filtering does not pick up a neighbour

// The library is started once and kept; a failed start is kept too, as null, so FromFile has to
// test for it.
FT_Library freetype() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    return FT_Init_FreeType(&lib) == 0 ? lib : nullptr;
  }();
  return library;
}

struct Bitmap {
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
};

// One rendered glyph as alpha bytes; mono bitmaps are widened to 0 / 255.
Bitmap copy_bitmap(const FT_Bitmap& b) {
  Bitmap out;
  out.width = static_cast<int>(b.width);
  out.height = static_cast<int>(b.rows);
  out.alpha.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
    for (int x = 0; x < out.width; ++x) {
      std::uint8_t v = 0;
      // Mono rows hold eight pixels a byte, leftmost in the high bit: x = 10 tests byte 1 with
      // mask 0x20.
      if (b.pixel_mode == FT_PIXEL_MODE_MONO)
        v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else if (b.pixel_mode == FT_PIXEL_MODE_GRAY)
        v = row[x];
      out.alpha[static_cast<std::size_t>(y) * out.width + x] = v;
    }
  }
  return out;
}

int next_pow2(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

ImageFont::~ImageFont() { texture_.Release(); }

const ImageFont::Glyph* ImageFont::GlyphFor(char32_t code) const {
  if (code < static_cast<char32_t>(kFirst) || code > static_cast<char32_t>(kLast)) return nullptr;
  const Glyph& g = glyphs_[code - kFirst];
  return g.present ? &g : nullptr;
}

int ImageFont::TextWidth(std::string_view utf8) const {
  int width = 0;
  for (char32_t c : DecodeUtf8(utf8))
    if (const Glyph* g = GlyphFor(c)) width += g->advance;
  return width;
}

unsigned ImageFont::Texture() {
  if (!texture_.Valid()) {
    // A stale number may name another texture in the new group, so it is dropped before the
    // upload; if that fails, 0 is returned and the next call tries again.
    texture_.name = 0;
    unsigned name = detail::UploadTexture(atlas_->pixels(), atlas_->width(), atlas_->height(), true, smooth_, smooth_);
    if (name) texture_.Adopt(name);
  }
  return texture_.name;
}

std::shared_ptr<ImageFont> ImageFont::FromFile(const std::string& path, int size, int style) {
  FT_Library lib = freetype();
  if (!lib || size <= 0 || size > 1024) return nullptr;
  // Read through our stream so that only a regular file is opened, then hand FreeType the bytes.
  auto stream = ReadStream(path);
  if (!stream) return nullptr;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadAllBytes(*stream);
  } catch (const StreamException&) {
    return nullptr;
  }
  FT_Face face = nullptr;
  // FreeType reads from bytes without copying them, so the vector must stay alive and unchanged
  // until FT_Done_Face.
  if (bytes.empty() || FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
    return nullptr;
  std::shared_ptr<ImageFont> font(new ImageFont());
  font->path_ = path;
  font->smooth_ = (style & SMOOTHFONT) != 0;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  // Metrics come in 1/64 pixel and are rounded up: 912 (14.25 pixels) gives 975 >> 6 = 15. The
  // descender is negative below the baseline, hence the sign change.
  int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  font->height_ = std::max(1, ascent + descent);

  FT_Int32 load = FT_LOAD_RENDER | (font->smooth_ ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  std::vector<Bitmap> bitmaps(font->glyphs_.size());
  for (int c = kFirst; c <= kLast; ++c) {
    FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
    // Index 0 means the font lacks the character; skipping it leaves present false, which GlyphFor
    // reports as null.
    if (index == 0 || FT_Load_Glyph(face, index, load) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, font->smooth_ ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
      continue;
    Glyph& g = font->glyphs_[c - kFirst];
    g.present = true;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    // bitmap_top counts up from the baseline, top counts down from the text's top: ascent 15 and
    // bitmap_top 11 give 4.
    g.top = ascent - slot->bitmap_top;
    // The next FT_Load_Glyph reuses the slot, so the pixels are copied out now.
    bitmaps[c - kFirst] = copy_bitmap(slot->bitmap);
    g.width = bitmaps[c - kFirst].width;
    g.height = bitmaps[c - kFirst].height;
  }
  FT_Done_Face(face);

  // Shelf packing in rows of the tallest glyph.
  int atlas_width = size <= 40 ? 512 : 1024;
  int x = kPad, y = kPad, row_height = 0;
  for (Glyph& g : font->glyphs_) {
    if (!g.present) continue;
    // A row ends when the glyph and its right padding do not fit: in a 512 atlas, x = 500 and
    // width 11 need 513, so the glyph starts the next row.
    if (x + g.width + kPad > atlas_width) {
      x = kPad;
      y += row_height + kPad;
      row_height = 0;
    }
    g.atlas_x = x;
    g.atlas_y = y;
    x += g.width + kPad;
    row_height = std::max(row_height, g.height);
  }
  // y is still the top of the last row, so that row's height and bottom padding are added: 70 + 20
  // + 2 = 92 gives a height of 128.
  font->atlas_ = Pixmap::Create(atlas_width, next_pow2(y + row_height + kPad), PF_A8, 1);
  if (!font->atlas_) return nullptr;
  for (std::size_t i = 0; i < font->glyphs_.size(); ++i) {
    const Glyph& g = font->glyphs_[i];
    for (int row = 0; row < g.height; ++row)
      std::memcpy(
          font->atlas_->pixels() + static_cast<std::size_t>(g.atlas_y + row) * font->atlas_->pitch() + g.atlas_x,
          bitmaps[i].alpha.data() + static_cast<std::size_t>(row) * g.width, static_cast<std::size_t>(g.width));
  }
  return font;
}

std::shared_ptr<ImageFont> ImageFont::BuiltIn() {
  static const std::shared_ptr<ImageFont> font = [] {
    std::shared_ptr<ImageFont> f(new ImageFont());
    f->path_ = "";
    f->smooth_ = false;
    f->height_ = 16;
    // 16 cells a row, 8 x 16 pixels each, with one blank pixel around every cell.
    constexpr int kCellW = 10, kCellH = 18, kPerRow = 16;
    int count = kLast - kFirst + 1;
    f->atlas_ = Pixmap::Create(kPerRow * kCellW, next_pow2((count + kPerRow - 1) / kPerRow * kCellH), PF_A8, 1);
    for (int c = kFirst; c <= kLast; ++c) {
      Glyph& g = f->glyphs_[c - kFirst];
      // Codes for which BuiltInGlyph is blank count as present as well, so they still advance the
      // pen by 8.
      g.present = true;
      g.advance = 8;
      g.width = 8;
      g.height = 16;
      // 'A' is slot 33, column 1 of row 2, so its cell starts at (11, 37).
      g.atlas_x = (c - kFirst) % kPerRow * kCellW + 1;
      g.atlas_y = (c - kFirst) / kPerRow * kCellH + 1;
      const auto& rows = BuiltInGlyph(c);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
          if (rows[y] & (0x80 >> x))
            f->atlas_->pixels()[static_cast<std::size_t>(g.atlas_y + y) * f->atlas_->pitch() + g.atlas_x + x] = 255;
    }
    return f;
  }();
  return font;
}

std::string FontconfigMatch(const std::string& family) {
  if (family.empty() || !FcInit()) return {};
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* value = nullptr;
  // value points into match, so the path is copied into file before the pattern is destroyed.
  if (match && result == FcResultMatch && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
    file = reinterpret_cast<const char*>(value);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

std::shared_ptr<ImageFont> LoadImageFont(const std::string& url, int size, int style) {
  if (FileType(url) == FILETYPE_FILE) return ImageFont::FromFile(url, size, style);
  std::string stand_in = FontconfigMatch(StripExt(StripDir(url)));
  return stand_in.empty() ? nullptr : ImageFont::FromFile(stand_in, size, style);
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    char32_t v = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : len == 4 ? (c & 0x07) : c;
    bool valid = len > 0 && i + len <= text.size();
    for (int k = 1; valid && k < len; ++k) {
      auto n = static_cast<unsigned char>(text[i + k]);
      if ((n >> 6) != 0x2) valid = false;
      // For C3 A9 the lead byte leaves 3, and (3 << 6) | 0x29 is 0xE9.
      v = (v << 6) | (n & 0x3F);
    }
    if (!valid) {
      // Just the one byte is consumed, so a character after a broken sequence is not lost: E9 61
      // gives 0xE9 and then 'a'.
      out.push_back(c);
      ++i;
      continue;
    }
    out.push_back(v);
    i += len;
  }
  return out;
}

}  // namespace platform
