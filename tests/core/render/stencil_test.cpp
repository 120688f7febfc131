// Stencils, rendered and read back: meshes counted into the stencil buffer in each mode mask what
// is drawn afterwards by each comparison (value first, then mode); the colour quad's colour, alpha
// and far depth; and meshes that stay out of the scene and out of freed memory.
#include "engine/core/render/stencil.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kTolerance = 3;

// The camera at the origin looks along +z with a 90 degree view: a point (x, 0, z) is seen
// x / z of the half-width right of the centre.
int pixel_x(float x, float z) { return gltest::kWidth / 2 + static_cast<int>(x / z * (gltest::kWidth / 2)); }

class Stencils : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    saved_width = Global::width;
    saved_height = Global::height;
    Global::width = gltest::kWidth;
    Global::height = gltest::kHeight;
    Global::GraphicsInit();
    cam = Camera::CreateCamera(nullptr);
    cam->CameraClsColor(0, 0, 0);
    wall = Mesh::CreateCube(nullptr);
    wall->ScaleEntity(20, 20, 0.1f, 0);
    wall->PositionEntity(0, 0, 10, 0);
    wall->EntityColor(255, 0, 0, 0);
    wall->EntityFX(1, 0);
  }
  void TearDown() override {
    Stencil::UseStencil(nullptr);
    for (Stencil* s : made) Stencil::FreeStencil(s);
    Global::ClearWorld(1, 1, 0);
    Global::width = saved_width;
    Global::height = saved_height;
  }
  Stencil* make() {
    made.push_back(Stencil::CreateStencil());
    return made.back();
  }
  // A 2 x 2 square facing the camera at (x, 0, 5).
  Mesh* square(float x) {
    Mesh* q = Mesh::CreateQuad(nullptr);
    q->PositionEntity(x, 0, 5, 0);
    return q;
  }
  gltest::Rgba at(float x, float z) { return gltest::ReadPixel(pixel_x(x, z), gltest::kHeight / 2); }

  Camera* cam = nullptr;
  Mesh* wall = nullptr;
  std::vector<Stencil*> made;
  int saved_width = 0, saved_height = 0;
};

TEST_F(Stencils, BaseAndDefaults) {
  Stencil* s = make();
  EXPECT_EQ(Stencil::stencil_base, 5) << "(8 - 1) XOR 2";
  EXPECT_TRUE(s->meshes.empty());
  EXPECT_EQ(s->cls_color, 1);
  EXPECT_EQ(s->cls_zbuffer, 1);
  EXPECT_EQ(s->alpha, 1);
  EXPECT_EQ(s->stencil_value, 1);
  EXPECT_EQ(s->stencil_mode, 1);
  s->StencilMode(3, 0);
  EXPECT_EQ(s->stencil_value, 3) << "the value comes first";
  EXPECT_EQ(s->stencil_mode, 0);
  s->StencilClsColor(255, 51, 0);
  EXPECT_FLOAT_EQ(s->cls_g, 0.2f);
  s->StencilClsMode(0, 7);
  EXPECT_EQ(s->cls_color, 0);
  EXPECT_EQ(s->cls_zbuffer, 1);
}

struct MaskCase {
  const char* name;
  std::vector<std::pair<float, int>> masks;  // square at x, mode
  int value, mode;
};

// Squares at x = -0.5 (A) and 0.5 (B), each covering x - 1 to x + 1 at z = 5. Probes: the overlap
// (0), A only (-1), B only (1), neither (2.5). After UseStencil the red wall is drawn again and
// shows only where the comparison passes.
TEST_F(Stencils, MasksWhatFollowsInEveryModeAndComparison) {
  const MaskCase cases[] = {
      {"one added, equal", {{-0.5f, 1}}, 1, 1},
      {"one added, not equal", {{-0.5f, 1}}, 1, 0},
      {"two added, equal to two", {{-0.5f, 1}, {0.5f, 1}}, 2, 1},
      {"two added, reference at least the count", {{-0.5f, 1}, {0.5f, 1}}, 1, 3},
      {"two added, reference at most the count", {{-0.5f, 1}, {0.5f, 1}}, 1, 2},
      {"added and subtracted, equal to none", {{-0.5f, 1}, {0.5f, -1}}, 0, 1},
      {"subtracted, equal to minus one", {{-0.5f, -1}}, -1, 1},
      {"another mode keeps the last operation", {{-0.5f, 1}, {0.5f, 7}}, 2, 1},
      {"subtraction saturates at 0",
       {{-0.5f, -1}, {-0.5f, -1}, {-0.5f, -1}, {-0.5f, -1}, {-0.5f, -1}, {-0.5f, -1}},
       -5,
       1},
      {"another comparison passes everything", {{-0.5f, 1}}, 1, 9},
  };
  const float probes[4] = {0, -1, 1, 2.5f};
  for (const MaskCase& c : cases) {
    Stencil* s = make();
    for (auto [x, mode] : c.masks) s->StencilMesh(square(x), mode);
    s->StencilMode(c.value, c.mode);
    Global::RenderWorld();
    s->UseStencil();
    Global::RenderWorld();

    const int base = Stencil::stencil_base, ref = base + c.value;
    for (float p : probes) {
      int count = 0, sign = 1;
      for (auto [x, mode] : c.masks) {
        if (mode == 1 || mode == -1) sign = mode;  // any other mode counts as the one before it
        if (p >= x - 1 && p <= x + 1) count += sign;
      }
      const int stored = std::clamp(base + count, 0, 255);
      bool pass = true;
      switch (c.mode) {
        case 0:
          pass = ref != stored;
          break;
        case 1:
          pass = ref == stored;
          break;
        case 2:
          pass = ref <= stored;
          break;
        case 3:
          pass = ref >= stored;
          break;
        default:
          break;
      }
      EXPECT_TRUE(gltest::ColorNear(at(p * 2, 10), pass ? 255 : 0, 0, 0, kTolerance)) << c.name << " at " << p;
    }
    Stencil::UseStencil(nullptr);
  }
}

// Modes 2 and -2 count front faces against back faces, so they mark where the scene lies inside a
// closed mesh: a cube straddling the wall marks the wall, one in front of it marks nothing. Culling
// switched off beforehand does not undo it.
TEST_F(Stencils, FrontAgainstBackFacesMarksTheSceneInsideAMesh) {
  struct Case {
    const char* name;
    float z;
    int mode, value;
    bool cull_off;
    bool marked;
  };
  const Case cases[] = {
      {"straddling", 10, 2, 1, false, true},
      {"straddling, culling off before", 10, 2, 1, true, true},
      {"straddling, the other way round", 10, -2, -1, false, true},
      {"in front", 5, 2, 1, false, false},
  };
  for (const Case& c : cases) {
    Stencil* s = make();
    Mesh* cube = Mesh::CreateCube(nullptr);
    cube->PositionEntity(0, 0, c.z, 0);
    s->StencilMesh(cube, c.mode);
    s->StencilMode(c.value, 1);
    s->StencilClsColor(0, 255, 0);
    s->StencilClsMode(1, 0);
    Global::RenderWorld();
    if (c.cull_off) glDisable(GL_CULL_FACE);
    s->UseStencil();
    if (c.marked)
      EXPECT_TRUE(gltest::ColorNear(at(0, 10), 0, 255, 0, kTolerance)) << c.name << ": the green quad";
    else
      EXPECT_TRUE(gltest::ColorNear(at(0, 10), 255, 0, 0, kTolerance)) << c.name << ": the wall untouched";
    EXPECT_TRUE(gltest::ColorNear(at(3, 10), 255, 0, 0, kTolerance)) << c.name << ": outside the cube";
    Stencil::UseStencil(nullptr);
  }
}

TEST_F(Stencils, TheQuadsColourAlphaAndDepth) {
  struct Case {
    const char* name;
    int cls_colour, cls_depth;
    float alpha;
    bool blending_on_before;
    int want_r, want_b;
    bool far_depth;
  };
  const Case cases[] = {
      {"opaque colour", 1, 0, 1, false, 0, 255, false},
      {"opaque even over blending left on", 1, 0, 1, true, 0, 255, false},
      {"half over the wall", 1, 0, 0.5f, false, 127, 127, false},
      {"a quarter over the wall", 1, 0, 0.25f, false, 191, 63, false},
      {"far depth only", 0, 1, 1, false, 255, 0, true},
      {"colour and far depth", 1, 1, 1, false, 0, 255, true},
  };
  for (const Case& c : cases) {
    Stencil* s = make();
    s->StencilMesh(square(0), 1);
    s->StencilClsColor(0, 0, 255);
    s->StencilClsMode(c.cls_colour, c.cls_depth);
    s->StencilAlpha(c.alpha);
    Global::RenderWorld();
    if (c.blending_on_before) {
      gl_state::set_blending(true);
      gl_state::set_blend_mode(1, 0, 0);
    }
    s->UseStencil();
    EXPECT_TRUE(gltest::ColorNear(at(0, 10), c.want_r, 0, c.want_b, kTolerance)) << c.name;
    EXPECT_TRUE(gltest::ColorNear(at(3, 10), 255, 0, 0, kTolerance)) << c.name;
    float inside = 0, outside = 0;
    glReadPixels(pixel_x(0, 10), gltest::kHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &inside);
    glReadPixels(pixel_x(3, 10), gltest::kHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &outside);
    EXPECT_LT(outside, 1.0f) << c.name;
    // Without the far depth the region keeps the depth the square wrote when it was counted.
    if (c.far_depth)
      EXPECT_FLOAT_EQ(inside, 1.0f) << c.name;
    else
      EXPECT_LT(inside, outside) << c.name;
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST)) << c.name;
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << c.name;
    GLboolean colour_writes[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colour_writes);
    EXPECT_TRUE(colour_writes[0] && colour_writes[1] && colour_writes[2]) << c.name;
    Stencil::UseStencil(nullptr);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  }
}

TEST_F(Stencils, StencilledMeshesLeaveTheSceneForGood) {
  Pivot* holder = Pivot::CreatePivot(nullptr);
  Mesh* q = Mesh::CreateQuad(holder);
  q->PositionEntity(0, 0, 5, 0);
  q->EntityColor(0, 255, 0, 0);
  q->EntityFX(1, 0);
  // Drawn once first, so that the passes have a list of what to draw that holds the quad.
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(at(0, 10), 0, 255, 0, kTolerance)) << "the quad before the stencil";
  Stencil* s = make();
  s->StencilMesh(q, 1);
  EXPECT_TRUE(holder->child_list.empty());
  EXPECT_EQ(q->parent, holder);
  EXPECT_NE(std::find(Entity::entity_list.begin(), Entity::entity_list.end(), q), Entity::entity_list.end());
  for (int frame = 0; frame < 3; ++frame) {
    Global::RenderWorld();
    EXPECT_TRUE(gltest::ColorNear(at(0, 10), 255, 0, 0, kTolerance)) << "the quad is not drawn, frame " << frame;
    EXPECT_EQ(Camera::CountRenderedTriangles(), 12) << "the wall's alone, frame " << frame;
  }
  Stencil::FreeStencil(s);
  made.clear();
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(at(0, 10), 255, 0, 0, kTolerance)) << "nor after the stencil is freed";
  Stencil::FreeStencil(nullptr);
  q->FreeEntity();
}

// Freeing the stencilled mesh takes it out of the stencil; freeing its parent (whose freeing cannot
// reach it) leaves it without a parent pointer. The world then clears and renders cleanly.
TEST_F(Stencils, FreeingLeavesNothingDangling) {
  Stencil* s = make();
  Mesh* gone = square(0);
  Pivot* holder = Pivot::CreatePivot(nullptr);
  Mesh* orphan = Mesh::CreateQuad(holder);
  s->StencilMesh(gone, 1);
  s->StencilMesh(orphan, -1);
  Stencil::EntityFreed(gone);
  gone->FreeEntity();
  EXPECT_EQ(s->meshes, std::vector<Mesh*>{orphan});
  EXPECT_EQ(s->modes, std::vector<int>{-1});
  Stencil::EntityFreed(holder);
  holder->FreeEntity();
  EXPECT_EQ(orphan->parent, nullptr);
  Global::RenderWorld();
  s->UseStencil();
  Stencil::UseStencil(nullptr);
  Global::ClearWorld(1, 1, 0);
  EXPECT_TRUE(Entity::entity_list.empty());
}

}  // namespace
