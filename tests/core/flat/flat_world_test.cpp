// The flat world functions: display set-up, the GL switches, the world's flags in their order, the
// cube-map face table, the projection results and the angles of a direction.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/core/material/brush.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/entity.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "tests/support/gl_context.h"

namespace {

using FlatWorldGL = gltest::GLTest;

// Yaw turns against the sign of x: +z is 0, +x is -90, -x is 90, and (0.5, 0, -0.5) lies behind
// and to the right, so -135. Straight up or down has no heading, and yaw is then 0.
TEST(FlatWorld, AnglesOfADirection) {
  struct Case {
    float x, y, z, pitch, yaw;
  };
  const Case cases[] = {
      {0, 1, 0, 90, 0},   {0, -1, 0, -90, 0}, {1, 0, 0, 0, -90},
      {0, 0, 1, 0, 0},    {-1, 0, 0, 0, 90},  {0.5f, 0, -0.5f, 0, -135},
      {1, 1, 0, 45, -90}, {0, -1, 1, -45, 0}, {1, 0.00000087f, 0, 0, -90},  // within 0.0001 degrees of level: exactly 0
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(VectorPitch_(c.x, c.y, c.z), c.pitch, 1e-4) << c.x << "," << c.y << "," << c.z;
    EXPECT_NEAR(VectorYaw_(c.x, c.y, c.z), c.yaw, 1e-4) << c.x << "," << c.y << "," << c.z;
  }
  // Compared exactly, since a slope of 0.00000087 is about 0.00005 degrees and the table's
  // tolerance of 1e-4 would pass it even if it were not snapped to 0.
  EXPECT_EQ(VectorPitch_(1, 0, 0), 0.0f);
  EXPECT_EQ(VectorPitch_(1, 0.00000087f, 0), 0.0f);
  EXPECT_NE(VectorPitch_(1, 0.0001f, 0), 0.0f);  // 0.0057 degrees: kept
}

TEST(FlatWorld, ProjectionAndTransformResultsAreTheCoreStatics) {
  // The statics are written by hand, with no projection run, and all three differ, so a getter
  // that reads the wrong axis fails.
  Camera::projected_x = 1.5f;
  Camera::projected_y = -2;
  Camera::projected_z = 0.25f;
  EXPECT_EQ(ProjectedX_(), 1.5f);
  EXPECT_EQ(ProjectedY_(), -2);
  EXPECT_EQ(ProjectedZ_(), 0.25f);
}

TEST(FlatWorld, CubeFaceTableComesBack) {
  // Each argument is the slot its face goes to, so the sixth face, given 0, lands in slot 0. The
  // returned pointer is the shared table itself, not a copy.
  int* table = TextureFaces_(5, 4, 3, 2, 1, 0);
  EXPECT_EQ(table, Global::cube_faces);
  EXPECT_EQ(table[5], GL_TEXTURE_CUBE_MAP_NEGATIVE_X);  // the first face goes to slot 5
  EXPECT_EQ(table[0], GL_TEXTURE_CUBE_MAP_NEGATIVE_Y);
  // The table is global and outlives the test, so the faces go back to ascending order; the frames
  // below get the same treatment.
  TextureFaces_(0, 1, 2, 3, 4, 5);
  TextureFrames_(5, 4, 3, 2, 1, 0);
  EXPECT_EQ(Global::cube_frames[0], 5);
  TextureFrames_(0, 1, 2, 3, 4, 5);
}

TEST(FlatWorld, ClearWorldFlagsKeepTheirOrder) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Brush* b = Brush::CreateBrush(1, 2, 3);
  (void)p;
  ClearWorld_(0, 1, 0);  // brushes only
  EXPECT_TRUE(Brush::brush_list.empty());
  EXPECT_FALSE(Entity::entity_list.empty());
  // The first clear freed the earlier brush, so a new one is needed to show that clearing entities
  // leaves brushes alone.
  b = Brush::CreateBrush(1, 2, 3);
  ClearWorld_(1, 0, 0);  // entities only
  EXPECT_TRUE(Entity::entity_list.empty());
  ASSERT_EQ(Brush::brush_list.size(), 1u);
  FreeBrush_(b);
}

TEST_F(FlatWorldGL, GraphicsInitStoresTheDisplaySize) {
  const int saved_width = Global::width, saved_height = Global::height;
  // Zeroed first, so the 0.5 checked below can only come from the set-up call.
  Global::ambient_red = 0;
  GraphicsInit_(640, 480, 32, 2, 75);
  EXPECT_EQ(Global::width, 640);
  EXPECT_EQ(Global::height, 480);
  EXPECT_EQ(Global::ambient_red, 0.5f);  // the core's set-up ran
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  Global::width = saved_width;
  Global::height = saved_height;
}

TEST_F(FlatWorldGL, MultisamplingAndWireframeSwitches) {
  MSAntiAlias_(1);
  EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
  MSAntiAlias_(0);
  EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));
  MSAntiAlias_(-3);  // any non-zero value
  EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
  MSAntiAlias_(0);

  // GL writes two values for this query, front then back, so the array needs both places.
  GLint mode[2] = {};
  Wireframe_(2);
  glGetIntegerv(GL_POLYGON_MODE, mode);
  EXPECT_EQ(mode[0], GL_LINE);  // front faces
  EXPECT_EQ(mode[1], GL_FILL);  // back faces are not touched
  Wireframe_(0);
  glGetIntegerv(GL_POLYGON_MODE, mode);
  EXPECT_EQ(mode[0], GL_FILL);
  EXPECT_EQ(mode[1], GL_FILL);
}

TEST_F(FlatWorldGL, RenderedCountsFollowTheLastPass) {
  const int saved_width = Global::width, saved_height = Global::height;
  Global::width = gltest::kWidth;
  Global::height = gltest::kHeight;
  Camera* cam = CreateCamera_(nullptr);
  Mesh* cube = CreateCube_(nullptr);
  PositionEntity_(cube, 0, 0, 5, 0);
  UpdateWorld_(1);
  EXPECT_EQ(Global::anim_speed, 1);
  RenderWorld_();
  EXPECT_EQ(CountRenderedSurfaces_(), 1);
  // Six faces of two triangles make 12, and four vertices for each face make 24: corners are not
  // shared between faces.
  EXPECT_EQ(CountRenderedTriangles_(), 12);
  EXPECT_EQ(CountRenderedVertices_(), 24);
  HideEntity_(cube);
  // The counts belong to a pass, so the hidden cube leaves them only once the world is rendered
  // again.
  RenderWorld_();
  EXPECT_EQ(CountRenderedTriangles_(), 0);
  FreeEntity_(cube);
  FreeEntity_(cam);
  Global::width = saved_width;
  Global::height = saved_height;
}

}  // namespace
