// Voxel sprite handles: creation through the command, the volumes reaching the core (a 3D texture
// only, a freed one never), copies as plain meshes, dead handles, and a volume drawn from the front
// and from behind.
#include "engine/core/special/voxel_sprite.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/material/texture.h"
#include "tests/objects/render/render_handles_fixture.h"
#include "tests/platform/test_dir.h"

namespace {

using R = HandleRegistry;
constexpr int kTolerance = 3;

// Two frames of 2 x 2: red in front (texture r = 0), blue behind.
std::string write_two_slices(const ptest::TempDir& dir) {
  std::vector<unsigned char> rgba(4 * 2 * 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      unsigned char* p = &rgba[static_cast<std::size_t>(y * 4 + x) * 4];
      p[0] = x < 2 ? 255 : 0;
      p[1] = 0;
      p[2] = x < 2 ? 0 : 255;
      p[3] = 255;
    }
  const std::string path = dir.File("slices.png");
  EXPECT_NE(stbi_write_png(path.c_str(), 4, 2, 4, rgba.data(), 4 * 4), 0);
  return path;
}

class VoxelSpriteHandles : public objtest::RenderHandlesTest {
 protected:
  void SetUp() override {
    RenderHandlesTest::SetUp();
    volume = TTexture::CreateObject(LoadMaterial_(write_two_slices(dir).c_str(), 0, 2, 2, 0, 2));
    ASSERT_TRUE(volume);
  }
  void TearDown() override {
    FreeTexture(volume);
    RenderHandlesTest::TearDown();
  }

  ptest::TempDir dir;
  Tex volume;
};

VoxelSprite* core(const VoxelH& h) { return dynamic_cast<VoxelSprite*>(h->instance); }

TEST_F(VoxelSpriteHandles, TheCommandMakesAVoxelSpriteHandleMirroringItsStacks) {
  auto parent = CreatePivot();
  auto v = CreateVoxelSprite(3, parent);
  ASSERT_TRUE(v);
  ASSERT_NE(core(v), nullptr);
  EXPECT_EQ(TEntity::GetObject(v->instance), v);
  EXPECT_EQ(EntityClass(v), "VoxelSprite");
  EXPECT_EQ(GetParent(v), parent);
  EXPECT_EQ(CountSurfaces(v), 3);
  EXPECT_EQ(v->surf_list.size(), 3u);
  EXPECT_EQ(CountVertices(GetSurface(v, 3)), 28) << "seven slices of four vertices";
  EXPECT_TRUE(objtest::MirrorsMatch());

  // A copy is a plain mesh in the core, so its handle is a plain mesh handle.
  auto copy = CopyEntity(v);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(std::dynamic_pointer_cast<TVoxelSprite>(copy));
  EXPECT_TRUE(std::dynamic_pointer_cast<TMesh>(copy));
  FreeEntity(copy);

  FreeEntity(parent);
  EXPECT_EQ(v->exists, 0);
  EXPECT_FALSE(CreateVoxelSprite(2, parent)) << "a freed parent makes nothing";
  EXPECT_EQ(VoxelSpriteMaterial(v, volume), 0) << "a freed sprite is left alone";
  EXPECT_TRUE(objtest::MirrorsMatch());
}

TEST_F(VoxelSpriteHandles, OnlyALiveThreeDimensionalTextureReachesTheCore) {
  auto v = CreateVoxelSprite(2);
  auto flat = CreateTexture(4, 4);
  EXPECT_EQ(VoxelSpriteMaterial(v, nullptr), 0);
  EXPECT_EQ(VoxelSpriteMaterial(v, flat), 0);
  EXPECT_EQ(VoxelSpriteMaterial(nullptr, volume), 0);
  EXPECT_EQ(core(v)->no_materials, 0) << "Null and a 2D texture are refused";
  VoxelSpriteMaterial(v, volume);
  ASSERT_EQ(core(v)->no_materials, 1);
  EXPECT_EQ(core(v)->materials[0], volume->instance);

  // Freed, the volume leaves the sprite, and its handle passes nothing afterwards.
  auto other = TTexture::CreateObject(LoadMaterial_(write_two_slices(dir).c_str(), 0, 2, 2, 0, 2));
  FreeTexture(other);
  EXPECT_EQ(core(v)->no_materials, 1);
  VoxelSpriteMaterial(v, other);
  EXPECT_EQ(core(v)->no_materials, 1) << "a freed texture's handle passes a null texture";
  FreeTexture(volume);
  volume = nullptr;
  EXPECT_EQ(core(v)->no_materials, 0);
  FreeTexture(flat);
  FreeEntity(v);
}

TEST_F(VoxelSpriteHandles, TheFrontShowsTheFirstSliceAndTheBackTheLast) {
  auto v = CreateVoxelSprite(2);
  PositionEntity(v, 0, 0, 5);
  ScaleEntity(v, 2, 2, 2);
  EntityFX(v, 1);
  VoxelSpriteMaterial(v, volume);
  RenderWorld_();
  for (int dx : {-40, 0, 40}) EXPECT_TRUE(gltest::ColorNear(px(dx, 0), 255, 0, 0, kTolerance)) << dx;
  EXPECT_TRUE(gltest::ColorNear(px(110, 0), 128, 128, 128, kTolerance)) << "outside the sprite";

  TurnEntity(v, 0, 180, 0);
  RenderWorld_();
  for (int dx : {-40, 0, 40}) EXPECT_TRUE(gltest::ColorNear(px(dx, 0), 0, 0, 255, kTolerance)) << dx;
  FreeEntity(v);
}

}  // namespace
