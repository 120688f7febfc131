// The flat texture functions with logic of their own: direct members, mip level counts, the
// texture-environment list and the pixel copy.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/material/texture.h"

namespace {

TEST(FlatTexture, MipLevelsOfASize) {
  EXPECT_EQ(CountMipmaps_(nullptr), 0);
  struct Case {
    int width, height, levels;
  };
  const Case cases[] = {
      {1, 1, 1},      {2, 1, 2},   {256, 64, 9},  {64, 256, 9}, {300, 200, 9},
      {512, 512, 10}, {511, 3, 9}, {1024, 1, 11}, {0, 0, 0},  // no size: no levels
  };
  for (const Case& c : cases) {
    Texture tex;
    tex.width = c.width;
    tex.height = c.height;
    EXPECT_EQ(CountMipmaps_(&tex), c.levels) << c.width << "x" << c.height;
  }
}

TEST(FlatTexture, DirectMembers) {
  Texture tex;
  tex.file = "wood.png";
  tex.width = 128;
  tex.height = 32;
  TextureFlags_(&tex, 1 + 8 + 16);
  SetCubeFace_(&tex, 3);
  SetCubeMode_(&tex, 2);
  EXPECT_EQ(tex.flags, 25);
  EXPECT_EQ(tex.cube_face, 3);
  EXPECT_EQ(tex.cube_mode, 2);
  EXPECT_EQ(TextureWidth_(&tex), 128);
  EXPECT_EQ(TextureHeight_(&tex), 32);
  EXPECT_EQ(TextureName_(&tex), tex.file.c_str());
  EXPECT_STREQ(TextureName_(&tex), "wood.png");

  ScaleTexture_(&tex, 2, 3);
  PositionTexture_(&tex, 0.25f, 0.5f);
  RotateTexture_(&tex, 45);
  TextureBlend_(&tex, 3);
  TextureCoords_(&tex, 1);
  EXPECT_FLOAT_EQ(tex.v_scale, 1.0f / 3);  // stored as the texture matrix takes them
  EXPECT_EQ(tex.v_pos, -0.5f);
  EXPECT_EQ(tex.angle, 45);
  EXPECT_EQ(tex.blend, 3);
  EXPECT_EQ(tex.coords, 1);
}

TEST(FlatTexture, EnvironmentListTakesTwelveEntries) {
  Texture tex;
  tex.blend = 2;
  for (int i = 0; i < 13; ++i) TextureGLTexEnvi_(&tex, 0x2300, 0x2200 + i, 100 + i);
  EXPECT_EQ(tex.glenv_count, 12);  // the thirteenth is ignored
  EXPECT_EQ(tex.blend, 9);
  EXPECT_EQ(tex.glenv_target[11], 0x2300);
  EXPECT_EQ(tex.glenv_pname[11], 0x2200 + 11);
  EXPECT_EQ(tex.glenv_ivalue[11], 111);

  // Target or pname 0 empties the list and leaves the blend mode.
  TextureGLTexEnvi_(&tex, 0, 0, 0);
  EXPECT_EQ(tex.glenv_count, 0);
  EXPECT_EQ(tex.glenv_pname[0], 0);
  EXPECT_EQ(tex.glenv_ivalue[5], 0);
  EXPECT_EQ(tex.blend, 9);

  tex.blend = 2;
  TextureGLTexEnvf_(&tex, 0x2300, 0x8573, 0.75f);
  EXPECT_EQ(tex.glenv_count, 1);
  EXPECT_EQ(tex.glenv_ivalue[0], 0);
  EXPECT_EQ(tex.glenv_fvalue[0], 0.75f);
  EXPECT_EQ(tex.multitex_factor, 0.75f);
  EXPECT_EQ(tex.blend, 9);
  TextureGLTexEnvf_(&tex, 0x2300, 0, 1);
  EXPECT_EQ(tex.glenv_count, 0);
  EXPECT_EQ(tex.glenv_fvalue[0], 0);
}

// A 4 x 3 image of one byte a pixel whose value is 10 x row + column.
std::vector<unsigned char> image() {
  std::vector<unsigned char> pixels;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) pixels.push_back(static_cast<unsigned char>(10 * row + col));
  return pixels;
}

TEST(FlatTexture, CopyPixelsTakesARectangleInItsArgumentOrder) {
  std::vector<unsigned char> src = image();
  struct Case {
    int x, y, width, height, flip;
    std::vector<unsigned char> expected;
  };
  const Case cases[] = {
      {1, 1, 2, 2, 0, {11, 12, 21, 22}},
      {1, 1, 2, 2, 1, {21, 22, 11, 12}},  // bottom row first
      {0, 2, 3, 1, 1, {20, 21, 22}},      // flip with height 1 copies row y
      {2, 0, 2, 1, 0, {2, 3}},
      {3, 0, 2, 1, 0, {3, 99}},  // the part outside the source is left as it was
      {0, 0, 2, 0, 0, {}},       // height 0 copies nothing
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> dest(c.expected.size() + 1, 99);
    CopyPixels_(src.data(), 4, 3, c.x, c.y, dest.data(), c.width, c.height, 1, c.flip);
    dest.pop_back();
    EXPECT_EQ(dest, c.expected) << c.x << "," << c.y << " " << c.width << "x" << c.height << " flip " << c.flip;
  }

  // With 4 bytes a pixel the stride is width times 4.
  std::vector<unsigned char> rgba(4 * 2 * 2);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i);
  unsigned char out[4] = {};
  CopyPixels_(rgba.data(), 2, 2, 1, 1, out, 1, 1, 4, 0);
  EXPECT_EQ(out[0], 12);
  EXPECT_EQ(out[3], 15);
}

TEST(FlatTexture, FiltersMatchNamesThroughTheFlatCalls) {
  ClearTextureFilters_();
  TextureFilter_("_alpha", 2);
  Texture tex;
  tex.file = "leaf_alpha.png";
  tex.flags = 1;
  FilterFlags_(&tex);
  EXPECT_EQ(tex.flags, 3);
  ClearTextureFilters_();
  EXPECT_TRUE(Texture::texture_filters.empty());
}

}  // namespace
