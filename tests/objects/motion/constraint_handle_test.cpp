// The constraint and rigid-body handles: creation through the commands, the core records they
// hold, and what they hold once the core has freed the record.
#include <gtest/gtest.h>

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
