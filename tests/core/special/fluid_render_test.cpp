// Fluids drawn for real: a full-bright blob seen by the test camera where the projection puts it,
// following the blob when it moves, and the GL state the draw leaves for the next one.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/core/mesh/surface.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/fluid.h"
#include "tests/core/render/render_scene.h"
#include "tests/support/gl_context.h"

namespace {

class FluidRender : public RenderScene {};

// A 90-degree view on 256 pixels: a sphere of radius 2 at distance 10 spans about 26 pixels
// around its centre's pixel.
TEST_F(FluidRender, AFullBrightBlobDrawsWhereItIsAndFollowsItsBlob) {
  Fluid* fluid = Fluid::CreateFluid();
  fluid->EntityColor(255, 0, 0, 0);
  fluid->EntityFX(1, 0);
  Blob* blob = Blob::CreateBlob(fluid, 2, nullptr);
  blob->PositionEntity(0, 0, 10, 0);
  cam->Render();
  EXPECT_GT(fluid->surf_list.front()->no_verts, 300);
  for (int x : {118, 128, 138}) EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(x, 128), 255, 0, 0, 2)) << x;
  for (int x : {90, 166}) EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(x, 128), 128, 128, 128, 1)) << x;

  blob->PositionEntity(3, 0, 10, 0);  // centre pixel 128 + 128 * 3 / 10
  cam->Render();
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(166, 128), 255, 0, 0, 2));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 128, 128, 128, 1));

  // The draw leaves depth writes on and blending off for whatever follows.
  GLboolean depth_writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
  EXPECT_EQ(depth_writes, GL_TRUE);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(FluidRender, AFluidWithoutBlobsDrawsNothingAndACameraUnderAParentLooksFromItsWorldPlace) {
  Fluid* fluid = Fluid::CreateFluid();
  fluid->EntityColor(0, 0, 255, 0);
  fluid->EntityFX(1, 0);
  cam->Render();
  EXPECT_EQ(fluid->surf_list.front()->no_verts, 0);
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 128, 128, 128, 1));

  // A camera carried 30 back by its parent: the blob 10 before the origin is 40 away, a small disc.
  Pivot* rig = Pivot::CreatePivot(nullptr);
  rig->PositionEntity(0, 0, -30, 0);
  cam->EntityParent(rig, 0);
  Blob::CreateBlob(fluid, 2, nullptr)->PositionEntity(0, 0, 10, 0);
  cam->Render();
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 0, 0, 255, 2));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128 + 12, 128), 128, 128, 128, 1));
}

}  // namespace
