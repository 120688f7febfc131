// Projection and unprojection through hand-made GL-style matrices.
#include "engine/core/scene/projection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"
#include "tests/support/gl_context.h"

namespace {

// A perspective projection like glFrustum's, in GL's element order (which is Matrix order).
void frustum(float l, float r, float b, float t, float n, float f, float m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = 0;
  m[0] = 2 * n / (r - l);
  m[5] = 2 * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(f + n) / (f - n);
  m[11] = -1;
  m[14] = -2 * f * n / (f - n);
}

// A camera modelview: turned about y by the angle and moved back from the scene.
void view(float yaw_deg, float tx, float ty, float tz, float m[16]) {
  float a = yaw_deg * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
  const float v[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, tx, ty, tz, 1};
  for (int i = 0; i < 16; ++i) m[i] = v[i];
}

TEST(Projection, ProjectThenUnprojectRoundTrips) {
  float proj[16], mv[16];
  frustum(-1, 1, -0.75f, 0.75f, 1, 100, proj);
  view(30, 0.5f, -1, -10, mv);
  const int viewport[4] = {10, 20, 640, 480};
  const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-4, 1, -2}, {0.3f, -0.7f, 5}};
  for (const auto& p : points) {
    float wx, wy, wz;
    ASSERT_EQ(Project(p[0], p[1], p[2], mv, proj, viewport, &wx, &wy, &wz), 1);
    EXPECT_GT(wz, 0);
    EXPECT_LT(wz, 1);
    float x, y, z;
    ASSERT_EQ(UnProject(wx, wy, wz, mv, proj, viewport, &x, &y, &z), 1);
    EXPECT_NEAR(x, p[0], 1e-3);
    EXPECT_NEAR(y, p[1], 1e-3);
    EXPECT_NEAR(z, p[2], 1e-3);
  }
}

TEST(Projection, ProjectMapsTheViewCentreAndNearPlane) {
  float proj[16], mv[16];
  frustum(-1, 1, -1, 1, 1, 10, proj);
  view(0, 0, 0, 0, mv);
  const int viewport[4] = {0, 0, 200, 100};
  float wx, wy, wz;
  ASSERT_EQ(Project(0, 0, -1, mv, proj, viewport, &wx, &wy, &wz), 1);  // on the near plane, centred
  EXPECT_NEAR(wx, 100, 1e-4);
  EXPECT_NEAR(wy, 50, 1e-4);
  EXPECT_NEAR(wz, 0, 1e-5);
  ASSERT_EQ(Project(1, 1, -1, mv, proj, viewport, &wx, &wy, &wz), 1);  // the near plane's corner
  EXPECT_NEAR(wx, 200, 1e-4);
  EXPECT_NEAR(wy, 100, 1e-4);
}

TEST(Projection, EyePlaneAndSingularMatricesFail) {
  float proj[16], mv[16];
  frustum(-1, 1, -1, 1, 1, 10, proj);
  view(0, 0, 0, 0, mv);
  const int viewport[4] = {0, 0, 100, 100};
  float wx = 7, wy = 8, wz = 9;
  EXPECT_EQ(Project(1, 1, 0, mv, proj, viewport, &wx, &wy, &wz), 0);  // clip w is 0
  EXPECT_EQ(wx, 7);
  EXPECT_EQ(wy, 8);
  EXPECT_EQ(wz, 9);

  float flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // y squashed to 0
  float x = 1, y = 2, z = 3;
  EXPECT_EQ(UnProject(50, 50, 0.5f, flat, proj, viewport, &x, &y, &z), 0);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(z, 3);
}

TEST(Projection, TransformPoint4IsTheRowVectorProductAndMayWorkInPlace) {
  const float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  float p[4] = {1, 0, 2, 1};
  TransformPoint4(p, m, p);
  EXPECT_EQ(p[0], 1 + 18 + 13);
  EXPECT_EQ(p[1], 2 + 20 + 14);
  EXPECT_EQ(p[2], 3 + 22 + 15);
  EXPECT_EQ(p[3], 4 + 24 + 16);
}

using CameraProjection = gltest::GLTest;

// Through a real camera's matrices, as the pass leaves them: a point in front of a moved and turned
// camera projects into its viewport and unprojects back (GL z is the interface z negated).
TEST_F(CameraProjection, RoundTripThroughACamerasMatrices) {
  Global::width = gltest::kWidth;  // as display opening sets them
  Global::height = gltest::kHeight;
  Camera* cam = Camera::CreateCamera(nullptr);
  cam->CameraViewport(0, 0, gltest::kWidth, gltest::kHeight);
  cam->PositionEntity(1, 2, -5, 0);
  cam->RotateEntity(10, 20, 0, 0);
  cam->Update();
  const float points[][3] = {{1, 2, 5}, {3, 0, 2}, {-1, 4, 10}};
  for (const auto& p : points) {
    float wx, wy, wz;
    ASSERT_EQ(Project(p[0], p[1], -p[2], cam->mod_mat, cam->proj_mat, cam->Viewport, &wx, &wy, &wz), 1);
    EXPECT_GE(wx, 0);
    EXPECT_LE(wx, gltest::kWidth);
    EXPECT_GT(wz, 0);
    EXPECT_LT(wz, 1);
    float x, y, z;
    ASSERT_EQ(UnProject(wx, wy, wz, cam->mod_mat, cam->proj_mat, cam->Viewport, &x, &y, &z), 1);
    EXPECT_NEAR(x, p[0], 2e-3);
    EXPECT_NEAR(y, p[1], 2e-3);
    EXPECT_NEAR(-z, p[2], 2e-3);
  }
  // The camera's own position sits on the view axis: it projects to the viewport centre.
  float wx, wy, wz;
  Entity::TFormPoint(0, 0, 3, cam, nullptr);
  ASSERT_EQ(Project(Entity::TFormedX(), Entity::TFormedY(), -Entity::TFormedZ(), cam->mod_mat, cam->proj_mat,
                    cam->Viewport, &wx, &wy, &wz),
            1);
  EXPECT_NEAR(wx, gltest::kWidth / 2.0, 1e-2);
  EXPECT_NEAR(wy, gltest::kHeight / 2.0, 1e-2);
  cam->FreeEntity();
}

}  // namespace
