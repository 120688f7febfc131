// Terrains drawn for real on the test window: a rough terrain seen from above covers the view
// without a crack, and the draw leaves GL's texture units, blending and depth writes as the
// other draws expect them.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/material/texture.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/scene/global.h"
#include "engine/core/special/terrain.h"
#include "tests/core/render/render_scene.h"
#include "tests/support/gl_context.h"

namespace {

class TerrainDraw : public RenderScene {
 protected:
  void TearDown() override {
    Terrain::Roam_Detail = saved_detail;
    RenderScene::TearDown();
  }
  // A 128 grid of random heights (0 to 30 once scaled), white and full-bright.
  Terrain* rough_terrain(unsigned seed) {
    Terrain* t = Terrain::CreateTerrain(128, nullptr);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> height(0, 1);
    for (int x = 0; x <= 128; ++x)
      for (int z = 0; z <= 128; ++z) t->ModifyTerrain(x, z, height(rng));
    t->UpdateNormals();
    t->EntityFX(1, 0);
    return t;
  }
  float saved_detail = Terrain::Roam_Detail;
};

int pixels_of_colour(int r, int g, int b) {
  std::vector<unsigned char> rgba(4 * gltest::kWidth * gltest::kHeight);
  glReadPixels(0, 0, gltest::kWidth, gltest::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  int n = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    if (rgba[i] == r && rgba[i + 1] == g && rgba[i + 2] == b) ++n;
  return n;
}

// The camera looks straight down from above every height, so the terrain fills the whole view:
// a red pixel is the clear colour showing through a gap between triangles.
TEST_F(TerrainDraw, ARoughTerrainSeenFromAboveShowsNoGap) {
  cam->CameraClsColor(255, 0, 0);
  struct Case { float detail, x, height, z; unsigned seed; };
  const Case cases[] = {
      {4, 64, 45, 64, 1}, {4, 40, 35, 90, 2}, {100, 64, 45, 64, 3}, {2000, 64, 50, 64, 4}, {30, 60, 55, 70, 5},
  };
  for (const auto& c : cases) {
    Terrain::Roam_Detail = c.detail;
    Terrain* t = rough_terrain(c.seed);
    t->TerrainDetail(c.detail);
    cam->PositionEntity(c.x, c.height, -c.z, 1);
    cam->RotateEntity(-90, 0, 0, 1);
    cam->Render();
    ASSERT_GT(t->triangleindex, 50) << c.detail;
    EXPECT_EQ(pixels_of_colour(255, 0, 0), 0) << "detail " << c.detail << " seed " << c.seed;
    EXPECT_EQ(pixels_of_colour(255, 255, 255), gltest::kWidth * gltest::kHeight) << c.detail;
    t->FreeEntity();
  }
}

TEST_F(TerrainDraw, AFlatTerrainCoversExactlyItsFootprint) {
  // A 16 grid under a camera 16 above its corner (0, 0), looking down on a 90-degree view: the
  // corner sits at the centre of the view and the terrain fills the quarter on its side.
  Terrain* t = Terrain::CreateTerrain(16, nullptr);
  t->EntityFX(1, 0);
  cam->CameraClsColor(255, 0, 0);
  cam->PositionEntity(0, 16, 0, 1);
  cam->RotateEntity(-90, 0, 0, 1);
  cam->Render();
  const int half = gltest::kWidth / 2;
  EXPECT_NEAR(pixels_of_colour(255, 255, 255), half * half, 2 * half);
  t->FreeEntity();
}

TEST_F(TerrainDraw, TheDrawLeavesUnitsBlendingAndDepthWritesAsOtherDrawsExpect) {
  Texture* a = Texture::CreateTexture(4, 4, 1);
  Texture* b = Texture::CreateTexture(8, 8, 1);
  // Listed as a load would list them, so that FreeTexture frees them.
  Texture::tex_list.push_back(a);
  Texture::tex_list.push_back(b);
  Terrain* t = Terrain::CreateTerrain(32, nullptr);
  t->EntityTexture(a, 0, 0, 0);
  t->EntityTexture(b, 0, 1, 0);
  b->coords = 1;
  t->EntityBlend(3, 0);
  cam->PositionEntity(16, 20, -16, 1);
  cam->RotateEntity(-90, 0, 0, 1);
  cam->Render();
  ASSERT_GT(t->triangleindex, 0);
  for (int unit = 0; unit < 2; ++unit) {
    glClientActiveTexture(GL_TEXTURE0 + unit);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << unit;
    glActiveTexture(GL_TEXTURE0 + unit);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit;
  }
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, Global::alpha_enable == 1);
  GLboolean depth_mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
  EXPECT_EQ(depth_mask, GL_TRUE);
  GLint array_buffer = -1;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
  EXPECT_EQ(array_buffer, 0);
  t->FreeEntity();
  a->FreeTexture();
  b->FreeTexture();
}

// A terrain takes its brush's state as a mesh surface does, but with linear filtering whatever
// the texture's flags, the texture blend modes 0 to 5 only (others modulate), no vertex colours
// and no blend function of its own for blend mode 6. A flat 16 grid seen from 8 above its centre
// fills the view; a 2 x 2 four-colour texture spans it once, so the view's centre lies where its
// four texels meet.
struct TerrainLookCase {
  const char* what;
  bool textured;
  int texture_blend;
  int fx;
  int blend;
  float alpha;
  int expected[3];
};

TEST_F(TerrainDraw, TheBrushStateDiffersFromAMeshsOnlyWhereATerrainsDoes) {
  const TerrainLookCase cases[] = {
      {"a nearest-filtered texture filtered linearly", true, 2, 1, 0, 1, {128, 128, 64}},
      {"texture blend 6 modulates", true, 6, 1, 0, 1, {128, 128, 64}},
      {"no vertex colours", false, 2, 1 | 2, 0, 1, {255, 0, 0}},
      {"blend mode 6 keeps the blend function GL has", false, 2, 1, 6, 0.5f, {191, 64, 64}},
  };
  const unsigned char texels[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  for (const TerrainLookCase& c : cases) {
    Terrain* t = Terrain::CreateTerrain(16, nullptr);
    t->u_scale0 = t->v_scale0 = 16;
    t->EntityColor(255, 0, 0, 0);
    t->EntityFX(c.fx, 0);
    t->EntityAlpha(c.alpha, 0);
    t->EntityBlend(c.blend, 0);
    t->brush.gl_blend_src = GL_ZERO;  // a mesh surface of mode 6 with these would not show
    t->brush.gl_blend_dst = GL_ONE;
    Texture* tex = nullptr;
    if (c.textured) {
      tex = Texture::CreateTexture(2, 2, 0);
      tex->flags = 0;
      tex->blend = c.texture_blend;
      glBindTexture(GL_TEXTURE_2D, tex->texture);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
      glBindTexture(GL_TEXTURE_2D, 0);
      Texture::tex_list.push_back(tex);
      t->EntityColor(255, 255, 255, 0);
      t->EntityTexture(tex, 0, 0, 0);
    }
    cam->PositionEntity(8, 8, -8, 1);
    cam->RotateEntity(-90, 0, 0, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cam->Render();
    ASSERT_GT(t->triangleindex, 0) << c.what;
    const gltest::Rgba got = gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2);
    EXPECT_TRUE(gltest::ColorNear(got, c.expected[0], c.expected[1], c.expected[2], 4)) << c.what << ": " << got;
    t->FreeEntity();
    if (tex) tex->FreeTexture();
  }
}

// The count belongs to whichever pass ran last: the collision mesh's, then the draw's again.
TEST_F(TerrainDraw, TheTriangleCountFollowsTheLastPass) {
  Terrain* t = Terrain::CreateTerrain(64, nullptr);
  cam->PositionEntity(32, 10, -32, 1);
  cam->RotateEntity(-90, 0, 0, 1);
  cam->Render();
  const int drawn = t->triangleindex;
  ASSERT_GT(drawn, 2);
  const float origin[3] = {500, 10, -500}, dir[3] = {0, -20, 0};
  t->BuildCollisionMesh(origin, dir, 1);
  EXPECT_EQ(t->triangleindex, 0);
  EXPECT_EQ(t->vertexindex, 3 * drawn);
  cam->Render();
  EXPECT_EQ(t->triangleindex, drawn);
  t->FreeEntity();
}

TEST_F(TerrainDraw, AHiddenOrTransparentTerrainIsNotRefined) {
  Terrain* t = Terrain::CreateTerrain(64, nullptr);
  cam->PositionEntity(32, 10, -32, 1);
  cam->RotateEntity(-90, 0, 0, 1);
  t->HideEntity();
  cam->Render();
  EXPECT_EQ(t->triangleindex, 0);
  t->ShowEntity();
  t->EntityAlpha(0, 0);
  cam->Render();
  EXPECT_EQ(t->triangleindex, 0);
  t->FreeEntity();
}

}  // namespace
