// Voxel sprites drawn for real: a volume whose colour changes with depth, loaded from a frame strip,
// seen from the front, the back and the side; the untextured draw; and the GL state left behind.
#include <GL/glew.h>
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "engine/core/material/texture.h"
#include "engine/core/special/voxel_sprite.h"
#include "tests/core/render/render_scene.h"
#include "tests/platform/test_dir.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kTolerance = 3;
constexpr int kFrame = 4;

// The depth slices' colours, front (texture r = 0) to back.
const int kSlice[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// A strip of four 4 x 4 frames, frame i all of colour kSlice[i].
std::string write_depth_strip(const ptest::TempDir& dir) {
  const int width = kFrame * 4, height = kFrame;
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      const int* c = kSlice[x / kFrame];
      for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(c[k]);
      p[3] = 255;
    }
  const std::string path = dir.File("depth.png");
  EXPECT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0);
  return path;
}

class VoxelSpriteRender : public RenderScene {
 protected:
  void SetUp() override {
    RenderScene::SetUp();
    volume = Texture::LoadMaterial(write_depth_strip(dir), 0, kFrame, kFrame, 0, 4);
    ASSERT_NE(volume, nullptr);
    ASSERT_EQ(volume->no_frames, 4);
  }
  void TearDown() override {
    if (volume) volume->FreeTexture();
    RenderScene::TearDown();
  }

  // A full-bright sprite of two slices each side, 2 units across each way, centred 5 ahead of the
  // camera: its near face lies at z = 3.
  VoxelSprite* make_sprite(float yaw) {
    VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, nullptr);
    v->PositionEntity(0, 0, 5, 0);
    v->ScaleEntity(2, 2, 2, 0);
    v->RotateEntity(0, yaw, 0, 0);
    v->EntityFX(1, 0);
    return v;
  }

  ::testing::AssertionResult shows(float x, float y, float z, const int* c) {
    return gltest::ColorNear(at(x, y, z), c[0], c[1], c[2], kTolerance);
  }

  ptest::TempDir dir;
  Texture* volume = nullptr;
};

TEST_F(VoxelSpriteRender, EachViewShowsTheSliceNearestTheEye) {
  struct Case {
    float yaw;
    int left, right;  // the slices seen at x = -1.5 and x = 1.5 on the near face
  };
  // Yaw 0 looks down the sprite's z axis at its r = 0 slice; yaw 180 at the r = 1 slice. Yaw 90 turns
  // the sprite's +z to the world's -x, so the x stack faces the eye and r runs across it: r = 0.875
  // (slice 3) on the left, 0.125 (slice 0) on the right.
  const Case cases[] = {{0, 0, 0}, {180, 3, 3}, {90, 3, 0}, {-90, 0, 3}};
  for (const Case& c : cases) {
    VoxelSprite* v = make_sprite(c.yaw);
    v->VoxelSpriteMaterial(volume);
    ASSERT_EQ(v->no_materials, 1);
    cam->Render();
    EXPECT_TRUE(shows(-1.5f, 0.5f, 3, kSlice[c.left])) << "yaw " << c.yaw << " left";
    EXPECT_TRUE(shows(1.5f, -0.5f, 3, kSlice[c.right])) << "yaw " << c.yaw << " right";
    EXPECT_TRUE(gltest::ColorNear(at(2.5f, 0, 3), 128, 128, 128, kTolerance)) << "outside the sprite";
    v->FreeEntity();
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VoxelSpriteRender, FarAwayFewerSlicesAreDrawnButBothEndsStay) {
  // At 5 ahead a far range of 60 gives level 1 (slices at -1, 0 and 1), 30 the coarsest, level 2
  // (-1 and 1): from behind the nearest slice is still the last one, not a middle one.
  for (float range_far : {60.0f, 30.0f}) {
    cam->CameraRange(1, range_far);
    for (float yaw : {0.0f, 180.0f}) {
      VoxelSprite* v = make_sprite(yaw);
      v->VoxelSpriteMaterial(volume);
      const std::vector<float> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
      EXPECT_EQ(v->PlanDraw(m.data(), range_far).level, range_far == 60 ? 1 : 2);
      cam->Render();
      const int* want = kSlice[yaw == 0 ? 0 : 3];
      EXPECT_TRUE(shows(0, 0, 3, want)) << "far " << range_far << " yaw " << yaw;
      EXPECT_TRUE(shows(1.5f, 1.5f, 3, want)) << "far " << range_far << " yaw " << yaw;
      v->FreeEntity();
    }
  }
}

TEST_F(VoxelSpriteRender, WithoutAVolumeTheSlicesTakeTheBrushColour) {
  Texture* flat = Texture::NewTexture();
  const int magenta[3] = {255, 0, 255};
  // No material, a refused 2D texture, and a volume freed after it was given.
  for (int kind = 0; kind < 3; ++kind) {
    VoxelSprite* v = make_sprite(0);
    v->EntityColor(255, 0, 255, 0);
    if (kind == 1) v->VoxelSpriteMaterial(flat);
    if (kind == 2) {
      v->VoxelSpriteMaterial(volume);
      volume->FreeTexture();
      volume = nullptr;
    }
    EXPECT_EQ(v->no_materials, 0) << kind;
    cam->Render();
    EXPECT_TRUE(shows(0, 0, 3, magenta)) << kind;
    v->FreeEntity();
  }
  delete flat;
}

TEST_F(VoxelSpriteRender, RefusedSliceCountsDrawNothing) {
  VoxelSprite* v = make_sprite(0);
  v->FreeEntity();
  v = VoxelSprite::CreateVoxelSprite(0, nullptr);
  v->PositionEntity(0, 0, 5, 0);
  v->EntityFX(1, 0);
  v->VoxelSpriteMaterial(volume);
  cam->Render();
  EXPECT_TRUE(gltest::ColorNear(at(0, 0, 4), 128, 128, 128, kTolerance));
  v->FreeEntity();
}

TEST_F(VoxelSpriteRender, TheDrawLeavesEveryUnitAtRest) {
  VoxelSprite* v = make_sprite(0);
  v->VoxelSpriteMaterial(volume);
  v->VoxelSpriteMaterial(volume);
  cam->Render();
  // Once more outside the camera pass, where nothing releases the units afterwards.
  v->Render();
  for (int unit = 0; unit < 2; ++unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D)) << unit;
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << unit;
  }
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  v->FreeEntity();
}

}  // namespace
