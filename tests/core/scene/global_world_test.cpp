// The world operations: the per-mesh animation step, the update order, the camera loop and
// clearing the world.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/material/brush.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/collision/pick.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/material/shader.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/material/texture.h"
#include "tests/support/gl_context.h"

namespace {

struct AnimCase {
  const char* name;
  int mode, first, last, trans;
  float time, speed;
  int dir;
  float want_time;
  int want_mode, want_dir, want_update;
};

// Sequence 1 spans first..last; the world speed is 1.
const AnimCase kAnimCases[] = {
    {"loop past the end", 1, 0, 10, 0, 9.5f, 1, 1, 0.5f, 1, 1, 1},
    {"loop inside", 1, 0, 10, 0, 3, 1, 1, 4, 1, 1, 1},
    {"loop by more than the length", 1, 0, 10, 0, 9.5f, 25, 1, 4.5f, 1, 1, 1},
    {"loop backwards", 1, 0, 10, 0, 0.5f, -1, 1, 9.5f, 1, 1, 1},
    {"loop of one frame holds it", 1, 4, 4, 0, 4, 1, 1, 4, 1, 1, 1},
    {"once stops at the end", 3, 0, 10, 0, 9.5f, 1, 1, 10, 0, 1, 1},
    {"ping-pong turns at once", 2, 0, 10, 0, 9.5f, 1, 1, 8.5f, 2, -1, 1},
    {"ping-pong back to the start", 2, 0, 10, 0, 0.5f, 1, -1, 0.5f, 2, 1, 1},
    {"stopped", 0, 0, 10, 0, 5, 1, 1, 5, 0, 1, 0},
    {"set by hand", -1, 0, 10, 0, 5, 1, 1, 5, -1, 1, 1},
    {"a one-step transition starts at the first frame", 1, 30, 40, 1, 0, 1, 1, 31, 1, 1, 1},
    {"the last transition step", 1, 30, 40, 2, 0, 1, 1, 30, 1, 1, 1},
};

TEST(WorldUpdate, AnimationStepTable) {
  for (const AnimCase& c : kAnimCases) {
    Mesh* m = Mesh::CreateMesh(nullptr);
    m->anim = 1;
    m->anim_seqs_last[0] = 100;
    m->ExtractAnimSeq(c.first, c.last, 0);
    m->anim_seq = 1;
    m->anim_mode = c.mode;
    m->anim_time = c.time;
    m->anim_speed = c.speed;
    m->anim_dir = c.dir;
    m->anim_trans = c.trans;
    m->anim_update = 1;
    Global::anim_speed = 1;
    Global::UpdateEntityAnim(m);
    EXPECT_NEAR(m->anim_time, c.want_time, 1e-4) << c.name;
    EXPECT_EQ(m->anim_mode, c.want_mode) << c.name;
    EXPECT_EQ(m->anim_dir, c.want_dir) << c.name;
    EXPECT_EQ(m->anim_update, c.want_update) << c.name;
    m->FreeEntity();
  }
}

TEST(WorldUpdate, AnimatesTheMeshesOfTheAnimatedListAndSkipsOthers) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  m->anim = 1;
  m->anim_seqs_last[0] = 10;
  m->Animate(1, 0.5f, 0, 0);
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->Animate(1, 0.5f, 0, 0);  // in the list, but not a mesh
  Mesh* idle = Mesh::CreateMesh(nullptr);
  idle->Animate(1, 0.5f, 0, 0);  // anim 0: not animated
  Global::UpdateWorld(2);
  EXPECT_EQ(Global::anim_speed, 2);
  EXPECT_FLOAT_EQ(m->anim_time, 1.0f);  // speed 0.5 times the world's 2
  EXPECT_EQ(p->anim_time, 0);
  EXPECT_EQ(idle->anim_time, 0);
  m->FreeEntity();
  p->FreeEntity();
  idle->FreeEntity();
  Global::anim_speed = 1;
}

TEST(WorldClear, EntitiesBrushesAndTexturesGoAndTheRootStays) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Mesh* m = Mesh::CreateMesh(p);
  m->EntityType(3, 0);
  m->EntityPickMode(1, 0);
  m->Animate(1, 1, 0, 0);
  Global::Collisions(1, 3, 2, 2);
  Brush::CreateBrush(10, 20, 30);
  Global::ClearWorld(1, 1, 0);
  EXPECT_TRUE(Entity::entity_list.empty());
  EXPECT_TRUE(Entity::animate_list.empty());
  EXPECT_TRUE(Global::collision_lists[3].empty());
  EXPECT_TRUE(Global::collision_pairs.empty());
  EXPECT_TRUE(Pick::pick_list.empty());
  EXPECT_TRUE(Brush::brush_list.empty());
  EXPECT_TRUE(Global::root_ent->child_list.empty());
  EXPECT_NE(Global::root_ent, nullptr);
  EXPECT_EQ(Global::camera_in_use, nullptr);
}

TEST(WorldClear, ClearingTexturesLeavesNoBrushPointingAtThem) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  Texture* tex = Texture::NewTexture();
  Texture::tex_list.push_back(tex);  // as a load caches it
  Texture::tex_list_all.push_back(tex);
  m->EntityTexture(tex, 0, 1, 0);
  s->brush->BrushTexture(tex, 0, 2);
  Global::root_ent->brush.BrushTexture(tex, 0, 0);
  Global::ClearWorld(0, 0, 1);
  EXPECT_TRUE(Texture::tex_list.empty());
  EXPECT_EQ(m->brush.tex[1], nullptr);
  EXPECT_EQ(s->brush->tex[2], nullptr);
  EXPECT_EQ(Global::root_ent->brush.tex[0], nullptr);
  m->FreeEntity();
}

using WorldRender = gltest::GLTest;

// Every combination of the three switches leaves a world that renders again and ends.
TEST_F(WorldRender, ClearWorldEveryCombinationThenRenderAgain) {
  Global::width = gltest::kWidth;
  Global::height = gltest::kHeight;
  Global::GraphicsInit();
  for (int combo = 0; combo < 8; ++combo) {
    Camera* cam = Camera::CreateCamera(nullptr);
    Light::CreateLight(2, nullptr);
    Mesh* cube = Mesh::CreateCube(nullptr);
    cube->PositionEntity(0, 0, 5, 0);
    Texture* tex = Texture::CreateTexture(4, 4, 1);
    cube->EntityTexture(tex, 0, 0, 0);
    Brush* b = Brush::CreateBrush(255, 0, 0);
    b->BrushTexture(tex, 0, 0);
    Texture::tex_list.push_back(tex);  // as a load would cache it
    Global::RenderWorld();
    (void)cam;
    Global::ClearWorld(combo & 1, combo & 2, combo & 4);
    Global::RenderWorld();  // whatever is left still renders
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << combo;
    Global::ClearWorld(1, 1, 1);
    EXPECT_TRUE(Entity::entity_list.empty()) << combo;
    EXPECT_TRUE(Texture::tex_list.empty()) << combo;
    EXPECT_TRUE(Brush::brush_list.empty()) << combo;
    EXPECT_TRUE(Light::light_list.empty()) << combo;
    EXPECT_TRUE(Camera::cam_list.empty()) << combo;
  }
}

// Cameras of orders 0, 5 and 5 are drawn 5, 5, 0, the two order-5 ones in creation order: each
// clears its own viewport, so what is left on screen shows who came last.
TEST_F(WorldRender, CamerasAreDrawnByDescendingOrderStably) {
  Global::width = gltest::kWidth;
  Global::height = gltest::kHeight;
  Global::GraphicsInit();
  Camera* low = Camera::CreateCamera(nullptr);  // order 0, top-left quarter, blue
  low->CameraViewport(0, 0, 128, 128);
  low->CameraClsColor(0, 0, 255);
  Camera* first = Camera::CreateCamera(nullptr);  // order 5, everything, red
  first->CameraViewport(0, 0, 256, 256);
  first->CameraClsColor(255, 0, 0);
  first->EntityOrder(5, 0);
  Camera* second = Camera::CreateCamera(nullptr);  // order 5, left half, green
  second->CameraViewport(0, 0, 128, 256);
  second->CameraClsColor(0, 255, 0);
  second->EntityOrder(5, 0);

  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(64, 200), 0, 0, 255, 2));   // top-left: order 0, last
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(64, 50), 0, 255, 0, 2));    // left half: the second 5
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(200, 128), 255, 0, 0, 2));  // right half: the first 5
  EXPECT_EQ(Camera::cam_list.back(), low);
  EXPECT_EQ(Global::camera_in_use, low);

  low->HideEntity();  // a hidden camera is not drawn, but is still the camera in use after the loop
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(64, 200), 0, 255, 0, 2));
  EXPECT_EQ(Global::camera_in_use, low);
  Global::ClearWorld(1, 0, 0);
}

// Four jittered passes through the accumulation buffer soften an edge into intermediate values.
TEST_F(WorldRender, AntiAliasingBlendsThePassesOfAnEdge) {
  GLTEST_NEEDS_ACCUMULATION();
  Global::width = gltest::kWidth;
  Global::height = gltest::kHeight;
  Global::GraphicsInit();
  Camera* cam = Camera::CreateCamera(nullptr);
  cam->CameraViewport(0, 0, 256, 256);
  cam->CameraProjMode(2);  // orthographic: one unit of width spans the viewport
  Mesh* quad = Mesh::CreateCube(nullptr);
  quad->EntityFX(1, 0);  // full-bright white
  quad->PositionEntity(0, 0, 5, 0);
  quad->ScaleEntity(0.25f, 0.25f, 0.25f, 0);

  auto edge_values = [&] {
    Global::RenderWorld();
    int partial = 0;
    for (int x = 0; x < 256; ++x) {
      int r = gltest::ReadPixel(x, 128).r;
      if (r > 10 && r < 245) ++partial;
    }
    return partial;
  };
  Global::AntiAlias(0);
  EXPECT_EQ(edge_values(), 0);  // hard edges without anti-aliasing
  Global::AntiAlias(4);
  EXPECT_GT(edge_values(), 0);
  EXPECT_EQ(Global::aa_pass, 0);
  Global::AntiAlias(0);
  Global::ClearWorld(1, 0, 0);
}

}  // namespace
