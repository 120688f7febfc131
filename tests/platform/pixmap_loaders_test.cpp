// The PNG, JPEG and stb_image loaders and PNG saving. Fixtures are written here: PNG and JPEG files by
// libpng and libjpeg themselves, TGA files byte by byte.
#include "platform/pixmap_loaders.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "platform/filesystem.h"
#include "platform/stream.h"
#include "tests/platform/test_dir.h"
#include "tests/support/peak_memory.h"
#include "tests/support/png_files.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "tests/support/image_headers.h"

namespace {

// ---- fixture writers ----

struct PngSpec {
  // The defaults describe a 4 x 3 RGB file of 8 bits a sample, which is 12 bytes a row; tests that
  // declare a plain PngSpec rely on them.
  int width = 4, height = 3, color = PNG_COLOR_TYPE_RGB, depth = 8;
  bool interlaced = false;
  // Must be filled for the palette colour type; write_png leaves the chunk out when it is empty.
  std::vector<png_color> palette;
  std::vector<png_byte> transparency;  // palette alpha
};

// Leaves the palette and its alpha empty; a caller that needs them fills them in afterwards.
PngSpec spec(int width, int height, int color, int depth, bool interlaced = false) {
  PngSpec s;
  s.width = width;
  s.height = height;
  s.color = color;
  s.depth = depth;
  s.interlaced = interlaced;
  return s;
}

// Writes rows given as bytes in the file's own layout.
std::vector<std::uint8_t> write_png(const PngSpec& spec, const std::vector<std::vector<png_byte>>& rows) {
  std::vector<std::uint8_t> out;
  // No error handlers are given and no setjmp is made, so an error inside libpng ends the test
  // program and does not return here. Callers must pass rows that fit the spec.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng takes a plain function pointer, so the lambda cannot capture. The output vector travels
  // as the io pointer instead, and each chunk of bytes is appended to it.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.color,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The palette has to be set before its alpha list, and both before png_write_info, which writes
  // the chunks that come ahead of the pixels.
  if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  if (!spec.transparency.empty())
    png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), nullptr);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  // libpng wants pointers to non-const rows but only reads them here. The pointers borrow from
  // rows, which outlives the call.
  for (const auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  // Reads spec.height row pointers, so rows must hold at least that many. For an interlaced spec
  // it goes through the passes by itself.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Makes an image of two flat halves: columns below width / 2 take left_rgb, the rest right_rgb. A
// grey file takes just the lowest byte of each, so 0x202020 becomes 0x20.
std::vector<std::uint8_t> write_jpeg(int width, int height, bool grey, std::uint32_t left_rgb,
                                     std::uint32_t right_rgb) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error handler has to be in place before jpeg_create_compress, which may already report
  // through it. The standard handler exits the program on a fatal error.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer and may replace it as it grows, so buffer and size are not final
  // until jpeg_finish_compress.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Picks the file's colour space from in_color_space, so the input fields must be set before this
  // call and the quality after it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * c.input_components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t rgb = x < width / 2 ? left_rgb : right_rgb;
      if (grey) {
        row[x] = static_cast<unsigned char>(rgb & 0xFF);
      } else {
        row[x * 3] = static_cast<unsigned char>(rgb >> 16);
        row[x * 3 + 1] = static_cast<unsigned char>(rgb >> 8);
        row[x * 3 + 2] = static_cast<unsigned char>(rgb);
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The bytes are copied out because the buffer belongs to the caller; jpeg_destroy_compress does
  // not release it, so it is freed by hand below.
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// An uncompressed TGA (type 2 colour or 3 grey), top row first, pixels as the file stores them (BGR(A)).
std::vector<std::uint8_t> write_tga(int width, int height, int bits, const std::vector<std::uint8_t>& pixels) {
  // The header is 18 zeroed bytes, which means no id field and no colour map, so the pixels follow
  // straight after it.
  std::vector<std::uint8_t> f(18 + pixels.size(), 0);
  std::copy(pixels.begin(), pixels.end(), f.begin() + 18);
  f[2] = bits == 8 ? 3 : 2;
  // Sizes are stored low byte first: a width of 300 gives 44 here and 1 in the next byte.
  f[12] = static_cast<std::uint8_t>(width);
  f[13] = static_cast<std::uint8_t>(width >> 8);
  f[14] = static_cast<std::uint8_t>(height);
  f[15] = static_cast<std::uint8_t>(height >> 8);
  f[16] = static_cast<std::uint8_t>(bits);
  f[17] = static_cast<std::uint8_t>(0x20 | (bits == 32 ? 8 : 0));  // top-left origin, alpha bits
  return f;
}

// Gives the loader a fresh stream for each call, so every load starts at the first byte. A null
// result is how a refused file shows.
std::shared_ptr<platform::Pixmap> load_with(platform::PixmapLoader& loader, const std::vector<std::uint8_t>& bytes) {
  platform::MemoryStream s(bytes);
  return loader.LoadPixmap(s);
}

// ---- PNG ----

TEST(PngLoader, ColourTypesBecomeTheirPixmapFormats) {
  platform::PngPixmapLoader loader;
  // RGB, 4 x 3, with a distinct colour per pixel.
  PngSpec rgb;
  std::vector<std::vector<png_byte>> rgb_rows(3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) rgb_rows[y].insert(rgb_rows[y].end(), {png_byte(x * 60), png_byte(y * 100), 7});
  auto p = load_with(loader, write_png(rgb, rgb_rows));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->format(), platform::PF_RGB888);
  EXPECT_EQ(p->width(), 4);
  EXPECT_EQ(p->height(), 3);
  EXPECT_EQ(p->ReadPixel(3, 2), 0xFFB4C807u);  // (180, 200, 7), so the top row is row 0

  // Grey stays one channel; grey with alpha and a palette with transparency come out RGBA.
  PngSpec grey = spec(2, 1, PNG_COLOR_TYPE_GRAY, 8);
  p = load_with(loader, write_png(grey, {{10, 250}}));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->format(), platform::PF_I8);
  // The sample 250 is 0xFA; it reads back in all three colours with full alpha.
  EXPECT_EQ(p->ReadPixel(1, 0), 0xFFFAFAFAu);

  PngSpec grey_alpha = spec(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8);
  p = load_with(loader, write_png(grey_alpha, {{10, 20, 250, 128}}));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->format(), platform::PF_RGBA8888);
  // Grey 10 with alpha 20 reads as 0x14 over 0x0A three times: the colour is not multiplied by the
  // alpha.
  EXPECT_EQ(p->ReadPixel(0, 0), 0x140A0A0Au);
  EXPECT_EQ(p->ReadPixel(1, 0), 0x80FAFAFAu);

  PngSpec palette = spec(3, 1, PNG_COLOR_TYPE_PALETTE, 8);
  palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // Two alphas for three entries, to cover a list shorter than the palette.
  palette.transparency = {255, 0};
  p = load_with(loader, write_png(palette, {{0, 1, 2}}));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->format(), platform::PF_RGBA8888);
  EXPECT_EQ(p->ReadPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(p->ReadPixel(1, 0), 0x0000FF00u);  // transparent entry
  EXPECT_EQ(p->ReadPixel(2, 0), 0xFF0000FFu);  // beyond the tRNS list: opaque
}

TEST(PngLoader, SixteenBitInterlacedAndLowDepthFilesAreReduced) {
  platform::PngPixmapLoader loader;
  PngSpec deep = spec(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16);
  // Each sample takes two bytes, high byte first: red 0x1234, green 0xABCD, blue 0xFF00 and alpha
  // 0x8000 reduce to 12, AB, FF and 80.
  auto p = load_with(loader, write_png(deep, {{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x80, 0x00}}));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->format(), platform::PF_RGBA8888);
  EXPECT_EQ(p->ReadPixel(0, 0), 0x8012ABFFu);  // high bytes kept

  // Interlacing works on 8 x 8 tiles, so a side of 9 also covers tiles that are cut off at the
  // edge.
  PngSpec laced = spec(9, 9, PNG_COLOR_TYPE_RGB, 8, true);
  std::vector<std::vector<png_byte>> rows(9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) rows[y].insert(rows[y].end(), {png_byte(x * 20), png_byte(y * 20), 99});
  p = load_with(loader, write_png(laced, rows));
  ASSERT_NE(p, nullptr);
  // Pixel (2, 3) was written as 40, 60, 99 and must read 0xFF283C63. A pass put in the wrong place
  // would show as another position's colour.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      ASSERT_EQ(p->ReadPixel(x, y), 0xFF000063u | (x * 20u) << 16 | (y * 20u) << 8) << x << "," << y;

  PngSpec bits = spec(8, 1, PNG_COLOR_TYPE_GRAY, 1);
  p = load_with(loader, write_png(bits, {{0xA5}}));  // 1010 0101
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->format(), platform::PF_I8);
  // The leftmost pixel is the byte's highest bit, and a 1-bit sample is stretched to the full
  // range: 1 becomes 255, 0 stays 0.
  EXPECT_EQ(p->ReadPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(p->ReadPixel(1, 0), 0xFF000000u);
  EXPECT_EQ(p->ReadPixel(7, 0), 0xFFFFFFFFu);
}

TEST(PngLoader, OtherDataAndCutFilesGiveNull) {
  platform::PngPixmapLoader loader;
  PngSpec rgb;
  // 12 bytes are the 4 RGB pixels of a default PngSpec row.
  std::vector<std::vector<png_byte>> rows(3, std::vector<png_byte>(12, 50));
  auto file = write_png(rgb, rows);
  EXPECT_EQ(load_with(loader, std::vector<std::uint8_t>(file.begin(), file.begin() + file.size() / 2)), nullptr);
  // The first 8 bytes are the PNG signature alone, so recognising the format is not enough to give
  // a pixmap.
  EXPECT_EQ(load_with(loader, std::vector<std::uint8_t>(file.begin(), file.begin() + 8)), nullptr);
  EXPECT_EQ(load_with(loader, {}), nullptr);
  EXPECT_EQ(load_with(loader, write_jpeg(8, 8, false, 0, 0)), nullptr);
}

// Asked for RGBA, every kind of file comes out RGBA, with the pixels of its own format's pixmap.
TEST(PngLoader, AskedForRgbaEveryKindDecodesStraightToIt) {
  platform::PngPixmapLoader loader;
  const struct {
    const char* what;
    PngSpec spec;
    // Sizes the test rows; 0 marks the 4-bit palette, whose pixels share bytes. The 1-bit grey
    // rows get 9 bytes although 9 pixels fill just 2, and the writer ignores the rest.
    int bytes_per_pixel;
  } cases[] = {
      {"grey 1", spec(9, 3, PNG_COLOR_TYPE_GRAY, 1), 1},
      {"grey 8", spec(9, 3, PNG_COLOR_TYPE_GRAY, 8), 1},
      {"grey 16", spec(9, 3, PNG_COLOR_TYPE_GRAY, 16), 2},
      {"grey alpha 8", spec(9, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8), 2},
      {"rgb 8", spec(9, 3, PNG_COLOR_TYPE_RGB, 8), 3},
      {"rgb 8 interlaced", spec(9, 3, PNG_COLOR_TYPE_RGB, 8, true), 3},
      {"rgba 16", spec(9, 3, PNG_COLOR_TYPE_RGB_ALPHA, 16), 8},
      {"palette 4", spec(9, 3, PNG_COLOR_TYPE_PALETTE, 4), 0},
      {"palette 8 with alpha", spec(9, 3, PNG_COLOR_TYPE_PALETTE, 8), 1},
  };
  // Taken by value because the table is const and the palette is filled in below.
  for (auto c : cases) {
    if (c.spec.color == PNG_COLOR_TYPE_PALETTE) {
      // Sixteen entries cover each index that 4 bits can hold, so the arbitrary bytes of the 4-bit
      // rows are all valid.
      for (int i = 0; i < 16; ++i) c.spec.palette.push_back({png_byte(i * 16), png_byte(200 - i), png_byte(i * 3)});
      if (c.spec.depth == 8) c.spec.transparency = {255, 0, 77};
    }
    std::vector<std::vector<png_byte>> rows(3);
    // Nine 4-bit pixels are 36 bits, which round up to (36 + 7) / 8 = 5 bytes.
    const int row_bytes = c.bytes_per_pixel ? 9 * c.bytes_per_pixel : (9 * 4 + 7) / 8;
    // 8-bit palette rows are kept below 16 to stay inside the palette. The other kinds take a
    // varied pattern that wraps at 256.
    for (int y = 0; y < 3; ++y)
      for (int i = 0; i < row_bytes; ++i)
        rows[y].push_back(c.spec.color == PNG_COLOR_TYPE_PALETTE && c.spec.depth == 8 ? png_byte((i + y) % 16)
                                                                                      : png_byte(i * 29 + y * 71));
    const auto file = write_png(c.spec, rows);
    const auto own = load_with(loader, file);
    platform::MemoryStream stream(file);
    const auto rgba = loader.LoadPixmapAs(stream, platform::PF_RGBA8888);
    ASSERT_NE(own, nullptr) << c.what;
    ASSERT_NE(rgba, nullptr) << c.what;
    EXPECT_EQ(rgba->format(), platform::PF_RGBA8888) << c.what;
    ASSERT_EQ(rgba->width(), own->width()) << c.what;
    // ReadPixel gives the same ARGB form for each format, so a grey or RGB pixmap can be compared
    // directly with the RGBA one.
    for (int y = 0; y < own->height(); ++y)
      for (int x = 0; x < own->width(); ++x) ASSERT_EQ(rgba->ReadPixel(x, y), own->ReadPixel(x, y)) << c.what;
  }
}

// Interlaced rows are all decoded at once, so their pixels would be made before the data is read:
// a file whose image data cannot hold the rows is refused before that, however long the file.
TEST(PngLoader, DataTooShortForItsRowsIsRefusedBeforeThePixelsAreMade) {
  platform::PngPixmapLoader loader;
  pngfiles::Spec s;
  s.width = 16384;
  s.height = 8192;
  s.interlaced = true;
  s.raw_given = 4096;
  // Comes to 131,087 bytes, which makes the file long without adding to its image data.
  s.padding = std::size_t{16385} * 8192 / 1032 + 1024;
  const pngfiles::Bytes file = pngfiles::Make(s);
  // Made after the file has been built, so the file's own memory does not count towards the
  // growth.
  peak_memory::Growth growth;
  if (!growth.ok()) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
  EXPECT_EQ(load_with(loader, file), nullptr);
  platform::MemoryStream stream(file);
  EXPECT_EQ(loader.LoadPixmapAs(stream, platform::PF_RGBA8888), nullptr);
  // 16384 x 8192 pixels take 128 MB even at one byte each, so a pixmap made and then dropped would
  // still exceed the limit.
  EXPECT_LT(growth.Mb(), 32) << "the pixels were made";
}

TEST(PngSave, WhatIsSavedAtAnyCompressionLevelReadsBackTheSame) {
  ptest::TempDir dir;
  auto pixmap = platform::CreatePixmap(64, 32, platform::PF_RGBA8888);
  // Pixel (40, 3) is 0x80000000 | 24 << 8 | 160 = 0x800018A0. The largest values, 31 * 8 = 248 and
  // 63 * 4 = 252, still fit their bytes, so the channels do not spill into each other.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      pixmap->WritePixel(x, y, (x < 32 ? 0xFF000000u : 0x80000000u) | (y * 8u) << 8 | x * 4u);
  platform::PngPixmapLoader loader;
  std::int64_t size0 = 0, size9 = 0;
  for (int level : {0, 9}) {
    std::string path = dir.File("shot" + std::to_string(level) + ".png");
    ASSERT_TRUE(platform::SavePixmapPNG(*pixmap, path, level));
    auto stream = platform::ReadStream(path);
    ASSERT_NE(stream, nullptr);
    auto back = loader.LoadPixmap(*stream);
    ASSERT_NE(back, nullptr) << level;
    EXPECT_EQ(back->format(), platform::PF_RGBA8888);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(back->ReadPixel(x, y), pixmap->ReadPixel(x, y)) << level;
    (level == 0 ? size0 : size9) = platform::FileSize(path);
  }
  // Level 0 stores the pixels as they are: at least 64 x 32 x 4 bytes; level 9 packs this image smaller.
  EXPECT_GE(size0, 64 * 32 * 4);
  // Shows that the level reaches the compressor; reading back equal pixels would not tell the two
  // files apart.
  EXPECT_LT(size9, size0 / 2);
}

TEST(PngSave, FormatsWithoutAlphaAreSavedAsRgbAndGreyAsGrey) {
  platform::PngPixmapLoader loader;
  auto bgr = platform::CreatePixmap(3, 2, platform::PF_BGR888);
  // Red and blue differ, so saving the BGR bytes without swapping them would read back as
  // 0xFF302010.
  bgr->WritePixel(2, 1, 0xFF102030);
  platform::MemoryStream out;
  ASSERT_TRUE(platform::SavePixmapPNG(*bgr, out, 5));
  // Saving leaves the stream's position at its end; the loader reads from the current position.
  out.Seek(0);
  auto back = loader.LoadPixmap(out);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->format(), platform::PF_RGB888);
  EXPECT_EQ(back->ReadPixel(2, 1), 0xFF102030u);

  auto grey = platform::CreatePixmap(2, 2, platform::PF_I8);
  grey->WritePixel(1, 1, 0xFF646464);
  platform::MemoryStream out2;
  ASSERT_TRUE(platform::SavePixmapPNG(*grey, out2, 100));  // level clamped to 9
  out2.Seek(0);
  back = loader.LoadPixmap(out2);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->format(), platform::PF_I8);
  EXPECT_EQ(back->ReadPixel(1, 1), 0xFF646464u);
  // A path that cannot be opened is reported by the return value.
  EXPECT_FALSE(platform::SavePixmapPNG(*grey, "/no/such/folder/shot.png", 0));
}

// ---- JPEG ----

TEST(JpegLoader, DecodesColourAndGreyFiles) {
  platform::JpegPixmapLoader loader;
  auto p = load_with(loader, write_jpeg(32, 16, false, 0xFF0000, 0x0000FF));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->format(), platform::PF_RGB888);
  EXPECT_EQ(p->width(), 32);
  EXPECT_EQ(p->height(), 16);
  // JPEG is lossy even at quality 95, so each channel may be off by up to 11.
  auto near = [](std::uint32_t c, int r, int g, int b) {
    return std::abs(int(c >> 16 & 255) - r) < 12 && std::abs(int(c >> 8 & 255) - g) < 12 &&
           std::abs(int(c & 255) - b) < 12;
  };
  // Columns 4 and 28 lie well away from the edge between the halves at 16, where the coding may
  // blend the two colours.
  EXPECT_TRUE(near(p->ReadPixel(4, 8), 255, 0, 0)) << std::hex << p->ReadPixel(4, 8);
  EXPECT_TRUE(near(p->ReadPixel(28, 8), 0, 0, 255)) << std::hex << p->ReadPixel(28, 8);

  auto g = load_with(loader, write_jpeg(16, 16, true, 0x202020, 0xE0E0E0));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->format(), platform::PF_I8);
  EXPECT_TRUE(near(g->ReadPixel(2, 2), 0x20, 0x20, 0x20));
  EXPECT_TRUE(near(g->ReadPixel(14, 2), 0xE0, 0xE0, 0xE0));
}

TEST(JpegLoader, OtherDataAndCutFilesGiveNullWithoutAWait) {
  platform::JpegPixmapLoader loader;
  EXPECT_EQ(load_with(loader, {}), nullptr);
  EXPECT_EQ(load_with(loader, {0x89, 'P', 'N', 'G'}), nullptr);
  EXPECT_EQ(load_with(loader, {0xFF, 0xD8, 0x00, 0x00, 0x00}), nullptr);  // a start marker and nothing else
  auto file = write_jpeg(256, 256, false, 0x00FF00, 0xFF00FF);
  // A file cut in its pixel data (after the start-of-scan marker) or in its tables is refused, with
  // no wait; one that lacks only its end marker, after every row, still decodes.
  std::size_t scan = 0;
  // Stops at the first FF DA pair. The file begins with its start marker, so a found position is
  // above 0 and 0 can stand for not found.
  for (std::size_t i = 0; i + 1 < file.size() && !scan; ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDA) scan = i;
  ASSERT_GT(scan, 0u);
  // Halfway between the scan marker and the end, so the tables are whole and the pixel data is
  // cut.
  EXPECT_EQ(load_with(loader, std::vector<std::uint8_t>(file.begin(), file.begin() + (scan + file.size()) / 2)),
            nullptr);
  EXPECT_EQ(load_with(loader, std::vector<std::uint8_t>(file.begin(), file.begin() + scan / 2)), nullptr);
  // The end marker is two bytes, so all of the pixel data is still there.
  auto no_end = load_with(loader, std::vector<std::uint8_t>(file.begin(), file.end() - 2));
  ASSERT_NE(no_end, nullptr);
  EXPECT_EQ(no_end->width(), 256);
}

// ---- stb_image ----

TEST(StbLoader, TgaFilesBecomeRgbaWithTheirAlpha) {
  platform::StbPixmapLoader loader;
  // 2 x 1 pixels: blue then red, stored blue, green, red (and alpha).
  auto p = load_with(loader, write_tga(2, 1, 24, {255, 0, 0, 0, 0, 255}));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->format(), platform::PF_RGBA8888);
  EXPECT_EQ(p->ReadPixel(0, 0), 0xFF0000FFu);  // alpha 255 for a file without it
  EXPECT_EQ(p->ReadPixel(1, 0), 0xFFFF0000u);

  p = load_with(loader, write_tga(2, 1, 32, {0, 255, 0, 64, 1, 2, 3, 0}));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ReadPixel(0, 0), 0x4000FF00u);
  EXPECT_EQ(p->ReadPixel(1, 0), 0x00030201u);

  // Grey files give grey in all three colours, not the channel bytes in a row.
  p = load_with(loader, write_tga(3, 1, 8, {0, 100, 200}));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->format(), platform::PF_RGBA8888);
  EXPECT_EQ(p->ReadPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(p->ReadPixel(1, 0), 0xFF646464u);
  EXPECT_EQ(p->ReadPixel(2, 0), 0xFFC8C8C8u);
}

TEST(StbLoader, EmptyAndForeignDataGiveNull) {
  platform::StbPixmapLoader loader;
  EXPECT_EQ(load_with(loader, {}), nullptr);
  EXPECT_EQ(load_with(loader, std::vector<std::uint8_t>(100, 0x5A)), nullptr);
  // The size and pixel data are valid, so the changed type byte is the one reason left to refuse
  // the file.
  auto tga = write_tga(16, 16, 24, std::vector<std::uint8_t>(16 * 16 * 3, 9));
  tga[2] = 99;  // no TGA image type
  EXPECT_EQ(load_with(loader, tga), nullptr);
}

// A tiny file of a huge image makes no pixels before it is refused.
TEST(StbLoader, TinyFilesOfHugeImagesAreRefusedFromTheirHeader) {
  platform::StbPixmapLoader loader;
  for (const auto& c : imagefiles::TinyClaims(1 << 14)) {
    // Measured afresh for each file, so the growth from one cannot be charged to the next.
    peak_memory::Growth growth;
    if (!growth.ok()) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    EXPECT_EQ(load_with(loader, c.bytes), nullptr) << c.what;
    EXPECT_LT(growth.Mb(), 32) << c.what << ": the pixels were made";
  }
}

// A GIF of a w x h canvas whose one frame, at its corner, is declared frame_w x frame_h and codes
// its first pixel in coded bytes (the rest after the end code, which the decoder skips).
imagefiles::Bytes gif_of_one_frame(int w, int h, int frame_w, int frame_h, int coded) {
  // The edits below use fixed offsets, so they depend on the byte layout that GifCanvas produces.
  imagefiles::Bytes b = imagefiles::GifCanvas(w, h);
  imagefiles::put_le(b, 24, static_cast<std::uint32_t>(frame_w), 2);
  imagefiles::put_le(b, 26, static_cast<std::uint32_t>(frame_h), 2);
  // The length is a single byte, so coded may be at most 255. It must be at least 2 as well, or
  // coded - 2 turns into a huge count when cast.
  b[30] = static_cast<std::uint8_t>(coded);
  // Two data bytes are already there; for coded = 200 this adds 198 zeros after them.
  b.insert(b.begin() + 33, static_cast<std::size_t>(coded - 2), 0);
  return b;
}

// A GIF canvas past a million pixels is made only when its frames could fill it from their bytes.
TEST(StbLoader, GifCanvasesLargerThanTheirFramesCouldFillAreRefused) {
  platform::StbPixmapLoader loader;
  // The rows sit on both sides of each limit. 1024 x 1024 is 1,048,576 pixels and loads; one more
  // column is refused when the frames are tiny. The 2048 x 1024 canvas has 2,097,152 pixels: 200
  // bytes mean about 10,486 pixels a byte and pass, 190 mean about 11,038 and do not.
  const struct {
    const char* what;
    imagefiles::Bytes file;
    bool loads;
  } cases[] = {
      {"1024 x 1024 canvas, frames of a pixel", imagefiles::GifFrames(1024, 1024, 8), true},
      {"1025 x 1024 canvas, frames of a pixel", imagefiles::GifFrames(1025, 1024, 8), false},
      {"2048 x 1024 canvas, a frame over all of it", gif_of_one_frame(2048, 1024, 2048, 1024, 200), true},
      {"2048 x 1024 canvas, a frame a row short of it", gif_of_one_frame(2048, 1024, 2048, 1023, 200), false},
      {"2048 x 1024 canvas, a frame over all of it in too few bytes", gif_of_one_frame(2048, 1024, 2048, 1024, 190),
       false},
  };
  for (const auto& c : cases) {
    const auto p = load_with(loader, c.file);
    // Compares the outcome with the expectation without stopping, so the remaining rows still run
    // after a mismatch.
    EXPECT_EQ(p != nullptr, c.loads) << c.what;
    if (p) {
      EXPECT_EQ(p->ReadPixel(0, 0), 0xFF000000u) << c.what;
    }
  }
}

TEST(StbLoader, FilesTheDecoderReadWrongGiveTheirPixels) {
  platform::StbPixmapLoader loader;
  for (const auto& c : imagefiles::ExactCases()) {
    auto p = load_with(loader, c.file);
    ASSERT_NE(p, nullptr) << c.what;
    // Stops the case on a size mismatch, since the loop below turns each index into a position by
    // the pixmap's width: with a width of 3, index 4 is pixel (1, 1).
    ASSERT_EQ(static_cast<std::size_t>(p->width()) * p->height(), c.argb.size()) << c.what;
    for (std::size_t i = 0; i < c.argb.size(); ++i)
      EXPECT_EQ(p->ReadPixel(static_cast<int>(i) % p->width(), static_cast<int>(i) / p->width()), c.argb[i])
          << c.what << ", pixel " << i;
    // Cut by one byte, the file is refused rather than filled out.
    imagefiles::Bytes cut = c.file;
    cut.pop_back();
    EXPECT_EQ(load_with(loader, cut), nullptr) << c.what;
  }
}

// ---- modules and the process chain ----

TEST(LoaderModules, RegisterOnceAndDecodeThroughTheChain) {
  // Each module is started twice, in both orders, so a second registration would show in the
  // counts below.
  platform::InitJpegLoaderModule();
  platform::InitPngLoaderModule();
  platform::InitPngLoaderModule();
  platform::InitJpegLoaderModule();
  int png = 0, jpeg = 0;
  for (const auto& loader : platform::PixmapLoaders().loaders()) {
    // The chain holds loaders of different kinds by their base type, so the cast picks out the
    // ones to count.
    if (dynamic_cast<platform::PngPixmapLoader*>(loader.get())) ++png;
    if (dynamic_cast<platform::JpegPixmapLoader*>(loader.get())) ++jpeg;
  }
  EXPECT_EQ(png, 1);
  EXPECT_EQ(jpeg, 1);

  ptest::TempDir dir;
  auto jpeg_bytes = write_jpeg(8, 8, true, 0x808080, 0x808080);
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before LoadPixmap opens it.
  std::ofstream(dir.File("grey.jpg"), std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg_bytes.data()), static_cast<std::streamsize>(jpeg_bytes.size()));
  PngSpec rgb = spec(1, 1, PNG_COLOR_TYPE_RGB, 8);
  auto png_bytes = write_png(rgb, {{1, 2, 3}});
  std::ofstream(dir.File("dot.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png_bytes.data()), static_cast<std::streamsize>(png_bytes.size()));
  auto j = platform::LoadPixmap(dir.File("grey.jpg"));
  ASSERT_NE(j, nullptr);
  // One grey channel shows that the JPEG went through the chain to a loader that keeps its own
  // format, as the StbPixmapLoader cases come out RGBA.
  EXPECT_EQ(j->format(), platform::PF_I8);
  auto p = platform::LoadPixmap(dir.File("dot.png"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ReadPixel(0, 0), 0xFF010203u);
}

}  // namespace
