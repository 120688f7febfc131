// Particle batches: finding and making the batch of a key, the trail colour and motion and the
// ageing after a draw, and points drawn as point sprites read back from the window.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/particles.h"
#include "engine/core/render/sprite.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "tests/core/render/render_scene.h"

namespace {

// Appends n points, point i at (i, 10 i, 100 i) stored, colour (0.5, 0.5, 0.5, 0.5).
void add_points(ParticleBatch* b, int n) {
  Surface* s = b->surf_list.front();
  for (int i = 0; i < n; ++i) {
    const float v = static_cast<float>(s->no_verts);
    s->vert_coords.insert(s->vert_coords.end(), {v, 10 * v, 100 * v});
    s->vert_col.insert(s->vert_col.end(), {0.5f, 0.5f, 0.5f, 0.5f});
    ++s->no_verts;
  }
}

TEST(ParticleBatch, OneBatchPerKey) {
  Texture* t = Texture::NewTexture();
  ParticleBatch* a = ParticleBatch::GetParticleBatch(t, 3, 0);
  EXPECT_EQ(ParticleBatch::GetParticleBatch(t, 3, 0), a);
  ParticleBatch* other_blend = ParticleBatch::GetParticleBatch(t, 1, 0);
  ParticleBatch* other_order = ParticleBatch::GetParticleBatch(t, 3, 2);
  ParticleBatch* no_texture = ParticleBatch::GetParticleBatch(nullptr, 3, 0);
  EXPECT_NE(other_blend, a);
  EXPECT_NE(other_order, a);
  EXPECT_NE(no_texture, a);
  EXPECT_EQ(ParticleBatch::batch_list.size(), 4u);

  EXPECT_EQ(a->parent, nullptr);
  EXPECT_TRUE(Global::root_ent->child_list.holds(a));
  EXPECT_TRUE(Entity::entity_list.holds(a));
  ASSERT_EQ(a->CountSurfaces(), 1);
  EXPECT_EQ(a->surf_list.front()->vbo_enabled, 0);
  EXPECT_EQ(a->brush.tex[0], t);
  EXPECT_EQ(a->brush.no_texs, 0);
  EXPECT_EQ(a->trail, 1);
  EXPECT_FLOAT_EQ(a->brush.red, 1);

  a->FreeEntity();
  EXPECT_EQ(ParticleBatch::batch_list.size(), 3u) << "a freed batch is not found again";
  ParticleBatch* again = ParticleBatch::GetParticleBatch(t, 3, 0);
  EXPECT_EQ(ParticleBatch::batch_list.back(), again);
  for (ParticleBatch* b : {again, other_blend, other_order, no_texture}) b->FreeEntity();
  delete t;
}

TEST(ParticleBatch, AgeingRemovesTheOldestCountOverTrail) {
  struct Case {
    int trail, points, left;
  };
  const Case cases[] = {{1, 8, 0}, {4, 8, 6}, {3, 8, 6}, {5, 4, 4}, {0, 5, 0}, {-2, 5, 0}};
  for (const Case& c : cases) {
    ParticleBatch* b = ParticleBatch::GetParticleBatch(nullptr, 0, 0);
    b->trail = c.trail;
    add_points(b, c.points);
    b->AgePoints();
    const Surface* s = b->surf_list.front();
    EXPECT_EQ(s->no_verts, c.left) << "trail " << c.trail;
    ASSERT_EQ(s->vert_coords.size(), static_cast<std::size_t>(c.left) * 3);
    ASSERT_EQ(s->vert_col.size(), static_cast<std::size_t>(c.left) * 4);
    // What is left are the newest points, in order.
    if (c.left > 0) {
      EXPECT_FLOAT_EQ(s->vert_coords.back(), 100.0f * static_cast<float>(c.points - 1));
    }
    b->FreeEntity();
  }
}

TEST(ParticleBatch, TrailsChangeColourAndPositionPerUpdate) {
  Sprite* key = Sprite::CreateSprite(nullptr);
  struct Case {
    bool red_colour;  // ParticleColor_ (255, 0, 0, 0), else the new batch's colour change
    float px, py, pz;
    float red, green, blue, alpha;  // each point's colour after one update of trail 5
  };
  const Case cases[] = {
      {false, 0, 0, 0, 0.3f, 0.3f, 0.3f, 0.3f},  // 1 - 2 = -1, a fifth of it a update
      {true, 1, -2, 3, 0.7f, 0.5f, 0.5f, 0.5f},  // red + 0.2, the others as they were
  };
  for (const Case& c : cases) {
    ParticleTrail_(key, 5);
    if (c.red_colour) ParticleColor_(key, 255, 0, 0, 0);
    ParticleVector_(key, c.px, c.py, c.pz);
    ParticleBatch* b = ParticleBatch::GetParticleBatch(key->brush.tex[0], key->brush.blend, key->order);
    if (c.red_colour) {
      EXPECT_FLOAT_EQ(b->brush.red, 3);
      EXPECT_FLOAT_EQ(b->brush.green, 2);
      EXPECT_FLOAT_EQ(b->brush.alpha, 2);
    }
    add_points(b, 4);
    b->AgePoints();
    const Surface* s = b->surf_list.front();
    ASSERT_EQ(s->no_verts, 4) << "4 / 5 points go: none";
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(s->vert_col[static_cast<std::size_t>(i) * 4], c.red, 1e-5);
      EXPECT_NEAR(s->vert_col[static_cast<std::size_t>(i) * 4 + 1], c.green, 1e-5);
      EXPECT_NEAR(s->vert_col[static_cast<std::size_t>(i) * 4 + 2], c.blue, 1e-5);
      EXPECT_NEAR(s->vert_col[static_cast<std::size_t>(i) * 4 + 3], c.alpha, 1e-5);
      const float v = static_cast<float>(i);
      // Moved as stored, z not mirrored.
      EXPECT_FLOAT_EQ(s->vert_coords[static_cast<std::size_t>(i) * 3], v + c.px);
      EXPECT_FLOAT_EQ(s->vert_coords[static_cast<std::size_t>(i) * 3 + 1], 10 * v + c.py);
      EXPECT_FLOAT_EQ(s->vert_coords[static_cast<std::size_t>(i) * 3 + 2], 100 * v + c.pz);
    }
    b->FreeEntity();
  }
  key->FreeEntity();
}

class ParticleBatchDraw : public RenderScene {
 protected:
  // A white 2 x 2 texture, modulated by the points' colours.
  Texture* white_texture() {
    Texture* t = Texture::CreateTexture(2, 2, 0);
    const std::vector<unsigned char> white(2 * 2 * 4, 255);
    t->BufferToTex(white.data(), 0);
    return t;
  }
  // A made texture is in no cache: it goes by hand, after the sprites that drew it.
  void drop_texture(Texture* t) {
    glDeleteTextures(1, &t->texture);
    delete t;
  }
  Sprite* point(Texture* t, float x, float y, float z, int r, int g, int b) {
    Sprite* s = Sprite::CreateSprite(nullptr);
    s->EntityTexture(t, 0, 0, 0);
    s->SpriteRenderMode(3);
    s->EntityColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 0);
    s->PositionEntity(x, y, z, 0);
    return s;
  }
};

TEST_F(ParticleBatchDraw, PointsDrawAsSpritesSizedByTextureAndDistance) {
  Texture* t = white_texture();
  // 2 x 256 x 0.5 = 256 pixels at distance 1: about 25 across at 10, 12 at 20.
  point(t, -2, 0, 10, 255, 0, 0);
  point(t, 2, 0, 10, 0, 255, 0);
  point(t, 0, 3, 20, 0, 0, 255);
  Global::RenderWorld();

  EXPECT_TRUE(gltest::ColorNear(at(-2, 0, 10), 255, 0, 0, 3));
  EXPECT_TRUE(gltest::ColorNear(at(2, 0, 10), 0, 255, 0, 3));
  EXPECT_TRUE(gltest::ColorNear(at(0, 3, 20), 0, 0, 255, 3));
  EXPECT_TRUE(gltest::ColorNear(at(0, 0, 10), 128, 128, 128, 3)) << "between the points";

  // 8 pixels from a near point's centre is inside it, but outside a far one.
  cam->CameraProject(-2, 0, 10);
  const int nx = static_cast<int>(Camera::ProjectedX()), ny = gltest::kHeight - static_cast<int>(Camera::ProjectedY());
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(nx + 8, ny), 255, 0, 0, 3));
  cam->CameraProject(0, 3, 20);
  const int fx = static_cast<int>(Camera::ProjectedX()), fy = gltest::kHeight - static_cast<int>(Camera::ProjectedY());
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(fx + 10, fy), 128, 128, 128, 3));

  ParticleBatch* b = ParticleBatch::GetParticleBatch(t, 0, 0);
  EXPECT_EQ(ParticleBatch::batch_list.size(), 1u) << "one key, one batch";
  EXPECT_EQ(b->surf_list.front()->no_verts, 0) << "trail 1: every point goes after its draw";
  GLboolean depth_mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
  EXPECT_EQ(depth_mask, GL_TRUE);
  EXPECT_FALSE(glIsEnabled(GL_POINT_SPRITE));
  EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY)) << "the normal array back on for the meshes";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Without its sprites the next pass draws no points.
  free_world();
  Global::camera_in_use = cam = Camera::CreateCamera(nullptr);
  cam->CameraClsColor(128, 128, 128);
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(at(-2, 0, 10), 128, 128, 128, 3));
  free_world();
  drop_texture(t);
}

TEST_F(ParticleBatchDraw, AnEmittersParticlesAppearThroughTheWorldUpdate) {
  Texture* t = white_texture();
  Sprite* tmpl = point(t, 0, 0, 0, 255, 255, 0);
  tmpl->HideEntity();
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->PositionEntity(0, 0, 10, 0);
  e->EmitterRate(2);
  e->EmitterParticleLife(0, 30, 0);
  e->EmitterParticleSpeed(0, 0);
  // The emitter tints every particle each update: white unless told otherwise.
  e->EmitterParticleColor(255, 255, 0, 255, 255, 0, 0, 0, 0, 0);
  Global::UpdateWorld(1);
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(at(0, 0, 10), 255, 255, 0, 3));
  e->FreeEntity();
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(at(0, 0, 10), 128, 128, 128, 3)) << "the particles went with the emitter";
  free_world();
  drop_texture(t);
}

// A particle drawn on its own is the template's quad (1 unit either side of its centre) at the
// emitter's scale: 3 here, so a point 2 units out is covered.
TEST_F(ParticleBatchDraw, TheEmitterScalesParticlesDrawnOnTheirOwn) {
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  tmpl->HideEntity();
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->PositionEntity(0, 0, 10, 0);
  e->EmitterRate(2);
  e->EmitterParticleLife(0, 30, 0);
  e->EmitterParticleSpeed(0, 0);
  e->EmitterParticleColor(255, 255, 0, 255, 255, 0, 0, 0, 0, 0);
  e->EmitterParticleScale(3, 3, 3, 3, 3, 3, 0);
  for (int i = 0; i < 3; ++i) {
    Global::UpdateWorld(1);
    Global::RenderWorld();
    EXPECT_TRUE(gltest::ColorNear(at(0, 0, 10), 255, 255, 0, 3)) << "update " << i;
    EXPECT_TRUE(gltest::ColorNear(at(2, 0, 10), 255, 255, 0, 3)) << "update " << i;
    EXPECT_TRUE(gltest::ColorNear(at(0, -2, 10), 255, 255, 0, 3)) << "update " << i;
    EXPECT_TRUE(gltest::ColorNear(at(4, 0, 10), 128, 128, 128, 3)) << "update " << i;
  }
  free_world();
}

TEST_F(ParticleBatchDraw, ABatchWithoutTextureDrawsPlainPoints) {
  point(nullptr, 0, 0, 10, 255, 0, 0);
  Global::RenderWorld();
  cam->CameraProject(0, 0, 10);
  const int x = static_cast<int>(Camera::ProjectedX()), y = gltest::kHeight - static_cast<int>(Camera::ProjectedY());
  int red = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) red += gltest::ColorNear(gltest::ReadPixel(x + dx, y + dy), 255, 0, 0, 3) ? 1 : 0;
  EXPECT_GE(red, 1) << "a one-pixel point";
  EXPECT_LE(red, 4);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  free_world();
}

}  // namespace
