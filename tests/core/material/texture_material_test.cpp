// Tests of LoadMaterial: 3D textures whose slices are the frames of one image, read back from GL
// slice by slice, and the loads that cannot make one.
#include <GL/glew.h>
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/material/texture.h"
#include "tests/platform/test_dir.h"
#include "tests/support/gl_context.h"

namespace {

// Each pixel names where it lies: red its column, green its row.
std::string write_position_image(const ptest::TempDir& dir, const std::string& name, int width, int height) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<unsigned char>(x);
      p[1] = static_cast<unsigned char>(y);
      p[2] = 7;
      p[3] = 255;
    }
  const std::string path = dir.File(name);
  EXPECT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0);
  return path;
}

struct Volume {
  int width = 0, height = 0, depth = 0;
  std::vector<unsigned char> bytes;
};

Volume read_volume(GLuint name) {
  Volume v;
  glBindTexture(GL_TEXTURE_3D, name);
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &v.width);
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &v.height);
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &v.depth);
  if (v.width > 0 && v.height > 0 && v.depth > 0) {
    v.bytes.assign(static_cast<std::size_t>(v.width) * v.height * v.depth * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, v.bytes.data());
  }
  glBindTexture(GL_TEXTURE_3D, 0);
  return v;
}

// True when slice s of the volume is the fw x fh rectangle of the image at (left, top), upright.
::testing::AssertionResult slice_is(const Volume& v, int s, int left, int top) {
  const std::size_t slice = static_cast<std::size_t>(v.width) * v.height * 4;
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) {
      const unsigned char* p = &v.bytes[slice * s + (static_cast<std::size_t>(y) * v.width + x) * 4];
      if (p[0] != left + x || p[1] != top + y || p[2] != 7 || p[3] != 255)
        return ::testing::AssertionFailure() << "slice " << s << " at (" << x << ", " << y << ") holds image pixel ("
                                             << int(p[0]) << ", " << int(p[1]) << "), not (" << left + x << ", "
                                             << top + y << ")";
    }
  return ::testing::AssertionSuccess();
}

class LoadMaterial : public gltest::GLTest {
 protected:
  void TearDown() override {
    for (Texture* t : made_) t->FreeTexture();
  }
  Texture* Keep(Texture* t) {
    if (t) made_.push_back(t);
    return t;
  }

  ptest::TempDir dir_;
  std::vector<Texture*> made_;
};

TEST_F(LoadMaterial, AStripBecomesSlicesLeftToRight) {
  const std::string path = write_position_image(dir_, "strip.png", 256, 64);
  const std::size_t listed = Texture::tex_list.size(), all = Texture::tex_list_all.size();
  for (int first : {0, 2}) {  // the first frame changes nothing
    Texture* t = Keep(Texture::LoadMaterial(path, 0, 64, 64, first, 4));
    ASSERT_NE(t, nullptr) << first;
    EXPECT_EQ(t->width, 64);
    EXPECT_EQ(t->height, 64);
    EXPECT_EQ(t->no_frames, 4);
    EXPECT_EQ(t->file, path);
    const Volume v = read_volume(t->texture);
    ASSERT_EQ(v.width, 64);
    ASSERT_EQ(v.height, 64);
    ASSERT_EQ(v.depth, 4);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(slice_is(v, s, 64 * s, 0)) << "first frame " << first;
    EXPECT_EQ(std::count(Texture::tex_list.begin(), Texture::tex_list.end(), t), 1);
  }
  EXPECT_EQ(Texture::tex_list.size(), listed + 2);  // a new texture each time
  EXPECT_EQ(Texture::tex_list_all.size(), all);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LoadMaterial, AGridIsReadRowByRowAndTheFlatFunctionReachesIt) {
  const std::string path = write_position_image(dir_, "grid.png", 64, 96);
  // 32 x 32 frames, two to a row: frames 0 and 1 in the top row, 2 and 3 below, 4 and 5 at the bottom.
  Texture* t = Keep(LoadMaterial_(path.c_str(), 8, 32, 32, 0, 5));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->flags, 8);
  const Volume v = read_volume(t->texture);
  ASSERT_EQ(v.depth, 5);
  const int corner[5][2] = {{0, 0}, {32, 0}, {0, 32}, {32, 32}, {0, 64}};
  for (int s = 0; s < 5; ++s) EXPECT_TRUE(slice_is(v, s, corner[s][0], corner[s][1]));
  EXPECT_EQ(LoadMaterial_(nullptr, 0, 32, 32, 0, 1), nullptr);
}

// Asked for more frames than the image holds, the texture holds the ones there are; whole frames
// only, so a 100-pixel strip of 32-pixel frames has three.
TEST_F(LoadMaterial, FramesPastTheImageAreNotMade) {
  const std::string path = write_position_image(dir_, "short.png", 100, 40);
  Texture* t = Keep(Texture::LoadMaterial(path, 0, 32, 32, 0, 8));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->no_frames, 3);
  const Volume v = read_volume(t->texture);
  ASSERT_EQ(v.depth, 3);
  for (int s = 0; s < 3; ++s) EXPECT_TRUE(slice_is(v, s, 32 * s, 0));
}

TEST_F(LoadMaterial, LoadsThatCannotMakeATextureGiveNull) {
  const std::string path = write_position_image(dir_, "small.png", 64, 64);
  const std::string noise = dir_.File("noise.png");
  {
    std::FILE* f = std::fopen(noise.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not an image, not at all", f);
    std::fclose(f);
  }
  struct Case {
    const char* what;
    std::string file;
    int fw, fh, count;
  };
  const Case cases[] = {
      {"frame wider than the image", path, 65, 64, 1}, {"frame taller than the image", path, 64, 65, 1},
      {"no frame width", path, 0, 64, 1},              {"no frames", path, 64, 64, 0},
      {"negative count", path, 64, 64, -3},            {"not an image", noise, 8, 8, 1},
  };
  const std::size_t listed = Texture::tex_list.size();
  for (const auto& c : cases) {
    EXPECT_EQ(Keep(Texture::LoadMaterial(c.file, 0, c.fw, c.fh, 0, c.count)), nullptr) << c.what;
    EXPECT_EQ(Texture::tex_list.size(), listed) << c.what;
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(Keep(Texture::LoadMaterial(dir_.File("missing.png"), 0, 8, 8, 0, 1)), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Find Resource File Path 'missing.png'\n");
}

// The cache never hands a 3D texture to a 2D load of the same file, flags and blend.
TEST_F(LoadMaterial, A2DLoadOfTheSameFileGetsA2DTexture) {
  const std::string path = write_position_image(dir_, "shared.png", 128, 64);
  Texture* volume = Keep(Texture::LoadMaterial(path, 0, 64, 64, 0, 2));
  ASSERT_NE(volume, nullptr);
  Texture* flat = Keep(Texture::LoadTexture(path, 0));
  ASSERT_NE(flat, nullptr);
  EXPECT_NE(flat, volume);
  EXPECT_EQ(flat->width, 128);
  glBindTexture(GL_TEXTURE_2D, flat->texture);
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(width, 128);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
