// Stencil shadows: the stencil reference, neighbour linking against a full search, the volumes
// built for lit and unlit casters, the per-light pass, the shadows rendered and read back, the state
// they leave, and freeing that leaves nothing dangling.
#include "engine/core/render/shadow.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/mesh/surface.h"
#include "tests/support/freed_record.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kTolerance = 3;

// A mesh of one surface from positions and triangles, as given to AddVertex and AddTriangle.
Mesh* mesh_of(const std::vector<std::array<float, 3>>& points, const std::vector<std::array<int, 3>>& tris) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  for (const auto& p : points) s->AddVertex(p[0], p[1], p[2], 0, 0);
  for (const auto& t : tris) s->AddTriangle(t[0], t[1], t[2]);
  return m;
}

std::vector<std::array<int, 3>> links(const ShadowObject& so) {
  std::vector<std::array<int, 3>> ids;
  for (const auto& t : so.tris) ids.push_back({t->neighbour_id[0], t->neighbour_id[1], t->neighbour_id[2]});
  return ids;
}

int volume_vertices(const ShadowObject& so) {
  int n = 0;
  for (const Surface* s : so.ShadowMesh->surf_list) n += s->no_verts;
  return n;
}
int volume_triangles(const ShadowObject& so) {
  int n = 0;
  for (const Surface* s : so.ShadowMesh->surf_list) n += s->no_tris;
  return n;
}

void build_for_light(ShadowObject& so, float x, float y, float z, float length) {
  ShadowObject::light_x = x;
  ShadowObject::light_y = y;
  ShadowObject::light_z = z;
  ShadowObject::VolumeLength = length;
  so.VCreated = 0;
  so.UpdateCaster();
}

class Shadows : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    saved_width = Global::width;
    saved_height = Global::height;
    Global::width = gltest::kWidth;
    Global::height = gltest::kHeight;
    Global::GraphicsInit();
  }
  void TearDown() override {
    Global::ClearWorld(1, 1, 0);
    ShadowObject::top_caps = 1;
    ShadowObject::parallel = 0;
    ShadowObject::ShadowColor(0, 0, 0, 127.5f);
    Global::width = saved_width;
    Global::height = saved_height;
  }
  int saved_width = 0, saved_height = 0;
};

TEST_F(Shadows, StencilReferenceFromTheFramebuffersStencilBits) {
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  ASSERT_EQ(bits, 8) << "the test window has an 8-bit stencil";
  ShadowObject::ShadowInit();
  EXPECT_EQ(ShadowObject::midStencilVal, 5);
  GLint clear = 0;
  glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clear);
  EXPECT_EQ(clear, 5);

  // A framebuffer without stencil bits: -1 XOR 2.
  GLuint fbo = 0, colour = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  ShadowObject::ShadowInit();
  EXPECT_EQ(ShadowObject::midStencilVal, -3);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &colour);
  ShadowObject::ShadowInit();
}

TEST_F(Shadows, ShadowColourStoresEachOver255) {
  ShadowObject::ShadowColor(255, 51, 0, 128);
  EXPECT_FLOAT_EQ(ShadowObject::ShadowRed, 1);
  EXPECT_FLOAT_EQ(ShadowObject::ShadowGreen, 0.2f);
  EXPECT_FLOAT_EQ(ShadowObject::ShadowBlue, 0);
  EXPECT_FLOAT_EQ(ShadowObject::ShadowAlpha, 128.0f / 255.0f);
}

TEST_F(Shadows, CreationListsTheObjectAndKeepsTheVolumeOutOfTheSceneTree) {
  Global::Shadows_enabled = 0;
  Mesh* caster = Mesh::CreateCube(nullptr);
  ShadowObject* so = ShadowObject::CreateShadow(caster, 1);
  EXPECT_EQ(Global::Shadows_enabled, 1);
  EXPECT_EQ(ShadowObject::shadow_list, std::vector<ShadowObject*>{so});
  EXPECT_EQ(so->Parent, caster);
  EXPECT_EQ(so->Static, 1);
  EXPECT_EQ(so->VCreated, 0);
  EXPECT_EQ(so->cnt_tris, 11);
  ASSERT_NE(so->ShadowMesh, nullptr);
  EXPECT_EQ(so->ShadowVolume, so->ShadowMesh->surf_list.front());
  const auto& roots = Global::root_ent->child_list;
  EXPECT_EQ(std::find(roots.begin(), roots.end(), so->ShadowMesh), roots.end());
  EXPECT_NE(std::find(Entity::entity_list.begin(), Entity::entity_list.end(), so->ShadowMesh),
            Entity::entity_list.end());
  EXPECT_EQ(so->ShadowMesh->brush.fx, 17);
  EXPECT_FLOAT_EQ(so->ShadowMesh->brush.alpha, 0.2f);

  so->FreeShadow();
  EXPECT_TRUE(ShadowObject::shadow_list.empty());
  EXPECT_EQ(Global::Shadows_enabled, 0);
  EXPECT_EQ(Entity::entity_list, std::vector<Entity*>{caster});
}

struct LinkCase {
  const char* name;
  std::vector<std::array<float, 3>> points;
  std::vector<std::array<int, 3>> tris;
  std::vector<std::array<int, 3>> want;
};

TEST_F(Shadows, NeighboursShareAnEdgeInOppositeDirections) {
  const std::vector<std::array<float, 3>> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const LinkCase cases[] = {
      // (0, 1, 2) and (0, 2, 3) share 2-0 against 0-2.
      {"opposite", quad, {{0, 1, 2}, {0, 2, 3}}, {{-1, -1, 1}, {0, -1, -1}}},
      // (0, 1, 2) and (2, 0, 3)... share 0-2 in the same direction as 2-0 reversed: not linked.
      {"same direction", quad, {{0, 1, 2}, {2, 0, 3}}, {{-1, -1, -1}, {-1, -1, -1}}},
      // Closed tetrahedron: every half-edge finds its twin.
      {"tetrahedron",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}},
       {{3, 2, 1}, {0, 2, 3}, {0, 3, 1}, {1, 2, 0}}},
  };
  for (const LinkCase& c : cases) {
    ShadowObject* so = ShadowObject::CreateShadow(mesh_of(c.points, c.tris), 0);
    EXPECT_EQ(links(*so), c.want) << c.name;
    for (const auto& t : so->tris)
      for (int e = 0; e < 3; ++e)
        EXPECT_EQ(t->neighbour[e], t->neighbour_id[e] < 0 ? nullptr : so->tris[t->neighbour_id[e]].get()) << c.name;
    so->FreeShadow();
  }
}

// Duplicated and non-manifold edges (three triangles on 0-1), and -0 against 0, worked by hand:
// each record in turn against every later one, each of the later one's free edges linked to the
// first free edge of the earlier one that runs the other way.
TEST_F(Shadows, NonManifoldAndDuplicatedEdgesLinkInSearchOrder) {
  const std::vector<std::array<float, 3>> fan = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                                 {-0.0f, -1, 0}, {0, 0, 1}, {0, -1, 0}};
  const std::vector<std::array<int, 3>> tris = {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}, {0, 1, 4}, {2, 1, 0}, {5, 2, 1}};
  // 0: 0-1 with 1's 1-0, 1-2 and 2-0 with 4's 2-1 and 0-2. 1: 3-1 with 5's 1-5 (-0 is 0).
  // 2 and 3: all three edges with each other. 4: its 1-0 finds no free 0-1 left.
  const std::vector<std::array<int, 3>> want = {{1, 4, 4}, {0, -1, 5}, {3, 3, 3}, {2, 2, 2}, {0, -1, 0}, {-1, -1, 1}};
  ShadowObject* so = ShadowObject::CreateShadow(mesh_of(fan, tris), 0);
  EXPECT_EQ(links(*so), want);
  so->FreeShadow();
}

TEST_F(Shadows, EdgesLinkAcrossSurfaces) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* first = m->CreateSurface();
  Surface* second = m->CreateSurface();
  for (Surface* s : {first, second}) {
    s->AddVertex(0, 0, 0, 0, 0);
    s->AddVertex(1, 0, 0, 0, 0);
    s->AddVertex(1, 1, 0, 0, 0);
    s->AddVertex(0, 1, 0, 0, 0);
  }
  first->AddTriangle(0, 1, 2);
  second->AddTriangle(0, 2, 3);  // its 0-2 runs against the first's 2-0
  ShadowObject* so = ShadowObject::CreateShadow(m, 0);
  EXPECT_EQ(links(*so), (std::vector<std::array<int, 3>>{{-1, -1, 1}, {0, -1, -1}}));
  so->FreeShadow();
}

// On a sphere every link is mutual and joins two edges that run between the same two points in
// opposite directions.
TEST_F(Shadows, SphereLinksAreMutualAndReversed) {
  ShadowObject* so = ShadowObject::CreateShadow(Mesh::CreateSphere(12, nullptr), 0);
  auto same = [](const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; };
  int linked = 0;
  for (std::size_t i = 0; i < so->tris.size(); ++i)
    for (int e = 0; e < 3; ++e) {
      const int j = so->tris[i]->neighbour_id[e];
      if (j < 0) continue;
      ++linked;
      ASSERT_LT(static_cast<std::size_t>(j), so->tris.size());
      const ShadowTriangle& a = *so->tris[i];
      const ShadowTriangle& b = *so->tris[static_cast<std::size_t>(j)];
      int back = 0;
      for (int f = 0; f < 3; ++f)
        if (b.neighbour_id[f] == static_cast<int>(i) && same(a.corner[e], b.corner[(f + 1) % 3]) &&
            same(a.corner[(e + 1) % 3], b.corner[f]))
          ++back;
      EXPECT_GE(back, 1) << i << " edge " << e;
    }
  EXPECT_GT(linked, static_cast<int>(so->tris.size()));  // most edges of a closed sphere are linked
  so->FreeShadow();
}

struct VolumeCase {
  const char* name;
  float lx, ly, lz;
  int top_caps, parallel;
  int want_vertices, want_triangles;
};

// A cube of side 2 at the origin (12 triangles). Light inside: every triangle faces away and every
// edge has an unlit neighbour, so only caps. Light above: the 2 top triangles are lit, the other
// 10 are not, and the silhouette is the 4 edges around the top (a quad each: 4 vertices, 2 triangles).
TEST_F(Shadows, VolumesFromUnlitTrianglesAndTheSilhouette) {
  const VolumeCase cases[] = {
      {"light inside: caps only", 0, 0, 0, 1, 0, 12 * 6, 12 * 2},
      {"light inside, no near caps", 0, 0, 0, 0, 0, 12 * 3, 12},
      {"light inside, parallel: no far caps", 0, 0, 0, 1, 1, 12 * 3, 12},
      {"light above", 0, 10, 0, 1, 0, 10 * 6 + 4 * 4, 10 * 2 + 4 * 2},
      {"light above, no caps at all", 0, 10, 0, 0, 1, 4 * 4, 4 * 2},
  };
  for (const VolumeCase& c : cases) {
    Mesh* cube = Mesh::CreateCube(nullptr);
    ShadowObject* so = ShadowObject::CreateShadow(cube, 0);
    ShadowObject::top_caps = static_cast<char>(c.top_caps);
    ShadowObject::parallel = c.parallel;
    build_for_light(*so, c.lx, c.ly, c.lz, 10);
    EXPECT_EQ(volume_vertices(*so), c.want_vertices) << c.name;
    EXPECT_EQ(volume_triangles(*so), c.want_triangles) << c.name;
    EXPECT_EQ(so->VCreated, 1) << c.name;
    so->FreeShadow();
    cube->FreeEntity();
  }
}

// One triangle facing away from the light, in a moved caster: every corner in world space and
// extruded away from the light by the volume length.
TEST_F(Shadows, ExtrusionIsAwayFromTheLightInWorldSpace) {
  Mesh* tri = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  tri->PositionEntity(5, 0, 0, 0);
  ShadowObject* so = ShadowObject::CreateShadow(tri, 0);
  // (1, 0, 0) x (0, 1, 0) is +z: a light on the -z side is behind the triangle.
  const float light[3] = {5, 0, -4};
  const float length = 3;
  build_for_light(*so, light[0], light[1], light[2], length);
  ASSERT_EQ(so->tris[0]->facing, 0);
  // Three silhouette quads, then the near cap, then the far cap (0', 2', 1').
  ASSERT_EQ(volume_vertices(*so), 3 * 4 + 3 + 3);
  const float world[3][3] = {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
  const int far_order[3] = {0, 2, 1};
  const Surface* s = so->ShadowVolume;
  for (int k = 0; k < 3; ++k) {
    const float* p = world[far_order[k]];
    const int v = 12 + 3 + k;
    EXPECT_NEAR(s->VertexX(v), p[0] + (p[0] - light[0]) * length, 1e-4) << k;
    EXPECT_NEAR(s->VertexY(v), p[1] + (p[1] - light[1]) * length, 1e-4) << k;
    EXPECT_NEAR(s->VertexZ(v), p[2] + (p[2] - light[2]) * length, 1e-4) << k;
    EXPECT_NEAR(s->VertexX(12 + k), world[k][0], 1e-5) << "near cap " << k;
    EXPECT_NEAR(s->VertexY(12 + k), world[k][1], 1e-5) << "near cap " << k;
  }

  // Lit from the front it casts nothing.
  build_for_light(*so, 5, 0, 4, length);
  EXPECT_EQ(so->tris[0]->facing, 1);
  EXPECT_EQ(volume_vertices(*so), 0);

  // A static caster's first volume is kept for every later light.
  so->Static = 1;
  build_for_light(*so, 5, 0, -4, length);
  EXPECT_EQ(volume_vertices(*so), 18);
  ShadowObject::light_z = 4;
  so->UpdateCaster();
  EXPECT_EQ(volume_vertices(*so), 18) << "built once, kept";
}

// More unlit triangles than one 16-bit surface can hold: the volume carries on in further surfaces,
// each within 65536 vertices and every index inside its own surface.
TEST_F(Shadows, LargeVolumesSpillIntoFurtherSurfaces) {
  std::vector<std::array<float, 3>> points;
  std::vector<std::array<int, 3>> tris;
  const int count = 4000;  // 18 volume vertices each: 72000
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(i % 64) * 2, y = static_cast<float>(i / 64) * 2;
    const int base = static_cast<int>(points.size());
    points.push_back({x, y, 0});
    points.push_back({x + 1, y, 0});
    points.push_back({x, y + 1, 0});
    tris.push_back({base, base + 1, base + 2});
  }
  ShadowObject* so = ShadowObject::CreateShadow(mesh_of(points, tris), 0);
  build_for_light(*so, 64, 64, -50, 2);
  EXPECT_EQ(volume_vertices(*so), count * 18);
  EXPECT_GE(so->ShadowMesh->surf_list.size(), 2u);
  for (const Surface* s : so->ShadowMesh->surf_list) {
    EXPECT_LE(s->no_verts, Surface::kMaxVertices);
    for (int t = 0; t < s->no_tris; ++t)
      for (int k = 0; k < 3; ++k) ASSERT_LT(s->TriangleVertex(t, k), s->no_verts);
  }
}

// Looking straight down on a white floor, with a red cube between it and a point light above.
class ShadowScene : public Shadows {
 protected:
  void SetUp() override {
    Shadows::SetUp();
    cam = Camera::CreateCamera(nullptr);
    cam->PositionEntity(0, 20, 0, 0);
    cam->CameraClsColor(0, 0, 0);
    Pivot* target = Pivot::CreatePivot(nullptr);
    cam->PointEntity(target, 0);
    floor = Mesh::CreateCube(nullptr);
    floor->ScaleEntity(10, 0.1f, 10, 0);
    floor->EntityFX(1, 0);
    caster = Mesh::CreateCube(nullptr);
    caster->PositionEntity(0, 3, 0, 0);
    caster->EntityColor(255, 0, 0, 0);
    caster->EntityFX(1, 0);
    light = Light::CreateLight(2, nullptr);
    light->PositionEntity(0, 6, 0, 0);
    light->LightRange(100);
    shadow = ShadowObject::CreateShadow(caster, 0);
  }
  // Pixels by their offset from the centre of the window.
  gltest::Rgba px(int dx, int dy) { return gltest::ReadPixel(gltest::kWidth / 2 + dx, gltest::kHeight / 2 + dy); }

  Camera* cam = nullptr;
  Mesh* floor = nullptr;
  Mesh* caster = nullptr;
  Light* light = nullptr;
  ShadowObject* shadow = nullptr;
};

// The cube's top (half-size 1, 16 below the camera) covers 8 pixels around the centre; its shadow
// on the floor (half-size 2.95, 19.9 below) reaches 19 pixels out.
TEST_F(ShadowScene, TheFloorIsDarkenedWhereTheShadowFallsAndNowhereElse) {
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(px(0, 0), 255, 0, 0, kTolerance)) << "the caster itself";
  for (auto [dx, dy] : {std::pair{14, 0}, {-14, 0}, {0, 14}, {0, -14}, {11, 11}})
    EXPECT_TRUE(gltest::ColorNear(px(dx, dy), 128, 128, 128, kTolerance)) << dx << "," << dy;
  for (auto [dx, dy] : {std::pair{40, 0}, {-40, 0}, {0, 40}, {25, 25}})
    EXPECT_TRUE(gltest::ColorNear(px(dx, dy), 255, 255, 255, kTolerance)) << dx << "," << dy;

  // Without the shadow the floor is white there.
  Global::Shadows_enabled = 0;
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(px(14, 0), 255, 255, 255, kTolerance));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// With anti-aliasing every jittered pass draws its shadows before it is accumulated.
TEST_F(ShadowScene, ShadowsInEveryAccumulationPass) {
  GLTEST_NEEDS_ACCUMULATION();
  Global::AntiAlias(4);
  Global::RenderWorld();
  Global::AntiAlias(0);
  EXPECT_TRUE(gltest::ColorNear(px(14, 0), 128, 128, 128, kTolerance));
  EXPECT_TRUE(gltest::ColorNear(px(40, 0), 255, 255, 255, kTolerance));
}

struct QuadColourCase {
  float r, g, b, a;
  int want_r, want_g, want_b;
};

TEST_F(ShadowScene, TheShadowQuadHasTheShadowColourAndAlpha) {
  const QuadColourCase cases[] = {
      {0, 0, 255, 255, 0, 0, 255},      // opaque blue
      {0, 0, 255, 128, 127, 127, 255},  // half over white
      {255, 0, 0, 64, 255, 191, 191},   // a quarter red over white
  };
  for (const QuadColourCase& c : cases) {
    ShadowObject::ShadowColor(c.r, c.g, c.b, c.a);
    // The scene, then the shadow pass on its own after a draw that left vertex colours (and so
    // colour material) on.
    Global::Shadows_enabled = 0;
    Global::RenderWorld();
    Global::Shadows_enabled = 1;
    gl_state::set_vertex_colours(true);
    ShadowObject::Update(cam);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(gltest::ColorNear(px(14, 0), c.want_r, c.want_g, c.want_b, kTolerance)) << c.a;
    EXPECT_TRUE(gltest::ColorNear(px(40, 0), 255, 255, 255, kTolerance)) << c.a;
  }
}

// After a shadow pass a mesh drawn next, without a camera pass setting the state again, shows its
// own colour: no colour material, no blending, and caches that say so.
TEST_F(ShadowScene, TheNextMeshDrawsWithItsOwnColours) {
  Mesh* probe = Mesh::CreateCube(nullptr);
  probe->PositionEntity(6, 0.5f, 0, 0);
  probe->EntityColor(0, 255, 0, 0);
  probe->HideEntity();
  Global::RenderWorld();
  EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(Global::alpha_enable, 0);
  EXPECT_EQ(Global::fx2, 0);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  probe->EntityFX(1, 0);
  probe->Render();
  cam->CameraProject(6, 1.5f, 0);  // the middle of the probe's top
  const gltest::Rgba seen = gltest::ReadPixel(static_cast<int>(Camera::ProjectedX()),
                                              gltest::kHeight - 1 - static_cast<int>(Camera::ProjectedY()));
  EXPECT_TRUE(gltest::ColorNear(seen, 0, 255, 0, kTolerance));
}

TEST_F(ShadowScene, ALightOutOfRangeBuildsNoVolume) {
  Global::RenderWorld();
  EXPECT_EQ(shadow->Render, 1);
  light->LightRange(100);
  light->PositionEntity(0, 153, 0, 0);  // 150 from the caster
  Global::RenderWorld();
  EXPECT_EQ(shadow->Render, 0);
  EXPECT_TRUE(gltest::ColorNear(px(14, 0), 255, 255, 255, kTolerance));

  // Hidden lights and lights that cast no shadow are passed over; so are hidden casters.
  light->PositionEntity(0, 6, 0, 0);
  light->cast_shadow = 0;
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(px(14, 0), 255, 255, 255, kTolerance));
  light->cast_shadow = 1;
  caster->hide = 1;
  shadow->Render = 1;
  Global::RenderWorld();
  EXPECT_EQ(shadow->Render, 0);
}

TEST_F(ShadowScene, ParallelDoublesTheLightPosition) {
  ShadowObject::parallel = 1;
  ShadowObject::Update(cam);
  EXPECT_FLOAT_EQ(ShadowObject::light_x, 0);
  EXPECT_FLOAT_EQ(ShadowObject::light_y, 12);
  EXPECT_FLOAT_EQ(ShadowObject::light_z, 0);
}

// The pass clears nothing, and a camera's own clear flags are kept: an overlay camera that clears
// nothing must not start clearing once shadows exist.
TEST_F(ShadowScene, ThePassKeepsTheCamerasClearFlags) {
  const int modes[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
  for (const auto& m : modes) {
    cam->CameraClsMode(m[0], m[1]);
    ShadowObject::Update(cam);
    EXPECT_EQ(cam->cls_color, m[0]);
    EXPECT_EQ(cam->cls_zbuffer, m[1]);
  }
}

TEST_F(ShadowScene, RemovingFromTheMeshKeepsTheObjectAndTheSwitch) {
  ShadowObject::RemoveShadowfromMesh(floor);  // casts nothing: no change
  EXPECT_EQ(ShadowObject::shadow_list.size(), 1u);
  ShadowObject::RemoveShadowfromMesh(caster);
  EXPECT_TRUE(ShadowObject::shadow_list.empty());
  EXPECT_EQ(Global::Shadows_enabled, 1);
  EXPECT_EQ(shadow->Parent, caster);
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(px(14, 0), 255, 255, 255, kTolerance)) << "an unlisted object casts nothing";
  shadow->FreeShadow();
}

// Freeing the caster or the volume mesh, or clearing the world, frees the shadow object (the
// freed-object notice hears of it); the next frame renders and touches nothing freed.
TEST_F(ShadowScene, FreeingLeavesNothingDangling) {
  freed_record::Listener listener;
  const std::vector<ShadowObject*>& heard = freed_record::heard<ShadowObject>();

  ShadowObject::EntityFreed(caster);
  caster->FreeEntity();
  EXPECT_EQ(heard, std::vector<ShadowObject*>{shadow});
  EXPECT_TRUE(ShadowObject::shadow_list.empty());
  EXPECT_EQ(Global::Shadows_enabled, 0);
  Global::RenderWorld();

  Mesh* second = Mesh::CreateCube(nullptr);
  ShadowObject* by_volume = ShadowObject::CreateShadow(second, 0);
  Mesh* volume = by_volume->ShadowMesh;
  ShadowObject::EntityFreed(volume);  // the volume mesh going by itself is not freed twice
  volume->FreeEntity();
  EXPECT_EQ(heard.back(), by_volume);
  EXPECT_TRUE(ShadowObject::shadow_list.empty());

  ShadowObject* cleared = ShadowObject::CreateShadow(second, 0);
  ShadowObject::RemoveShadowfromMesh(second);  // unlisted objects go too
  ShadowObject::CreateShadow(floor, 0);
  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(ShadowObject::shadow_list.empty());
  EXPECT_EQ(heard.size(), 4u);
  EXPECT_NE(std::find(heard.begin(), heard.end(), cleared), heard.end());
  EXPECT_TRUE(Entity::entity_list.empty());
  Global::RenderWorld();
}

}  // namespace
