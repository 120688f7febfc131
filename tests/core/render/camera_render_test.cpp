// The camera pass: the draw-order rule, culling, drawing every entry, the counters, the GL lights
// in list order and the per-pass reset of the cached state, rendered and read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/collision/pick.h"
#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/material/texture.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/mesh/surface.h"
#include "tests/core/render/render_scene.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kTolerance = 3;

Mesh* mesh_with(int order, float sort_distance) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  m->order = order;
  m->alpha_order = sort_distance;
  return m;
}

std::vector<Mesh*> list_after_adding(const std::vector<Mesh*>& meshes) {
  Camera::render_list.clear();
  for (Mesh* m : meshes) Camera::RenderListAdd(m);
  return Camera::render_list;
}

TEST(RenderOrder, FiveMeshSceneDrawsInOneOrderWhateverTheInsertionOrder) {
  Mesh* ordered = mesh_with(5, 0);
  Mesh* opaque = mesh_with(0, 0);
  Mesh* far_blend = mesh_with(0, 400);
  Mesh* near_blend = mesh_with(0, 100);
  Mesh* last = mesh_with(-1, 0);
  const std::vector<Mesh*> expected = {ordered, opaque, far_blend, near_blend, last};
  std::array<int, 5> index = {0, 1, 2, 3, 4};
  do {
    std::vector<Mesh*> insertion;
    for (int i : index) insertion.push_back(expected[size_t(i)]);
    EXPECT_EQ(list_after_adding(insertion), expected) << index[0] << index[1] << index[2] << index[3] << index[4];
  } while (std::next_permutation(index.begin(), index.end()));
  free_world();
}

TEST(RenderOrder, EqualOrdersNewestFirstExceptNegativeOnes) {
  Mesh* a = mesh_with(0, 0);
  Mesh* b = mesh_with(0, 0);
  EXPECT_EQ(list_after_adding({a, b}), (std::vector<Mesh*>{b, a}));
  Mesh* c = mesh_with(3, 0);
  Mesh* d = mesh_with(3, 0);
  EXPECT_EQ(list_after_adding({c, d}), (std::vector<Mesh*>{d, c}));
  Mesh* e = mesh_with(-2, 0);
  Mesh* f = mesh_with(-2, 0);
  EXPECT_EQ(list_after_adding({e, f}), (std::vector<Mesh*>{e, f}));
  Mesh* g = mesh_with(-1, 0);
  EXPECT_EQ(list_after_adding({e, g}), (std::vector<Mesh*>{g, e}));  // -1 before -2
  // Two blended meshes at the same distance: the newer draws later.
  Mesh* h = mesh_with(0, 50);
  Mesh* i = mesh_with(0, 50);
  EXPECT_EQ(list_after_adding({h, i}), (std::vector<Mesh*>{h, i}));
  free_world();
}

TEST(RenderOrder, BlendedMeshNeverGoesAheadOfAPositiveOrder) {
  Mesh* p = mesh_with(5, 50);  // blended, ordered and nearer
  Mesh* x = mesh_with(0, 400);
  Mesh* q = mesh_with(3, 0);
  EXPECT_EQ(list_after_adding({p, x}), (std::vector<Mesh*>{p, x}));
  EXPECT_EQ(list_after_adding({p, x, q}), (std::vector<Mesh*>{p, q, x}));
  free_world();
}

class CameraPass : public RenderScene {
 protected:
  static Mesh* cube_at(float x, float y, float z, Entity* parent = nullptr) {
    Mesh* m = Mesh::CreateCube(parent);
    m->PositionEntity(x, y, z, 0);
    return m;
  }

  static bool listed(const Mesh* m) {
    return std::find(Camera::render_list.begin(), Camera::render_list.end(), m) != Camera::render_list.end();
  }
};

TEST_F(CameraPass, OnlyVisibleMeshesInsideTheFrustumEnterTheList) {
  Mesh* seen = cube_at(0, 0, 5);
  Mesh* behind = cube_at(0, 0, -5);
  Mesh* aside = cube_at(50, 0, 5);
  Mesh* hidden = cube_at(0, 0, 6);
  hidden->HideEntity();
  Mesh* clear = cube_at(0, 0, 7);
  clear->EntityAlpha(0, 0);
  Mesh* empty = Mesh::CreateMesh(nullptr);
  empty->PositionEntity(0, 0, 5, 0);
  Pivot* hidden_group = Pivot::CreatePivot(nullptr);
  hidden_group->HideEntity();
  Mesh* under_hidden = cube_at(0, 0, 8, hidden_group);
  Pivot* group = Pivot::CreatePivot(nullptr);
  Mesh* under_visible = cube_at(0, 0, 9, group);

  cam->Render();
  EXPECT_EQ(Camera::render_list.size(), 2u);
  EXPECT_TRUE(listed(seen));
  EXPECT_TRUE(listed(under_visible));
  for (const Mesh* m : {behind, aside, hidden, clear, empty, under_hidden}) EXPECT_FALSE(listed(m));
}

TEST_F(CameraPass, SmallMeshJustBeyondTheNearPlaneIsDrawn) {
  // Near distance 0.5 plus radius 0.17: less than 1, but inside the frustum.
  Mesh* small = cube_at(0, 0, 1.5f);
  small->ScaleEntity(0.1f, 0.1f, 0.1f, 0);
  small->EntityColor(250, 20, 20, 0);
  small->EntityFX(1, 0);
  cam->Render();
  EXPECT_TRUE(listed(small));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 250, 20, 20, kTolerance));
}

TEST_F(CameraPass, EveryEntryIsDrawnAtItsPlace) {
  const float colours[3][3] = {{250, 20, 20}, {20, 250, 20}, {20, 20, 250}};
  const float xs[3] = {-3, 0, 3};
  for (int i = 0; i < 3; ++i) {
    Mesh* m = cube_at(xs[i], 0, 8);
    m->EntityColor(colours[i][0], colours[i][1], colours[i][2], 0);
    m->EntityFX(1, 0);
  }
  cam->Render();
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(
        gltest::ColorNear(at(xs[i], 0, 7), int(colours[i][0]), int(colours[i][1]), int(colours[i][2]), kTolerance))
        << i;
  EXPECT_TRUE(gltest::ColorNear(at(-1.5f, 0, 7), 128, 128, 128, 1));
  // The list stays filled after the pass.
  EXPECT_EQ(Camera::render_list.size(), 3u);
}

TEST_F(CameraPass, CountersReflectTheLastPassAndSkipSurfacesWithoutTriangles) {
  cube_at(0, 0, 5);
  Mesh* points = Mesh::CreateMesh(nullptr);
  points->PositionEntity(0, 0, 5, 0);
  Surface* s = points->CreateSurface();
  for (int v = 0; v < 3; ++v) s->AddVertex(float(v) * 0.1f, 0, 0);
  Camera* away = Camera::CreateCamera(nullptr);
  away->RotateEntity(0, 180, 0, 0);

  cam->Render();
  EXPECT_EQ(Camera::render_list.size(), 2u);
  EXPECT_EQ(Camera::CountRenderedTriangles(), 12);
  EXPECT_EQ(Camera::CountRenderedVertices(), 24);
  EXPECT_EQ(Camera::CountRenderedSurfaces(), 1);
  away->Render();
  EXPECT_EQ(Camera::CountRenderedTriangles(), 0);
  EXPECT_EQ(Camera::CountRenderedVertices(), 0);
  EXPECT_EQ(Camera::CountRenderedSurfaces(), 0);
}

TEST_F(CameraPass, CachedStateIsSetAfreshInEveryPass) {
  // A full-bright cube under a head-on light: lit it would be twice as bright.
  Light::CreateLight(1, nullptr);
  Mesh* cube = cube_at(0, 0, 5);
  cube->EntityColor(100, 60, 30, 0);
  cube->EntityFX(1, 0);
  cam->Render();
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 100, 60, 30, kTolerance));
  // Between passes another path left the cache saying the lights are off while they are on.
  Global::fx1 = 1;
  cam->Render();
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 100, 60, 30, kTolerance));
  // Or saying blending is on while it is off.
  cube->EntityAlpha(0.5f, 0);
  Global::alpha_enable = 1;
  glDisable(GL_BLEND);
  cam->Render();
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 114, 94, 79, kTolerance));
  // Or another path set the material and the ambient light behind the cache. White is the
  // material that the pass's last draw (the empty sprite batch) leaves in the cache.
  cube->EntityAlpha(1, 0);
  cube->EntityColor(255, 255, 255, 0);
  cam->Render();
  const float green[4] = {0, 1, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, green);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, green);
  cam->Render();
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 255, 255, 255, kTolerance));
}

TEST_F(CameraPass, VertexColoursOfOneMeshDoNotColourTheNext) {
  Mesh* plain = cube_at(-2, 0, 6);
  plain->EntityColor(20, 200, 60, 0);
  plain->EntityFX(1, 0);
  Mesh* coloured = cube_at(2, 0, 6);  // newer, so drawn first
  coloured->EntityFX(1 | 2, 0);
  Surface* s = coloured->GetSurface(1);
  for (int v = 0; v < s->CountVertices(); ++v) s->VertexColor(v, 255, 0, 255, 1);
  cam->Render();
  ASSERT_EQ(Camera::render_list.front(), coloured);
  EXPECT_TRUE(gltest::ColorNear(at(2, 0, 5), 255, 0, 255, kTolerance));
  EXPECT_TRUE(gltest::ColorNear(at(-2, 0, 5), 20, 200, 60, kTolerance));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
}

// Vertex colours overwrite the GL material, so a mesh of the colour the material held before them
// still sets its colour again.
TEST_F(CameraPass, MeshAfterVertexColoursGetsBackTheColourBeforeThem) {
  auto plain = [](float x) {
    Mesh* m = cube_at(x, 0, 6);
    m->EntityColor(20, 200, 60, 0);
    m->EntityFX(1, 0);
    return m;
  };
  Mesh* last = plain(-2.5f);
  Mesh* coloured = cube_at(0, 0, 6);
  coloured->EntityFX(1 | 2, 0);
  Surface* s = coloured->GetSurface(1);
  for (int v = 0; v < s->CountVertices(); ++v) s->VertexColor(v, 255, 0, 255, 1);
  Mesh* first = plain(2.5f);
  cam->Render();
  ASSERT_EQ(Camera::render_list, (std::vector<Mesh*>{first, coloured, last}));
  EXPECT_TRUE(gltest::ColorNear(at(2.5f, 0, 5), 20, 200, 60, kTolerance));
  EXPECT_TRUE(gltest::ColorNear(at(0, 0, 5), 255, 0, 255, kTolerance));
  EXPECT_TRUE(gltest::ColorNear(at(-2.5f, 0, 5), 20, 200, 60, kTolerance));
}

float diffuse_red(int gl_index) {
  float d[4] = {};
  glGetLightfv(GL_LIGHT0 + static_cast<GLenum>(gl_index), GL_DIFFUSE, d);
  return d[0];
}

TEST_F(CameraPass, LightsTakeTheGLLightsInListOrderInEveryPass) {
  auto make = [](float red) {
    Light* l = Light::CreateLight(2, nullptr);
    l->LightColor(red, 0, 0);
    return l;
  };
  Light* first = make(10);
  make(20);
  Light* hidden = make(30);
  hidden->HideEntity();
  auto expect_order = [](const std::vector<float>& reds, int hidden_index) {
    for (size_t i = 0; i < reds.size(); ++i) {
      if (int(i) == hidden_index) continue;
      EXPECT_NEAR(diffuse_red(int(i)), reds[i] / 255.0f, 1e-4) << i;
      EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + static_cast<GLenum>(i))) << i;
    }
    if (hidden_index >= 0) {
      EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + static_cast<GLenum>(hidden_index)));
    }
    EXPECT_EQ(Light::light_no, int(reds.size()));
  };

  cam->Render();
  expect_order({10, 20, 30}, 2);
  cam->Render();
  expect_order({10, 20, 30}, 2);
  make(40);  // made between passes
  cam->Render();
  expect_order({10, 20, 30, 40}, 2);
  first->FreeEntity();
  cam->Render();
  expect_order({20, 30, 40}, 1);
}

TEST_F(CameraPass, PassLeavesTheModelviewSelected) {
  cube_at(0, 0, 5)->EntityFX(1, 0);
  glMatrixMode(GL_TEXTURE);
  cam->Render();
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

namespace {

// The pass sorts what its walk found; ties come out as adding the meshes one by one in walk
// order would leave them: positive orders and opaque meshes newest first, blended meshes at one
// distance and negative orders oldest first.
TEST_F(CameraPass, PassListsTiesAsAddingThemOneByOneWould) {
  auto made = [](float x, float z, int order, bool blended) {
    Mesh* m = cube_at(x, 0, z);
    if (order != 0) m->EntityOrder(order, 0);
    if (blended) m->EntityAlpha(0.5f, 0);
    return m;
  };
  Mesh* o1 = made(-2, 6, 0, false);
  Mesh* p1 = made(-1, 6, 2, false);
  Mesh* b1 = made(1, 5, 0, true);
  Mesh* n1 = made(2, 6, -1, false);
  Mesh* o2 = made(0, 6, 0, false);
  Mesh* f = made(0, 9, 0, true);
  Mesh* p2 = made(-1, 7, 2, false);
  Mesh* b2 = made(-1, 5, 0, true);
  Mesh* n2 = made(2, 7, -1, false);
  Mesh* q = made(0, 8, 3, false);
  const std::vector<Mesh*> walk_order = {o1, p1, b1, n1, o2, f, p2, b2, n2, q};
  const std::vector<Mesh*> expected = {q, p2, p1, o2, o1, f, b1, b2, n1, n2};

  cam->Update();
  cam->BuildRenderList();
  EXPECT_EQ(Camera::render_list, expected);
  EXPECT_EQ(list_after_adding(walk_order), expected);
  cam->Render();
  EXPECT_EQ(Camera::render_list, expected);
}

}  // namespace

namespace {

// Many meshes of every kind, some blended ones at a position that is not a number: the pass's list
// follows the drawing rules, worked from how each mesh was made: positive orders (highest first),
// opaque meshes, blended ones (farthest first, a distance that is not a number the farthest),
// negative orders (highest first); ties newest first among positive orders and opaque meshes,
// oldest first among blended meshes and negative orders. Adding them one by one gives the same.
TEST_F(CameraPass, SortAndOneByOneFollowTheRulesOnAMixedSceneWithNaNDistances) {
  struct Made {
    Mesh* mesh;
    int group, order, walk;
    float distance;  // squared, from the camera at the origin
  };
  std::vector<Made> made;
  std::vector<Mesh*> walk_order;
  for (int i = 0; i < 60; ++i) {
    const int kind = (i * 7) % 5;  // 0 opaque, 1 blended, 2 positive, 3 negative, 4 blended at NaN
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float x = kind == 4 ? nan : static_cast<float>(i % 9) - 4, z = 6 + static_cast<float>(i % 4);
    Mesh* m = cube_at(x, 0, z);
    Made entry{m, 1, 0, i, 0};
    if (kind == 1 || kind == 4) {
      m->EntityAlpha(0.5f, 0);
      entry.group = 2;
      entry.distance = kind == 4 ? std::numeric_limits<float>::infinity() : x * x + z * z;
    }
    if (kind == 2) {
      m->EntityOrder(1 + i % 3, 0);
      entry.group = 0;
      entry.order = 1 + i % 3;
    }
    if (kind == 3) {
      m->EntityOrder(-1 - i % 3, 0);
      entry.group = 3;
      entry.order = -1 - i % 3;
    }
    made.push_back(entry);
    walk_order.push_back(m);
  }
  std::sort(made.begin(), made.end(), [](const Made& a, const Made& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.order != b.order) return a.order > b.order;
    if (a.distance != b.distance) return a.distance > b.distance;
    return a.group <= 1 ? a.walk > b.walk : a.walk < b.walk;
  });
  std::vector<Mesh*> expected;
  for (const Made& m : made) expected.push_back(m.mesh);

  cam->Update();
  cam->BuildRenderList();
  EXPECT_EQ(Camera::render_list, expected);
  EXPECT_EQ(list_after_adding(walk_order), expected);
}

}  // namespace

namespace {

// A blended mesh of a positive order drawn before a blended order-0 mesh made after it, though
// the order-0 one is farther: positive orders come first, whatever their distance (adding the
// order-0 mesh by distance alone would have put it ahead). Half-alpha, full-bright colours on
// the grey clear make each order a different pixel: red then blue over grey 128 is
// (96, 32, 159); blue then red would be (159, 32, 96).
TEST_F(CameraPass, BlendedPositiveOrderDrawsBeforeAFartherBlendedOrderZero) {
  auto blended = [](float z, int order, int r, int g, int b) {
    Mesh* m = cube_at(0, 0, z);
    if (order != 0) m->EntityOrder(order, 0);
    m->EntityColor(float(r), float(g), float(b), 0);
    m->EntityAlpha(0.5f, 0);
    m->EntityFX(1, 0);
    return m;
  };
  Mesh* near_ordered = blended(5, 5, 255, 0, 0);
  Mesh* far_plain = blended(20, 0, 0, 0, 255);
  cam->Update();
  cam->BuildRenderList();
  EXPECT_EQ(Camera::render_list, (std::vector<Mesh*>{near_ordered, far_plain}));
  cam->Render();
  EXPECT_EQ(Camera::render_list, (std::vector<Mesh*>{near_ordered, far_plain}));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2), 96, 32, 159, kTolerance));
}

}  // namespace

namespace {

// A red cube drawn flat, for the pixel checks of the changes below.
Mesh* red_cube(float x, float y, float z, Entity* parent = nullptr) {
  Mesh* m = Mesh::CreateCube(parent);
  m->PositionEntity(x, y, z, 0);
  m->EntityColor(250, 20, 20, 0);
  m->EntityFX(1, 0);
  return m;
}

}  // namespace

// Each change made after a frame (a still scene drawn twice, so that whatever a pass keeps from
// the one before is in place) must show in the next frame: where the cube is drawn and picked,
// and whether it is listed.
TEST_F(CameraPass, ChangesAfterStillFramesShowInTheNextFrame) {
  struct Change {
    const char* what;
    void (*apply)(Pivot* group, Pivot* other, Mesh* cube);
    bool listed;
    float x;  // where the cube is then seen, at depth 8
  };
  const Change changes[] = {
      {"the parent moves", [](Pivot* g, Pivot*, Mesh*) { g->MoveEntity(-3, 0, 0); }, true, -3},
      {"the parent turns it out of view", [](Pivot* g, Pivot*, Mesh*) { g->TurnEntity(0, 180, 0, 0); }, false, 0},
      {"the parent is hidden", [](Pivot* g, Pivot*, Mesh*) { g->HideEntity(); }, false, 0},
      {"the cube is hidden", [](Pivot*, Pivot*, Mesh* c) { c->HideEntity(); }, false, 0},
      {"hidden and shown again",
       [](Pivot*, Pivot*, Mesh* c) {
         c->HideEntity();
         c->ShowEntity();
       },
       true, 0},
      {"re-parented keeping its place", [](Pivot*, Pivot* o, Mesh* c) { c->EntityParent(o, 1); }, true, 0},
      {"re-parented taking its local place", [](Pivot*, Pivot* o, Mesh* c) { c->EntityParent(o, 0); }, true, 3},
      {"its vertices move out of view", [](Pivot*, Pivot*, Mesh* c) { c->PositionMesh(60, 0, 0); }, false, 0},
      {"it is fitted into a box out of view", [](Pivot*, Pivot*, Mesh* c) { c->FitMesh(60, 0, 0, 2, 2, 2, 0); }, false, 0},
      {"its world matrix is written through the field pointer",
       [](Pivot*, Pivot*, Mesh* c) { EntityFieldMatrixPtr(c, 4)->grid[3][0] = 2; }, true, 2},
      {"its parent's world matrix is written through the field pointer, then the parent moves",
       [](Pivot* g, Pivot*, Mesh*) {
         EntityFieldMatrixPtr(g, 4)->grid[3][0] = 5;
         g->MoveEntity(-3, 0, 0);
       },
       true, -3},
      {"its world matrix is written directly",
       [](Pivot*, Pivot*, Mesh* c) {
         c->mat.grid[3][0] = 2;
       },
       true, 2},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    Pivot* group = Pivot::CreatePivot(nullptr);
    Pivot* other = Pivot::CreatePivot(nullptr);
    other->PositionEntity(3, 0, 0, 0);
    Mesh* cube = red_cube(0, 0, 8, group);
    cube->EntityPickMode(2, 1);
    cam->Render();
    cam->Render();
    ASSERT_TRUE(listed(cube));
    ASSERT_TRUE(gltest::ColorNear(at(0, 0, 7), 250, 20, 20, kTolerance));

    change.apply(group, other, cube);
    cam->Render();
    EXPECT_EQ(listed(cube), change.listed);
    if (change.listed) {
      EXPECT_TRUE(gltest::ColorNear(at(change.x, 0, 7), 250, 20, 20, kTolerance));
      if (change.x != 0) {
        EXPECT_TRUE(gltest::ColorNear(at(0, 0, 7), 128, 128, 128, 1)) << "nothing at the old place";
      }
      // A picking ray from the camera finds it at its new place too.
      EXPECT_EQ(Pick::LinePick(change.x, 0, 0, 0, 0, 20, 0), cube);
    } else {
      EXPECT_TRUE(gltest::ColorNear(at(0, 0, 7), 128, 128, 128, 1));
    }
    free_world();
    cam = Camera::CreateCamera(nullptr);
    cam->CameraClsColor(128, 128, 128);
    Global::camera_in_use = cam;
  }
}

// Entities that draw nothing or are hidden, after still frames: each one moved by a command keeps
// the next frame's placement as its last one (the collisions' starting point), and a hidden cube
// whose fields the program holds, shown by writing its mark, is drawn. With and without fields
// handed out, since the pass trusts the marks of the one and reads the other.
TEST_F(CameraPass, EntitiesThatDrawNothingKeepTheirLastPlacementAfterStillFrames) {
  struct Undrawn {
    const char* what;
    Entity* (*make)();
  };
  const Undrawn kinds[] = {
      {"a pivot", [] { return static_cast<Entity*>(Pivot::CreatePivot(nullptr)); }},
      {"a hidden cube", [] { Entity* e = red_cube(0, 0, 8); e->HideEntity(); return e; }},
      {"a pivot holding a cube", [] { Entity* e = Pivot::CreatePivot(nullptr); red_cube(0, 0, 8, e); return e; }},
      {"a light", [] { return static_cast<Entity*>(Light::CreateLight(1, nullptr)); }},
  };
  for (const Undrawn& kind : kinds)
    for (bool held : {false, true}) {
      SCOPED_TRACE(std::string(kind.what) + (held ? ", fields held" : ""));
      std::vector<Entity*> crowd;
      for (int i = 0; i < 8; ++i) crowd.push_back(kind.make());  // lights beyond 8 are refused
      if (held)
        for (Entity* e : crowd) EntityFieldFloatPtr(e, 6);  // px
      cam->Render();
      cam->Render();
      Entity* moved = crowd[5];
      moved->PositionEntity(4, 5, 6, 0);
      cam->Render();
      EXPECT_FLOAT_EQ(moved->old_x, 4);
      EXPECT_FLOAT_EQ(moved->old_y, 5);
      EXPECT_FLOAT_EQ(moved->old_z, 6);
      EXPECT_EQ(std::memcmp(moved->old_mat.grid, moved->mat.grid, sizeof moved->mat.grid), 0);
      EXPECT_FLOAT_EQ(crowd[6]->old_x, 0) << "one not moved";
      for (Entity* e : crowd) e->PositionEntity(0, 0, 8, 0);
      cam->Render();
      if (!moved->child_list.empty()) {
        // The held cube is drawn where its pivot now stands: 8 further on.
        EXPECT_TRUE(gltest::ColorNear(at(0, 0, 15), 250, 20, 20, kTolerance));
        moved->PositionEntity(-3, 0, 0, 0);
        cam->Render();
        EXPECT_TRUE(gltest::ColorNear(at(-3, 0, 7), 250, 20, 20, kTolerance));
      }
      if (moved->hide != 1 && moved->child_list.empty()) {
        // A cube given to it after still frames is drawn where it stands.
        red_cube(0, 0, 8, moved);
        cam->Render();
        EXPECT_TRUE(gltest::ColorNear(at(0, 0, 15), 250, 20, 20, kTolerance)) << "a cube given to it";
      }
      if (held && moved->hide == 1) {
        *EntityFieldIntPtr(moved, 22) = 0;  // hide, written unseen
        cam->Render();
        EXPECT_TRUE(listed(static_cast<Mesh*>(moved)));
        EXPECT_TRUE(gltest::ColorNear(at(0, 0, 7), 250, 20, 20, kTolerance));
      }
      free_world();
      cam = Camera::CreateCamera(nullptr);
      cam->CameraClsColor(128, 128, 128);
      Global::camera_in_use = cam;
    }
}

// A cube whose fields the program holds, after still frames, each field that decides its culling
// written unseen: the next frame lists it, or not, as that field now says. The cube stands beside
// the view at x 12, depth 8 (the view there reaches x 8), or in front of the camera; at the top
// level or under a pivot whose fields are held too.
TEST_F(CameraPass, FieldsWrittenUnseenAfterStillFramesDecideTheNextFramesCulling) {
  struct Write {
    const char* what;
    float x;  // where the cube stands
    void (*apply)(Mesh* cube);
    bool listed;
    bool needs_parent = false;
  };
  const Write writes[] = {
      {"its world matrix moves it into view", 12, [](Mesh* c) { EntityFieldMatrixPtr(c, 4)->grid[3][0] = 0; }, true},
      {"its world matrix moves it out of view", 0, [](Mesh* c) { EntityFieldMatrixPtr(c, 4)->grid[3][0] = 12; }, false},
      {"a fixed cull radius of 100", 12, [](Mesh* c) { *EntityFieldFloatPtr(c, 23) = -100; }, true},
      {"its x scale of 10", 12, [](Mesh* c) { *EntityFieldFloatPtr(c, 9) = 10; }, true},
      {"its box moved to its left", 12,
       [](Mesh* c) {
         *MeshFieldFloatPtr(c, 9) = -13;
         *MeshFieldFloatPtr(c, 12) = -11;
       },
       true},
      {"its hidden mark", 0, [](Mesh* c) { *EntityFieldIntPtr(c, 22) = 1; }, false},
      {"its parent's x scale of 10", 12, [](Mesh* c) { *EntityFieldFloatPtr(c->parent, 9) = 10; }, true, true},
  };
  for (const Write& write : writes)
    for (bool under_pivot : {false, true}) {
      if (write.needs_parent && !under_pivot) continue;
      SCOPED_TRACE(std::string(write.what) + (under_pivot ? ", under a pivot" : ""));
      Pivot* pivot = under_pivot ? Pivot::CreatePivot(nullptr) : nullptr;
      if (pivot) EntityFieldFloatPtr(pivot, 6);
      Mesh* cube = red_cube(write.x, 0, 8, pivot);
      EntityFieldFloatPtr(cube, 6);  // the fields handed out
      cam->Render();
      cam->Render();
      ASSERT_EQ(listed(cube), write.x == 0);
      write.apply(cube);
      cam->Render();
      EXPECT_EQ(listed(cube), write.listed);
      free_world();
      cam = Camera::CreateCamera(nullptr);
      cam->CameraClsColor(128, 128, 128);
      Global::camera_in_use = cam;
    }
}

// An order given after still frames decides the next frame's depth test, and taking it back
// does too, whether it is given by the command or written into the field.
TEST_F(CameraPass, AnOrderGivenAfterStillFramesDecidesTheNextFramesDepthTest) {
  struct Way {
    const char* what;
    void (*give)(Mesh* m, int order);
  };
  const Way ways[] = {
      {"by the command", [](Mesh* m, int order) { m->EntityOrder(order, 0); }},
      {"into the field", [](Mesh* m, int order) { m->order = order; }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    Mesh* near_cube = cube_at(0, 0, 6);
    near_cube->EntityFX(1, 0);
    near_cube->EntityColor(20, 250, 20, 0);
    Mesh* far_cube = cube_at(0, 0, 10);
    far_cube->EntityFX(1, 0);
    far_cube->EntityColor(250, 20, 20, 0);
    cam->Render();
    cam->Render();
    ASSERT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 20, 250, 20, kTolerance));
    // A negative order draws last, over what is nearer.
    way.give(far_cube, -1);
    cam->Render();
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 250, 20, 20, kTolerance));
    cam->Render();
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 250, 20, 20, kTolerance));
    way.give(far_cube, 0);
    cam->Render();
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 20, 250, 20, kTolerance));
    free_world();
    cam = Camera::CreateCamera(nullptr);
    cam->CameraClsColor(128, 128, 128);
    Global::camera_in_use = cam;
  }
}

// A cull radius given after still frames decides the next one, both ways.
TEST_F(CameraPass, ACullRadiusGivenAfterStillFramesDecidesTheNextFrame) {
  Mesh* cube = cube_at(11, 0, 8);  // its own sphere ends short of the right plane
  cam->Render();
  cam->Render();
  ASSERT_FALSE(listed(cube));
  MeshCullRadius_(cube, 5);
  cam->Render();
  EXPECT_TRUE(listed(cube));
  MeshCullRadius_(cube, 1);
  cam->Render();
  EXPECT_FALSE(listed(cube));
}

TEST_F(CameraPass, AnAlphaChangeAfterAFrameMovesTheCubeIntoTheBlendedPart) {
  Mesh* first = red_cube(-2, 0, 8);
  Mesh* second = red_cube(2, 0, 8);
  cam->Render();
  ASSERT_EQ(Camera::render_list, (std::vector<Mesh*>{second, first}));  // opaque: newest first
  second->EntityAlpha(0.5f, 0);
  cam->Render();
  EXPECT_EQ(Camera::render_list, (std::vector<Mesh*>{first, second}));
  EXPECT_GT(second->alpha_order, 0);
  second->EntityAlpha(1, 0);
  cam->Render();
  EXPECT_EQ(Camera::render_list, (std::vector<Mesh*>{second, first}));
}

// Whatever the blend decision reads may be written straight into its field, which marks nothing:
// after still frames, each such write must move the cube into the blended part of the next
// frame's list (drawn blended, with a sort distance), and writing the field back must return it.
TEST_F(CameraPass, BlendFieldsWrittenDirectlyAfterStillFramesDecideTheNextFrame) {
  struct Change {
    const char* what;
    void (*prepare)(Mesh* cube, Texture* tex);  // before the still frames
    void (*apply)(Mesh* cube, Texture* tex);
    void (*undo)(Mesh* cube, Texture* tex);
    bool seen_blended;  // whether the blended cube lets the grey behind it through
  };
  auto none = [](Mesh*, Texture*) {};
  const Change changes[] = {
      {"the entity's alpha", none, [](Mesh* c, Texture*) { c->brush.alpha = 0.5f; },
       [](Mesh* c, Texture*) { c->brush.alpha = 1; }, true},
      {"the entity's blend mode", none, [](Mesh* c, Texture*) { c->brush.blend = 3; },
       [](Mesh* c, Texture*) { c->brush.blend = 0; }, true},
      {"the entity's vertex alpha flag", none, [](Mesh* c, Texture*) { c->brush.fx |= 32; },
       [](Mesh* c, Texture*) { c->brush.fx &= ~32; }, false},
      {"the surface's alpha", none, [](Mesh* c, Texture*) { c->surf_list.front()->brush->alpha = 0.5f; },
       [](Mesh* c, Texture*) { c->surf_list.front()->brush->alpha = 1; }, true},
      {"the surface's blend mode", none, [](Mesh* c, Texture*) { c->surf_list.front()->brush->blend = 3; },
       [](Mesh* c, Texture*) { c->surf_list.front()->brush->blend = 0; }, true},
      {"the surface's vertex alpha flag", none, [](Mesh* c, Texture*) { c->surf_list.front()->brush->fx |= 32; },
       [](Mesh* c, Texture*) { c->surf_list.front()->brush->fx &= ~32; }, false},
      // A first texture that replaces the colour (blend 0) keeps a translucent brush opaque.
      {"the entity texture's blend mode",
       [](Mesh* c, Texture* t) {
         c->EntityTexture(t, 0, 0, 0);
         c->EntityAlpha(0.5f, 0);
         t->blend = 0;
       },
       [](Mesh*, Texture* t) { t->blend = 2; }, [](Mesh*, Texture* t) { t->blend = 0; }, true},
      {"the surface texture's blend mode",
       [](Mesh* c, Texture* t) {
         c->surf_list.front()->brush->BrushTexture(t, 0, 0);
         c->surf_list.front()->brush->alpha = 0.5f;
         t->blend = 0;
       },
       [](Mesh*, Texture* t) { t->blend = 2; }, [](Mesh*, Texture* t) { t->blend = 0; }, true},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    Texture* tex = Texture::CreateTexture(1, 1, 0);
    const unsigned char white[4] = {255, 255, 255, 255};
    tex->BufferToTex(white, 0);
    Mesh* first = red_cube(-2, 0, 8);
    Mesh* second = red_cube(2, 0, 8);
    change.prepare(second, tex);
    cam->Render();
    cam->Render();
    ASSERT_EQ(Camera::render_list, (std::vector<Mesh*>{second, first}));  // opaque: newest first
    ASSERT_EQ(second->alpha_order, 0);
    const gltest::Rgba opaque = at(2, 0, 7);
    auto looks_opaque = [&] { return gltest::ColorNear(at(2, 0, 7), opaque.r, opaque.g, opaque.b, kTolerance); };

    change.apply(second, tex);
    cam->Render();
    EXPECT_EQ(Camera::render_list, (std::vector<Mesh*>{first, second}));
    EXPECT_GT(second->alpha_order, 0);
    EXPECT_EQ(second->surf_list.front()->alpha_enable, 1);
    EXPECT_NE(bool(looks_opaque()), change.seen_blended);
    EXPECT_TRUE(gltest::ColorNear(at(-2, 0, 7), 250, 20, 20, kTolerance)) << "the other cube stays as it was";

    change.undo(second, tex);
    cam->Render();
    EXPECT_EQ(Camera::render_list, (std::vector<Mesh*>{second, first}));
    EXPECT_EQ(second->alpha_order, 0);
    EXPECT_EQ(second->surf_list.front()->alpha_enable, 0);
    EXPECT_TRUE(looks_opaque());
    free_world();
    glDeleteTextures(1, &tex->texture);
    delete tex;  // a made texture is in no list that FreeTexture frees from
    cam = Camera::CreateCamera(nullptr);
    cam->CameraClsColor(128, 128, 128);
    Global::camera_in_use = cam;
  }
}

// Freeing after a frame of every part of the drawing order (positive orders, opaque meshes,
// blended ones, negative orders), with one mesh added after the frame: each free takes out that
// mesh alone and the others stay in their order. After a first frame and after still frames.
TEST_F(CameraPass, FreesAfterAMixedFrameLeaveTheOthersInTheirOrder) {
  const std::vector<std::vector<std::size_t>> orders = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {4, 2, 6, 0, 8, 1, 7, 3, 5}};
  for (int frames : {1, 3}) {
    SCOPED_TRACE(frames);
    for (const auto& free_order : orders) {
      std::vector<Mesh*> meshes;
      for (int i = 0; i < 8; ++i) {
        Mesh* m = red_cube(float(i - 4), 0, 10 + float(i));
        if (i == 0 || i == 1) m->EntityOrder(2, 0);
        if (i == 5 || i == 6) m->EntityAlpha(0.5f, 0);
        if (i == 7) m->EntityOrder(-1, 0);
        meshes.push_back(m);
      }
      for (int f = 0; f < frames; ++f) cam->Render();
      ASSERT_EQ(Camera::render_list.size(), 8u);
      // Added after the frame, in front of everything: every later place moves up by one.
      Mesh* added = mesh_with(5, 0);
      meshes.push_back(added);
      Camera::RenderListAdd(added);
      ASSERT_EQ(Camera::render_list.front(), added);
      std::vector<Mesh*> expected = Camera::render_list;
      for (std::size_t i : free_order) {
        meshes[i]->FreeEntity();
        std::erase(expected, meshes[i]);
        ASSERT_EQ(Camera::render_list, expected) << "after freeing mesh " << i;
      }
    }
  }
}

// Freeing after a frame: the listed meshes leave the list whichever order they go in and
// however they were put there, and the next frames draw what is left.
TEST_F(CameraPass, MeshesFreedAfterAFrameLeaveTheListAndTheNextFrameDrawsTheRest) {
  enum Order { kFrontFirst, kBackFirst, kMiddleFirst };
  for (Order order : {kFrontFirst, kBackFirst, kMiddleFirst}) {
    SCOPED_TRACE(order);
    std::vector<Mesh*> cubes;
    for (int i = 0; i < 5; ++i) cubes.push_back(red_cube(float(i - 2) * 2, 0, 10));
    Pivot* pivot = Pivot::CreatePivot(nullptr);
    Mesh* unlisted = red_cube(0, 0, -10);  // behind the camera: never listed
    cam->Render();
    ASSERT_EQ(Camera::render_list.size(), 5u);
    Camera::RenderListAdd(cubes[0]);  // listed twice: the free takes both entries
    pivot->FreeEntity();
    unlisted->FreeEntity();
    std::vector<std::size_t> freed = order == kFrontFirst  ? std::vector<std::size_t>{4, 3}
                                     : order == kBackFirst ? std::vector<std::size_t>{0, 1}
                                                           : std::vector<std::size_t>{2, 0};
    for (std::size_t i : freed) {
      cubes[i]->FreeEntity();
      EXPECT_FALSE(listed(cubes[i]));
    }
    EXPECT_EQ(Camera::render_list.size(), order == kFrontFirst ? 4u : 3u);
    cam->Render();
    EXPECT_EQ(Camera::render_list.size(), 3u);
    for (std::size_t i = 0; i < cubes.size(); ++i) {
      const bool kept = std::find(freed.begin(), freed.end(), i) == freed.end();
      EXPECT_EQ(gltest::ColorNear(at(float(i) * 2 - 4, 0, 9), 250, 20, 20, kTolerance), kept) << i;
      if (kept) cubes[i]->FreeEntity();
    }
    EXPECT_TRUE(Camera::render_list.empty());
    cam->Render();
  }
}
