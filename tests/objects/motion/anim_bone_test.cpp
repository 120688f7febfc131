// Bone handles over the animation core: a copied bone's handle and keys, and a mesh's bones
// posed through the commands.
#include <gtest/gtest.h>

#include "engine/core/motion/bone.h"
#include "engine/objects/tarnel.h"
#include "tests/objects/objects_fixture.h"

namespace {

class AnimBone : public objtest::ObjectsTest {};

TEST_F(AnimBone, ACopiedBoneHasItsOwnHandleAndKeys) {
  std::shared_ptr<TMesh> mesh = CreateMesh();
  std::shared_ptr<TBone> bone = CreateBone(mesh, mesh);
  ASSERT_NE(bone, nullptr);
  ASSERT_NE(bone->keys, nullptr);
  *bone->n_px = 3;
  auto copy = std::dynamic_pointer_cast<TBone>(CopyEntity(bone, mesh));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->instance, bone->instance);
  EXPECT_FLOAT_EQ(*copy->n_px, 3);
  ASSERT_NE(copy->keys, nullptr);
  EXPECT_NE(copy->keys->instance, bone->keys->instance);
  EXPECT_EQ(GetParent(copy), mesh);
  FreeEntity(mesh);
  EXPECT_EQ(copy->exists, 0);
  EXPECT_EQ(bone->exists, 0);
}

TEST_F(AnimBone, KeysSetByHandPoseTheBone) {
  std::shared_ptr<TMesh> mesh = CreateMesh();
  std::shared_ptr<TBone> bone = CreateBone(mesh, mesh);
  ASSERT_NE(bone, nullptr);
  AddAnimSeq(mesh, 8);  // sequence 1: frames 0 to 8, key arrays grown to hold them
  PositionEntity(bone, 0, 0, 0);
  SetAnimKey(mesh, 0, 1, 0, 0);
  PositionEntity(bone, 8, 4, -2);
  SetAnimKey(mesh, 8, 1, 0, 0);
  SetAnimTime(mesh, 2, 1);
  EXPECT_NEAR(EntityX(bone), 2, 1e-5);
  EXPECT_NEAR(EntityY(bone), 1, 1e-5);
  EXPECT_NEAR(EntityZ(bone), -0.5f, 1e-5);
  FreeEntity(mesh);
}

}  // namespace
