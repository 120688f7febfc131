// Tests of the core DDS image without GL: the parse of each format (sizes, levels, offsets), cube
// faces, flipping, rectangle cutting, the field accessors, and files that must give null.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/readers/dds.h"
#include "tests/core/readers/dds_test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace ddstest;

// unique_ptr does not call this for null, so a refused parse needs no special care in the tests.
struct FreeImage {
  void operator()(DDS* d) const { DDS::FreeDDS(d, 1); }
};
using Image = std::unique_ptr<DDS, FreeImage>;

// Takes the bytes by reference that is not const because a flip rewrites them in place and the
// image goes on pointing into them. The vector must outlive the image and must not grow meanwhile.
// The empty path goes unused when memory is given.
Image parse(std::vector<unsigned char>& bytes, int flip = 0) {
  return Image(DDS::LoadDDS("", flip, bytes.data(), bytes.size()));
}

// A file of the header followed by zeros for every byte it announces, each byte numbered so that
// offsets can be told apart.
std::vector<unsigned char> numbered_file(const Header& h, std::size_t data_bytes) {
  auto bytes = header_bytes(h);
  // 7 is odd, so the values run through all 256 before they repeat.
  for (std::size_t i = 0; i < data_bytes; ++i) bytes.push_back(static_cast<unsigned char>(i * 7 + 1));
  return bytes;
}

// One header with what its parse must give. data_bytes is the exact length of all levels together,
// and mipmapcount and level_sizes leave out the base level.
struct ParseCase {
  const char* what;
  Header header;
  std::size_t data_bytes;
  unsigned int format;
  int components, pitch, size, mipmapcount;
  std::vector<int> level_sizes;  // of the further levels
};

TEST(DDSParse, FormatsSizesAndLevels) {
  // Four bytes to a pixel but no alpha mask, so the order has to come from the colour masks alone.
  Header x8r8g8b8 = bgra32(4, 2);
  x8r8g8b8.alpha = 0;
  // Compressed sizes count blocks. 256 x 256 DXT1 has 64 blocks of 8 bytes across, a pitch of 512,
  // and 64 such rows, 32768 bytes. Its last three levels, 4 x 4, 2 x 2 and 1 x 1, still take a
  // whole block of 8 each, and with the base the chain adds up to 43704. Uncompressed rows have no
  // padding: three BGR pixels are 9 bytes.
  const ParseCase cases[] = {
      {"256 DXT1, 9 levels", dxt(kDXT1, 256, 256, 9), 43704, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3, 512, 32768, 8,
       {8192, 2048, 512, 128, 32, 8, 8, 8}},
      {"256 DXT1, count 0", dxt(kDXT1, 256, 256, 0), 32768, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3, 512, 32768, 0, {}},
      {"256 DXT1, count 1", dxt(kDXT1, 256, 256, 1), 32768, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3, 512, 32768, 0, {}},
      {"64x32 DXT5", dxt(kDXT5, 64, 32), 2048, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 256, 2048, 0, {}},
      {"8x8 DXT3, 4 levels", dxt(kDXT3, 8, 8, 4), 64 + 16 * 3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4, 32, 64, 3,
       {16, 16, 16}},
      {"6x6 DXT1 rounds blocks up", dxt(kDXT1, 6, 6, 2), 32 + 8, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3, 16, 32, 1, {8}},
      {"BGRA", bgra32(4, 2), 32, GL_BGRA, 4, 16, 32, 0, {}},
      {"RGBA", rgba32(4, 2), 32, GL_RGBA, 4, 16, 32, 0, {}},
      // The bytes are blue, green, red, unused: the colour masks pick the order.
      {"XRGB without alpha mask", x8r8g8b8, 32, GL_BGRA, 4, 16, 32, 0, {}},
      {"BGR, 3x3 chain", [] { Header h = bgr24(3, 3); h.mip_count = 2; return h; }(), 27 + 3,
       GL_BGR, 3, 9, 27, 1, {3}},
      {"RGB", rgb24(5, 1), 15, GL_RGB, 3, 15, 15, 0, {}},
  };
  for (const ParseCase& c : cases) {
    auto bytes = numbered_file(c.header, c.data_bytes);
    Image img = parse(bytes);
    ASSERT_NE(img, nullptr) << c.what;
    EXPECT_EQ(img->format, c.format) << c.what;
    EXPECT_EQ(img->components, c.components) << c.what;
    EXPECT_EQ(img->pitch, c.pitch) << c.what;
    EXPECT_EQ(img->size, c.size) << c.what;
    EXPECT_EQ(img->mipmapcount, c.mipmapcount) << c.what;
    EXPECT_EQ(img->target, static_cast<unsigned int>(GL_TEXTURE_2D)) << c.what;
    EXPECT_EQ(img->depth, 1) << c.what;
    // Memory passed in is used where it is, not copied.
    EXPECT_EQ(img->buffer, bytes.data()) << c.what;
    // The pixels begin after the 4 bytes of magic and the 124 of the header.
    EXPECT_EQ(img->dxt, bytes.data() + 128) << c.what;
    ASSERT_EQ(img->mipmaps.size(), c.level_sizes.size()) << c.what;
    // Follows the chain through the file: every level must start where the one before it ended.
    std::size_t offset = 128 + static_cast<std::size_t>(img->size);
    int w = img->width, h = img->height;
    for (std::size_t i = 0; i < c.level_sizes.size(); ++i) {
      const DDS& l = img->mipmaps[i];
      // The sides are halved one by one, each held at 1, which matters for 3 x 3: its next level
      // is 1 x 1.
      w = std::max(1, w / 2), h = std::max(1, h / 2);
      EXPECT_EQ(l.width, w) << c.what << " level " << i + 1;
      EXPECT_EQ(l.height, h) << c.what << " level " << i + 1;
      EXPECT_EQ(l.size, c.level_sizes[i]) << c.what << " level " << i + 1;
      // A level is a plain record with no chain below it and no claim on the buffer, which belongs
      // to the top record alone.
      EXPECT_EQ(l.mipmapcount, 0) << c.what;
      EXPECT_EQ(l.buffer, nullptr) << c.what;
      EXPECT_EQ(l.dxt, bytes.data() + offset) << c.what << " level " << i + 1;
      offset += static_cast<std::size_t>(l.size);
    }
    // The levels must use up the file to its last byte, which also checks the sizes listed above
    // against data_bytes.
    EXPECT_EQ(offset, bytes.size()) << c.what;
  }
}

TEST(DDSParse, CubeFacesInFileOrderWithTheirLevels) {
  Header h = dxt(kDXT1, 8, 8, 2);
  h.caps2 = kCube;
  // Four blocks for the 8 x 8 base and one for the 4 x 4 level, 8 bytes each, so face 2 starts 80
  // bytes into the data.
  const std::size_t face_bytes = 32 + 8;
  auto bytes = numbered_file(h, 6 * face_bytes);
  Image img = parse(bytes);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->target, static_cast<unsigned int>(GL_TEXTURE_CUBE_MAP));
  EXPECT_EQ(img->format, static_cast<unsigned int>(GL_COMPRESSED_RGB_S3TC_DXT1_EXT));
  EXPECT_EQ(img->width, 8);
  EXPECT_EQ(img->height, 8);
  // For a cube map the top record is only a holder: its mipmaps are the six faces, and pixels,
  // size and level count are found in those. Code that reads dxt has to look at target first.
  EXPECT_EQ(img->dxt, nullptr);
  EXPECT_EQ(img->size, 0);
  EXPECT_EQ(img->mipmapcount, 0);
  ASSERT_EQ(img->mipmaps.size(), 6u);
  for (std::size_t f = 0; f < 6; ++f) {
    const DDS& face = img->mipmaps[f];
    EXPECT_EQ(face.dxt, bytes.data() + 128 + f * face_bytes) << f;
    EXPECT_EQ(face.mipmapcount, 1) << f;
    ASSERT_EQ(face.mipmaps.size(), 1u) << f;
    EXPECT_EQ(face.mipmaps[0].dxt, bytes.data() + 128 + f * face_bytes + 32) << f;
    EXPECT_EQ(face.mipmaps[0].width, 4) << f;
  }

  // Flipped: +Y and -Y change places, each face flipped on its own.
  auto flipped_bytes = bytes;
  // Works on a copy, since the flip writes into the memory it is given and bytes is still needed
  // to compare with.
  Image flipped = parse(flipped_bytes, 1);
  ASSERT_NE(flipped, nullptr);
  // Only the records trade places: the third one now points at the fourth face's data, 120 bytes
  // in, and the fourth at the third's, 80 bytes in.
  EXPECT_EQ(flipped->mipmaps[2].dxt, flipped_bytes.data() + 128 + 3 * face_bytes);
  EXPECT_EQ(flipped->mipmaps[3].dxt, flipped_bytes.data() + 128 + 2 * face_bytes);
  // +X keeps its place, but its own rows have been turned.
  EXPECT_NE(std::memcmp(flipped_bytes.data() + 128, bytes.data() + 128, 32), 0);
}

TEST(DDSParse, FileAndMemoryGiveTheSameImage) {
  const fs::path path = fs::temp_directory_path() / ("dds_core_test_" + std::to_string(getpid()) + ".dds");
  auto bytes = numbered_file(dxt(kDXT5, 8, 4, 2), 32 + 16);
  ASSERT_TRUE(write_file(path.string(), bytes));
  // Null memory makes the loader read the path.
  Image from_file(DDS::LoadDDS(path.string(), 0, nullptr));
  // Removed before the first check so that a failed ASSERT leaves no file behind; the image must
  // do without the file from here on.
  fs::remove(path);
  ASSERT_NE(from_file, nullptr);
  // The flag tells the two sources apart: a buffer the loader read itself belongs to the image,
  // memory from the caller does not.
  EXPECT_TRUE(from_file->owns_buffer);
  EXPECT_EQ(std::memcmp(from_file->buffer, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(from_file->dxt, from_file->buffer + 128);
  ASSERT_EQ(from_file->mipmaps.size(), 1u);
  EXPECT_EQ(from_file->mipmaps[0].dxt, from_file->buffer + 128 + 32);
  Image from_memory = parse(bytes);
  EXPECT_FALSE(from_memory->owns_buffer);
}

TEST(DDSFlip, BlocksAndRows) {
  // 8 x 8 DXT1: block rows swap and the rows inside every block reverse.
  auto bytes = header_bytes(dxt(kDXT1, 8, 8));
  // Each byte holds its own offset, so the expected blocks can be read as positions.
  for (int i = 0; i < 32; ++i) bytes.push_back(static_cast<unsigned char>(i));
  // Copied before the parse, which flips bytes in place.
  auto original = bytes;
  Image img = parse(bytes, 1);
  ASSERT_NE(img, nullptr);
  const unsigned char* d = bytes.data() + 128;
  const unsigned char* o = original.data() + 128;
  // New block 0 is old block 2 (bottom left), its colours kept, its index rows reversed.
  const unsigned char want0[8] = {o[16], o[17], o[18], o[19], o[23], o[22], o[21], o[20]};
  EXPECT_EQ(std::memcmp(d, want0, 8), 0);
  // New block 3, bottom right, is old block 1, top right. The first four bytes of a DXT1 block are
  // its two colours and stay in order; the other four are one row of indices each.
  const unsigned char want3[8] = {o[8], o[9], o[10], o[11], o[15], o[14], o[13], o[12]};
  EXPECT_EQ(std::memcmp(d + 24, want3, 8), 0);

  // A single block row is flipped inside its blocks too.
  auto one_row = header_bytes(dxt(kDXT1, 4, 4));
  for (int i = 0; i < 8; ++i) one_row.push_back(static_cast<unsigned char>(i));
  Image small = parse(one_row, 1);
  const unsigned char want_small[8] = {0, 1, 2, 3, 7, 6, 5, 4};
  EXPECT_EQ(std::memcmp(one_row.data() + 128, want_small, 8), 0);

  // Uncompressed rows swap whole.
  auto pixels = header_bytes(bgr24(2, 3));
  // The values name row, column and channel without overlap, the largest being 32 + 4 + 2 = 38.
  // Rows 0 and 2 trade places and row 1, the middle of an odd height, stays.
  append(pixels, pixel_level(2, 3, 3, [](int x, int y, int k) { return y * 16 + x * 4 + k; }));
  Image rows = parse(pixels, 1);
  ASSERT_NE(rows, nullptr);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(pixels[128 + (y * 2 + x) * 3 + k], (2 - y) * 16 + x * 4 + k) << x << "," << y << "," << k;
}

TEST(DDSFlip, BlockFlipsReverseTheRowsOfEachKind) {
  // A DXT3 block whose alpha rows are 0x1111, 0x2222, 0x3333, 0x4444 and colour rows 1, 2, 3, 4.
  unsigned char dxt3[16] = {0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44, 9, 9, 9, 9, 1, 2, 3, 4};
  // Each alpha row is two bytes, so pairs move together; the colours, all 9, stay where they are,
  // and the four index bytes reverse.
  FlipBlocksDXT3(dxt3, 1);
  const unsigned char want3[16] = {0x44, 0x44, 0x33, 0x33, 0x22, 0x22, 0x11, 0x11, 9, 9, 9, 9, 4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(dxt3, want3, 16), 0);

  // DXT5 alpha index rows of 12 bits: 0x001, 0x002, 0x003, 0x004 from the top.
  std::vector<unsigned char> b = block(kDXT5, kRed, kBlue, 0x000f, 200, 100);
  // The 48 index bits follow the two alpha values. Row 1 starts at bit 12, in the middle of a
  // byte, so swapping whole bytes would not flip the rows: they have to be moved as bits.
  const std::uint64_t rows = 0x001ull | 0x002ull << 12 | 0x003ull << 24 | 0x004ull << 36;
  for (int k = 0; k < 6; ++k) b[2 + k] = static_cast<unsigned char>(rows >> (8 * k));
  FlipBlocksDXT5(b.data(), 1);
  std::uint64_t got = 0;
  // Gathers the six bytes in the order they were written, lowest first.
  for (int k = 0; k < 6; ++k) got |= static_cast<std::uint64_t>(b[2 + k]) << (8 * k);
  EXPECT_EQ(got, 0x004ull | 0x003ull << 12 | 0x002ull << 24 | 0x001ull << 36);
  // The two alpha values stay put, as the indices refer to them by position.
  EXPECT_EQ(b[0], 200);
  EXPECT_EQ(b[1], 100);
  // The colour block's first row (mask 0x000f: blue) is now its last.
  EXPECT_EQ(decode_pixel(kDXT5, b.data(), 0, 3), (Rgba{0, 0, 255, 100}));  // old row 0: index 1
  // The top row now holds old row 3, whose mask bits are 0, so it is red with no blue.
  EXPECT_EQ(decode_pixel(kDXT5, b.data(), 0, 0).b, 0);
}

TEST(DDSCopyRect, CutsInsideTheLevelOnly) {
  // A byte is 64 for the row, 8 for the column and 1 for the channel, so a value tells where it
  // came from; the largest, 155, still fits.
  const auto pixels = pixel_level(4, 3, 4, [](int x, int y, int k) { return y * 64 + x * 8 + k; });
  std::vector<unsigned char> out(2 * 2 * 4, 0xee);
  // A row of the cut is 8 bytes. It starts with pixel (1, 1), 64 + 8, and its second row with (1,
  // 2), 128 + 8.
  ASSERT_TRUE(DDS::CopyRect(pixels.data(), 4, 3, 1, 1, out.data(), 2, 2, 4, 0, GL_BGRA));
  EXPECT_EQ(out[0], 64 + 8);
  EXPECT_EQ(out[8], 128 + 8);
  // With flip the lower row comes first: out[0] is from pixel (2, 2), and out[12], the second
  // pixel of the second row, from (3, 1).
  ASSERT_TRUE(DDS::CopyRect(pixels.data(), 4, 3, 2, 1, out.data(), 2, 2, 4, 1, GL_BGRA));
  EXPECT_EQ(out[0], 128 + 16);
  EXPECT_EQ(out[12], 64 + 24);
  EXPECT_EQ(out[15], 64 + 24 + 3);

  struct Bad {
    int x, y, w, h;
  };
  // In turn: past the right edge (3 + 2 > 4), past the bottom (2 + 2 > 3), a negative start and an
  // empty width. Each is refused, not trimmed to fit.
  for (const Bad& c : {Bad{3, 0, 2, 1}, Bad{0, 2, 1, 2}, Bad{-1, 0, 1, 1}, Bad{0, 0, 0, 1}})
    EXPECT_FALSE(DDS::CopyRect(pixels.data(), 4, 3, c.x, c.y, out.data(), c.w, c.h, 4, 0, GL_BGRA))
        << c.x << "," << c.y << " " << c.w << "x" << c.h;

  // Blocks: the second block column of an 8 x 8 DXT1 level, bottom row first with flip.
  std::vector<unsigned char> blocks;
  // Block i has only pixel i of its top row black, so the black column names the block and its row
  // shows whether it was flipped.
  for (int i = 0; i < 4; ++i) append(blocks, block(kDXT1, kWhite, kBlack, static_cast<std::uint16_t>(1 << i)));
  std::vector<unsigned char> cut(16, 0);
  // Column 4 is the second block column, blocks 1 and 3, 16 bytes in all. The pixel size is passed
  // as 0 because the format sets the block size.
  ASSERT_TRUE(DDS::CopyRect(blocks.data(), 8, 8, 4, 0, cut.data(), 4, 8, 0, 1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT));
  // Old block 3 (pixel (3, 0) black) comes first, flipped: its black pixel on the bottom row.
  EXPECT_EQ(decode_pixel(kDXT1, cut.data(), 3, 3), kBlack);
  EXPECT_EQ(decode_pixel(kDXT1, cut.data(), 3, 0), kWhite);
  // The second block out is old block 1, its black pixel moved from the top row to the bottom one.
  EXPECT_EQ(decode_pixel(kDXT1, cut.data() + 8, 1, 3), kBlack);
  // A rectangle smaller than a block takes the block that holds it.
  ASSERT_TRUE(DDS::CopyRect(blocks.data(), 8, 8, 4, 4, cut.data(), 2, 2, 0, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT));
  // Pixel (4, 4) lies in block 3, which starts at byte 24; all 8 bytes are copied although only 2
  // x 2 pixels were asked for.
  EXPECT_EQ(std::memcmp(cut.data(), blocks.data() + 24, 8), 0);
  // Columns run from 0 to 7, so a start at 8 is already outside.
  EXPECT_FALSE(DDS::CopyRect(blocks.data(), 8, 8, 8, 0, cut.data(), 4, 4, 0, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT));
}

// The larger side decides and the base level counts: 5 goes 5, 2, 1, which is 3 levels, and 256
// takes 9 however small the other side is. No size gives no levels.
TEST(DDSLevels, FullChainCounts) {
  EXPECT_EQ(GetMipLevels(256, 64), 9);
  EXPECT_EQ(GetMipLevels(1, 1), 1);
  EXPECT_EQ(GetMipLevels(3, 5), 3);
  EXPECT_EQ(GetMipLevels(0, 0), 0);
}

// Fields are reached by number through one accessor per type. A number that belongs to another
// type gives null, so asking through the wrong accessor cannot return a pointer of the wrong kind.
TEST(DDSFields, AccessorsReachTheRecordMembers) {
  auto bytes = numbered_file(dxt(kDXT3, 8, 8, 2), 64 + 16);
  Image img = parse(bytes);
  ASSERT_NE(img, nullptr);
  DDS* r = img.get();
  EXPECT_EQ(DDSFieldPtr(r, 1), r->buffer);
  EXPECT_EQ(DDSFieldPtr(r, 9), r->dxt);
  EXPECT_EQ(DDSFieldPtr(r, 3), nullptr);
  // The order matters: the entry at id - 3 is the field that number must reach.
  const int* ints[] = {&r->width, &r->height, &r->depth, &r->mipmapcount, &r->pitch, &r->size};
  for (int id = 3; id <= 8; ++id) EXPECT_EQ(DDSFieldIntPtr(r, id), ints[id - 3]) << id;
  EXPECT_EQ(DDSFieldIntPtr(r, 9), nullptr);
  EXPECT_EQ(DDSFieldUIntPtr(r, 10), &r->format);
  EXPECT_EQ(*DDSFieldUIntPtr(r, 11), 4u);
  EXPECT_EQ(DDSFieldUIntPtr(r, 12), &r->target);
  EXPECT_EQ(DDSFieldUIntPtr(r, 3), nullptr);
  // A file of two levels has one further record, so index 0 is found and index 1 is past the end,
  // which gives null.
  EXPECT_EQ(DDSFieldListPtr(r, 2, 0), &r->mipmaps[0]);
  EXPECT_EQ(DDSFieldListPtr(r, 2, 1), nullptr);
  EXPECT_EQ(DDSFieldListPtr(r, 3, 0), nullptr);
  EXPECT_EQ(DDSFieldListPtr(nullptr, 2, 0), nullptr);
}

TEST(DDSBadInput, EveryTruncationAndLyingHeaderGivesNull) {
  // A cube map with a mip chain: cut short at every byte, it must never load.
  Header cube = dxt(kDXT5, 8, 8, 3);
  cube.caps2 = kCube;
  // A face is 64 bytes of base, then 16 each for 4 x 4 and 2 x 2, and six faces make 576 bytes
  // after the header.
  const auto whole = numbered_file(cube, 6 * (64 + 16 + 16));
  {
    auto copy = whole;
    // The whole file has to load first, or the nulls below would prove nothing about the cuts.
    ASSERT_NE(parse(copy), nullptr);
  }
  for (std::size_t n = 0; n < whole.size(); ++n) {
    std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    // Without spare room behind the cut, a read past the end leaves the allocation, where a memory
    // checker can see it.
    cut.shrink_to_fit();
    EXPECT_EQ(DDS::LoadDDS("", 0, cut.data(), cut.size()), nullptr) << n << " bytes";
  }
  // One level of 5 x 3 pixels at 4 bytes is exactly 60, so losing even the last byte must be
  // refused.
  const auto chain = numbered_file(bgra32(5, 3), 60);
  for (std::size_t n = 0; n < chain.size(); ++n) {
    std::vector<unsigned char> cut(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(DDS::LoadDDS("", 0, cut.data(), cut.size()), nullptr) << n << " bytes";
  }

  struct Case {
    const char* what;
    Header header;
  };
  // The header comes in by value, so each case changes its own copy.
  auto with = [](Header h, auto change) {
    change(h);
    return h;
  };
  // Several values are picked for integer limits: 0x80000000 is negative as a 32-bit int and all
  // ones is -1. DXT5 at 65536 x 65536 needs 16384 x 16384 blocks of 16 bytes, exactly 2 to the
  // 32nd, which would wrap to 0 in 32 bits and seem to fit any file.
  const Case cases[] = {
      {"wrong magic", with(dxt(kDXT1, 4, 4), [](Header& h) { h.magic = "DDT "; })},
      {"volume", with(dxt(kDXT1, 4, 4), [](Header& h) { h.caps2 = kVolume; })},
      {"unknown FourCC", dxt(0x31424752, 8, 8)},
      {"unknown FourCC of 65535 x 65535", dxt(0x31424752, 65535, 65535)},
      {"no FourCC, no RGB", with(bgr24(1, 1), [](Header& h) { h.pf_flags = 0; })},
      {"16 bits", with(bgr24(1, 1), [](Header& h) { h.bits = 16; })},
      {"24 bits with only the alpha flag", with(bgr24(1, 1), [](Header& h) { h.pf_flags = kAlphaPixels; })},
      {"width 0", dxt(kDXT1, 0, 4)},
      {"height 0", dxt(kDXT1, 4, 0)},
      {"width past any texture", dxt(kDXT1, 0x80000000u, 4)},
      {"height of all ones", dxt(kDXT1, 4, 0xffffffffu)},
      {"mip count of all ones", dxt(kDXT1, 4, 4, 0xffffffffu)},
      {"mip count 33", dxt(kDXT1, 4, 4, 33)},
      {"depth of a million", with(bgr24(1, 1), [](Header& h) { h.depth = 1000000; })},
      {"large sides, little data", dxt(kDXT5, 65536, 65536)},
  };
  for (const Case& c : cases) {
    // Plenty for the small images, 8 bytes being enough for one 4 x 4 DXT1 level, so a wrong magic
    // or a volume is refused for its header and not for missing data.
    auto bytes = numbered_file(c.header, 256);
    EXPECT_EQ(DDS::LoadDDS("", 0, bytes.data(), bytes.size()), nullptr) << c.what;
  }
  // The magic is compared without regard to case.
  auto lower = numbered_file(with(dxt(kDXT1, 4, 4), [](Header& h) { h.magic = "dds "; }), 8);
  EXPECT_NE(parse(lower), nullptr);

  auto fine = numbered_file(dxt(kDXT1, 4, 4), 8);
  // A pointer without a length cannot be checked against the header, so it is refused even though
  // the bytes behind it are a valid file.
  EXPECT_EQ(DDS::LoadDDS("", 0, fine.data(), 0), nullptr) << "memory without its length";
  EXPECT_EQ(DDS::LoadDDS("/nonexistent/folder/none.dds", 0, nullptr), nullptr);
  // A folder exists and may even open, but has no bytes to read as an image.
  EXPECT_EQ(DDS::LoadDDS(fs::temp_directory_path().string(), 0, nullptr), nullptr) << "a folder";
  // Freeing null must do nothing; the test passes by getting past this call.
  DDS::FreeDDS(nullptr, 1);
}

}  // namespace
