// The flat in-place maths: the C entry points reach the same maths, and null objects are ignored.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/flat/flat.h"
#include "engine/core/scene/maths.h"

namespace {

TEST(FlatMaths, MultiplyOrdersDifferUnlessTheyCommute) {
  Matrix r, t;
  MatrixRotateYaw_(&r, 90);
  MatrixSetTranslate_(&t, 1, 2, 3);
  Matrix a, b;
  MatrixOverwrite_(&a, &r);
  MatrixOverwrite_(&b, &r);
  MatrixMultiply_(&a, &t);             // t x r
  MatrixMultiply2_(&b, &t);            // r x t
  EXPECT_NEAR(a.grid[3][0], 3, 1e-6);  // (1, 2, 3) turned by yaw 90
  EXPECT_NEAR(a.grid[3][2], -1, 1e-6);
  EXPECT_NEAR(b.grid[3][0], 1, 1e-6);  // translation kept as given
  EXPECT_NEAR(b.grid[3][2], 3, 1e-6);
}

TEST(FlatMaths, EntryPointsForwardToTheMatrixOperations) {
  Matrix m;
  MatrixRotate_(&m, 10, 20, 30);
  Matrix direct;
  direct.Rotate(10, 20, 30);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.grid[i][j], direct.grid[i][j]);
  EXPECT_NEAR(MatrixGetYaw_(&m), direct.GetYaw(), 0);

  std::unique_ptr<Matrix> copy(MatrixCopy_(&m));
  ASSERT_NE(copy.get(), &m);
  EXPECT_EQ(copy->grid[1][2], m.grid[1][2]);

  float x, y, z, w;
  Matrix id;
  MatrixToQuat_(&id, &x, &y, &z, &w);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 0);
  EXPECT_EQ(w, 1);

  Matrix t;
  MatrixSetTranslate_(&t, 1, 2, 3);
  float px = 0, py = 0, pz = 0;
  MatrixTransformVec_(&t, &px, &py, &pz, 1);
  EXPECT_EQ(px, 1);
  EXPECT_EQ(py, 2);
  EXPECT_EQ(pz, -3);

  Matrix half;
  MatrixFromToRotation_(&half, 0, 0, 1, 0, 0, -1);
  EXPECT_NEAR(half.grid[2][2], -1, 1e-6);

  MatrixTranspose_(&t);
  EXPECT_EQ(t.grid[0][3], 1);
  EXPECT_EQ(t.grid[3][0], 0);
}

TEST(FlatMaths, SlerpAndQuaternionForwarders) {
  float x, y, z, w;
  Slerp_(0, 0, 0, 1, 1, 0, 0, 0, &x, &y, &z, &w, 0.5f);
  EXPECT_NEAR(x, -std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(w, std::sqrt(0.5), 1e-6);
  Quaternion_MultiplyQuat_(1, 0, 0, 0, 0, 1, 0, 0, &x, &y, &z, &w);  // i j = k
  EXPECT_NEAR(z, 1, 1e-6);
  EXPECT_NEAR(x, 0, 1e-6);
  Quaternion_FromAngleAxis_(180, 0, 0, 1, &x, &y, &z, &w);
  EXPECT_NEAR(z, 1, 1e-6);
  // One turn about each axis, each angle different, so that every output lands in its own slot:
  // 30 degrees about x is a pitch of 30, 40 about y a yaw of -40, 50 about z a roll of -50.
  struct Turn {
    float w, x, y, z;
    float pitch, yaw, roll;
  };
  const auto half = [](double degrees) { return degrees * std::acos(-1.0) / 360; };
  const Turn turns[] = {
      {float(std::cos(half(30))), float(std::sin(half(30))), 0, 0, 30, 0, 0},
      {float(std::cos(half(40))), 0, float(std::sin(half(40))), 0, 0, -40, 0},
      {float(std::cos(half(50))), 0, 0, float(std::sin(half(50))), 0, 0, -50},
  };
  for (const Turn& t : turns) {
    float p = 99, yaw = 99, r = 99;
    QuatToEuler_(t.w, t.x, t.y, t.z, &p, &yaw, &r);
    EXPECT_NEAR(p, t.pitch, 1e-3) << t.pitch;
    EXPECT_NEAR(yaw, t.yaw, 1e-3) << t.yaw;
    EXPECT_NEAR(r, t.roll, 1e-3) << t.roll;
  }
}

TEST(FlatMaths, NullMatricesAreIgnored) {
  Matrix m;
  MatrixLoadIdentity_(nullptr);
  MatrixRotate_(nullptr, 1, 2, 3);
  MatrixMultiply_(&m, nullptr);
  MatrixOverwrite_(&m, nullptr);
  QuatToMat_(1, 0, 0, 0, nullptr);
  InterpolateMatrix_(nullptr, &m, 0.5f);
  EXPECT_EQ(MatrixCopy_(nullptr), nullptr);
  EXPECT_EQ(MatrixGetPitch_(nullptr), 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.grid[i][j], i == j ? 1.0f : 0.0f);
}

}  // namespace
