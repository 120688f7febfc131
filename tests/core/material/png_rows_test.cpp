// The core's PNG decoder: every colour type, bit depth, transparency and interlace gives the pixels
// stb_image gives the same file; files whose compressed data is too short for their rows, or whose
// data breaks, are refused; the most tightly packed real file is still read.
#include "engine/core/material/png_rows.h"

#include <gtest/gtest.h>
// A private copy of stb_image's PNG decoder, as the second opinion (the engine's copy reads no PNG).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/material/image_file.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/support/png_files.h"

namespace {

using pngfiles::Bytes;
using pngfiles::Spec;

// The numbers in color are PNG colour types: 0 grey, 2 rgb, 3 palette, 4 grey with alpha, 6 rgba.
// For type 3, trns holds one alpha byte per palette entry; for types 0 and 2 it holds one 16-bit
// key per channel, high byte first.
struct KindCase {
  const char* what;
  int color, depth;
  bool interlaced;
  Bytes trns;
};

// The odd size makes packed rows end inside a byte: 13 pixels at depth 1 take two bytes and leave
// three bits unused, so a decoder that rounds row lengths wrongly drifts from the second row on.
Spec spec_of(const KindCase& c) {
  Spec s;
  s.width = 13;
  s.height = 11;
  s.color = c.color;
  s.depth = c.depth;
  s.interlaced = c.interlaced;
  s.trns = c.trns;
  // The palette gets 1 << depth entries, so any index the depth can hold has a colour. The casts
  // wrap, which keeps neighbours apart: entry 7 has red 7 * 37 = 259, stored as 3.
  if (c.color == 3)
    for (int i = 0; i < (1 << c.depth); ++i)
      s.palette.insert(s.palette.end(), {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
                                         static_cast<std::uint8_t>(i * 5 + 3)});
  return s;
}

// Values that cover the depth's range and differ between neighbours, channels and rows.
unsigned varied(int depth, int x, int y, int c) {
  const unsigned top = depth == 16 ? 65535u : (1u << depth) - 1;
  return (static_cast<unsigned>(x * 7919 + y * 104729 + c * 1299709) * 2654435761u >> 7) % (top + 1);
}

// A palette file may give fewer alphas than colours: "palette 2 laced" has two for four entries,
// and the PNG standard makes the remaining ones opaque. Types 4 and 6 carry no trns because they
// have an alpha channel already.
const KindCase kKinds[] = {
    {"grey 1", 0, 1, false, {}},          {"grey 2", 0, 2, false, {}},
    {"grey 4", 0, 4, false, {}},          {"grey 8", 0, 8, false, {}},
    {"grey 16", 0, 16, false, {}},        {"grey 8 keyed", 0, 8, false, {0, 3}},
    {"grey 2 keyed", 0, 2, false, {0, 1}}, {"grey 16 keyed", 0, 16, false, {0x12, 0x34}},
    {"grey alpha 8", 4, 8, false, {}},    {"grey alpha 16", 4, 16, false, {}},
    {"rgb 8", 2, 8, false, {}},           {"rgb 16", 2, 16, false, {}},
    {"rgb 8 keyed", 2, 8, false, {0, 1, 0, 2, 0, 3}},
    {"palette 1", 3, 1, false, {}},       {"palette 2", 3, 2, false, {}},
    {"palette 4", 3, 4, false, {}},       {"palette 8", 3, 8, false, {}},
    {"palette 4 alpha", 3, 4, false, {0, 128, 255, 7}},
    {"rgba 8", 6, 8, false, {}},          {"rgba 16", 6, 16, false, {}},
    {"grey 1 laced", 0, 1, true, {}},     {"grey 8 laced", 0, 8, true, {}},
    {"palette 2 laced", 3, 2, true, {0, 50}}, {"rgb 16 laced", 2, 16, true, {}},
    {"rgba 8 laced", 6, 8, true, {}},
};

// Releases both decoders' buffers through stbi_image_free, which is the C library's free unless
// STBI_FREE is defined, so DecodePngBytes has to return memory that free accepts.
struct StbFree {
  void operator()(unsigned char* p) const { stbi_image_free(p); }
};
using Pixels = std::unique_ptr<unsigned char, StbFree>;

TEST(PngRows, EveryKindDecodesAsStbImageDecodesIt) {
  for (const KindCase& c : kKinds) {
    Spec s = spec_of(c);
    // Keyed files get pixels equal to the key here and there.
    const auto sample = [&](int x, int y, int ch) {
      // A key is two bytes, high byte first: {0x12, 0x34} is 0x1234, and channel 1 of {0, 1, 0, 2,
      // 0, 3} is 2. Palette files are left out since their trns bytes are alphas, not keys.
      if (!c.trns.empty() && c.color != 3 && (x + y) % 4 == 0) return pngfiles::Channels(c.color) == 1
          ? unsigned(c.trns[0] << 8 | c.trns[1]) : unsigned(c.trns[ch * 2] << 8 | c.trns[ch * 2 + 1]);
      return varied(c.depth, x, y, ch);
    };
    const Bytes file = pngfiles::Make(s, sample);
    // One component makes colour files fold down to grey; four makes grey files spread out and
    // shows the alpha that keys and palettes give.
    for (int components : {1, 4}) {
      int w = 0, h = 0, sw = 0, sh = 0, channels = 0;
      Pixels ours(DecodePngBytes(file.data(), static_cast<long long>(file.size()), 1 << 14, w, h, components));
      Pixels theirs(stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &sw, &sh, &channels, components));
      // The reference is checked first, so a file that stb_image cannot read either is reported as
      // a bad test file and not as a decoder failure.
      ASSERT_NE(theirs, nullptr) << c.what;
      ASSERT_NE(ours, nullptr) << c.what << ", components " << components;
      ASSERT_EQ(w, 13) << c.what;
      ASSERT_EQ(h, 11) << c.what;
      for (int i = 0; i < w * h * components; ++i)
        ASSERT_EQ(ours.get()[i], theirs.get()[i]) << c.what << ", components " << components << ", byte " << i;
    }
  }
}

struct ShortCase {
  const char* what;
  int width, height, depth, color;
  bool interlaced;
};

// Each header promises rows that no deflate stream of the data's length can hold; the file is
// padded past the length such rows would need, so only the image data itself can tell.
const ShortCase kShort[] = {
    {"grey 1 of 16384 x 16384", 16384, 16384, 1, 0, false},
    {"grey 8 of 4096 x 4096, interlaced", 4096, 4096, 8, 0, true},
    {"rgba 8 of 2048 x 2048", 2048, 2048, 8, 6, false},
};

TEST(PngRows, CompressedDataTooShortForItsRowsIsRefused) {
  b3dtest::TempDir dir;
  for (const ShortCase& c : kShort) {
    Spec s;
    s.width = c.width;
    s.height = c.height;
    s.depth = c.depth;
    s.color = c.color;
    s.interlaced = c.interlaced;
    // Each row is its packed pixels rounded up to whole bytes plus one filter byte. For 16384 x
    // 16384 at depth 1 that is 2049 bytes a row and 33570816 in all.
    const long long rows = static_cast<long long>(c.height) * ((static_cast<long long>(c.width) * pngfiles::Channels(c.color) * c.depth + 7) / 8 + 1);
    s.raw_given = 4096;
    // Deflate packs at most about 1032 bytes into one, so 33570816 bytes of rows need at least
    // 32529 compressed ones. The padding of 33553 takes the whole file past that, and a check on
    // file length alone would let it through.
    s.padding = static_cast<std::size_t>(rows / 1032 + 1024);
    const Bytes file = pngfiles::Make(s);
    int w = -1, h = -1;
    EXPECT_EQ(DecodePngBytes(file.data(), static_cast<long long>(file.size()), 1 << 14, w, h, 4), nullptr) << c.what;
    // Both sizes start at -1, so a zero shows that the refusal itself cleared the width.
    EXPECT_EQ(w, 0) << c.what;
    ImageFile image;
    EXPECT_FALSE(image.Load(dir.Put("short.png", file))) << c.what;
    EXPECT_EQ(image.pixels, nullptr) << c.what;
  }
}

// The counterpart of the test above: a limit on the packing ratio that is set too low would refuse
// this valid file.
TEST(PngRows, TheMostTightlyPackedRealFileIsRead) {
  Spec s;
  s.width = s.height = 4096;
  s.depth = 1;
  s.filter = 0;
  const Bytes file = pngfiles::Make(s);
  const long long rows = 4096LL * (4096 / 8 + 1);
  // The rows come to 4096 * 513 = 2101248 bytes, so the file may have at most 2334. If it packed
  // less tightly, the decode below would prove little about the limit.
  ASSERT_LT(static_cast<long long>(file.size()) * 900, rows);  // packed more than 900 to 1
  int w = 0, h = 0;
  Pixels pixels(DecodePngBytes(file.data(), static_cast<long long>(file.size()), 1 << 14, w, h, 1));
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 4096);
  EXPECT_EQ(pixels.get()[4096LL * 4096 - 1], 0);
}

TEST(PngRows, BrokenFilesAreRefused) {
  Spec s = spec_of({"rgb 8", 2, 8, false, {}});
  const Bytes good = pngfiles::Make(s, [](int x, int y, int c) { return varied(8, x, y, c); });
  // The chunk after the signature, IHDR, is 25 bytes; its type starts at byte 12.
  Bytes no_header = good;
  no_header[12] = 'X';
  Bytes unknown_critical = good;
  const Bytes extra = {0, 0, 0, 0, 'Q', 'Q', 'Q', 'Q', 0, 0, 0, 0};
  // Offset 33 is the 8-byte signature plus the 25 bytes of IHDR, so the empty chunk lands right
  // after the header. The capital first letter of its type marks it critical, which means a
  // decoder that does not know it has to give up.
  unknown_critical.insert(unknown_critical.begin() + 33, extra.begin(), extra.end());
  Bytes bad_depth = good;
  // IHDR's data starts at byte 16 with four bytes each of width and height, which puts the bit
  // depth at byte 24. Rgb allows depths 8 and 16.
  bad_depth[24] = 3;
  Spec palette = spec_of({"palette 8", 3, 8, false, {}});
  palette.palette.clear();
  const Bytes no_palette = pngfiles::Make(palette);
  Spec bad_filter_spec = s;
  Bytes raw = pngfiles::FilteredRows(bad_filter_spec, nullptr);
  // The first byte of the raw rows is the first row's filter type, where 0 to 4 are defined. The
  // rows are compressed after the change, so the zlib stream is valid and the filter type is what
  // has to be noticed.
  raw[0] = 9;
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9);
  // compressBound gave the worst-case size; compress2 replaced it with the length it wrote, and
  // the rest of the buffer must not end up in IDAT.
  packed.resize(packed_size);
  Bytes bad_filter(good.begin(), good.begin() + 33);
  pngfiles::chunk(bad_filter, "IDAT", packed);
  pngfiles::chunk(bad_filter, "IEND", {});
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"cut in its data", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"no header first", no_header},
      {"an unknown critical chunk", unknown_critical},
      {"a depth its colour type has not", bad_depth},
      {"a palette file without a palette", no_palette},
      {"a filter type past 4", bad_filter},
      {"the signature alone", Bytes(good.begin(), good.begin() + 8)},
  };
  for (const auto& c : cases) {
    int w = -1, h = -1;
    EXPECT_EQ(DecodePngBytes(c.file.data(), static_cast<long long>(c.file.size()), 1 << 14, w, h, 4), nullptr) << c.what;
  }
  // The unchanged file must still decode, otherwise the refusals above could have a cause that all
  // the cases share.
  int w = 0, h = 0;
  Pixels pixels(DecodePngBytes(good.data(), static_cast<long long>(good.size()), 1 << 14, w, h, 4));
  EXPECT_NE(pixels, nullptr);
  // A side limit of 12 lets the height of 11 pass but not the width of 13.
  EXPECT_EQ(DecodePngBytes(good.data(), static_cast<long long>(good.size()), 12, w, h, 4), nullptr) << "past the side";
}

}  // namespace
