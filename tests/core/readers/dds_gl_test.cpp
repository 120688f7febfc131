// Tests of the core DDS uploads under GL: every level of each format read back against the colours
// decoded from the file's own bytes, a drawn quad, cube faces in order, frame strips, and the
// core texture loader on DDS files.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/material/texture.h"
#include "engine/core/readers/dds.h"
#include "tests/core/readers/dds_test_files.h"
#include "tests/support/gl_context.h"

namespace {

namespace fs = std::filesystem;
using namespace ddstest;

// Makes unique_ptr give the image back through DDS::FreeDDS instead of delete, also when a failed
// ASSERT leaves the test early.
struct FreeImage {
  void operator()(DDS* d) const { DDS::FreeDDS(d, 1); }
};
using Image = std::unique_ptr<DDS, FreeImage>;

// GLEW fills this flag when it is initialised against a context, so the answer counts only once
// the fixture has one.
bool s3tc() { return GLEW_EXT_texture_compression_s3tc != 0; }
// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the test running. Tests that mix compressed and plain files skip single cases with
// continue instead.
#define NEEDS_S3TC() \
  if (!s3tc()) GTEST_SKIP() << "the driver offers no S3TC (GL_EXT_texture_compression_s3tc)"

// One level as GL gives it back, four bytes to a pixel and no gaps between rows. A level GL does
// not have keeps width 0 and an empty rgba, so at must not be called on it.
struct Level {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  Rgba at(int x, int y) const {
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// The texture is bound at bind, but sizes and pixels are asked of image_target: the two are equal
// for a 2D texture, while a cube map needs one of its faces there. Binding point bind is left at
// 0, so a caller that goes on using the texture must bind it again.
Level read_level(GLenum bind, GLuint name, GLenum image_target, int level) {
  Level l;
  glBindTexture(bind, name);
  glGetTexLevelParameteriv(image_target, level, GL_TEXTURE_WIDTH, &l.width);
  glGetTexLevelParameteriv(image_target, level, GL_TEXTURE_HEIGHT, &l.height);
  if (l.width > 0 && l.height > 0) {
    l.rgba.assign(static_cast<std::size_t>(l.width) * l.height * 4, 0);
    // Level::at expects rows without padding. With an alignment of 8, a row of 3 pixels would take
    // 16 bytes instead of 12 and run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(image_target, level, GL_RGBA, GL_UNSIGNED_BYTE, l.rgba.data());
  }
  glBindTexture(bind, 0);
  return l;
}

// The colour the file holds at (x, y) of a level: decoded from its block, or its pixel bytes.
Rgba file_pixel(const Header& h, const DDS& level, int x, int y) {
  if (h.pf_flags & kFourCC) {
    const int block = h.fourcc == kDXT1 ? 8 : 16;
    // Blocks cover 4 x 4 pixels and a partial one counts whole. In a level 12 wide there are 3
    // across, so pixel (9, 5) lies in block 1 * 3 + 2 = 5, at (1, 1) inside it.
    const int across = (level.width + 3) / 4;
    return decode_pixel(h.fourcc, level.dxt + block * ((y / 4) * across + x / 4), x % 4, y % 4);
  }
  const int bpp = static_cast<int>(h.bits / 8);
  const unsigned char* p = level.dxt + (static_cast<std::size_t>(y) * level.width + x) * bpp;
  // The masks describe a little-endian value: red at 0xff0000 is the third byte, so the bytes run
  // blue, green, red. A pixel of three bytes counts as opaque, as GL reads it back.
  const bool bgr = h.red == 0xff0000;
  Rgba c{bgr ? p[2] : p[0], p[1], bgr ? p[0] : p[2], bpp == 4 ? p[3] : 255};
  return c;
}

// make_file picks from here by index, so the order matters: 0 to 2 are the primaries and 3 is
// white.
const Rgba kPalette[] = {kRed, kGreen, kBlue, kWhite, kYellow};

// A file of the header and every level it announces, blocks or pixels varying from place to place.
std::vector<unsigned char> make_file(const Header& h, int faces = 1) {
  auto bytes = header_bytes(h);
  // A count of 0 and a count of 1 both mean the base level alone.
  const int levels = h.mip_count == 0 ? 1 : static_cast<int>(h.mip_count);
  // Goes on counting over levels and faces, so the content shifts from one to the next and a level
  // read from the wrong place shows up as wrong colours.
  int seed = 0;
  // The file holds a face with its whole chain before the next face begins, not all the base
  // levels first.
  for (int f = 0; f < faces; ++f) {
    int w = static_cast<int>(h.width), ht = static_cast<int>(h.height);
    for (int l = 0; l < levels; ++l) {
      if (h.pf_flags & kFourCC) {
        append(bytes, dxt_level(w, ht, [&](int i) {
                 // Sums that leave 3 when divided by 4 give white, the rest go round the
                 // primaries: 0, 1, 2, 3, 4 become red, green, blue, white, green.
                 const Rgba c0 = kPalette[(seed + i) % 4 == 3 ? 3 : (seed + i) % 3];
                 // The mask has one bit per pixel, row by row. 0x8421 sets bits 0, 5, 10 and 15,
                 // the diagonal; shifted by one it loses its top bit in the cast and leaves
                 // 0x0842, the pixels just right of the diagonal. Neither pattern looks the same
                 // upside down, so a flipped block is noticed.
                 return block(h.fourcc, kWhite == c0 ? kWhite : c0, kBlack, static_cast<std::uint16_t>(0x8421 << (i % 2)),
                              238, 68);
               }));
      } else {
        const int bpp = static_cast<int>(h.bits / 8);
        // Channels lie 90 apart and neighbours 40, so swapped channels or a shifted row give other
        // values: with seed 0, pixel (1, 0) is 40, 130, 220.
        append(bytes, pixel_level(w, ht, bpp, [&](int x, int y, int k) { return (seed * 31 + x * 40 + y * 70 + k * 90) & 255; }));
      }
      ++seed;
      // Sides halve rounding down but stop at 1, so 8 x 4 goes on as 4 x 2, 2 x 1 and 1 x 1.
      w = std::max(1, w / 2), ht = std::max(1, ht / 2);
    }
  }
  return bytes;
}

// The sizes are compared first because both pixel readers index by them without a check. An ASSERT
// here ends only this function: the calling test is marked failed but goes on to its next level.
void expect_level_matches(const Header& h, const DDS& record, const Level& got, const std::string& what) {
  ASSERT_EQ(got.width, record.width) << what;
  ASSERT_EQ(got.height, record.height) << what;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      Rgba want = file_pixel(h, record, x, y);
      // DXT1 goes up as a format without alpha, for which GL gives back 255 whatever the block
      // decodes to. The flag is tested as well because fourcc means nothing in an uncompressed
      // header.
      if (h.fourcc == kDXT1 && (h.pf_flags & kFourCC)) want.a = 255;
      ASSERT_EQ(got.at(x, y), want) << what << " at " << x << "," << y;
    }
}

// Gives a test a folder of its own and clears up what it made: raw GL names through names_, and
// core textures by comparing Texture::tex_list with the snapshot in before_. Textures that were
// there before the test stay.
class DDSUpload : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process number and test name keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() / ("tarnel_dds_" + std::to_string(getpid()) + "_" + info->name());
    fs::create_directories(dir_);
    before_.insert(Texture::tex_list.begin(), Texture::tex_list.end());
  }
  void TearDown() override {
    // The search starts over after each FreeTexture, as the call may change the list and leave an
    // old iterator dangling. The guard ends the loop if a texture stays listed.
    for (int guard = 0; guard < 100; ++guard) {
      auto it = std::find_if(Texture::tex_list.begin(), Texture::tex_list.end(),
                             [&](Texture* t) { return !before_.count(t); });
      if (it == Texture::tex_list.end()) break;
      (*it)->FreeTexture();
    }
    for (GLuint n : names_) glDeleteTextures(1, &n);
    // With an error code, a folder that cannot be removed does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Leaves the new texture bound, which the tests count on: the DDS calls take no texture name and
  // work on whatever is bound.
  GLuint NewName(GLenum bind) {
    GLuint n = 0;
    glGenTextures(1, &n);
    glBindTexture(bind, n);
    names_.push_back(n);
    return n;
  }
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = (dir_ / name).string();
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(write_file(path, bytes));
    return path;
  }
  fs::path dir_;
  std::vector<GLuint> names_;
  std::set<Texture*> before_;
};

struct UploadCase {
  const char* what;
  Header header;
};

TEST_F(DDSUpload, EveryLevelReadsBackAsTheFileHoldsIt) {
  const UploadCase cases[] = {
      {"DXT1 8x8, 3 levels", dxt(kDXT1, 8, 8, 3)},
      {"DXT3 8x4, 4 levels", dxt(kDXT3, 8, 4, 4)},
      {"DXT5 8x8, 4 levels", dxt(kDXT5, 8, 8, 4)},
      {"DXT1 12x4 without levels", dxt(kDXT1, 12, 4)},
      {"BGR 3x3 to 1x1", [] { Header h = bgr24(3, 3); h.mip_count = 2; return h; }()},
      {"RGB 5x2", rgb24(5, 2)},
      {"BGRA 5x3 to 1x1", [] { Header h = bgra32(5, 3); h.mip_count = 3; return h; }()},
      {"RGBA 2x2", rgba32(2, 2)},
  };
  for (const UploadCase& c : cases) {
    // Leaves out only this case, so the uncompressed formats are still tested on a driver without
    // S3TC.
    const bool compressed = c.header.pf_flags & kFourCC;
    if (compressed && !s3tc()) continue;
    auto bytes = make_file(c.header);
    // The image points into bytes instead of copying them, so bytes must stay alive and unmoved as
    // long as img is used.
    Image img(DDS::LoadDDS("", 0, bytes.data(), bytes.size()));
    ASSERT_NE(img, nullptr) << c.what;
    // The same image goes up twice, into a new texture each time: first its base level alone, then
    // with its chain.
    for (int mipmaps : {0, 1}) {
      const GLuint name = NewName(GL_TEXTURE_2D);
      DDS::TextureParameters(img.get(), 9);
      DDS::UploadTexture2D(img.get(), mipmaps);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
      expect_level_matches(c.header, *img, read_level(GL_TEXTURE_2D, name, GL_TEXTURE_2D, 0), c.what);
      // mipmapcount leaves out the base level, so GL level l is the record mipmaps[l - 1]. A file
      // of 3 levels has a count of 2.
      const int levels = mipmaps ? img->mipmapcount : 0;
      for (int l = 1; l <= levels; ++l)
        expect_level_matches(c.header, img->mipmaps[static_cast<std::size_t>(l - 1)],
                             read_level(GL_TEXTURE_2D, name, GL_TEXTURE_2D, l),
                             std::string(c.what) + " level " + std::to_string(l));
      GLint max_level = -1;
      // read_level has unbound the texture, so it is bound again for the queries below.
      glBindTexture(GL_TEXTURE_2D, name);
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max_level);
      // GL's default maximum is 1000, which would make a short chain incomplete under mipmapped
      // filtering; the upload has to lower it to the last level it sent.
      EXPECT_EQ(max_level, levels) << c.what;
      GLint width = 0;
      // GL answers 0 for the width of a level that was never given.
      glGetTexLevelParameteriv(GL_TEXTURE_2D, levels + 1, GL_TEXTURE_WIDTH, &width);
      EXPECT_EQ(width, 0) << c.what << ": a level past the last one uploaded";
      glBindTexture(GL_TEXTURE_2D, 0);
    }
  }
  GLint alignment = 0;
  // A row of three BGR pixels is 9 bytes, which GL would take for 12 at its default alignment of
  // 4. The upload needs another setting for such rows but must not leave it to later uploads.
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4) << "the unpack alignment comes back";
}

// A 256 x 256 file listing 12 levels uploads 9 further ones, the last a 1 x 1 level at level 9.
TEST_F(DDSUpload, FurtherLevelsStopAtAFullChain) {
  NEEDS_S3TC();
  auto bytes = make_file(dxt(kDXT1, 256, 256, 12));
  Image img(DDS::LoadDDS("", 0, bytes.data(), bytes.size()));
  ASSERT_NE(img, nullptr);
  // The parse keeps all 11 levels after the base; it is the upload that stops early. Halving 256
  // reaches 1 at level 8, level 9 is 1 x 1 once more, and levels 10 and 11 of the file are left
  // out.
  EXPECT_EQ(img->mipmapcount, 11);
  const GLuint name = NewName(GL_TEXTURE_2D);
  DDS::UploadTexture2D(img.get(), 1);
  GLint w9 = 0, w10 = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 9, GL_TEXTURE_WIDTH, &w9);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 10, GL_TEXTURE_WIDTH, &w10);
  EXPECT_EQ(w9, 1);
  EXPECT_EQ(w10, 0);
  (void)name;
}

// A single-level file under the default flags (mipmapped filtering) is drawn with its colours, not
// left as an incomplete texture.
TEST_F(DDSUpload, CoreLoaderDrawsASingleLevelFile) {
  NEEDS_S3TC();
  auto bytes = header_bytes(dxt(kDXT1, 8, 8));
  const Rgba corners[4] = {kRed, kGreen, kBlue, kYellow};  // blocks in reading order
  // A mask of 0 gives all 16 pixels the block's first colour. The yellow entry is written as
  // white, which is what the bottom right is checked for.
  for (const Rgba& c : corners) append(bytes, block(kDXT1, c == kYellow ? kWhite : c, kBlack, 0));
  Texture* t = Texture::LoadTexture(Write("quads.dds", bytes), 9);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 8);
  EXPECT_EQ(t->format, GL_COMPRESSED_RGB_S3TC_DXT1_EXT);

  // Saves the enables, viewport and matrix mode, but not the matrices themselves, which are pushed
  // one by one below.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  // The quad is drawn by the fixed pipeline, which a bound program would replace.
  glUseProgram(0);
  glViewport(0, 0, gltest::kWidth, gltest::kHeight);
  for (GLenum cap : {GL_DEPTH_TEST, GL_LIGHTING, GL_BLEND, GL_CULL_FACE, GL_FOG, GL_ALPHA_TEST, GL_SCISSOR_TEST})
    glDisable(cap);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel, so the corners below cover the whole window.
  glOrtho(0, gltest::kWidth, 0, gltest::kHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  // Takes the texel as it is, without the current colour mixed in.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // The image's first row at the top of the quad.
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(0, 0);
  glTexCoord2f(1, 1);
  glVertex2f(gltest::kWidth, 0);
  glTexCoord2f(1, 0);
  glVertex2f(gltest::kWidth, gltest::kHeight);
  glTexCoord2f(0, 0);
  glVertex2f(0, gltest::kHeight);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  // Each pop must happen in the mode its push was made in; the attributes come back last and
  // restore the matrix mode found at the start.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();

  // The samples keep away from the borders between blocks, where linear filtering mixes the
  // colours.
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(64, 192), 255, 0, 0, 2)) << "top left";
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(192, 192), 0, 255, 0, 2)) << "top right";
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(64, 64), 0, 0, 255, 2)) << "bottom left";
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(192, 64), 255, 255, 255, 2)) << "bottom right";
}

TEST_F(DDSUpload, CubeMapFacesInOrder) {
  for (const Header& base : {dxt(kDXT5, 4, 4, 3), [] { Header h = bgr24(3, 3); h.mip_count = 2; return h; }()}) {
    const bool compressed = base.pf_flags & kFourCC;
    if (compressed && !s3tc()) continue;
    Header h = base;
    h.caps2 = kCube;
    // Six chains in a row; with kCube in caps2 the header's mip count applies to each face.
    auto bytes = make_file(h, 6);
    Texture* t = Texture::LoadTexture(Write(compressed ? "cube5.dds" : "cube24.dds", bytes), 9);
    ASSERT_NE(t, nullptr);
    // The flags passed in were 9: the loader adds the cube flag from what the file says.
    EXPECT_TRUE(t->flags & Texture::kCubeMap);
    // A second parse of the same bytes gives the records to compare with, as the texture itself is
    // only known through GL.
    Image img(DDS::LoadDDS("", 0, bytes.data(), bytes.size()));
    ASSERT_NE(img, nullptr);
    for (int f = 0; f < 6; ++f) {
      const DDS& face = img->mipmaps[static_cast<std::size_t>(f)];
      // GL numbers the six face targets one after the other from +X, in the order a DDS file
      // stores them.
      const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + f;
      expect_level_matches(h, face, read_level(GL_TEXTURE_CUBE_MAP, t->texture, target, 0),
                           "face " + std::to_string(f));
      for (int l = 1; l <= face.mipmapcount; ++l)
        expect_level_matches(h, face.mipmaps[static_cast<std::size_t>(l - 1)],
                             read_level(GL_TEXTURE_CUBE_MAP, t->texture, target, l),
                             "face " + std::to_string(f) + " level " + std::to_string(l));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// Frames cut from one file, each with its share of every level; a cube map on that road uploads
// nothing and reads no memory it has not got.
TEST_F(DDSUpload, FrameStripsAreCutFromEveryLevel) {
  for (const Header& h : {dxt(kDXT3, 16, 8, 2), [] { Header x = bgra32(6, 2); x.mip_count = 2; return x; }()}) {
    const bool compressed = h.pf_flags & kFourCC;
    if (compressed && !s3tc()) continue;
    auto bytes = make_file(h);
    // Frames are square with the strip's height: 16 x 8 holds exactly two, while 6 x 2 holds
    // three, of which the first two are loaded.
    const int fw = static_cast<int>(h.height);
    Texture* t = Texture::LoadAnimTexture(Write(compressed ? "strip3.dds" : "strip32.dds", bytes), 9, fw, fw, 0, 2);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->no_frames, 2);
    Image img(DDS::LoadDDS("", 0, bytes.data(), bytes.size()));
    for (int f = 0; f < 2; ++f)
      for (int l = 0; l <= 1; ++l) {
        const Level got = read_level(GL_TEXTURE_2D, t->frames[static_cast<std::size_t>(f)], GL_TEXTURE_2D, l);
        const DDS& src = l == 0 ? *img : img->mipmaps[0];
        // A frame shrinks with its level, and so does its start: frame 1 of the 16 x 8 strip
        // begins at x = 8 in the base and at x = 4 in level 1, which is 8 x 4.
        const int side = fw >> l;
        ASSERT_EQ(got.width, side) << f << " level " << l;
        for (int y = 0; y < side; ++y)
          for (int x = 0; x < side; ++x) {
            // Both formats here carry alpha, so it is compared as decoded.
            Rgba want = file_pixel(h, src, f * side + x, y);
            ASSERT_EQ(got.at(x, y), want) << "frame " << f << " level " << l << " at " << x << "," << y;
          }
      }
  }

  Header cube = bgra32(2, 2);
  cube.caps2 = kCube;
  Texture* c = Texture::LoadAnimTexture(Write("cube.dds", make_file(cube, 6)), 9, 2, 2, 0, 2);
  ASSERT_NE(c, nullptr);
  // The texture and its frame names exist, but a width of 0 shows that no level was given: a cube
  // map's own record has no pixels to cut from, only its faces have.
  EXPECT_EQ(read_level(GL_TEXTURE_2D, c->frames[0], GL_TEXTURE_2D, 0).width, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DDSUpload, TextureParametersFollowTheFlagsOnTheImagesTarget) {
  struct Case {
    int flags;
    GLint mag, min, wrap_s, wrap_t;
  };
  // The three sets tell the bits apart: 8 goes with linear, mipmapped filtering, 16 clamps across
  // and 32 clamps down. Where a bit is missing, nearest filtering or repeat is expected.
  const Case cases[] = {{9, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT, GL_REPEAT},
                        {1 | 16, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_REPEAT},
                        {8 | 32, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE}};
  Header h = bgr24(1, 1);
  h.caps2 = kCube;
  auto bytes = make_file(h, 6);
  Image img(DDS::LoadDDS("", 0, bytes.data(), bytes.size()));
  ASSERT_NE(img, nullptr);
  for (const Case& c : cases) {
    for (GLenum bind : {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP}) {
      // A new texture starts from GL's defaults, so nothing set for the previous flags can make
      // this case pass.
      NewName(bind);
      // Without an image the 2D target is meant; with one, the image's own target decides, here
      // the cube map.
      DDS::TextureParameters(bind == GL_TEXTURE_2D ? nullptr : img.get(), c.flags);
      GLint v[4] = {};
      glGetTexParameteriv(bind, GL_TEXTURE_MAG_FILTER, &v[0]);
      glGetTexParameteriv(bind, GL_TEXTURE_MIN_FILTER, &v[1]);
      glGetTexParameteriv(bind, GL_TEXTURE_WRAP_S, &v[2]);
      glGetTexParameteriv(bind, GL_TEXTURE_WRAP_T, &v[3]);
      EXPECT_EQ(v[0], c.mag) << c.flags;
      EXPECT_EQ(v[1], c.min) << c.flags;
      EXPECT_EQ(v[2], c.wrap_s) << c.flags;
      EXPECT_EQ(v[3], c.wrap_t) << c.flags;
      glBindTexture(bind, 0);
    }
  }
}

}  // namespace
