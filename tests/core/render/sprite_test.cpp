// Sprites: the shared quad, loading, copying and freeing, the view modes and render matrix, the
// quads of the sprite batch, and sprites drawn for real facing the camera.
#include "engine/core/render/sprite.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/material/texture.h"
#include "tests/core/render/render_scene.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kTolerance = 3;

void expect_row(const Matrix& m, int row, float x, float y, float z, const char* what) {
  EXPECT_NEAR(m.grid[row][0], x, 1e-5) << what << " row " << row;
  EXPECT_NEAR(m.grid[row][1], y, 1e-5) << what << " row " << row;
  EXPECT_NEAR(m.grid[row][2], z, 1e-5) << what << " row " << row;
}

void expect_rows_equal(const Matrix& a, const Matrix& b, const char* what) {
  for (int r = 0; r < 3; ++r) expect_row(a, r, b.grid[r][0], b.grid[r][1], b.grid[r][2], what);
}

TEST(SpriteOrientation, ViewModesTurnTheSpriteByTheCamera) {
  Camera* cam = Camera::CreateCamera(nullptr);
  cam->RotateEntity(20, 30, 0, 0);
  Camera* yaw_only = Camera::CreateCamera(nullptr);
  yaw_only->RotateEntity(0, 30, 0, 0);

  for (int mode : {1, 2, 3, 4}) {
    Sprite* s = Sprite::CreateSprite(nullptr);
    s->PositionEntity(1, 2, 3, 0);
    s->RotateEntity(0, 0, 40, 0);
    const Matrix own = s->mat;
    s->SpriteViewMode(mode);
    cam->UpdateSprite(s);
    switch (mode) {
      case 1:
      case 3:  // a camera without roll: its yaw and pitch give its whole rotation
        expect_rows_equal(s->mat, cam->mat, "faces the camera");
        break;
      case 2:
        expect_rows_equal(s->mat, own, "own orientation");
        break;
      case 4:
        expect_rows_equal(s->mat, yaw_only->mat, "yaw only");
        expect_row(s->mat, 1, 0, 1, 0, "keeps its up axis");
        break;
    }
    expect_row(s->mat, 3, own.grid[3][0], own.grid[3][1], own.grid[3][2], "position");
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(s->mat_sp.grid[r][c], s->mat.grid[r][c]) << mode;
    s->FreeEntity();
  }
  cam->FreeEntity();
  yaw_only->FreeEntity();
}

TEST(SpriteOrientation, AngleScaleAndHandleShapeTheRenderMatrix) {
  Camera* cam = Camera::CreateCamera(nullptr);
  Sprite* s = Sprite::CreateSprite(nullptr);
  s->PositionEntity(0, 0, 5, 0);
  s->SpriteViewMode(2);

  s->RotateSprite(90);
  cam->UpdateSprite(s);
  expect_row(s->mat_sp, 0, 0, 1, 0, "angle 90 turns row 0 into row 1");
  expect_row(s->mat_sp, 1, -1, 0, 0, "angle 90");

  // With the handle on the right edge of a quad twice as wide, the quad spans 4 units to the
  // left of the position.
  s->RotateSprite(0);
  s->ScaleSprite(2, 1);
  s->HandleSprite(1, 0);
  cam->UpdateSprite(s);
  expect_row(s->mat_sp, 0, 2, 0, 0, "scaled");
  expect_row(s->mat_sp, 3, -2, 0, -5, "handle");
  s->FreeEntity();
  cam->FreeEntity();
}

TEST(SpriteQuad, EveryCreatedSpriteSharesOneQuad) {
  Sprite* a = Sprite::CreateSprite(nullptr);
  Sprite* b = Sprite::CreateSprite(nullptr);
  ASSERT_NE(Sprite::quad_surface, nullptr);
  EXPECT_EQ(a->no_surfs, 1);
  EXPECT_EQ(a->GetSurface(1), Sprite::quad_surface);
  EXPECT_EQ(b->GetSurface(1), Sprite::quad_surface);
  EXPECT_EQ(a->class_name, "Sprite");
  EXPECT_EQ(a->brush.fx, 1);

  a->SpriteTexCoords(0, 0, 32, 32, 64, 64, 0);
  EXPECT_FLOAT_EQ(b->GetSurface(1)->VertexU(2, 0), 0.5f);
  EXPECT_FLOAT_EQ(b->GetSurface(1)->VertexV(2, 0), 0.0f);
  EXPECT_FLOAT_EQ(b->GetSurface(1)->VertexV(0, 0), 0.5f);
  a->SpriteTexCoords(0, 0, 1, 1, 1, 1, 0);  // back to the whole texture for the other tests
  EXPECT_FLOAT_EQ(b->GetSurface(1)->VertexU(2, 0), 1.0f);

  a->SpriteVertexColor(3, 255, 0, 0);
  EXPECT_FLOAT_EQ(b->GetSurface(1)->VertexGreen(3), 0.0f);
  EXPECT_FLOAT_EQ(b->GetSurface(1)->VertexAlpha(3), 1.0f);
  a->SpriteVertexColor(3, 255, 255, 255);

  // Freeing every sprite leaves the quad for the next one.
  Surface* quad = Sprite::quad_surface;
  a->FreeEntity();
  b->FreeEntity();
  Sprite* c = Sprite::CreateSprite(nullptr);
  EXPECT_EQ(Sprite::quad_surface, quad);
  EXPECT_EQ(c->GetSurface(1), quad);
  EXPECT_EQ(quad->CountVertices(), 4);
  c->FreeEntity();
}

TEST(SpriteQuad, CopyLooksLikeItsSourceAndSharesTheQuad) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Sprite* s = Sprite::CreateSprite(nullptr);
  s->EntityColor(10, 20, 30, 0);
  s->brush.blend = 3;
  s->RotateSprite(15);
  s->ScaleSprite(2, 3);
  s->HandleSprite(0.5f, -0.5f);
  s->SpriteViewMode(4);
  s->SpriteRenderMode(2);
  auto* copy = dynamic_cast<Sprite*>(s->CopyEntity(parent));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetParent(), parent);
  EXPECT_EQ(copy->GetSurface(1), Sprite::quad_surface);
  EXPECT_EQ(copy->no_surfs, 1);
  EXPECT_FLOAT_EQ(copy->brush.green, s->brush.green);
  EXPECT_EQ(copy->brush.blend, 3);
  EXPECT_EQ(copy->brush.fx, 1);
  EXPECT_EQ(copy->angle, 15);
  EXPECT_EQ(copy->scale_y, 3);
  EXPECT_EQ(copy->handle_y, -0.5f);
  EXPECT_EQ(copy->view_mode, 4);
  EXPECT_EQ(copy->render_mode, 2);
  EXPECT_NE(std::find(Entity::entity_list.begin(), Entity::entity_list.end(), copy), Entity::entity_list.end());
  // Freed in either order, the quad survives both.
  s->FreeEntity();
  EXPECT_EQ(copy->GetSurface(1)->CountVertices(), 4);
  parent->FreeEntity();
  EXPECT_EQ(Sprite::quad_surface->CountVertices(), 4);
}

TEST(SpriteQuad, BareSpriteHasNoSurfaceAndIgnoresQuadCommands) {
  Sprite* s = Sprite::NewSprite();
  EXPECT_TRUE(s->surf_list.empty());
  EXPECT_EQ(s->class_name, "");
  EXPECT_EQ(std::find(Entity::entity_list.begin(), Entity::entity_list.end(), s), Entity::entity_list.end());
  s->SpriteTexCoords(0, 0, 1, 1, 2, 2, 0);
  s->SpriteVertexColor(0, 1, 2, 3);
  s->FreeEntity();
}

TEST(SpriteBatchQuad, QuadIsPlacedByTheRenderMatrix) {
  Camera* cam = Camera::CreateCamera(nullptr);
  Sprite* s = Sprite::CreateSprite(nullptr);
  s->PositionEntity(1, 2, 3, 0);
  s->SpriteViewMode(2);
  s->ScaleSprite(2, 1);
  s->EntityColor(51, 102, 153, 0);
  s->EntityAlpha(0.25f, 0);
  cam->UpdateSprite(s);

  Surface* surf = Surface::NewSurface();
  Camera::AddTransformedSpriteToSurface(s, surf);
  ASSERT_EQ(surf->CountVertices(), 4);
  ASSERT_EQ(surf->CountTriangles(), 2);
  // Corners at the position minus or plus the x row (2, 0, 0) and the y row (0, 1, 0).
  const float corners[4][2] = {{-1, 1}, {-1, 3}, {3, 3}, {3, 1}};
  for (int v = 0; v < 4; ++v) {
    EXPECT_NEAR(surf->VertexX(v), corners[v][0], 1e-5) << v;
    EXPECT_NEAR(surf->VertexY(v), corners[v][1], 1e-5) << v;
    EXPECT_NEAR(surf->VertexZ(v), 3, 1e-5) << v;
    EXPECT_FLOAT_EQ(surf->VertexU(v, 0), Sprite::quad_surface->VertexU(v, 0)) << v;
    EXPECT_FLOAT_EQ(surf->VertexV(v, 0), Sprite::quad_surface->VertexV(v, 0)) << v;
    EXPECT_NEAR(surf->VertexRed(v), 51, 0.01) << v;
    EXPECT_NEAR(surf->VertexBlue(v), 153, 0.01) << v;
    EXPECT_FLOAT_EQ(surf->VertexAlpha(v), 0.25f) << v;
  }
  EXPECT_EQ(surf->TriangleVertex(1, 1), 2);
  EXPECT_EQ(surf->TriangleVertex(1, 2), 3);

  // With vertex colours the quad's own colours count, and with flag 32 its alphas too.
  s->EntityFX(1 | 2, 0);
  Camera::AddTransformedSpriteToSurface(s, surf);
  EXPECT_EQ(surf->TriangleVertex(2, 0), 4);
  EXPECT_NEAR(surf->VertexBlue(4), Sprite::quad_surface->VertexBlue(0), 0.01);
  EXPECT_FLOAT_EQ(surf->VertexAlpha(4), 0.25f);
  s->EntityFX(1 | 2 | 32, 0);
  Camera::AddTransformedSpriteToSurface(s, surf);
  EXPECT_FLOAT_EQ(surf->VertexAlpha(8), Sprite::quad_surface->VertexAlpha(0));
  delete surf;
  s->FreeEntity();
  cam->FreeEntity();
}

class SpriteRender : public RenderScene {
 protected:
  // A sprite straight ahead of the camera at the distance given.
  Sprite* sprite_ahead(float distance) {
    Sprite* s = Sprite::CreateSprite(nullptr);
    Entity::TFormPoint(0, 0, distance, cam, nullptr);
    s->PositionEntity(Entity::tformed_x, Entity::tformed_y, Entity::tformed_z, 0);
    return s;
  }
};

TEST_F(SpriteRender, LoadSpriteIsAdditiveUnlessTheFlagsAskForAlpha) {
  struct Case {
    int flags, blend;
  };
  for (const Case& c : {Case{1, 3}, Case{2, 0}, Case{4, 0}, Case{1 | 2, 0}}) {
    Sprite* s = Sprite::LoadSprite("no/such/sprite.png", c.flags, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->brush.blend, c.blend) << c.flags;
    EXPECT_EQ(s->brush.tex[0], nullptr);
    // The shared quad stays as it was, so sprites of blend 0 stay alpha blended.
    EXPECT_EQ(Sprite::quad_surface->brush->blend, 0) << c.flags;
    s->FreeEntity();
  }
}

TEST_F(SpriteRender, SpriteFacesTheCameraAsAQuad) {
  cam->RotateEntity(10, 30, 0, 0);
  Sprite* s = sprite_ahead(5);
  s->EntityColor(240, 200, 20, 0);
  cam->Render();
  // Two units wide at distance 5 on a 90-degree view: 51 pixels, square on the screen.
  for (int d : {-20, 0, 20}) {
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128 + d, 128), 240, 200, 20, kTolerance)) << d;
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128 + d), 240, 200, 20, kTolerance)) << d;
  }
  for (int d : {-32, 32}) {
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128 + d, 128), 128, 128, 128, 1)) << d;
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128 + d), 128, 128, 128, 1)) << d;
  }
}

TEST_F(SpriteRender, OwnOrientationSpriteSeenEdgeOnShowsNothing) {
  cam->RotateEntity(0, 90, 0, 0);
  for (int mode : {1, 2}) {
    Sprite* s = sprite_ahead(5);
    s->EntityColor(240, 200, 20, 0);
    s->SpriteViewMode(mode);
    cam->Render();
    if (mode == 1)
      EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 240, 200, 20, kTolerance));
    else
      EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(140, 128), 128, 128, 128, 1));
    s->FreeEntity();
  }
}

TEST_F(SpriteRender, EachSpriteBlendsByItsOwnAlpha) {
  // The quad is shared: the second sprite's blending must not follow the first's.
  for (int first_translucent : {0, 1}) {
    Sprite* a = Sprite::CreateSprite(nullptr);
    a->PositionEntity(-2, 0, 6, 0);
    Sprite* b = Sprite::CreateSprite(nullptr);
    b->PositionEntity(2, 0, 6, 0);
    Sprite* translucent = first_translucent ? a : b;
    Sprite* opaque = first_translucent ? b : a;
    translucent->EntityColor(0, 0, 255, 0);
    translucent->EntityAlpha(0.5f, 0);
    opaque->EntityColor(255, 0, 0, 0);
    cam->Render();
    EXPECT_TRUE(gltest::ColorNear(at(opaque->EntityX(1), 0, 6), 255, 0, 0, kTolerance));
    EXPECT_TRUE(gltest::ColorNear(at(translucent->EntityX(1), 0, 6), 64, 64, 191, kTolerance));
    a->FreeEntity();
    b->FreeEntity();
  }
}

TEST_F(SpriteRender, RenderModesDrawEachSpriteOnceOrAsAPoint) {
  Sprite* batched = sprite_ahead(5);
  batched->EntityColor(0, 0, 255, 0);
  batched->EntityAlpha(0.5f, 0);
  batched->SpriteRenderMode(2);
  Sprite* point = sprite_ahead(4);
  point->EntityColor(255, 0, 0, 0);
  point->SpriteRenderMode(3);
  cam->Render();
  // Drawn once: half over the grey (twice would give three quarters).
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 64, 64, 191, kTolerance));
  EXPECT_EQ(std::count(Camera::render_list.begin(), Camera::render_list.end(), batched), 1);
  EXPECT_EQ(std::count(Camera::render_list.begin(), Camera::render_list.end(), point), 0);
  // The batch lives for one pass only.
  EXPECT_TRUE(Camera::sprite_batch.empty());
  ASSERT_NE(Camera::batch_mesh, nullptr);
  EXPECT_EQ(Camera::batch_mesh->surf_list.size(), 1u);
  cam->Render();
  EXPECT_TRUE(Camera::sprite_batch.empty());
}

// A sprite draws by its render matrix (here scaled to twice the quad), meshes beside it by their
// world matrices, and a particle batch by its own drawer, pass after pass: the kind of drawer each
// one takes is found once and kept.
TEST_F(SpriteRender, SpriteBetweenMeshesAndAPointBatchDrawsEachItsOwnWayEveryPass) {
  const auto cube_at = [](float x, int r, int g, int b) {
    Mesh* cube = Mesh::CreateCube(nullptr);
    cube->PositionEntity(x, 0, 8, 0);
    cube->EntityFX(1, 0);
    cube->EntityColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 0);
    return cube;
  };
  cube_at(-3.5f, 255, 0, 0);
  Sprite* s = Sprite::CreateSprite(nullptr);
  s->PositionEntity(0, 0, 8, 0);
  s->ScaleSprite(2, 2);
  s->EntityColor(240, 200, 20, 0);
  cube_at(3.5f, 0, 0, 255);
  Texture* white = Texture::CreateTexture(2, 2, 0);
  const std::vector<unsigned char> texels(2 * 2 * 4, 255);
  white->BufferToTex(texels.data(), 0);
  Sprite* point = Sprite::CreateSprite(nullptr);
  point->EntityTexture(white, 0, 0, 0);
  point->SpriteRenderMode(3);
  point->EntityColor(0, 255, 0, 0);
  point->PositionEntity(0, 3.5f, 8, 0);

  for (int pass = 0; pass < 3; ++pass) {
    Global::RenderWorld();
    EXPECT_TRUE(gltest::ColorNear(at(-3.5f, 0, 7), 255, 0, 0, kTolerance)) << pass;
    EXPECT_TRUE(gltest::ColorNear(at(3.5f, 0, 7), 0, 0, 255, kTolerance)) << pass;
    // Inside the scaled quad but outside the quad itself.
    EXPECT_TRUE(gltest::ColorNear(at(1.5f, 1.5f, 8), 240, 200, 20, kTolerance)) << pass;
    EXPECT_TRUE(gltest::ColorNear(at(0, 0, 8), 240, 200, 20, kTolerance)) << pass;
    EXPECT_TRUE(gltest::ColorNear(at(0, 3.5f, 8), 0, 255, 0, kTolerance)) << pass;
    EXPECT_TRUE(gltest::ColorNear(at(0, -3.5f, 8), 128, 128, 128, 1)) << pass;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  free_world();
  glDeleteTextures(1, &white->texture);
  delete white;
}

}  // namespace
