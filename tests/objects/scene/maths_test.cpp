// The object layer's maths types against values worked by hand, and the maths handles reading and
// writing the core's objects.
#include "engine/core/scene/maths.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "tests/objects/objects_fixture.h"

namespace {

// Checks the maths layer in two forms: plain values (TVector, TMatrix, TQuaternion) and handles
// onto core objects (TVecPtr, TQuatPtr, TMatPtr). Plain results are compared with numbers worked
// by hand, and the handle tests then write on one side and read on the other to show that both see
// the same storage. Matrices are row by row, with the translation in row 3, so cell i of a
// handle's flat grid is grid[i / 4][i % 4] of a plain one. Handles made directly by a test are
// released with FreeObject on their instance.
class Maths : public objtest::ObjectsTest {};

TEST_F(Maths, VectorArithmeticAndComparison) {
  auto v = TVector::Create(3, 0, 4);
  EXPECT_FLOAT_EQ(v->Length(), 5);
  EXPECT_FLOAT_EQ(v->SquaredLength(), 25);
  // Length 5 becomes 10, so each component doubles: (3, 0, 4) to (6, 0, 8).
  v->SetLength(10);
  EXPECT_FLOAT_EQ(v->x, 6);
  EXPECT_FLOAT_EQ(v->y, 0);
  EXPECT_FLOAT_EQ(v->z, 8);
  auto c = TVector::Create(1, 0, 0)->Cross(*TVector::Create(0, 1, 0));
  EXPECT_FLOAT_EQ(c->z, 1);
  EXPECT_FLOAT_EQ(c->x, 0);
  EXPECT_FLOAT_EQ(TVector::Create(1, 2, 3)->Dot(*TVector::Create(4, -5, 6)), 12);
  EXPECT_FLOAT_EQ(TVector::Create(1, 1, 1)->Distance(*TVector::Create(4, 5, 1)), 5);
  auto d = TVector::Create(2, 4, 8)->Divide(4);
  EXPECT_FLOAT_EQ(d->y, 1);

  auto a = TVector::Create(1, 2, 3);
  // A difference of 0.00005 counts as equal, while 0.001 does not. The result is -1 when the
  // receiver is the smaller and 1 when it is the larger.
  EXPECT_EQ(a->Compare(*TVector::Create(1.00005f, 2, 3)), 0);
  EXPECT_EQ(a->Compare(*TVector::Create(1, 2.001f, 3)), -1);
  EXPECT_EQ(a->Compare(*TVector::Create(1, 2, 2.9f)), 1);

  auto zero = TVector::Create(0, 0, 0);
  // Dividing by a length of 0 would give NaN, so Normalize has to leave this vector alone.
  zero->Normalize();
  EXPECT_EQ(zero->x, 0.0f) << "a zero vector stays zero";
  EXPECT_FALSE(std::isnan(zero->y));
}

// A direction and the yaw and pitch, in degrees, expected for it.
struct AngleCase {
  float x, y, z, yaw, pitch;
};
// Turning towards +x is negative yaw and looking up is negative pitch; a vertical direction has
// yaw 0.
const AngleCase kAngles[] = {
    {0, 1, 0, 0, -90}, {1, 0, 0, -90, 0}, {0, 0, 1, 0, 0}, {-1, 0, 0, 90, 0}, {0, -1, 0, 0, 90}, {1, 0, 1, -45, 0},
};

TEST_F(Maths, VectorYawAndPitch) {
  for (const auto& c : kAngles) {
    EXPECT_NEAR(TVector::VectorYaw(c.x, c.y, c.z), c.yaw, 1e-4) << c.x << "," << c.y << "," << c.z;
    EXPECT_NEAR(TVector::VectorPitch(c.x, c.y, c.z), c.pitch, 1e-4) << c.x << "," << c.y << "," << c.z;
    EXPECT_NEAR(VectorPitch(c.x, c.y, c.z), c.pitch, 1e-4) << "the command agrees";
  }
}

TEST_F(Maths, MatrixStartsZeroAndMultiplyKeepsColumnThree) {
  TMatrix m;
  for (auto& row : m.grid)
    for (float v : row) EXPECT_EQ(v, 0.0f);
  m.LoadIdentity();
  m.Translate(1, 2, 3);
  // A value in column 3 that an ordinary 4x4 product would change, which shows whether Multiply
  // leaves the column alone.
  m.grid[0][3] = 7;
  TMatrix identity;
  identity.LoadIdentity();
  TMatrix before = m;
  m.Multiply(identity);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m.grid[i][j], before.grid[i][j]);
  TMatrix scale;
  scale.LoadIdentity();
  scale.Scale(2, 2, 2);
  scale.grid[0][3] = 9;
  m.Multiply(scale);  // new[i][j] = sum over k of scale[i][k] m[k][j], column 3 kept
  // Row 0 of scale is (2, 0, 0, 9), so the cell is 2 * 1 plus 9 times the x translation of 1,
  // which is 11. The full product would make grid[0][3] 2 * 7 + 9 * 1 = 23, but it stays 7.
  EXPECT_FLOAT_EQ(m.grid[0][0], 2 + 9 * 1);
  EXPECT_FLOAT_EQ(m.grid[0][3], 7);
  EXPECT_FLOAT_EQ(m.grid[3][0], 1);
}

TEST_F(Maths, RotationsInverseAndTranslation) {
  TMatrix m;
  m.LoadIdentity();
  m.RotateYaw(90);  // R0 := c R0 - s R2 = -(0,0,1), R2 := s R0 + c R2 = (1,0,0)
  EXPECT_NEAR(m.grid[0][2], -1, 1e-6);
  EXPECT_NEAR(m.grid[2][0], 1, 1e-6);
  m.Translate(0, 0, 2);  // along row 2
  EXPECT_NEAR(m.grid[3][0], 2, 1e-6);
  auto inv = m.Inverse();
  // p x M x M^-1 = p: the translation row of M^-1 undoes M's.
  float p[3] = {2, 0, 0};
  float q[3];
  for (int j = 0; j < 3; ++j) q[j] = p[0] * inv->grid[0][j] + p[1] * inv->grid[1][j] + p[2] * inv->grid[2][j];
  for (int j = 0; j < 3; ++j) q[j] += inv->grid[3][j];
  EXPECT_NEAR(q[0], 0, 1e-5);
  EXPECT_NEAR(q[1], 0, 1e-5);
  EXPECT_NEAR(q[2], 0, 1e-5);

  // The same operations on a core matrix give the same cells.
  auto h = TMatPtr::NewMatPtr();
  // No identity is loaded first, so matching m also needs a new handle's matrix to start as one.
  h->RotateYaw(90);
  h->Translate(0, 0, 2);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(h->grid[i], m.grid[i / 4][i % 4], 1e-5) << i;
  TMatPtr::FreeObject(h->instance);
}

TEST_F(Maths, QuaternionToMatrixSnapsSmallCellsAndSlerp) {
  TMatrix m;
  m.grid[3][0] = 0.00005f;
  m.grid[3][1] = 5;
  m.grid[3][3] = 0.3f;
  // The identity rotation sets grid[3][3] to 1 and clears the tiny 0.00005, but keeps the real
  // translation of 5.
  TQuaternion::QuatToMat(1, 0, 0, 0, m);
  EXPECT_EQ(m.grid[3][0], 0.0f);
  EXPECT_EQ(m.grid[3][1], 5.0f);
  EXPECT_EQ(m.grid[3][3], 1.0f);
  EXPECT_EQ(m.grid[1][1], 1.0f);

  const float h = std::sqrt(0.5f);
  float pitch, yaw, roll;
  TQuaternion::QuatToEuler(h, 0, h, 0, pitch, yaw, roll);  // 90 degrees about y
  // Only the size of the yaw is checked, not its sign.
  EXPECT_NEAR(std::fabs(yaw), 90, 1e-3);
  EXPECT_NEAR(pitch, 0, 1e-3);

  float w, x, y, z;
  // For nearly equal quaternions Slerp returns 1 and gives the start unblended: x is 0, not the
  // halfway 0.00025. A real blend returns 0.
  EXPECT_EQ(TQuaternion::Slerp(1, 0, 0, 0, 1, 0.0005f, 0, 0, w, x, y, z, 0.5f), 1);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(TQuaternion::Slerp(1, 0, 0, 0, h, 0, h, 0, w, x, y, z, 0.5f), 0);
  // Halfway to 90 degrees about y is 45 degrees: (cos 22.5, 0, sin 22.5, 0).
  EXPECT_NEAR(w, std::cos(22.5 * M_PI / 180), 1e-5);
  EXPECT_NEAR(y, std::sin(22.5 * M_PI / 180), 1e-5);
}

TEST_F(Maths, HandlesReadAndWriteTheCoreObjects) {
  auto v = TVecPtr::Create(1, 2, 3);
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ(VectorFieldFloatPtr(v->instance, 2)[0], 2);
  *v->z = 5;
  EXPECT_FLOAT_EQ(v->instance->z, 5);
  auto w = TVecPtr::Create(1, 0, 0);
  auto sum = v->Add(w);
  EXPECT_FLOAT_EQ(*sum->x, 2);
  EXPECT_EQ(TVecPtr::GetObject(sum->instance), sum);
  EXPECT_FLOAT_EQ(v->Dot(w), 1);

  auto q = TQuatPtr::Create(1, 0.5f, 0.25f, 0.125f);
  EXPECT_FLOAT_EQ(q->instance->w, 1);
  EXPECT_FLOAT_EQ(q->instance->y, 0.25f);
  auto plain_q = TQuaternion::CopyQuatPtr(q);
  EXPECT_FLOAT_EQ(plain_q->z, 0.125f);

  auto m = TMatPtr::NewMatPtr();
  // Cell 13 is row 3, column 1, the y translation.
  m->grid[13] = 4;
  EXPECT_FLOAT_EQ(m->instance->grid[3][1], 4);
  auto copy = m->Copy();
  EXPECT_NE(copy, m) << "a copy is a new handle";
  EXPECT_FLOAT_EQ(copy->grid[13], 4);
  auto plain = TMatrix::CopyMatPtr(m);
  EXPECT_FLOAT_EQ(plain->grid[3][1], 4);
  plain->grid[0][0] = 3;
  // Despite its name, GetMatrix here copies the argument into the handle's matrix; the return
  // value is null.
  EXPECT_EQ(m->GetMatrix(*plain), nullptr);
  EXPECT_FLOAT_EQ(m->instance->grid[0][0], 3);
  m->Scale(2, 1, 1);
  auto s = m->GetMatrixScale();
  // The x axis had length 3 from the copied cell, and scaling by 2 makes it 6.
  EXPECT_FLOAT_EQ(*s->x, 6);

  // Made by this layer, released with their handles.
  TVecPtr::FreeObject(v->instance);
  TVecPtr::FreeObject(w->instance);
  TVecPtr::FreeObject(sum->instance);
  TVecPtr::FreeObject(s->instance);
  TQuatPtr::FreeObject(q->instance);
  TMatPtr::FreeObject(m->instance);
  TMatPtr::FreeObject(copy->instance);
}

TEST_F(Maths, AnEntitysMatrixHandleIsItsWorldMatrix) {
  auto p = CreatePivot();
  PositionEntity(p, 3, 4, 5);
  EXPECT_FLOAT_EQ(p->mat->grid[12], 3);
  EXPECT_FLOAT_EQ(p->mat->grid[14], -5) << "the matrices hold z mirrored";
  EXPECT_EQ(TMatPtr::GetObject(p->mat->instance), p->mat);
  FreeEntity(p);
}

}  // namespace
