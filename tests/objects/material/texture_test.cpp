// Texture handles: files of each format loaded by the object layer and by the core and drawn on a
// quad, the flags, frame strips and cube maps read back, the cache and its mirrors, filters, copies,
// and files that cannot be loaded.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/material/texture.h"
#include "platform/filesystem.h"
#include "platform/pixmap.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/gl_context.h"

namespace {

namespace fs = std::filesystem;
using R = HandleRegistry;


struct Rgba8 {
  int r = 0, g = 0, b = 0, a = 255;
};

// A packed RGBA image, rows from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> bytes;
  Image(int w, int h, const std::function<Rgba8(int, int)>& colour) : width(w), height(h), bytes(w * h * 4) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgba8 c = colour(x, y);
        unsigned char* p = &bytes[(y * w + x) * 4];
        p[0] = static_cast<unsigned char>(c.r);
        p[1] = static_cast<unsigned char>(c.g);
        p[2] = static_cast<unsigned char>(c.b);
        p[3] = static_cast<unsigned char>(c.a);
      }
  }
};

// Quadrants: red top left, green top right, blue bottom left, black bottom right.
Image quadrants(int size) {
  return Image(size, size, [=](int x, int y) -> Rgba8 {
    const bool right = x >= size / 2, bottom = y >= size / 2;
    if (!bottom) return right ? Rgba8{0, 255, 0} : Rgba8{255, 0, 0};
    return right ? Rgba8{0, 0, 0} : Rgba8{0, 0, 255};
  });
}

enum class Format { kPng, kJpeg, kTga, kBmp };

bool write_image(const std::string& path, const Image& img, Format format, int channels = 3) {
  std::vector<unsigned char> packed;
  for (std::size_t i = 0; i < img.bytes.size(); i += 4) packed.insert(packed.end(), &img.bytes[i], &img.bytes[i] + channels);
  const char* p = path.c_str();
  switch (format) {
    case Format::kPng:
      return stbi_write_png(p, img.width, img.height, channels, packed.data(), img.width * channels) != 0;
    case Format::kTga:
      return stbi_write_tga(p, img.width, img.height, channels, packed.data()) != 0;
    case Format::kBmp:
      return stbi_write_bmp(p, img.width, img.height, channels, packed.data()) != 0;
    case Format::kJpeg:
      return stbi_write_jpg(p, img.width, img.height, channels, packed.data(), 100) != 0;
  }
  return false;
}

// One level of a texture as GL holds it; row 0 is the first row uploaded.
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
  if (l.width > 0 && l.height > 0) {
    l.bytes.assign(static_cast<std::size_t>(l.width) * l.height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(image_target, level, GL_RGBA, GL_UNSIGNED_BYTE, l.bytes.data());
  }
  glBindTexture(bind_target, 0);
  return l;
}

struct DrawOptions {
  float uv_lo = 0, uv_hi = 1;
  int size = gltest::kWidth;
  bool blend = false;
};

// Draws the texture's first GL name on a quad, the image's top row at the top, filtered and wrapped
// as the mesh renderer does for its flags (8 trilinear, else nearest; 16 and 32 clamp; 4 alpha
// tested, over a background of (0, 0, 255)).
void draw(const TTexture& t, const DrawOptions& o = {}) {
  const int flags = *t.flags;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  glViewport(0, 0, gltest::kWidth, gltest::kHeight);
  for (GLenum cap : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_BLEND, GL_ALPHA_TEST,
                     GL_TEXTURE_CUBE_MAP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_STENCIL_TEST})
    glDisable(cap);
  for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
    glMatrixMode(mode);
    glPushMatrix();
    glLoadIdentity();
  }
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, gltest::kWidth, 0, gltest::kHeight, -1, 1);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, *t.gltex());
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
  const auto s = static_cast<float>(o.size);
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

// The window's pixels at the centres of the four quadrants of the drawn quad: top left, top right,
// bottom left, bottom right.
std::vector<gltest::Rgba> quadrant_pixels() {
  const int lo = gltest::kWidth / 4, hi = 3 * gltest::kWidth / 4;
  return {gltest::ReadPixel(lo, hi), gltest::ReadPixel(hi, hi), gltest::ReadPixel(lo, lo), gltest::ReadPixel(hi, lo)};
}

int count_in(const HandleList<TTexture>& list, const Tex& t) {
  return static_cast<int>(std::count(list.begin(), list.end(), t));
}

class TextureHandle : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    ASSERT_NE(gltest::Window(), nullptr) << "no GL context";
    ObjectsTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("tarnel_ttexture_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    saved_dir_ = platform::CurrentDir();
    saved_loader_ = TGlobal3D::Texture_Loader;
    saved_unique_ = TTexture::is_unique;
    saved_filters_ = Texture::texture_filters;
    Texture::texture_filters.clear();
    cache_before_ = Texture::tex_list.size();
    loads_before_ = Texture::tex_list_all.size();
    handles_before_ = R::tex_map.size();
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // What a test left loaded goes the way a program frees it: the first handle left, until none is.
    for (int guard = 0; guard < 1000 && R::tex_list.size() > cache_before_; ++guard) FreeTexture(R::tex_list.back());
    EXPECT_EQ(Texture::tex_list.size(), cache_before_);
    EXPECT_EQ(R::tex_list.size(), static_cast<std::size_t>(R::tex_list_id));
    EXPECT_EQ(R::tex_list_all.size(), static_cast<std::size_t>(R::tex_list_all_id));
    platform::ChangeDir(saved_dir_);
    TGlobal3D::Texture_Loader = saved_loader_;
    TTexture::is_unique = saved_unique_;
    Texture::texture_filters = saved_filters_;
    std::error_code ec;
    fs::remove_all(dir_, ec);
    ObjectsTest::TearDown();
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const Image& img, Format format = Format::kPng, int channels = 3) {
    const std::string p = Path(name);
    EXPECT_TRUE(write_image(p, img, format, channels)) << p;
    return p;
  }
  std::string WriteBytes(const std::string& name, const std::string& bytes) {
    const std::string p = Path(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  // The mirrors hold what their core lists hold, in order.
  static ::testing::AssertionResult TextureMirrorsMatch() {
    for (auto [mirror, core] : {std::pair{&R::tex_list, &Texture::tex_list}, {&R::tex_list_all, &Texture::tex_list_all}}) {
      std::vector<Texture*> wrapped;
      for (Texture* t : *core)
        if (TTexture::GetObject(t)) wrapped.push_back(t);
      std::vector<Texture*> held;
      for (const auto& h : *mirror) held.push_back(h->instance);
      if (held != wrapped) return ::testing::AssertionFailure() << "a texture mirror left its core list";
    }
    return ::testing::AssertionSuccess();
  }

  fs::path dir_;
  std::string saved_dir_;
  int saved_loader_ = 1, saved_unique_ = 0;
  std::vector<Texture::Filter> saved_filters_;
  std::size_t cache_before_ = 0, loads_before_ = 0, handles_before_ = 0;
};

const char* road_name(int loader) { return loader == 2 ? "core loader" : "object layer"; }

TEST_F(TextureHandle, EachFormatGivesTheSamePixelsOnBothRoads) {
  struct Case {
    const char* name;
    Format format;
    int tolerance;  // against the colours written: JPEG is lossy
    int between_roads;  // the two roads decode JPEG with different decoders
  };
  const Case cases[] = {
      {"quad.png", Format::kPng, 0, 0},
      {"quad.jpg", Format::kJpeg, 16, 4},
      {"quad.tga", Format::kTga, 0, 0},
      {"quad.bmp", Format::kBmp, 0, 0},
  };
  const Image img = quadrants(32);
  const int expected[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
  for (const Case& c : cases) {
    const std::string path = Write(c.name, img, c.format);
    std::vector<gltest::Rgba> seen[2];
    Level levels[2];
    for (int loader : {1, 2}) {
      TGlobal3D::Texture_Loader = loader;
      Tex t = LoadTexture(path, 1);
      ASSERT_TRUE(t) << c.name << ", " << road_name(loader);
      EXPECT_EQ(*t->width, 32) << c.name;
      EXPECT_EQ(*t->height, 32) << c.name;
      EXPECT_EQ(t->no_mipmaps[0], 6) << c.name << ": 32, 16, 8, 4, 2, 1";
      draw(*t);
      seen[loader - 1] = quadrant_pixels();
      levels[loader - 1] = read_back(GL_TEXTURE_2D, *t->texture, GL_TEXTURE_2D);
      for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(gltest::ColorNear(seen[loader - 1][q], expected[q][0], expected[q][1], expected[q][2], c.tolerance))
            << c.name << ", " << road_name(loader) << ", quadrant " << q;
      // Freed before the other road loads, or its cache would hand back this very texture.
      FreeTexture(t);
      EXPECT_EQ(t->exists, 0);
    }
    ASSERT_EQ(levels[0].bytes.size(), levels[1].bytes.size()) << c.name;
    int worst = 0;
    for (std::size_t i = 0; i < levels[0].bytes.size(); ++i)
      worst = std::max(worst, std::abs(levels[0].bytes[i] - levels[1].bytes[i]));
    EXPECT_LE(worst, c.between_roads) << c.name << ": the uploaded images differ";
  }
}

TEST_F(TextureHandle, FlagsDoWhatTheySayOnBothRoads) {
  // Colours with known means: (30, 60, 90) has mean 60; black is masked.
  const Image img(4, 4, [](int x, int) { return x < 2 ? Rgba8{30, 60, 90} : Rgba8{0, 0, 0}; });
  const std::string path = Write("flags.png", img);
  const std::string rgba_path = Write("flags_rgba.png", Image(4, 4, [](int, int) { return Rgba8{30, 60, 90, 200}; }),
                                      Format::kPng, 4);
  const std::string tga = Write("flags.tga", img, Format::kTga);
  struct Case {
    const std::string* file;
    int flags;
    int left_alpha, right_alpha;  // of level 0, read back
  };
  const Case cases[] = {
      {&path, 1, 255, 255},       {&path, 2, 60, 0},       {&path, 4, 255, 0},
      {&path, 6, 60, 0},          {&tga, 2, 60, 0},        {&tga, 4, 255, 0},
      {&rgba_path, 2, 60, 60},  // alpha from the colour, as the core makes it
  };
  for (int loader : {1, 2}) {
    TGlobal3D::Texture_Loader = loader;
    for (const Case& c : cases) {
      Tex t = LoadTexture(*c.file, c.flags);
      ASSERT_TRUE(t) << *c.file << " flags " << c.flags;
      const Level l = read_back(GL_TEXTURE_2D, *t->texture, GL_TEXTURE_2D);
      ASSERT_EQ(l.width, 4);
      EXPECT_EQ(l.at(0, 0).a, c.left_alpha) << *c.file << " flags " << c.flags << ", " << road_name(loader);
      EXPECT_EQ(l.at(3, 3).a, c.right_alpha) << *c.file << " flags " << c.flags << ", " << road_name(loader);
      EXPECT_EQ(l.at(0, 0).r, 30) << "colour unchanged";
      FreeTexture(t);
    }
  }

  // Masked: the black right half is not drawn, so the background shows there.
  for (int loader : {1, 2}) {
    TGlobal3D::Texture_Loader = loader;
    Tex m = LoadTexture(path, 4);
    draw(*m);
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(32, 128), 30, 60, 90, 1)) << road_name(loader);
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(224, 128), 0, 0, 255, 0)) << road_name(loader);
    FreeTexture(m);
  }
}

TEST_F(TextureHandle, MipmapsAndClampsOnBothRoads) {
  // Left half red, right half blue.
  const std::string path =
      Write("halves.png", Image(16, 16, [](int x, int) { return x < 8 ? Rgba8{255, 0, 0} : Rgba8{0, 0, 255}; }));
  for (int loader : {1, 2}) {
    TGlobal3D::Texture_Loader = loader;
    // Mipmapped and drawn 4 pixels wide, red and blue average; without mipmaps a texel is picked.
    Tex mip = LoadTexture(path, 9);
    EXPECT_EQ(read_back(GL_TEXTURE_2D, *mip->texture, GL_TEXTURE_2D, 4).width, 1) << "every level down to 1 x 1";
    draw(*mip, {.size = 1});
    const gltest::Rgba averaged = gltest::ReadPixel(0, 0);
    EXPECT_GT(averaged.r, 60) << road_name(loader);
    EXPECT_GT(averaged.b, 60) << road_name(loader);
    FreeTexture(mip);

    // Coordinates from -1 to 2 show three images across unless clamped, when the edges stretch.
    Tex repeat = LoadTexture(path, 1);
    draw(*repeat, {.uv_lo = -1, .uv_hi = 2});
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(70, 128), 0, 0, 255, 0)) << "the right half of the first copy";
    FreeTexture(repeat);
    Tex clamped = LoadTexture(path, 1 | 16 | 32);
    draw(*clamped, {.uv_lo = -1, .uv_hi = 2});
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(70, 128), 255, 0, 0, 0)) << "the left edge stretched";
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(250, 128), 0, 0, 255, 0)) << "the right edge stretched";
    FreeTexture(clamped);
  }
}

// Six frames of 16 x 16 in a row, each a colour of its own with a white top row.
const Rgba8 kFrame[6] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}, {0, 200, 200}, {200, 0, 200}};
Image strip(int frames, int size) {
  return Image(frames * size, size, [=](int x, int y) { return y == 0 ? Rgba8{255, 255, 255} : kFrame[x / size]; });
}

TEST_F(TextureHandle, ACubeMapPutsEachFrameOnTheFaceOfTheDefaultOrder) {
  const std::string path = Write("cube.png", strip(6, 16));
  // The default order: frames 0 to 5 go to -X, +Z, +X, -Z, +Y, -Y, rows flipped.
  const GLenum faces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
  struct Case {
    const char* what;
    std::function<Tex()> load;
  };
  const Case cases[] = {
      {"anim with face size", [&] { return LoadAnimTexture(path, 128 | 1, 16, 16, 0, 1); }},
      {"no face size", [&] { return LoadTexture(path, 128 | 1); }},
      {"cube-map loader", [&] { return TTexture::LoadCubeMapTextureStream(path, 1, 16, 16); }},
  };
  for (const Case& c : cases) {
    Tex t = c.load();
    ASSERT_TRUE(t) << c.what;
    EXPECT_EQ(*t->width, 16) << c.what << ": the face size";
    EXPECT_EQ(*t->height, 16) << c.what;
    EXPECT_EQ(*t->no_frames, 1) << c.what;
    EXPECT_EQ(t->frames(), nullptr) << c.what;
    for (int i = 0; i < 6; ++i) {
      const Level l = read_back(GL_TEXTURE_CUBE_MAP, *t->texture, faces[i]);
      ASSERT_EQ(l.width, 16) << c.what << ", face " << i;
      EXPECT_EQ(l.at(4, 4).r, kFrame[i].r) << c.what << ", face " << i;
      EXPECT_EQ(l.at(4, 4).g, kFrame[i].g) << c.what << ", face " << i;
      EXPECT_EQ(l.at(4, 4).b, kFrame[i].b) << c.what << ", face " << i;
      EXPECT_EQ(l.at(4, 15).r, 255) << c.what << ", face " << i << ": the marker row is last, flipped";
      EXPECT_EQ(l.at(4, 0).g, kFrame[i].g) << c.what << ", face " << i;
    }
    FreeTexture(t);
  }
}

TEST_F(TextureHandle, FrameStripsCutTheirFrames) {
  const std::string path = Write("strip.png", strip(6, 16));
  struct Case {
    int first, count;
    int frames;        // made
    int first_colour;  // the frame the first GL name holds
  };
  const Case cases[] = {
      {0, 6, 6, 0}, {2, 3, 3, 2}, {10, 1, 1, 5},  // past the end: the last frame
      {4, 5, 2, 4},                                // frames past the last are not made
      {0, 0, 1, 0},                                // a count below 1 is one frame
  };
  for (const Case& c : cases) {
    Tex t = LoadAnimTexture(path, 1, 16, 16, c.first, c.count);
    ASSERT_TRUE(t) << c.first << "," << c.count;
    EXPECT_EQ(*t->no_frames, c.frames) << c.first << "," << c.count;
    ASSERT_NE(t->frames(), nullptr);
    EXPECT_EQ(t->gltex(), t->frames());
    for (int i = 0; i < c.frames; ++i) {
      const Level l = read_back(GL_TEXTURE_2D, t->frames()[i], GL_TEXTURE_2D);
      ASSERT_EQ(l.width, 16);
      EXPECT_EQ(l.at(3, 3).g, kFrame[c.first_colour + i].g) << c.first << "," << c.count << " frame " << i;
      EXPECT_EQ(l.at(3, 0).r, 255) << "the marker row first";
    }
    FreeTexture(t);
  }
  // A single frame of a given size is cut as a texture of its own even when the image is cached.
  Tex whole = LoadTexture(path, 1);
  Tex frame = LoadAnimTexture(path, 1, 16, 16, 3, 1);
  ASSERT_TRUE(whole && frame);
  EXPECT_NE(whole, frame);
  EXPECT_EQ(*whole->width, 96);
  EXPECT_EQ(*frame->width, 16);
  FreeTexture(frame);
  FreeTexture(whole);
}

TEST_F(TextureHandle, TheCacheHandsBackATextureByFileAndFlags) {
  const std::string a = Write("a.png", quadrants(8));
  const std::string b = Write("b.png", quadrants(8));
  objtest::LogCapture log;
  Tex first = LoadTexture(a, 9);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetString(first->file()), a);
  EXPECT_EQ(first->GetString(first->file_abs()), a);
  Tex again = LoadTexture(a, 9);
  EXPECT_EQ(again, first);
  EXPECT_EQ(count_in(R::tex_list, first), 1);
  EXPECT_EQ(count_in(R::tex_list_all, first), 2);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), " Texture already exists: " + a), 1);
  EXPECT_EQ(R::tex_map.size(), handles_before_ + 1) << "the record made for the second load is gone";
  EXPECT_TRUE(TextureMirrorsMatch());

  Tex other_flags = LoadTexture(a, 1);
  Tex other_file = LoadTexture(b, 9);
  ASSERT_TRUE(other_flags && other_file);
  EXPECT_NE(other_flags, first);
  EXPECT_NE(other_file, first);
  EXPECT_NE(*other_flags->texture, *first->texture);
  TTexture::is_unique = 1;
  Tex unique = LoadTexture(a, 9);
  TTexture::is_unique = 0;
  EXPECT_NE(unique, first);
  EXPECT_EQ(Texture::tex_list.size(), cache_before_ + 4);
  EXPECT_TRUE(TextureMirrorsMatch());

  // A copy reloads the file into a texture and GL name of its own.
  Tex copy = first->Copy(0);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, first);
  EXPECT_NE(*copy->texture, *first->texture);
  EXPECT_EQ(TTexture::is_unique, 0);

  // The core keeps a record while another load of the same file, flags and blend still holds a
  // twin of it: the handle stays with it.
  FreeTexture(first);
  EXPECT_EQ(first->exists, 1);
  EXPECT_EQ(count_in(R::tex_list_all, first), 0);
  EXPECT_TRUE(TextureMirrorsMatch());
  FreeTexture(copy);
  FreeTexture(unique);
  // With no twin left, one free takes every entry of the texture out of both mirrors.
  FreeTexture(first);
  EXPECT_EQ(count_in(R::tex_list_all, first), 0);
  EXPECT_EQ(first->flags, nullptr) << "a dead handle keeps no pointer into the record";
  EXPECT_EQ(TTexture::GetObject(first->instance), nullptr);
  FreeTexture(first);  // twice does nothing
  EXPECT_TRUE(TextureMirrorsMatch());
}

// A loaded texture in every kind of slot at once (an entity's own brush and its copy's, a
// surface's, registered brushes, a copy of the entity's brush), beside a kept texture and slots
// that let go of it before: its free empties every handle and core slot that held it and takes
// it out of both mirrors, and leaves the rest.
TEST_F(TextureHandle, AFreeEmptiesEverySlotAndMirrorThatHeldTheTexture) {
  const std::string file = Write("held.png", quadrants(8));
  Tex t = LoadTexture(file, 9);
  ASSERT_TRUE(t);
  ASSERT_EQ(LoadTexture(file, 9), t);
  Tex keep = CreateTexture(4, 4);
  auto cube = CreateCube();
  EntityTexture(cube, t, 0, 0);
  EntityTexture(cube, keep, 0, 1);
  auto painted = CreateBrush();
  BrushTexture(painted, t, 0, 2);
  auto surf = GetSurface(cube, 1);
  PaintSurface(surf, painted);
  auto b = CreateBrush();
  BrushTexture(b, t, 0, 0);
  BrushTexture(b, keep, 0, 1);
  BrushTexture(b, t, 0, 3);
  BrushTexture(b, t, 0, 4);
  BrushTexture(b, keep, 0, 4);
  auto gone = CreateBrush();
  BrushTexture(gone, t, 0, 5);
  FreeBrush(gone);
  auto copied = GetEntityBrush(cube);
  auto twin = CopyEntity(cube);

  FreeTexture(t);
  EXPECT_EQ(t->exists, 0);
  EXPECT_EQ(count_in(R::tex_list, t), 0);
  EXPECT_EQ(count_in(R::tex_list_all, t), 0);
  EXPECT_TRUE(TextureMirrorsMatch());
  EXPECT_EQ(R::tex_list.size(), static_cast<std::size_t>(R::tex_list_id));
  EXPECT_EQ(R::tex_list_all.size(), static_cast<std::size_t>(R::tex_list_all_id));
  const std::shared_ptr<TBrush> holders[] = {cube->brush, twin->brush, surf->brush, painted, b, copied};
  for (const auto& h : holders) {
    ASSERT_TRUE(h);
    for (int i = 0; i < TBrush::kSlots; ++i) {
      const bool kept = (i == 1 && h != surf->brush && h != painted) || (h == b && i == 4);
      EXPECT_EQ(h->tex[i], kept ? keep : nullptr) << "slot " << i;
      EXPECT_EQ(GetBrushTexture_(h->instance, i), kept ? keep->instance : nullptr) << "slot " << i;
      if (!kept) {
        EXPECT_EQ(h->cache_frame[i], 0u) << "slot " << i;
      }
    }
  }
  EXPECT_TRUE(objtest::MirrorsMatch());
  FreeBrush(painted);
  FreeBrush(b);
  FreeBrush(copied);
  FreeEntity(twin);
  FreeEntity(cube);
  FreeTexture(keep);
}

TEST_F(TextureHandle, ABareNameInTheCurrentFolderIsFoundAndFiltersAddFlags) {
  Write("rock_n.png", quadrants(8));
  ASSERT_TRUE(platform::ChangeDir(dir_.string()));
  TTexture::TextureFilter("_n", 4);
  Tex t = LoadTexture("models/textures\\rock_n.png", 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->TextureName(), "rock_n.png");
  EXPECT_EQ(std::string(t->file_abs()), platform::CurrentDir() + "/rock_n.png");
  EXPECT_EQ(*t->flags, 1 | 4) << "the filter's flags by file name";
  EXPECT_EQ(read_back(GL_TEXTURE_2D, *t->texture, GL_TEXTURE_2D).at(7, 7).a, 0) << "and they shape the load";
  Tex plain = LoadTexture(Write("rock.png", quadrants(8)), 1);
  EXPECT_EQ(*plain->flags, 1);
  TTexture::ClearTextureFilters();
  FreeTexture(plain);
  FreeTexture(t);
}

TEST_F(TextureHandle, FilesThatCannotBeLoadedGiveNullAndLeaveNothingCached) {
  std::string png;
  {
    const std::string good = Write("good.png", quadrants(16));
    std::ifstream in(good, std::ios::binary);
    png.assign(std::istreambuf_iterator<char>(in), {});
  }
  // An uncompressed 16 x 16 true-colour TGA with half of its rows: the decoder would hand the
  // missing rows back unwritten.
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = 16;
  tga[14] = 16;
  tga[16] = 24;
  tga += std::string(16 * 8 * 3, '\x40');
  struct Case {
    const char* what;
    std::string path;
    const char* line;  // the debug line, before the url
  };
  const Case cases[] = {
      {"missing", Path("missing.png"), " Invalid texture stream: "},
      {"a folder", dir_.string(), " Invalid texture stream: "},
      {"empty", WriteBytes("empty.png", ""), " No pixmap texture loaded: "},
      {"truncated", WriteBytes("cut.png", png.substr(0, png.size() / 2)), " No pixmap texture loaded: "},
      {"truncated TGA", WriteBytes("cut.tga", tga), " No pixmap texture loaded: "},
      {"corrupt", WriteBytes("noise.png", std::string(300, '\x5a')), " No pixmap texture loaded: "},
  };
  for (int loader : {1, 2}) {
    TGlobal3D::Texture_Loader = loader;
    for (const Case& c : cases) {
      objtest::LogCapture log;
      EXPECT_EQ(LoadTexture(c.path, 9), nullptr) << c.what << ", " << road_name(loader);
      if (loader == 1) {
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), c.line + c.path), log.lines.end()) << c.what;
      }
      EXPECT_EQ(Texture::tex_list.size(), cache_before_) << c.what << ", " << road_name(loader);
      EXPECT_EQ(Texture::tex_list_all.size(), loads_before_) << c.what << ", " << road_name(loader);
      EXPECT_EQ(R::tex_map.size(), handles_before_) << c.what << ", " << road_name(loader);
    }
    // A given texture that a failed load was asked to fill keeps what it had, on both roads.
    Tex given = LoadTexture(Path("good.png"), 1);
    ASSERT_TRUE(given);
    Tex filled = LoadTexture(Path("cut.png"), 1, given);
    EXPECT_EQ(filled, nullptr);
    EXPECT_EQ(given->exists, 1);
    EXPECT_EQ(given->TextureName(), Path("good.png")) << road_name(loader);
    FreeTexture(given);
  }
  TGlobal3D::Texture_Loader = 1;
  // A copy of a texture whose file went away gives Null and leaves no record behind.
  Tex t = LoadTexture(Path("good.png"), 1);
  fs::remove(Path("good.png"));
  EXPECT_EQ(t->Copy(0), nullptr);
  EXPECT_EQ(R::tex_map.size(), handles_before_ + 1);
  FreeTexture(t);
}

TEST_F(TextureHandle, PixmapHelpers) {
  struct PowCase {
    int n, pow2;
  };
  for (const PowCase c : {PowCase{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {1025, 2048}})
    EXPECT_EQ(TTexture::Pow2Size(c.n), c.pow2) << c.n;
  auto square = platform::CreatePixmap(8, 4, platform::PF_RGBA8888);
  EXPECT_EQ(TTexture::AdjustPixmap(square), square);
  auto odd = TTexture::AdjustPixmap(platform::CreatePixmap(5, 3, platform::PF_RGBA8888));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->width(), 8);
  EXPECT_EQ(odd->height(), 4);

  auto p = platform::CreatePixmap(2, 1, platform::PF_RGBA8888);
  p->WritePixel(0, 0, 0xFF1E3C5A);  // (30, 60, 90): mean 60
  p->WritePixel(1, 0, 0xFF000000);
  EXPECT_EQ(TTexture::CheckAlpha(*p), 4) << "every alpha 255";
  TTexture::ApplyAlpha(*p);
  EXPECT_EQ(p->ReadPixel(0, 0), 0x3C1E3C5Au);
  EXPECT_EQ(TTexture::CheckAlpha(*p), 2) << "alphas 60 and 0";
  p->WritePixel(0, 0, 0xFF000001);
  TTexture::ApplyMask(*p, 0, 0, 0);
  EXPECT_EQ(p->ReadPixel(0, 0), 0xFF000001u) << "blue 1 is not black";
  EXPECT_EQ(p->ReadPixel(1, 0), 0x00000000u);
}

}  // namespace
