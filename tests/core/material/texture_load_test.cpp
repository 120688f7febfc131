// Tests of texture loading: image files of each format drawn and read back, the cache, the flags that
// rewrite alpha, frame strips, cube maps, copies, and files that cannot be loaded.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene/global.h"
#include "engine/core/material/texture.h"
#include "engine/core/files/file.h"
#include "engine/core/flat/accessors.h"
#include "tests/support/gl_context.h"

namespace {

namespace fs = std::filesystem;

struct Rgba8 {
  unsigned char r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba8&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba8& c) {
  return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

// A packed RGBA image, rows from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> bytes;

  Image(int w, int h, const std::function<Rgba8(int x, int y)>& colour) : width(w), height(h), bytes(w * h * 4) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgba8 c = colour(x, y);
        unsigned char* p = &bytes[(y * w + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
      }
  }
};

enum class Format { kPng, kJpeg, kTga, kBmp };

bool write_image(const std::string& path, const Image& img, Format format) {
  std::vector<unsigned char> rgb;
  for (std::size_t i = 0; i < img.bytes.size(); i += 4) rgb.insert(rgb.end(), &img.bytes[i], &img.bytes[i] + 3);
  switch (format) {
    case Format::kPng:
      return stbi_write_png(path.c_str(), img.width, img.height, 4, img.bytes.data(), img.width * 4) != 0;
    case Format::kTga:
      return stbi_write_tga(path.c_str(), img.width, img.height, 4, img.bytes.data()) != 0;
    case Format::kBmp:
      return stbi_write_bmp(path.c_str(), img.width, img.height, 3, rgb.data()) != 0;
    case Format::kJpeg:
      return stbi_write_jpg(path.c_str(), img.width, img.height, 3, rgb.data(), 100) != 0;
  }
  return false;
}

// One mip level of a texture as GL holds it; row 0 is the first row uploaded.
struct Level {
  int width = 0, height = 0;
  std::vector<unsigned char> bytes;
  Rgba8 at(int x, int y) const {
    const unsigned char* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

Level read_back(GLenum bind_target, GLuint name, GLenum image_target, int level = 0) {
  Level l;
  glBindTexture(bind_target, name);
  glGetTexLevelParameteriv(image_target, level, GL_TEXTURE_WIDTH, &l.width);
  glGetTexLevelParameteriv(image_target, level, GL_TEXTURE_HEIGHT, &l.height);
  if (l.width <= 0 || l.height <= 0) return {};
  l.bytes.assign(static_cast<std::size_t>(l.width) * l.height * 4, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(image_target, level, GL_RGBA, GL_UNSIGNED_BYTE, l.bytes.data());
  glBindTexture(bind_target, 0);
  return l;
}

Level read_2d(GLuint name, int level = 0) { return read_back(GL_TEXTURE_2D, name, GL_TEXTURE_2D, level); }

int count_in(const std::vector<Texture*>& list, const Texture* t) {
  return static_cast<int>(std::count(list.begin(), list.end(), t));
}

struct DrawOptions {
  int size = gltest::kWidth;  // the quad covers size x size pixels from the lower left corner
  float uv_lo = 0, uv_hi = 1;
  bool blend = false;
  Rgba8 background = {0, 0, 0, 255};
};

// Draws the 2D texture on a quad, the image's top row at the quad's top, filtered and wrapped as the
// mesh renderer does for the texture's flags (8 trilinear with mipmaps, else nearest; 16 and 32
// clamp), with alpha testing for flag 4.
void draw_textured_quad(GLuint name, int flags, const DrawOptions& o = {}) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  glViewport(0, 0, gltest::kWidth, gltest::kHeight);
  for (GLenum cap : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_BLEND, GL_ALPHA_TEST,
                     GL_TEXTURE_CUBE_MAP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_STENCIL_TEST})
    glDisable(cap);
  for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
    glMatrixMode(mode);
    glPushMatrix();
    glLoadIdentity();
  }
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, gltest::kWidth, 0, gltest::kHeight, -1, 1);
  glClearColor(o.background.r / 255.0f, o.background.g / 255.0f, o.background.b / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);

  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, name);
  const bool mipmapped = flags & Texture::kMipmapped;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mipmapped ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (flags & Texture::kClampU) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (flags & Texture::kClampV) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  if (flags & Texture::kMasked) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.5f);
  }
  if (o.blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  const float s = static_cast<float>(o.size);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(o.uv_lo, o.uv_hi);
  glVertex2f(0, 0);
  glTexCoord2f(o.uv_hi, o.uv_hi);
  glVertex2f(s, 0);
  glTexCoord2f(o.uv_hi, o.uv_lo);
  glVertex2f(s, s);
  glTexCoord2f(o.uv_lo, o.uv_lo);
  glVertex2f(0, s);
  glEnd();
  glFinish();

  glBindTexture(GL_TEXTURE_2D, 0);
  for (GLenum mode : {GL_TEXTURE, GL_MODELVIEW, GL_PROJECTION}) {
    glMatrixMode(mode);
    glPopMatrix();
  }
  glPopAttrib();
}

// Frames of a strip or grid: each a solid colour of its own with a white top row, so that both the
// frame and the direction of its rows can be told from a read-back.
const Rgba8 kFrameColour[6] = {{200, 0, 0, 255},   {0, 200, 0, 255},   {0, 0, 200, 255},
                               {200, 200, 0, 255}, {0, 200, 200, 255}, {200, 0, 200, 255}};
const Rgba8 kMarker = {255, 255, 255, 255};

Image frame_image(int per_row, int rows, int size) {
  return Image(per_row * size, rows * size, [=](int x, int y) {
    if (y % size == 0) return kMarker;
    return kFrameColour[(y / size) * per_row + x / size];
  });
}

// True when the level holds frame f: the marker row first, or last when the rows were reversed.
::testing::AssertionResult holds_frame(const Level& l, int f, int size, bool reversed) {
  if (l.width != size || l.height != size)
    return ::testing::AssertionFailure() << "level of " << l.width << " x " << l.height << ", not " << size;
  const int marker_row = reversed ? size - 1 : 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Rgba8 want = y == marker_row ? kMarker : kFrameColour[f];
      if (!(l.at(x, y) == want))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << l.at(x, y) << ", frame " << f << " has " << want;
    }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult holds_image(const Level& l, const Image& img) {
  if (l.width != img.width || l.height != img.height)
    return ::testing::AssertionFailure() << "level of " << l.width << " x " << l.height;
  if (l.bytes != img.bytes) return ::testing::AssertionFailure() << "the pixels differ";
  return ::testing::AssertionSuccess();
}

// The default cube tables: frames 0 to 5 become -X, +Z, +X, -Z, +Y, -Y.
const GLenum kDefaultFaces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                                 GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                                 GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};

class TextureLoad : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    if (HasFatalFailure()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("tarnel_texload_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    saved_filters_ = Texture::texture_filters;
    Texture::texture_filters.clear();
    std::memcpy(saved_frames_, Global::cube_frames, sizeof saved_frames_);
    std::memcpy(saved_faces_, Global::cube_faces, sizeof saved_faces_);
    saved_flip_ = Global::cube_flip;
    Global::TextureFrames(0, 1, 2, 3, 4, 5);
    Global::TextureFaces(0, 1, 2, 3, 4, 5);
    Global::CubemapFlip(1);
    before_.insert(Texture::tex_list.begin(), Texture::tex_list.end());
    all_before_ = Texture::tex_list_all.size();
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  void TearDown() override {
    // Every texture these loads made, freed as a world clear would: the first one left, until none is.
    for (int guard = 0; guard < 1000; ++guard) {
      auto it = std::find_if(Texture::tex_list.begin(), Texture::tex_list.end(),
                             [&](Texture* t) { return !before_.count(t); });
      if (it == Texture::tex_list.end()) break;
      (*it)->FreeTexture();
    }
    Texture::texture_filters = saved_filters_;
    std::memcpy(Global::cube_frames, saved_frames_, sizeof saved_frames_);
    std::memcpy(Global::cube_faces, saved_faces_, sizeof saved_faces_);
    Global::cube_flip = saved_flip_;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::string Write(const std::string& name, const Image& img, Format format = Format::kPng) {
    const std::string p = Path(name);
    EXPECT_TRUE(write_image(p, img, format)) << p;
    return p;
  }

  std::string WriteBytes(const std::string& name, const std::string& bytes) {
    const std::string p = Path(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  fs::path dir_;
  std::vector<Texture::Filter> saved_filters_;
  int saved_frames_[6] = {}, saved_faces_[6] = {}, saved_flip_ = 1;
  std::set<Texture*> before_;
  std::size_t all_before_ = 0;
};

// Quadrants: red top left, green top right, blue bottom left, white bottom right.
Image quadrants(int size) {
  return Image(size, size, [=](int x, int y) -> Rgba8 {
    const bool right = x >= size / 2, bottom = y >= size / 2;
    if (!bottom) return right ? Rgba8{0, 255, 0, 255} : Rgba8{255, 0, 0, 255};
    return right ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 255, 255};
  });
}

TEST_F(TextureLoad, EachImageFormatSamplesItsColoursWhereTheyBelong) {
  struct Case {
    const char* name;
    Format format;
    int tolerance;
  };
  const Case cases[] = {
      {"quad.png", Format::kPng, 0},
      {"quad.jpg", Format::kJpeg, 12},
      {"quad.tga", Format::kTga, 0},
      {"quad.bmp", Format::kBmp, 0},
  };
  const Image img = quadrants(32);
  for (const Case& c : cases) {
    const std::string path = Write(c.name, img, c.format);
    Texture* t = Texture::LoadTexture(path, 0);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_NE(t->texture, 0u) << c.name;
    EXPECT_EQ(t->file, path);
    EXPECT_EQ(t->width, 32) << c.name;
    EXPECT_EQ(t->height, 32) << c.name;
    EXPECT_EQ(t->no_frames, 1) << c.name;
    EXPECT_TRUE(t->frames.empty()) << c.name;
    EXPECT_EQ(count_in(Texture::tex_list, t), 1) << c.name;
    EXPECT_EQ(count_in(Texture::tex_list_all, t), 1) << c.name;
    if (c.tolerance == 0) {
      EXPECT_TRUE(holds_image(read_2d(t->texture), img)) << c.name;
    }

    draw_textured_quad(t->texture, t->flags);
    const int tol = c.tolerance + 1;
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(64, 192), 255, 0, 0, tol)) << c.name << " top left";
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(192, 192), 0, 255, 0, tol)) << c.name << " top right";
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(64, 64), 0, 0, 255, tol)) << c.name << " bottom left";
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(192, 64), 255, 255, 255, tol)) << c.name << " bottom right";
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureLoad, MipmapsAreBuiltAndSampledWhenMinified) {
  // One-pixel checks of red and blue: every level below the first is their mean.
  const Image checks(16, 16, [](int x, int y) { return (x + y) % 2 ? Rgba8{0, 0, 255, 255} : Rgba8{255, 0, 0, 255}; });
  Texture::TextureFilter("", 9);
  Texture* t = Texture::LoadTexture(Write("checks.png", checks), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->flags, 9);
  for (int level = 1; level <= 4; ++level) {
    const Level l = read_2d(t->texture, level);
    ASSERT_EQ(l.width, 16 >> level) << level;
    EXPECT_TRUE(gltest::ColorNear({l.at(0, 0).r, l.at(0, 0).g, l.at(0, 0).b, 255}, 128, 0, 128, 2)) << level;
  }

  // A 16 x 16 texture on 4 x 4 pixels: with the mipmapped flag the mean, without it one of the checks.
  draw_textured_quad(t->texture, t->flags, {.size = 4});
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(1, 2), 128, 0, 128, 12));
  draw_textured_quad(t->texture, t->flags & ~Texture::kMipmapped, {.size = 4});
  const gltest::Rgba p = gltest::ReadPixel(1, 2);
  EXPECT_TRUE(gltest::ColorNear(p, 255, 0, 0, 1) || gltest::ColorNear(p, 0, 0, 255, 1)) << p;
}

TEST_F(TextureLoad, ClampFlagsStopTheTextureRepeating) {
  // Left half red, right half blue, drawn with coordinates from -1 to 2: three images across.
  const Image halves(8, 8, [](int x, int) { return x < 4 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 255, 255}; });
  const std::string path = Write("halves.png", halves);
  struct Case {
    int flags;
    bool red_at_left_third_right_half;
  };
  for (const Case& c : {Case{0, false}, Case{Texture::kClampU | Texture::kClampV, true}}) {
    Texture* t = Texture::LoadTexture(path, c.flags);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->flags, c.flags);
    draw_textured_quad(t->texture, t->flags, {.uv_lo = -1, .uv_hi = 2});
    // Window x 64 is u = -0.25: the right half of a repeated image, or the clamped left edge.
    const int red = c.red_at_left_third_right_half ? 255 : 0;
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(64, 128), red, 0, 255 - red, 1)) << c.flags;
    // The middle image is the same either way.
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(100, 128), 255, 0, 0, 1)) << c.flags;
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(160, 128), 0, 0, 255, 1)) << c.flags;
  }
}

TEST_F(TextureLoad, AlphaAndMaskFlagsRewriteTheAlpha) {
  const Rgba8 pixels[4] = {{30, 60, 90, 255}, {0, 0, 0, 200}, {255, 255, 255, 17}, {10, 0, 0, 128}};
  const std::string path = Write("alpha.png", Image(4, 1, [&](int x, int) { return pixels[x]; }));
  struct Case {
    int flags;
    int alpha[4];  // flag 2: the integer part of a third of red + green + blue; flag 4: black clear
  };
  const Case cases[] = {
      {0, {255, 200, 17, 128}},
      {Texture::kAlpha, {60, 0, 255, 3}},
      {Texture::kMasked, {255, 0, 17, 128}},
      {Texture::kAlpha | Texture::kMasked, {60, 0, 255, 3}},
  };
  for (const Case& c : cases) {
    Texture* t = Texture::LoadTexture(path, c.flags);
    ASSERT_NE(t, nullptr) << c.flags;
    const Level l = read_2d(t->texture);
    ASSERT_EQ(l.width, 4);
    for (int x = 0; x < 4; ++x) {
      const Rgba8 p = l.at(x, 0);
      EXPECT_EQ(p.a, c.alpha[x]) << "flags " << c.flags << ", pixel " << x;
      EXPECT_EQ(p.r, pixels[x].r) << "the colour stays";
      EXPECT_EQ(p.b, pixels[x].b) << "the colour stays";
    }
  }
}

TEST_F(TextureLoad, MaskedAndAlphaTexturesDrawAsTheirAlphaSays) {
  // Masked: the black left half is not drawn, so the blue background shows there.
  const Image masked(8, 8, [](int x, int) { return x < 4 ? Rgba8{0, 0, 0, 255} : Rgba8{255, 255, 0, 255}; });
  Texture* m = Texture::LoadTexture(Write("masked.png", masked), Texture::kMasked);
  ASSERT_NE(m, nullptr);
  draw_textured_quad(m->texture, m->flags, {.background = {0, 0, 255, 255}});
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(64, 128), 0, 0, 255, 1));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(192, 128), 255, 255, 0, 1));

  // Alpha from colour, blended over black: grey 90 has alpha 90 and shows as 90 x 90 / 255.
  const Image greys(8, 8, [](int x, int) { return x < 4 ? Rgba8{90, 90, 90, 255} : Rgba8{255, 255, 255, 0}; });
  Texture* a = Texture::LoadTexture(Write("greys.png", greys), Texture::kAlpha);
  ASSERT_NE(a, nullptr);
  draw_textured_quad(a->texture, a->flags, {.blend = true});
  const int shown = 90 * 90 / 255;
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(64, 128), shown, shown, shown, 2));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(192, 128), 255, 255, 255, 1));
}

TEST_F(TextureLoad, TheCacheReusesByFileFlagsAndBlend) {
  const std::string path = Write("cached.png", quadrants(8));
  Texture* a = Texture::LoadTexture(path, 9);
  ASSERT_NE(a, nullptr);
  const GLuint name = a->texture;
  EXPECT_EQ(Texture::LoadTexture(path, 9), a);
  EXPECT_EQ(a->texture, name);
  EXPECT_EQ(count_in(Texture::tex_list, a), 1);
  EXPECT_EQ(count_in(Texture::tex_list_all, a), 2);

  Texture* other_flags = Texture::LoadTexture(path, 8);
  ASSERT_NE(other_flags, nullptr);
  EXPECT_NE(other_flags, a);
  EXPECT_NE(other_flags->texture, name);

  // A blend changed after loading makes the texture a different one for the cache.
  a->TextureBlend(3);
  Texture* b = Texture::LoadTexture(path, 9);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);

  // Flags are compared after the filters: 1 with the filter "" (9) is the texture loaded with 9.
  Texture::TextureFilter("", 9);
  EXPECT_EQ(Texture::LoadTexture(path, 1), b);

  // A record given for a load that the cache answers is left to the caller, unlisted.
  Texture* given = Texture::NewTexture();
  EXPECT_EQ(Texture::LoadTexture(path, 9, given), b);
  EXPECT_EQ(count_in(Texture::tex_list, given), 0);
  EXPECT_EQ(count_in(Texture::tex_list_all, given), 0);
  EXPECT_EQ(given->texture, 0u);
  delete given;

  EXPECT_EQ(count_in(Texture::tex_list_all, b), 3);
  const GLuint b_name = b->texture;
  b->FreeTexture();
  EXPECT_FALSE(glIsTexture(b_name));
  EXPECT_EQ(Texture::tex_list_all.size(), all_before_ + 3);  // a twice, other_flags once
}

// The first cached record with a key, in cache order, found by walking the whole cache.
Texture* first_cached(const std::string& file, int flags, int blend, int is3D, const Texture* skip = nullptr) {
  for (Texture* t : Texture::tex_list)
    if (t != skip && t->file == file && t->flags == flags && t->blend == blend && t->is3D == is3D) return t;
  return nullptr;
}

// Records of a few files under several flags, some with their blend, flags or file changed after
// loading: every key asks the cache for the record a walk of the whole cache finds first, and a
// load of the key is handed that record or, on a miss, a new one.
TEST_F(TextureLoad, TheCacheHandsOutTheFirstRecordOfTheKey) {
  const std::string a = Write("a.png", quadrants(4)), b = Write("b.png", quadrants(4)),
                    c = Write("c.png", quadrants(4));
  Texture* a9 = Texture::LoadTexture(a, 9);
  Texture* a1 = Texture::LoadTexture(a, 1);
  Texture* b9 = Texture::LoadTexture(b, 9);
  Texture* a9_blend3 = Texture::LoadTexture(a, 9);  // the same record as a9, changed below
  ASSERT_TRUE(a9 && a1 && b9);
  ASSERT_EQ(a9_blend3, a9);
  a9->TextureBlend(3);
  Texture* a9_again = Texture::LoadTexture(a, 9);  // a new record: a9's blend is another now
  ASSERT_NE(a9_again, a9);
  a9->TextureBlend(2);  // a9 matches again, before a9_again in the cache
  a1->flags = 9;         // a1 now has a9's key too, after a9
  TextureFieldStringSet(b9, kTexture_file, c.c_str());  // b9 renamed to c's file

  struct Case {
    const char* what;
    std::string file;
    int flags, blend;
    Texture* expected;
  };
  const Case cases[] = {
      {"first of three records of the key", a, 9, 2, a9},
      {"a key with no record", a, 1, 2, nullptr},
      {"another blend", a, 9, 3, nullptr},
      {"the renamed record under its new file", c, 9, 2, b9},
      {"nothing left under the old file", b, 9, 2, nullptr},
      {"another file", Path("d.png"), 9, 2, nullptr},
  };
  for (const Case& k : cases) {
    Texture probe;
    probe.file = k.file;
    probe.flags = k.flags;
    probe.blend = k.blend;
    EXPECT_EQ(probe.TexInList(), k.expected) << k.what;
    EXPECT_EQ(probe.TexInList(), first_cached(k.file, k.flags, k.blend, 0)) << k.what;
    EXPECT_EQ(probe.TexInList(a9), first_cached(k.file, k.flags, k.blend, 0, a9)) << k.what << ", a9 aside";
  }
  EXPECT_EQ(Texture::LoadTexture(a, 9), a9);
  EXPECT_EQ(Texture::LoadTexture(c, 9), b9);
  Texture* b_new = Texture::LoadTexture(b, 9);
  ASSERT_NE(b_new, nullptr);
  EXPECT_NE(b_new, b9);

  // With a9 freed (its last load gone), the next record of the key comes first: a1, whose flags
  // were changed to the key's, before a9_again.
  while (count_in(Texture::tex_list, a9) > 0) a9->FreeTexture();
  EXPECT_EQ(Texture::LoadTexture(a, 9), a1);
  a1->flags = 1;
  EXPECT_EQ(Texture::LoadTexture(a, 9), a9_again);
}

// Files loaded once, twice, and under two flags, freed in a scattered order: after each free the
// cache holds the survivors in load order, and every key is answered with a live record or none.
TEST_F(TextureLoad, ScatteredFreesKeepTheListsAndTheCacheInStep) {
  std::vector<std::string> files;
  for (int i = 0; i < 24; ++i) files.push_back(Write("t" + std::to_string(i) + ".png", quadrants(2)));
  std::vector<Texture*> order;  // the records in cache order
  std::vector<Texture*> loads;  // one entry a load, as the list of loads holds them
  for (int i = 0; i < 24; ++i) {
    Texture* t = Texture::LoadTexture(files[i], 1);
    ASSERT_NE(t, nullptr);
    order.push_back(t);
    loads.push_back(t);
    for (int again = 0; again < i % 3; ++again) {  // loaded up to three times
      ASSERT_EQ(Texture::LoadTexture(files[i], 1), t);
      loads.push_back(t);
    }
    if (i % 4 == 0) {
      Texture* other = Texture::LoadTexture(files[i], 9);
      ASSERT_NE(other, nullptr);
      order.push_back(other);
      loads.push_back(other);
    }
  }
  auto survivors_of = [&](const PlacedRegistry<Texture>& list) {
    std::vector<Texture*> now;
    for (std::size_t i = 0; i < list.size(); ++i)  // by index, the holes of the frees still open
      if (!before_.count(list[i])) now.push_back(list[i]);
    return now;
  };
  auto survivors = [&] { return survivors_of(Texture::tex_list); };
  ASSERT_EQ(survivors(), order);
  ASSERT_EQ(survivors_of(Texture::tex_list_all), loads);
  for (std::size_t step = 0; !order.empty(); ++step) {
    Texture* t = order[(step * 7) % order.size()];
    const std::string file = t->file;
    const int flags = t->flags;
    while (count_in(Texture::tex_list, t) > 0) t->FreeTexture();
    std::erase(order, t);
    std::erase(loads, t);
    ASSERT_EQ(survivors(), order) << "step " << step;
    ASSERT_EQ(survivors_of(Texture::tex_list_all), loads) << "step " << step;
    EXPECT_EQ(count_in(Texture::tex_list_all, t), 0) << "step " << step;
    for (const std::string& f : files)
      for (int fl : {1, 9}) {
        Texture probe;
        probe.file = f;
        probe.flags = fl;
        Texture* found = probe.TexInList();
        EXPECT_EQ(found, first_cached(f, fl, 2, 0)) << f << " " << fl;
        EXPECT_TRUE(!found || std::count(order.begin(), order.end(), found) == 1) << f << " " << fl;
      }
    // The freed key loads a new record, which goes last.
    if (step % 5 == 0) {
      Texture* again = Texture::LoadTexture(file, flags);
      ASSERT_NE(again, nullptr);
      order.push_back(again);
      loads.push_back(again);
      if (step % 2 == 0) {  // and once more, a cache hit
        ASSERT_EQ(Texture::LoadTexture(file, flags), again);
        loads.push_back(again);
      }
      ASSERT_EQ(survivors(), order);
      ASSERT_EQ(survivors_of(Texture::tex_list_all), loads);
    }
  }
}

TEST_F(TextureLoad, FilterFlagsByFileNameShapeTheLoad) {
  Texture::TextureFilter("", 9);
  Texture::TextureFilter("_n", 16);
  const std::string rock_n = Write("rock_n.png", quadrants(8));
  const std::string rock = Write("rock.png", quadrants(8));
  Texture* n = Texture::LoadTexture(rock_n, 0);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->flags, 25);
  EXPECT_EQ(Texture::LoadTexture(rock_n, 16), n);
  Texture* plain = Texture::LoadTexture(rock, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->flags, 9);

  // Filters can make a cube map or rewrite the alpha of the files they name.
  Texture::TextureFilter("_cube", Texture::kCubeMap);
  Texture::TextureFilter("_glow", Texture::kAlpha);
  Texture* cube = Texture::LoadTexture(Write("sky_cube.png", frame_image(6, 1, 16)), 0);
  ASSERT_NE(cube, nullptr);
  EXPECT_TRUE(cube->flags & Texture::kCubeMap);
  EXPECT_TRUE(holds_frame(read_back(GL_TEXTURE_CUBE_MAP, cube->texture, kDefaultFaces[3]), 3, 16, true));
  const Image grey(2, 2, [](int, int) { return Rgba8{90, 90, 90, 255}; });
  Texture* glow = Texture::LoadTexture(Write("lamp_glow.png", grey), 0);
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(read_2d(glow->texture).at(1, 1).a, 90);
}

TEST_F(TextureLoad, AGivenRecordIsFilledAndKeepsWhatTheLoadDoesNotWrite) {
  const Image img = quadrants(16);
  const std::string path = Write("given.png", img);
  Texture* given = Texture::NewTexture();
  given->coords = 1;
  given->angle = 30;
  given->cube_mode = 2;
  given->file_abs = "/somewhere/given.png";
  Texture* t = Texture::LoadTexture(path, 0, given);
  ASSERT_EQ(t, given);
  EXPECT_EQ(t->coords, 1);
  EXPECT_EQ(t->angle, 30.0f);
  EXPECT_EQ(t->cube_mode, 2);
  EXPECT_EQ(t->file_abs, "/somewhere/given.png");
  EXPECT_EQ(t->file, path);
  EXPECT_EQ(t->width, 16);
  EXPECT_EQ(count_in(Texture::tex_list, t), 1);
  EXPECT_EQ(count_in(Texture::tex_list_all, t), 1);
  EXPECT_TRUE(holds_image(read_2d(t->texture), img));
}

TEST_F(TextureLoad, FilesThatCannotBeLoadedGiveNullAndAreNotCached) {
  const Image img = quadrants(8);
  std::vector<unsigned char> png;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(ctx);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &png, img.width, img.height, 4, img.bytes.data(), img.width * 4);
  ASSERT_GT(png.size(), 40u);
  const std::string png_bytes(png.begin(), png.end());
  fs::create_directories(dir_ / "folder.png");

  struct Case {
    const char* what;
    std::string path;
    bool found;  // the name resolves to a file, which then fails to decode
  };
  const Case cases[] = {
      {"missing", Path("missing.png"), false},
      {"a folder", Path("folder.png"), false},
      {"not an image", WriteBytes("noise.png", "this is not an image at all"), true},
      {"empty", WriteBytes("empty.png", ""), true},
      {"cut short", WriteBytes("cut.png", png_bytes.substr(0, png_bytes.size() / 2)), true},
      {"a PNG named .dds", WriteBytes("image.dds", png_bytes), true},
      {"a PNG named .DDS", WriteBytes("image.DDS", png_bytes), true},
  };
  const std::size_t cached = Texture::tex_list.size(), all = Texture::tex_list_all.size();
  for (const Case& c : cases) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      ::testing::internal::CaptureStdout();
      Texture* t = Texture::LoadAnimTexture(c.path, 9, 0, 0, 0, 1);
      const std::string out = ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(t, nullptr) << c.what << ", attempt " << attempt;
      const std::string resolved = c.found ? c.path : "";
      EXPECT_NE(out.find("Error: Can't Load File '" + resolved + "'\n"), std::string::npos) << c.what << ": " << out;
      EXPECT_EQ(Texture::tex_list.size(), cached) << c.what;
      EXPECT_EQ(Texture::tex_list_all.size(), all) << c.what;
    }
    EXPECT_EQ(Texture::LoadTexture(c.path, 9), nullptr) << c.what;

    // A record given for a failed load is left to the caller, and nothing lists it.
    Texture* given = Texture::NewTexture();
    EXPECT_EQ(Texture::LoadTexture(c.path, 9, given), nullptr) << c.what;
    EXPECT_EQ(count_in(Texture::tex_list, given), 0) << c.what;
    EXPECT_EQ(count_in(Texture::tex_list_all, given), 0) << c.what;
    EXPECT_EQ(given->texture, 0u) << c.what;
    delete given;
  }
  // Only the exact lower and upper case extensions go to the DDS reader.
  Texture* t = Texture::LoadTexture(WriteBytes("image.Dds", png_bytes), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(holds_image(read_2d(t->texture), img));
}

// A texture named as a model names it, in a folder of the author's, is found beside the model; a
// folder of the name is no image; a name found nowhere reports where it was last looked for.
TEST_F(TextureLoad, NamesResolveBesideTheModel) {
  const Image img = quadrants(8);
  Write("tex.png", img);
  fs::create_directories(dir_ / "folder.png");
  struct RestoreFolder {
    std::string saved = File::resource_dir;
    ~RestoreFolder() { File::resource_dir = saved; }
  } restore;
  File::resource_dir = dir_.string();

  Texture* t = Texture::LoadTexture("C:\\art\\tex.png", 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->file, Path("tex.png"));
  EXPECT_TRUE(holds_image(read_2d(t->texture), img));

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Texture::LoadTexture("art/folder.png", 0), nullptr);
  EXPECT_EQ(Texture::LoadAnimTexture("art/missing.png", 0, 4, 4, 0, 2), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error: Can't Find Resource File Path '" + Path("folder.png") + "'\n"
            "Error: Can't Find Resource File Path '" + Path("missing.png") + "'\n"
            "Error: Can't Load File ''\n");
}

TEST_F(TextureLoad, AFrameStripCutsItsFramesInOrder) {
  // 128 x 32: four frames of 32 x 32; frames 1, 2 and 3 from the first frame 1.
  Texture* t = Texture::LoadAnimTexture(Write("strip.png", frame_image(4, 1, 32)), 0, 32, 32, 1, 3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->no_frames, 3);
  ASSERT_EQ(t->frames.size(), 3u);
  EXPECT_EQ(t->texture, t->frames[0]);
  EXPECT_EQ(t->width, 32);
  EXPECT_EQ(t->height, 32);
  EXPECT_EQ(std::set<unsigned int>(t->frames.begin(), t->frames.end()).size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(holds_frame(read_2d(t->frames[i]), i + 1, 32, false)) << "frame " << i;

  // Drawn, a frame stands upright: its marker row at the top.
  draw_textured_quad(t->frames[1], 0);
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 0, 0, 200, 1));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 253), 255, 255, 255, 1));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 2), 0, 0, 200, 1));
}

TEST_F(TextureLoad, FrameStripsOnAGridAndPastItsEdges) {
  // 64 x 64: frames 0 and 1 on the top row, 2 and 3 below.
  const Image grid = frame_image(2, 2, 32);
  const std::string path = Write("grid.png", grid);
  constexpr int kWhole = -1;
  struct Case {
    int fw, fh, first, count;
    std::vector<int> frames;  // frames expected, or kWhole for one plain texture of the image
  };
  const Case cases[] = {
      {32, 32, 1, 3, {1, 2, 3}}, {32, 32, 0, 4, {0, 1, 2, 3}},
      {32, 32, 2, 5, {2, 3}},   // frames past the last one are not made
      {32, 32, 6, 2, {2, 3}},   // the first frame wraps around the image
      {32, 32, -1, 2, {3}},     // as does a negative one
      {0, 32, 0, 3, {kWhole}},  // a strip needs both sizes
      {32, 0, 0, 3, {kWhole}},   {0, 0, 0, 3, {kWhole}},
      {32, 32, 0, 1, {kWhole}},  // a single frame is the whole image
      {32, 32, 0, 0, {kWhole}},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.fw) + " x " + std::to_string(c.fh) + " from " + std::to_string(c.first) +
                             " count " + std::to_string(c.count);
    Texture* t = Texture::LoadAnimTexture(path, 0, c.fw, c.fh, c.first, c.count);
    ASSERT_NE(t, nullptr) << what;
    if (c.frames[0] == kWhole) {
      EXPECT_EQ(t->no_frames, 1) << what;
      EXPECT_TRUE(t->frames.empty()) << what;
      EXPECT_EQ(t->width, 64) << what;
      EXPECT_TRUE(holds_image(read_2d(t->texture), grid)) << what;
    } else {
      EXPECT_EQ(t->no_frames, static_cast<int>(c.frames.size())) << what;
      ASSERT_EQ(t->frames.size(), c.frames.size()) << what;
      EXPECT_EQ(t->texture, t->frames[0]) << what;
      EXPECT_EQ(t->width, 32) << what;
      for (std::size_t i = 0; i < c.frames.size(); ++i)
        EXPECT_TRUE(holds_frame(read_2d(t->frames[i]), c.frames[i], 32, false)) << what << ", frame " << i;
    }
    // The cache would answer the next case with this texture: same file and flags.
    t->FreeTexture();
  }

  // A frame larger than the image is cut down to it: one frame of the whole image.
  Texture* big = Texture::LoadAnimTexture(path, 0, 128, 256, 0, 2);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->no_frames, 1);
  ASSERT_EQ(big->frames.size(), 1u);
  EXPECT_EQ(big->width, 64);
  EXPECT_EQ(big->height, 64);
  EXPECT_TRUE(holds_image(read_2d(big->frames[0]), grid));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The faces of a cube map, read back in the order of the default face table.
void expect_cube_faces(const Texture* t, const int (&frame_of_face)[6], int size, bool reversed,
                       const std::string& what) {
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(
        holds_frame(read_back(GL_TEXTURE_CUBE_MAP, t->texture, kDefaultFaces[i]), frame_of_face[i], size, reversed))
        << what << ", face " << i;
}

TEST_F(TextureLoad, ACubeMapStripMapsEachFaceByTheTables) {
  const std::string path = Write("cube.png", frame_image(6, 1, 32));
  enum class Call { kAnim, kTextureNoSize, kCubeMap };
  struct Case {
    const char* what;
    Call call;
    int frames[6];  // the cube frame table
    int flip;
    int expected[6];  // the frame on -X, +Z, +X, -Z, +Y, -Y
  };
  const Case cases[] = {
      {"default", Call::kAnim, {0, 1, 2, 3, 4, 5}, 1, {0, 1, 2, 3, 4, 5}},
      {"no flip", Call::kAnim, {0, 1, 2, 3, 4, 5}, 0, {0, 1, 2, 3, 4, 5}},
      {"reversed frame table", Call::kAnim, {5, 4, 3, 2, 1, 0}, 1, {5, 4, 3, 2, 1, 0}},
      {"frames beyond the strip wrap", Call::kAnim, {6, 7, 8, 9, 10, -1}, 1, {0, 1, 2, 3, 4, 5}},
      {"no face size", Call::kTextureNoSize, {0, 1, 2, 3, 4, 5}, 1, {0, 1, 2, 3, 4, 5}},
      {"cube-map loader", Call::kCubeMap, {0, 1, 2, 3, 4, 5}, 1, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    Global::TextureFrames(c.frames[0], c.frames[1], c.frames[2], c.frames[3], c.frames[4], c.frames[5]);
    Global::CubemapFlip(c.flip);
    Texture* t = nullptr;
    switch (c.call) {
      case Call::kAnim:
        t = Texture::LoadAnimTexture(path, Texture::kCubeMap, 32, 32, 0, 1);
        break;
      case Call::kTextureNoSize:
        t = Texture::LoadTexture(path, Texture::kCubeMap);
        break;
      case Call::kCubeMap:
        t = Texture::LoadCubeMapTexture(path, 0, 32, 32);
        break;
    }
    ASSERT_NE(t, nullptr) << c.what;
    EXPECT_TRUE(t->flags & Texture::kCubeMap) << c.what;
    EXPECT_EQ(t->no_frames, 1) << c.what;
    EXPECT_TRUE(t->frames.empty()) << c.what;
    EXPECT_EQ(t->width, 192) << c.what << ": the whole image";
    EXPECT_EQ(t->height, 32) << c.what;
    GLint bound = 0;
    glBindTexture(GL_TEXTURE_CUBE_MAP, t->texture);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), t->texture) << c.what << ": a cube-map texture";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
    expect_cube_faces(t, c.expected, 32, c.flip == 1, c.what);
    t->FreeTexture();
  }
}

TEST_F(TextureLoad, CubeMapsWithoutAFittingFaceSize) {
  const int in_order[6] = {0, 1, 2, 3, 4, 5};
  // Six faces one above the other, no face size: square faces of the shorter side, top to bottom.
  Texture* tall = Texture::LoadTexture(Write("tall.png", frame_image(1, 6, 16)), Texture::kCubeMap);
  ASSERT_NE(tall, nullptr);
  expect_cube_faces(tall, in_order, 16, true, "tall");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // A face size of only one side, or larger than the image, reads nothing outside it (the sanitizer
  // run checks that) and still gives a texture.
  const std::string wide = Write("wide.png", frame_image(6, 1, 16));
  struct Size {
    int fw, fh;
  };
  for (const Size s : {Size{0, 16}, Size{16, 0}, Size{-16, -16}}) {
    Texture* t = Texture::LoadAnimTexture(wide, Texture::kCubeMap, s.fw, s.fh, 0, 1);
    ASSERT_NE(t, nullptr) << s.fw << " x " << s.fh;
    expect_cube_faces(t, in_order, 16, true, "derived face size");
    t->FreeTexture();
  }
  Texture* big = Texture::LoadAnimTexture(wide, Texture::kCubeMap, 64, 64, 0, 1);
  ASSERT_NE(big, nullptr);
  big->FreeTexture();
  while (glGetError() != GL_NO_ERROR) {
  }

  // Before display opening fills the face table, no face has a target: nothing is uploaded.
  std::fill(std::begin(Global::cube_faces), std::end(Global::cube_faces), 0);
  Texture* untabled = Texture::LoadAnimTexture(wide, Texture::kCubeMap, 16, 16, 0, 1);
  ASSERT_NE(untabled, nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureLoad, CopyLoadsTheFileAgainIntoATextureOfItsOwn) {
  Texture::TextureFilter("", 9);
  const Image img = quadrants(16);
  const std::string path = Write("copied.png", img);
  Texture* src = Texture::LoadTexture(path, 0);
  ASSERT_NE(src, nullptr);
  src->TextureBlend(3);
  src->TextureCoords(1);
  src->ScaleTexture(2, 4);
  src->PositionTexture(0.25f, 1);
  src->RotateTexture(45);
  src->file_abs = "/abs/copied.png";
  src->cube_mode = 2;

  Texture* copy = src->Copy(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, src);
  EXPECT_NE(copy->texture, src->texture);
  EXPECT_EQ(Texture::copy_in_progress, 0);
  EXPECT_EQ(copy->flags, 9);
  EXPECT_EQ(copy->file, path);
  EXPECT_EQ(copy->blend, 3);
  EXPECT_EQ(copy->coords, 1);
  EXPECT_EQ(copy->u_scale, 0.5f);
  EXPECT_EQ(copy->v_scale, 0.25f);
  EXPECT_EQ(copy->u_pos, -0.25f);
  EXPECT_EQ(copy->v_pos, -1.0f);
  EXPECT_EQ(copy->angle, 45.0f);
  EXPECT_EQ(copy->file_abs, "/abs/copied.png");
  EXPECT_EQ(copy->cube_mode, 1) << "not among the members a copy takes";
  EXPECT_TRUE(holds_image(read_2d(copy->texture), img));
  EXPECT_EQ(count_in(Texture::tex_list, copy), 1);
  EXPECT_EQ(count_in(Texture::tex_list_all, copy), 1);

  // A flags argument replaces the source's flags; the copy's are filtered as any load's.
  Texture* flagged = src->Copy(2);
  ASSERT_NE(flagged, nullptr);
  EXPECT_EQ(src->flags, 2);
  EXPECT_EQ(flagged->flags, 11);
  EXPECT_EQ(read_2d(flagged->texture).at(0, 0).a, 85) << "the alpha flag applies to the copy";

  // Strips and cube maps copy with their frames and faces.
  const std::string strip_path = Write("copied_strip.png", frame_image(4, 1, 16));
  Texture* strip = Texture::LoadAnimTexture(strip_path, 0, 16, 16, 0, 4);
  ASSERT_NE(strip, nullptr);
  Texture* strip_copy = strip->Copy(0);
  ASSERT_NE(strip_copy, nullptr);
  ASSERT_EQ(strip_copy->frames.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(strip_copy->frames[i], strip->frames[i]);
    EXPECT_TRUE(holds_frame(read_2d(strip_copy->frames[i]), i, 16, false)) << "frame " << i;
  }
  Texture* cube =
      Texture::LoadAnimTexture(Write("copied_cube.png", frame_image(6, 1, 16)), Texture::kCubeMap, 16, 16, 0, 1);
  ASSERT_NE(cube, nullptr);
  Texture* cube_copy = cube->Copy(0);
  ASSERT_NE(cube_copy, nullptr);
  const int in_order[6] = {0, 1, 2, 3, 4, 5};
  expect_cube_faces(cube_copy, in_order, 16, true, "copied cube map");

  // Once the file is gone a copy has nothing to load.
  fs::remove(path);
  const std::size_t cached = Texture::tex_list.size(), all = Texture::tex_list_all.size();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(src->Copy(0), nullptr);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(Texture::copy_in_progress, 0);
  EXPECT_EQ(Texture::tex_list.size(), cached);
  EXPECT_EQ(Texture::tex_list_all.size(), all);
}

}  // namespace
