// CameraPick through a camera that rendered: a screen point picks along the view ray from the
// near to the far plane, at the place that pixel shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "engine/core/collision/pick.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"
#include "tests/core/collision/world_step_support.h"
#include "tests/support/gl_context.h"

namespace {

class CameraPicking : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    saved_width_ = Global::width;
    saved_height_ = Global::height;
    Global::width = gltest::kWidth;
    Global::height = gltest::kHeight;
    Global::GraphicsInit();
    const float picked[] = {Pick::picked_x,  Pick::picked_y,  Pick::picked_z,   Pick::picked_nx,
                            Pick::picked_ny, Pick::picked_nz, Pick::picked_time};
    std::copy(std::begin(picked), std::end(picked), saved_picked_);
    saved_triangle_ = Pick::picked_triangle;
  }
  void TearDown() override {
    Global::ClearWorld(1, 1, 0);
    Global::width = saved_width_;
    Global::height = saved_height_;
    float* picked[] = {&Pick::picked_x,  &Pick::picked_y,  &Pick::picked_z,   &Pick::picked_nx,
                       &Pick::picked_ny, &Pick::picked_nz, &Pick::picked_time};
    for (int i = 0; i < 7; ++i) *picked[i] = saved_picked_[i];
    Pick::picked_triangle = saved_triangle_;
  }

 private:
  int saved_width_ = 0, saved_height_ = 0;
  float saved_picked_[7] = {};
  int saved_triangle_ = 0;
};

TEST_F(CameraPicking, APixelPicksWhatTheCameraShowsThere) {
  Camera* cam = Camera::CreateCamera(nullptr);
  cam->CameraClsColor(0, 0, 255);
  Mesh* screen = steptest::make_quad({-10, -10, 5}, {-10, 10, 5}, {10, 10, 5}, {10, -10, 5});
  screen->EntityColor(255, 0, 0, 0);
  screen->EntityFX(1 + 16, 0);  // full-bright, both sides drawn
  screen->EntityPickMode(2, 1);

  EXPECT_EQ(Pick::CameraPick(cam, 128, 128), nullptr) << "before a render the camera has no matrices";
  Global::RenderWorld();
  const gltest::Rgba shown = gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2);
  ASSERT_GT(shown.r, 200) << "the screen is drawn in the middle";

  ASSERT_EQ(Pick::CameraPick(cam, 128, 128), screen);
  EXPECT_EQ(cam->project_enabled, 1);
  EXPECT_NEAR(Pick::PickedX(), 0, 1e-3);
  EXPECT_NEAR(Pick::PickedY(), 0, 1e-3);
  EXPECT_NEAR(Pick::PickedZ(), 5, 1e-3);
  EXPECT_NEAR(Pick::PickedNZ(), -1, 1e-4);

  // A zoom of 1 sees 45 degrees either side: a pixel 32 right and 28 up of the centre (y counts
  // down the screen) lies 32/128 and 28/128 of the distance out.
  ASSERT_EQ(Pick::CameraPick(cam, 160, 100), screen);
  EXPECT_NEAR(Pick::PickedX(), 5 * 32.f / 128, 2e-3);
  EXPECT_NEAR(Pick::PickedY(), 5 * 28.f / 128, 2e-3);
  EXPECT_NEAR(Pick::PickedZ(), 5, 1e-3);
}

// The centre of the view looks straight down the camera's axis, through the corner the spheres'
// equators share there: the pick meets the nearer sphere at its front point.
TEST_F(CameraPicking, TheCentrePixelPicksASphereInFront) {
  Camera* cam = Camera::CreateCamera(nullptr);
  Global::RenderWorld();
  for (int segments : {8, 16, 32}) {
    SCOPED_TRACE(segments);
    Mesh* sphere = Mesh::CreateSphere(segments, nullptr);
    sphere->PositionEntity(0, 0, 5, 0);
    sphere->EntityPickMode(2, 1);
    ASSERT_EQ(Pick::CameraPick(cam, gltest::kWidth / 2.0f, gltest::kHeight / 2.0f), sphere);
    EXPECT_NEAR(Pick::PickedX(), 0, 1e-3);
    EXPECT_NEAR(Pick::PickedY(), 0, 1e-3);
    EXPECT_NEAR(Pick::PickedZ(), 4, 1e-3);
    sphere->FreeEntity();
  }
}

}  // namespace
