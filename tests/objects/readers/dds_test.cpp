// Tests of the object layer's DDS images: the handle mirroring its core record, the pixmap loader
// and its list, and DDS textures loaded on both roads giving the same texture.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/material/texture.h"
#include "engine/objects/readers/dds.h"
#include "engine/core/readers/dds.h"
#include "platform/draw2d.h"
#include "platform/graphics.h"
#include "platform/pixmap.h"
#include "platform/stream.h"
#include "tests/core/readers/dds_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/draw2d_state.h"
#include "tests/support/gl_context.h"

namespace {

namespace fs = std::filesystem;
using namespace ddstest;
using Tex = std::shared_ptr<TTexture>;

// Whether the driver takes S3TC textures. Compressed cases are left out where it does not, since
// they could not be uploaded.
bool s3tc() { return GLEW_EXT_texture_compression_s3tc != 0; }

// A header followed by data_bytes of a fixed pattern: 5, 18, 31 and so on, modulo 256. As 13 is
// odd, 256 bytes in a row are all different, so data copied from a wrong offset does not match.
// The count is independent of the header, which allows files that are too short.
std::vector<unsigned char> numbered(const Header& h, std::size_t data_bytes) {
  auto bytes = header_bytes(h);
  for (std::size_t i = 0; i < data_bytes; ++i) bytes.push_back(static_cast<unsigned char>(i * 13 + 5));
  return bytes;
}

// A successful parse also puts an entry on TDDS::dds_list, which stays there until it is freed;
// the fixture's TearDown takes care of those left over.
std::shared_ptr<platform::Pixmap> load_from(const std::vector<unsigned char>& bytes) {
  platform::MemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return TPixmapLoaderDDS().LoadPixmap(stream);
}

struct Level {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};
// Reads one level back as RGBA, for which GL decodes compressed data. bind and target are the same
// for a 2D texture; for a cube map, bind is the whole map and target one face.
Level read_level(GLenum bind, GLuint name, GLenum target, int level) {
  Level l;
  glBindTexture(bind, name);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &l.width);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &l.height);
  // A level that does not exist has width 0 and leaves rgba empty, so two textures that both lack
  // it still compare as equal.
  if (l.width > 0) {
    l.rgba.resize(static_cast<std::size_t>(l.width) * l.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, l.rgba.data());
  }
  glBindTexture(bind, 0);
  return l;
}

// Each test works in a temporary folder of its own and against the list and map sizes found at its
// start. Those lists are shared by the whole process, so tests compare with the starting sizes and
// not with zero.
class DDSHandles : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    // A fatal failure here leaves SetUp and skips the test body, but TearDown still runs; the
    // members' initial values are what it then works with.
    ASSERT_NE(gltest::Window(), nullptr) << "no GL context";
    ObjectsTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("tarnel_tdds_" + std::to_string(getpid()) + "_" + info->name());
    fs::create_directories(dir_);
    saved_loader_ = TGlobal3D::Texture_Loader;
    listed_before_ = TDDS::dds_list.size();
    mapped_before_ = TDDS::dds_map.size();
  }
  void TearDown() override {
    while (TDDS::dds_list.size() > listed_before_) TDDS::dds_list.back()->FreeDDS();
    // Image records and their mipmap levels are in the map, so freeing the images must have
    // removed both kinds.
    EXPECT_EQ(TDDS::dds_map.size(), mapped_before_);
    // The guard ends the loop after 100 rounds even if freeing a texture does not shorten the
    // list.
    for (int guard = 0; guard < 100 && HandleRegistry::tex_list.size() > 0; ++guard)
      FreeTexture(HandleRegistry::tex_list.back());
    TGlobal3D::Texture_Loader = saved_loader_;
    std::error_code ec;
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    fs::remove_all(dir_, ec);
    ObjectsTest::TearDown();
  }
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string p = (dir_ / name).string();
    EXPECT_TRUE(write_file(p, bytes));
    return p;
  }
  fs::path dir_;
  int saved_loader_ = 1;
  std::size_t listed_before_ = 0, mapped_before_ = 0;
};

TEST_F(DDSHandles, TheHandleMirrorsItsRecord) {
  // Three DXT1 levels at 8 bytes a block: 8 x 8 takes four blocks (32 bytes), while 4 x 4 and 2 x
  // 2 take one block each.
  auto bytes = numbered(dxt(kDXT1, 8, 8, 3), 32 + 8 + 8);
  auto pixmap = load_from(bytes);
  ASSERT_NE(pixmap, nullptr);
  ASSERT_EQ(TDDS::dds_list.size(), listed_before_ + 1);
  const auto h = TDDS::dds_list.back();
  ASSERT_EQ(h->pixmap, pixmap);
  DDS* r = h->instance;
  EXPECT_EQ(TDDS::GetObject(r), h);
  EXPECT_EQ(TDDS::GetInstance(h), r);
  // Addresses are compared, not values: the handle's fields point into the record, which is why a
  // write through either side is seen by the other.
  EXPECT_EQ(h->width, &r->width);
  EXPECT_EQ(h->size, &r->size);
  EXPECT_EQ(h->format, &r->format);
  EXPECT_EQ(h->dxt, r->dxt);
  EXPECT_EQ(h->buffer, h->vdr_buffer.get());
  EXPECT_EQ(*h->width, 8);
  // The pitch of a compressed image counts a row of blocks: two blocks of 8 bytes.
  EXPECT_EQ(*h->pitch, 16);
  EXPECT_EQ(*h->components, 3u);
  EXPECT_EQ(h->IsCompressed(), 1);
  // Writes through the handle reach the record.
  *h->height = 9;
  EXPECT_EQ(r->height, 9);
  *h->height = 8;
  // Level 0 is the image itself, so three levels in the file leave two in this list, 4 and 2
  // pixels wide.
  ASSERT_EQ(h->mipmaps.size(), 2u);
  for (std::size_t p = 0; p < 2; ++p) {
    EXPECT_EQ(h->mipmaps[p]->instance, &r->mipmaps[p]);
    EXPECT_EQ(TDDS::GetObject(&r->mipmaps[p]), h->mipmaps[p]);
    EXPECT_EQ(*h->mipmaps[p]->width, 4 >> p);
  }
  // One entry for the image and one for each of its two mipmap levels.
  EXPECT_EQ(TDDS::dds_map.size(), mapped_before_ + 3);

  objtest::LogCapture log;
  h->DebugFields(2, 1);
  ASSERT_EQ(log.lines.size(), 13u);
  EXPECT_EQ(log.lines[0], "   DDS instance: " + TDDS::StringPtr(r));
  EXPECT_EQ(log.lines[3], "   width: 8");
  EXPECT_EQ(log.lines[8], "   size: 32");
  EXPECT_EQ(log.lines[12], "");

  // This extra reference keeps the level's handle alive past FreeDDS, so the test can see that it
  // was marked as gone and its pointers cleared.
  const auto level = h->mipmaps[0];
  h->FreeDDS();
  EXPECT_EQ(h->exists, 0);
  EXPECT_EQ(level->exists, 0);
  EXPECT_EQ(level->width, nullptr);
  EXPECT_EQ(TDDS::dds_list.size(), listed_before_);
  EXPECT_EQ(TDDS::dds_map.size(), mapped_before_);
  h->FreeDDS();  // twice frees once
  EXPECT_EQ(h->IsCompressed(), 0);
}

TEST_F(DDSHandles, PixmapsHoldLevelZeroAsTheFileHasIt) {
  // 64 x 64 DXT1: a 24-bit pixmap whose first 2048 bytes are the blocks.
  auto dxt1 = numbered(dxt(kDXT1, 64, 64), 2048);
  auto p = load_from(dxt1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->width(), 64);
  EXPECT_EQ(p->format(), platform::PF_RGB888);
  // The data begins at byte 128, after the four-byte magic and the 124-byte header. The 2048 bytes
  // are 16 x 16 blocks of 8, which fit well within the 64 x 64 x 3 bytes of the pixmap.
  EXPECT_EQ(std::memcmp(p->pixels(), dxt1.data() + 128, 2048), 0);
  // 32-bit BGRA: the file's bytes, blue first.
  auto bgra = numbered(bgra32(3, 2), 24);
  auto q = load_from(bgra);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->format(), platform::PF_RGBA8888);
  EXPECT_EQ(q->pitch(), 12);
  EXPECT_EQ(std::memcmp(q->pixels(), bgra.data() + 128, 24), 0);
  // A 1 x 1 DXT5 block is more than the pixmap holds; it is cut to the pixmap.
  auto tiny = numbered(dxt(kDXT5, 1, 1), 16);
  auto t = load_from(tiny);
  ASSERT_NE(t, nullptr);
  // Of the block's 16 bytes, the four that one pixel takes are compared.
  EXPECT_EQ(std::memcmp(t->pixels(), tiny.data() + 128, 4), 0);
  // Two loads leave two entries, the second file's last.
  ASSERT_EQ(TDDS::dds_list.size(), listed_before_ + 3);
  EXPECT_EQ(TDDS::dds_list.back()->pixmap, t);

  // Compressed widths round up to whole blocks: 64 pixels are 16 blocks of 8 bytes, and 5 pixels
  // are 2 blocks of 16. Without compression it is the width times the components, 10 * 4.
  EXPECT_EQ(TDDS::GetPitch(64, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0), 128);
  EXPECT_EQ(TDDS::GetPitch(10, GL_RGBA, 4), 40);
  EXPECT_EQ(TDDS::GetPitch(5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0), 32);
}

TEST_F(DDSHandles, RefusedAndBrokenStreams) {
  Header cube = bgr24(1, 1);
  cube.caps2 = kCube;
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    bool listed;  // parsed, refused as a pixmap, still listed
  };
  // An 8 x 8 DXT3 image needs four blocks of 16 bytes, so 63 is one byte short.
  auto truncated = numbered(dxt(kDXT3, 8, 8), 63);
  const Case cases[] = {
      {"cube map", numbered(cube, 18), true},
      {"unknown FourCC", numbered(dxt(0x30305844, 4, 4), 0), false},
      {"three bytes", {'D', 'D', 'S'}, false},
      {"data cut short", truncated, false},
      {"not a DDS", std::vector<unsigned char>(200, 'x'), false},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, because the cube map's entry stays on the list while the next
    // cases run.
    const std::size_t before = TDDS::dds_list.size();
    EXPECT_EQ(load_from(c.bytes), nullptr) << c.what;
    EXPECT_EQ(TDDS::dds_list.size(), before + (c.listed ? 1 : 0)) << c.what;
  }
}

// The same DDS file on both texture roads: the same size, format, flags and texels.
TEST_F(DDSHandles, BothRoadsGiveTheSameTexture) {
  Header cube = bgra32(2, 2);
  cube.caps2 = kCube;
  Header chain = bgr24(5, 3);
  chain.mip_count = 3;
  // data is the size of all faces or levels together: 6 * 16 for the cube, and 45 + 6 + 3 for the
  // chain of 5 x 3, 2 x 1 and 1 x 1 pixels. In flags, 9 is colour (1) with mipmaps (8). fw, fh and
  // count matter when count is above 1.
  struct Case {
    const char* name;
    Header header;
    std::size_t data;
    int flags, fw, fh, count;
    bool compressed;
  };
  const Case cases[] = {
      {"dxt1.dds", dxt(kDXT1, 8, 8, 4), 32 + 8 * 3, 9, 0, 0, 1, true},
      {"dxt5.DDS", dxt(kDXT5, 8, 4, 3), 32 + 16 * 2, 1, 0, 0, 1, true},
      {"bgr.dds", chain, 45 + 6 + 3, 9, 0, 0, 1, false},
      {"bgra_alpha.dds", bgra32(4, 4), 64, 1 | 2 | 4, 0, 0, 1, false},
      {"cube.dds", cube, 6 * 16, 9, 0, 0, 1, false},
      {"frames.dds", dxt(kDXT3, 16, 4), 64, 1, 4, 4, 3, true},
  };
  for (const Case& c : cases) {
    if (c.compressed && !s3tc()) continue;
    auto bytes = numbered(c.header, c.data);
    if (c.compressed)  // colour blocks whose first end colour packs above the second
      for (std::size_t i = 128; i < bytes.size(); i += (c.header.fourcc == kDXT1 ? 8 : 16)) {
        // A DXT1 block starts with its two end colours, a DXT3 or DXT5 block has 8 bytes of alpha
        // before them. Bytes 1 and 3 are the colours' high bytes, so 0xff against 0x01 puts the
        // first above the second. In DXT1 this order selects four opaque colours instead of three
        // and a transparent one.
        const std::size_t colour = i + (c.header.fourcc == kDXT1 ? 0 : 8);
        bytes[colour + 1] = 0xff;
        bytes[colour + 3] = 0x01;
      }
    const std::string path = Write(c.name, bytes);
    std::vector<Level> seen[2];
    int flags[2] = {}, format[2] = {}, width[2] = {};
    // The loader number, less one, is the index into seen, flags, format and width, which are
    // compared after both have run.
    for (int loader : {1, 2}) {
      TGlobal3D::Texture_Loader = loader;
      Tex t = c.count > 1 ? LoadAnimTexture(path, c.flags, c.fw, c.fh, 0, c.count) : LoadTexture(path, c.flags);
      ASSERT_TRUE(t) << c.name << " loader " << loader;
      flags[loader - 1] = *t->flags;
      format[loader - 1] = *t->format;
      width[loader - 1] = *t->width;
      const bool is_cube = *t->flags & Texture::kCubeMap;
      // A cube map has six faces; an ordinary texture is read at least once, even where its frame
      // count is 0.
      for (int f = 0; f < (is_cube ? 6 : std::max(1, *t->no_frames)); ++f) {
        const GLuint name = c.count > 1 ? t->frames()[f] : *t->texture;
        const GLenum bind = is_cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        // The six face targets are consecutive values, so adding f to the first reaches each of
        // them.
        const GLenum target = is_cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : GL_TEXTURE_2D;
        // Four levels are read whether they exist or not, so a level made on one road and missing
        // on the other shows as a difference.
        for (int l = 0; l < 4; ++l) seen[loader - 1].push_back(read_level(bind, name, target, l));
      }
      FreeTexture(t);
    }
    EXPECT_EQ(TDDS::dds_list.size(), listed_before_) << c.name << ": the loader freed its image";
    EXPECT_EQ(flags[0], flags[1]) << c.name;
    EXPECT_EQ(format[0], format[1]) << c.name;
    // Two zeros would agree as well, so the format must also be set; the width check below guards
    // the texels in the same way.
    EXPECT_NE(format[0], 0) << c.name;
    EXPECT_EQ(width[0], width[1]) << c.name;
    ASSERT_EQ(seen[0].size(), seen[1].size()) << c.name;
    ASSERT_GT(seen[0][0].width, 0) << c.name;
    for (std::size_t i = 0; i < seen[0].size(); ++i) {
      EXPECT_EQ(seen[0][i].width, seen[1][i].width) << c.name << " #" << i;
      EXPECT_EQ(seen[0][i].rgba, seen[1][i].rgba) << c.name << " #" << i;
    }
  }
  // Alpha from colour and the black mask reach the uploaded texels of a 32-bit file.
  TGlobal3D::Texture_Loader = 1;
  std::vector<unsigned char> two = header_bytes(bgra32(2, 1));
  // The bytes are in BGRA order, so the first pixel has red 90, green 60 and blue 30. Its expected
  // alpha of 60 is the mean of the three, in place of the file's 255. The black pixel must end
  // with alpha 0.
  append(two, {30, 60, 90, 255, 0, 0, 0, 255});
  Tex t = LoadTexture(Write("two.dds", two), 1 | 2 | 4);
  ASSERT_TRUE(t);
  const Level l = read_level(GL_TEXTURE_2D, *t->texture, GL_TEXTURE_2D, 0);
  ASSERT_EQ(l.rgba.size(), 8u);
  EXPECT_EQ(l.rgba[0], 90);
  EXPECT_EQ(l.rgba[2], 30);
  EXPECT_EQ(l.rgba[3], 60);
  EXPECT_EQ(l.rgba[7], 0);
  FreeTexture(t);
}

// A .dds name whose bytes another loader takes is that loader's image, paired with no DDS entry; a
// DDS file that nothing takes gives Null on the object road.
TEST_F(DDSHandles, DDSNamesThatAreNoDDSImage) {
  TGlobal3D::Texture_Loader = 1;
  auto stale = numbered(bgra32(2, 2), 16);
  // The earlier entry is the last on the list when the next file loads. A texture that simply took
  // the last entry would get this image's size and format, not those of the TGA.
  ASSERT_NE(load_from(stale), nullptr);  // an earlier image left listed
  // An 18-byte TGA header for one 24-bit pixel, then its three colour bytes.
  std::vector<unsigned char> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0x20, 10, 20, 30};
  Tex t = LoadTexture(Write("really_tga.dds", tga), 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(*t->width, 1);
  // 0 marks a texture that has no DDS format; the DDS files in the test above must give something
  // else.
  EXPECT_EQ(*t->format, 0);
  EXPECT_EQ(TDDS::dds_list.size(), listed_before_ + 1);
  FreeTexture(t);
  // 8 x 8 DXT1 needs 32 bytes of data, so one is missing.
  EXPECT_FALSE(LoadTexture(Write("cut.dds", numbered(dxt(kDXT1, 8, 8), 31)), 1));
  EXPECT_FALSE(LoadTexture((dir_ / "missing.dds").string(), 1));
  EXPECT_EQ(TDDS::dds_list.size(), listed_before_ + 1);
}

// DDS files as 2D images: drawn into the window and read back, compressed textures handed to the
// image as they are or read back into its pixmap, and the animation cells.
class DDSImages : public DDSHandles {
 protected:
  void SetUp() override {
    DDSHandles::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be looked
    // for here before the window is used.
    if (HasFatalFailure()) return;
    graphics_ = std::make_unique<platform::Graphics>(gltest::Window());
    platform::SetGraphics(graphics_.get());
    gltest::ResetDraw2D();
  }
  void TearDown() override {
    // Tests turn this process-wide switch off, and later ones count on finding it at 1.
    platform::PixmapTakesCompressedTextures() = 1;
    // The platform's pointer is cleared before the object it points to is destroyed.
    platform::SetGraphics(nullptr);
    graphics_.reset();
    DDSHandles::TearDown();
  }
  // The pixel at (x, y) from the window's top-left corner.
  static gltest::Rgba At(int x, int y) { return gltest::ReadPixel(x, gltest::kHeight - 1 - y); }
  static ::testing::AssertionResult Shows(int x, int y, const Rgba& c) {
    return gltest::ColorNear(At(x, y), c.r, c.g, c.b, 2) << " at " << x << ", " << y;
  }
  std::unique_ptr<platform::Graphics> graphics_;
};

// A DXT1 strip of 4 x 4 blocks, one flat colour each.
std::vector<unsigned char> dxt1_strip(int across, int down, const std::vector<Rgba>& colours) {
  auto bytes = header_bytes(dxt(kDXT1, 4 * across, 4 * down));
  // Blocks run across, then down, and the colours start again from the first when there are fewer
  // of them than blocks.
  for (int i = 0; i < across * down; ++i) append(bytes, block(kDXT1, colours[i % colours.size()], kBlack, 0));
  return bytes;
}

// One colour for each cell of a 4 x 2 strip, so cell n shows kCells[n].
const std::vector<Rgba> kCells = {kRed, kGreen, kBlue, kWhite, kYellow, {255, 0, 255, 255}, {0, 255, 255, 255},
                                  kBlack};

TEST_F(DDSImages, DXT1AndUncompressedFilesDrawAsImages) {
  // 2 x 2 BGR pixels: red, green / blue, white.
  std::vector<unsigned char> bgr = header_bytes(bgr24(2, 2));
  // Three bytes a pixel with blue first and no padding between rows: 0, 0, 255 is red.
  append(bgr, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255});
  const std::string bgr_path = Write("bgr.dds", bgr);
  const std::string dxt_path = Write("dxt1.dds", dxt1_strip(2, 1, {kRed, kGreen}));
  // With 1 the image may keep the compressed texture it is handed; with 0 the pixels are read back
  // into its pixmap. What is drawn must be the same.
  for (int takes : {1, 0}) {
    platform::PixmapTakesCompressedTextures() = takes;
    objtest::LogCapture log;
    if (s3tc()) {
      auto image = LoadImageDDS(dxt_path, 0);
      ASSERT_NE(image, nullptr) << takes;
      EXPECT_EQ(image->width(), 8);
      EXPECT_EQ(image->height(), 4);
      const GLuint name = image->FrameTexture(0);
      ASSERT_NE(name, 0u);
      GLint compressed = 0;
      glBindTexture(GL_TEXTURE_2D, name);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
      EXPECT_EQ(compressed, takes) << "a handed-over texture stays compressed";
      if (!takes) {
        // Read back into the pixmap, decoded.
        EXPECT_EQ(image->GetPixmap(0)->ReadPixel(1, 1), 0xFFFF0000u);
        EXPECT_EQ(image->GetPixmap(0)->ReadPixel(6, 2), 0xFF00FF00u);
      }
      platform::DrawImage(*image, 10, 20);
      EXPECT_TRUE(Shows(10, 20, kRed));
      EXPECT_TRUE(Shows(13, 23, kRed));
      EXPECT_TRUE(Shows(14, 20, kGreen));
      EXPECT_TRUE(Shows(17, 23, kGreen));
      // The image covers x from 10 to 17, so 18 is the first column outside and must still show
      // the background.
      EXPECT_TRUE(Shows(18, 20, kBlack));
    }
    auto pixels = LoadImageDDS(bgr_path, 0);
    ASSERT_NE(pixels, nullptr) << takes;
    if (!takes) {
      EXPECT_EQ(pixels->GetPixmap(0)->ReadPixel(0, 0), 0xFFFF0000u) << "read back in the pixmap's order";
    }
    platform::DrawImage(*pixels, 40, 20);
    EXPECT_TRUE(Shows(40, 20, kRed));
    EXPECT_TRUE(Shows(41, 20, kGreen));
    EXPECT_TRUE(Shows(40, 21, kBlue));
    EXPECT_TRUE(Shows(41, 21, kWhite));

    EXPECT_EQ(TDDS::dds_list.size(), listed_before_) << "the images were freed";
    EXPECT_EQ(platform::PixmapHandOver().gl_texture, 0u);
    EXPECT_EQ(platform::PixmapHandOver().gl_format, 0);
    const auto note = std::count(log.lines.begin(), log.lines.end(), " Draw2d not compressed textures version");
    // One note for each image that is read back: two where the DXT1 file was loaded as well, one
    // where the driver left it out, none when textures are handed over.
    EXPECT_EQ(note, takes ? 0 : (s3tc() ? 2 : 1));
  }
}

TEST_F(DDSImages, FilesThatGiveNoDDSPixmapGiveNull) {
  Header cube = bgr24(1, 1);
  cube.caps2 = kCube;
  ASSERT_NE(load_from(numbered(bgra32(2, 2), 16)), nullptr);  // an earlier image left listed
  std::vector<unsigned char> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0x20, 10, 20, 30};
  const std::string urls[] = {(dir_ / "missing.dds").string(), Write("cube.dds", numbered(cube, 18)),
                              Write("really_tga.dds", tga), Write("cut.dds", numbered(dxt(kDXT1, 8, 8), 31))};
  for (const std::string& url : urls) {
    objtest::LogCapture log;
    EXPECT_EQ(LoadImageDDS(url, 0), nullptr) << url;
    EXPECT_EQ(LoadAnimImageDDS(url, 1, 1, 0, 1, 0), nullptr) << url;
    // One line from each of the two loaders.
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), " No pixmap image loaded: " + url), 2) << url;
    EXPECT_EQ(TDDS::dds_list.size(), listed_before_ + 1) << url << ": only the earlier image is left";
  }
}

TEST_F(DDSImages, AnimationCellsRunAcrossThenDown) {
  if (!s3tc()) GTEST_SKIP() << "the driver has no S3TC textures";
  const std::string path = Write("cells.dds", dxt1_strip(4, 2, kCells));  // 4 across, 2 down
  struct Case {
    int first, count;
    bool fits;
  };
  // The strip has eight cells, so a range fits when first is not negative, count is at least 1 and
  // first + count is at most 8. 4 + 4 just fits and 5 + 4 does not; -1 + 2 fails on its start
  // although the sum is small.
  const Case cases[] = {{5, 4, false}, {4, 4, true}, {3, 3, true}, {0, 8, true}, {0, 9, false}, {7, 1, true},
                        {8, 1, false}, {-1, 2, false}, {0, 0, false}};
  for (const Case& c : cases) {
    auto image = LoadAnimImageDDS(path, 4, 4, c.first, c.count, 0);
    EXPECT_EQ(TDDS::dds_list.size(), listed_before_) << "freed either way: " << c.first << " + " << c.count;
    ASSERT_EQ(image != nullptr, c.fits) << c.first << " + " << c.count;
    if (!image) continue;
    ASSERT_EQ(image->frame_count(), c.count);
    EXPECT_EQ(image->width(), 4);
    for (int i = 0; i < c.count; ++i) {
      // Without clearing, a frame that drew nothing would leave the one before it to be read.
      glClear(GL_COLOR_BUFFER_BIT);
      platform::DrawImage(*image, 30, 30, i);
      // The point lies inside the 4 x 4 cell drawn at (30, 30). Frame i of the image is cell first
      // + i of the file.
      EXPECT_TRUE(Shows(31, 32, kCells[static_cast<std::size_t>(c.first + i)])) << c.first << " frame " << i;
    }
  }
  EXPECT_EQ(LoadAnimImageDDS(path, 0, 4, 0, 1, 0), nullptr) << "cells of no width";
  EXPECT_EQ(LoadAnimImageDDS(path, 4, 0, 0, 1, 0), nullptr) << "cells of no height";
  EXPECT_EQ(TDDS::dds_list.size(), listed_before_);

  // Read back into each frame when compressed textures are not taken.
  platform::PixmapTakesCompressedTextures() = 0;
  auto image = LoadAnimImageDDS(path, 4, 4, 2, 3, 0);
  ASSERT_NE(image, nullptr);
  for (int i = 0; i < 3; ++i) {
    const Rgba& c = kCells[static_cast<std::size_t>(2 + i)];
    // ReadPixel gives alpha in the top byte, then red, green and blue, so the expected colour is
    // packed in the same way.
    const std::uint32_t argb = 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 |
                               static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b);
    EXPECT_EQ(image->GetPixmap(i)->ReadPixel(2, 2), argb) << i;
  }
}

TEST_F(DDSImages, ImageParametersFollowTheImageFlags) {
  auto bytes = numbered(bgr24(1, 1), 3);
  ASSERT_NE(load_from(bytes), nullptr);
  const auto h = TDDS::dds_list.back();
  struct Case {
    int flags;
    GLint mag, min;
  };
  const Case cases[] = {{0, GL_NEAREST, GL_NEAREST},
                        {platform::FILTEREDIMAGE, GL_LINEAR, GL_LINEAR},
                        {platform::MIPMAPPEDIMAGE, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
                        {platform::FILTEREDIMAGE | platform::MIPMAPPEDIMAGE, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR}};
  GLuint name = 0;
  glGenTextures(1, &name);
  // ImageParameters takes no texture and acts on the bound one, so a scratch texture is bound for
  // all cases. Each case must set all the values it needs, as the ones before leave theirs behind.
  glBindTexture(GL_TEXTURE_2D, name);
  for (const Case& c : cases) {
    h->ImageParameters(c.flags);
    GLint mag = 0, min = 0, s = 0, t = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
    EXPECT_EQ(mag, c.mag) << c.flags;
    EXPECT_EQ(min, c.min) << c.flags;
    // A new texture repeats in both directions, so finding it clamped shows that the call set it.
    EXPECT_EQ(s, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(t, GL_CLAMP_TO_EDGE);
  }
  glDeleteTextures(1, &name);

  // Freeing an image resets the pixmap module's hand-over.
  platform::PixmapHandOver() = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 12345};
  h->FreeDDS();
  EXPECT_EQ(platform::PixmapHandOver().gl_format, 0);
  EXPECT_EQ(platform::PixmapHandOver().gl_texture, 0u);
}

}  // namespace
