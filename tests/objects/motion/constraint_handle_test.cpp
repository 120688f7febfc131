// The constraint and rigid-body handles: creation through the commands, the core records they
// hold, and what they hold once the core has freed the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/motion/physics.h"
#include "engine/core/scene/entity.h"
#include "tests/objects/objects_fixture.h"

namespace {

using R = HandleRegistry;

class ConstraintHandle : public objtest::ObjectsTest {};

TEST_F(ConstraintHandle, CreateConstraintHoldsTheCoreRecord) {
  auto a = CreatePivot();
  auto b = CreatePivot();
  PositionEntity(b, 2, 0, 0);
  auto con = CreateConstraint(a, b, 1);
  ASSERT_TRUE(con);
  Constraint* core = TConstraint::GetInstance(con);
  ASSERT_EQ(Constraint::constraint_list, (std::vector<Constraint*>{core}));
  EXPECT_EQ(core->ent1, a->instance);
  EXPECT_EQ(core->ent2, b->instance);
  EXPECT_FLOAT_EQ(core->length2, 1);
  UpdateWorld();
  EXPECT_FLOAT_EQ(EntityX(a, 1), 0.375f);
  EXPECT_FLOAT_EQ(EntityX(b, 1), 1.625f);
  EXPECT_EQ(CreateConstraint(a, nullptr, 1), nullptr);
  EXPECT_EQ(TConstraint::GetInstance(nullptr), nullptr);
  FreeEntity(a);
  FreeEntity(b);
}

// Four points joined by six links of length 1, falling by the program's own step onto a floor
// they collide with: at rest on it the links still hold their length.
TEST_F(ConstraintHandle, LinksHoldWhenThePointsRestOnAFloor) {
  auto floor = CreateCube();
  ScaleEntity(floor, 10, 0.5f, 10);
  PositionEntity(floor, 0, -0.5f, 0);  // top face at y 0
  EntityType(floor, 2);
  const float h = std::sqrt(2.0f / 3.0f), c = std::sqrt(3.0f) / 6;
  const float corners[4][3] = {{0, 1, 0}, {1, 1, 0}, {0.5f, 1, 2 * c * 1.5f}, {0.5f, 1 + h, c}};
  std::vector<std::shared_ptr<TPivot>> points;
  for (const auto& p : corners) {
    points.push_back(CreatePivot());
    PositionEntity(points.back(), p[0], p[1], p[2]);
    EntityRadius(points.back(), 0.1f);
    EntityType(points.back(), 1);
  }
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) CreateConstraint(points[i], points[j], 1);
  Collisions(1, 2, 2, 2);
  for (int step = 0; step < 600; ++step) {
    for (auto& p : points) TranslateEntity(p, 0, -0.01f, 0);
    UpdateWorld();
    for (auto& p : points) ResetEntity(p);  // the start of the next sweep, as a render keeps it
  }
  float lowest = 1e9f;
  for (auto& p : points) lowest = std::min(lowest, EntityY(p, 1));
  EXPECT_NEAR(lowest, 0.1f, 0.02f);  // resting on the floor
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      EXPECT_NEAR(EntityDistance(points[i], points[j]), 1, 0.03f) << i << "-" << j;
    }
  ClearCollisions();
  FreeEntity(floor);
  for (auto& p : points) FreeEntity(p);
}

TEST_F(ConstraintHandle, OneAddressTwiceGivesTwoHandles) {
  auto a = CreatePivot();
  auto b = CreatePivot();
  auto con = CreateConstraint(a, b, 1);
  auto again = TConstraint::CreateObject(con->instance);
  EXPECT_NE(con, again);
  EXPECT_EQ(again->instance, con->instance);
  EXPECT_EQ(TConstraint::CreateObject(nullptr), nullptr);
  // Freeing either entity frees the record; both handles let go of its address.
  FreeEntity(b);
  EXPECT_TRUE(Constraint::constraint_list.empty());
  EXPECT_EQ(con->instance, nullptr);
  EXPECT_EQ(again->instance, nullptr);
  FreeEntity(a);
}

TEST_F(ConstraintHandle, CreateRigidBodyPlacesTheBody) {
  auto body = CreatePivot();
  auto o = CreatePivot();
  auto x = CreatePivot();
  auto y = CreatePivot();
  auto z = CreatePivot();
  PositionEntity(o, 1, 2, 3);
  PositionEntity(x, 3, 2, 3);
  PositionEntity(y, 1, 4, 3);
  PositionEntity(z, 1, 2, 5);
  auto rb = CreateRigidBody(body, o, x, y, z);
  ASSERT_TRUE(rb);
  ASSERT_EQ(RigidBody::rigid_body_list, (std::vector<RigidBody*>{TRigidBody::GetInstance(rb)}));
  EXPECT_EQ(TRigidBody::GetInstance(rb)->point_z, z->instance);
  UpdateWorld();
  EXPECT_FLOAT_EQ(EntityX(body, 1), 1);
  EXPECT_FLOAT_EQ(EntityY(body, 1), 2);
  EXPECT_FLOAT_EQ(EntityZ(body, 1), 3);
  // The axes are the edges from the origin, of length 2.
  EXPECT_FLOAT_EQ(body->instance->mat.grid[0][0], 2);
  EXPECT_FLOAT_EQ(body->instance->mat.grid[1][1], 2);
  EXPECT_FLOAT_EQ(body->instance->mat.grid[2][2], 2);
  EXPECT_EQ(CreateRigidBody(body, o, x, y, nullptr), nullptr);
  FreeEntity(y);
  EXPECT_TRUE(RigidBody::rigid_body_list.empty());
  EXPECT_EQ(rb->instance, nullptr);
  for (const auto& e : {body, o, x, z}) FreeEntity(e);
}

TEST_F(ConstraintHandle, ClearingTheWorldLeavesNoAddress) {
  auto a = CreatePivot();
  auto b = CreatePivot();
  auto con = CreateConstraint(a, b, 1);
  auto rb = CreateRigidBody(a, b, b, b, b);
  ClearWorld();
  EXPECT_EQ(con->instance, nullptr);
  EXPECT_EQ(rb->instance, nullptr);
  EXPECT_TRUE(R::constraint_handles.empty());
}

}  // namespace
