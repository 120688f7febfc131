// The flat texture functions with logic of their own: direct members, mip level counts, the
// texture-environment list, the pixel copy, and freeing a texture that drawn brushes still name.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/sprite.h"
#include "engine/core/scene/global.h"
#include "tests/support/gl_context.h"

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

// A 2 x 2 texture of plain red, loaded from a file the test writes and removes; the name is the
// process's own, as tests of this file run side by side.
Texture* load_red_texture() {
  const auto path = std::filesystem::temp_directory_path() /
                    ("tarnel_flat_texture_test_red_" + std::to_string(getpid()) + ".tga");
  {
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (int i = 0; i < 4; ++i) out.write("\x00\x00\xff\xff", 4);  // blue, green, red, alpha
  }
  Texture* tex = LoadTexture_(path.string().c_str(), 1, nullptr);
  std::filesystem::remove(path);
  return tex;
}

Surface* add_quad(Mesh* mesh) {
  Surface* quad = CreateSurface_(mesh, nullptr);
  AddVertex_(quad, -1, -1, 0, 0, 1, 0);
  AddVertex_(quad, -1, 1, 0, 0, 0, 0);
  AddVertex_(quad, 1, 1, 0, 1, 0, 0);
  AddVertex_(quad, 1, -1, 0, 1, 1, 0);
  AddTriangle_(quad, 0, 1, 2);
  AddTriangle_(quad, 0, 2, 3);
  return quad;
}

void paint_surface_with(Surface* surf, Texture* tex) {
  Brush* brush = CreateBrush_(255, 255, 255);
  BrushTexture_(brush, tex, 0, 0);
  PaintSurface_(surf, brush);
  FreeBrush_(brush);
}

// A quad in the scene but outside the entity registry, textured one way, and the brush slot that
// ends up naming the texture.
struct UnlistedQuad {
  Mesh* mesh;
  const TexSlot* slot;
};

struct UnlistedCase {
  const char* name;
  UnlistedQuad (*make)(Texture* tex);
};

const UnlistedCase kUnlisted[] = {
    {"surface brush of a bare mesh",
     [](Texture* tex) {
       Mesh* mesh = NewMesh_();
       AddParent_(mesh, nullptr);
       Surface* quad = add_quad(mesh);
       paint_surface_with(quad, tex);
       return UnlistedQuad{mesh, &quad->brush->tex[0]};
     }},
    {"entity brush of a bare mesh",
     [](Texture* tex) {
       Mesh* mesh = NewMesh_();
       AddParent_(mesh, nullptr);
       add_quad(mesh);
       EntityTexture_(mesh, tex, 0, 0);
       return UnlistedQuad{mesh, &mesh->brush.tex[0]};
     }},
    {"surface brush of a collapsed copy",
     [](Texture* tex) {
       Mesh* source = NewMesh_();
       paint_surface_with(add_quad(source), tex);
       Mesh* mesh = CollapseToNewMesh_(source, nullptr);
       FreeEntity_(source);
       AddParent_(mesh, nullptr);
       return UnlistedQuad{mesh, &GetSurface_(mesh, 1)->brush->tex[0]};
     }},
};

// Draws the world with one camera looking at a quad two units ahead, restoring what it changes.
class FreedTextureScene : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    saved_width_ = Global::width;
    saved_height_ = Global::height;
    Global::width = gltest::kWidth;
    Global::height = gltest::kHeight;
    Global::GraphicsInit();
    cam_ = CreateCamera_(nullptr);
  }
  void TearDown() override {
    FreeEntity_(cam_);
    Global::width = saved_width_;
    Global::height = saved_height_;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  static gltest::Rgba centre() {
    RenderWorld_();
    return gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2);
  }

 private:
  Camera* cam_ = nullptr;
  int saved_width_ = 0, saved_height_ = 0;
};

// A freed texture leaves no brush naming it, wherever the brush lives: the next frame draws the
// quad full-bright white instead of reading the freed record.
TEST_F(FreedTextureScene, FreeingEmptiesTheBrushesOfAnUnlistedMesh) {
  for (const UnlistedCase& c : kUnlisted) {
    SCOPED_TRACE(c.name);
    Texture* red = load_red_texture();
    ASSERT_NE(red, nullptr);
    const UnlistedQuad q = c.make(red);
    PositionEntity_(q.mesh, 0, 0, 2, 0);
    EntityFX_(q.mesh, 1);
    ASSERT_EQ(static_cast<Texture*>(*q.slot), red);
    EXPECT_TRUE(gltest::ColorNear(centre(), 255, 0, 0, 8));

    FreeTexture_(red);
    EXPECT_EQ(static_cast<Texture*>(*q.slot), nullptr);
    EXPECT_TRUE(gltest::ColorNear(centre(), 255, 255, 255, 8));
    FreeEntity_(q.mesh);
  }
}

// The quad every sprite shares outlives the sprites: painted while one was alive, it must not
// name the texture once the texture is freed, or the next sprite draws the freed record.
TEST_F(FreedTextureScene, FreeingEmptiesTheSharedSpriteQuad) {
  Sprite* first = CreateSprite_(nullptr);
  Surface* quad = GetSurface_(first, 1);
  ASSERT_EQ(quad, Sprite::quad_surface);
  Brush saved;
  saved.CopyMembers(*quad->brush);
  Texture* red = load_red_texture();
  ASSERT_NE(red, nullptr);
  paint_surface_with(quad, red);
  PositionEntity_(first, 0, 0, 2, 0);
  EXPECT_TRUE(gltest::ColorNear(centre(), 255, 0, 0, 8));
  FreeEntity_(first);

  FreeTexture_(red);
  EXPECT_EQ(quad->brush->tex[0], nullptr);
  Sprite* next = CreateSprite_(nullptr);
  PositionEntity_(next, 0, 0, 2, 0);
  EXPECT_TRUE(gltest::ColorNear(centre(), 255, 255, 255, 8));
  FreeEntity_(next);
  quad->brush->CopyMembers(saved);
}

}  // namespace
