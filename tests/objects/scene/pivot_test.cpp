// Pivots, bones and key records: creation under the root, copies and the pickable mirror, the
// handle-side-only free of bones, and the key arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/motion/bone.h"
#include "tests/objects/objects_fixture.h"

namespace {

using objtest::MirrorsMatch;
using R = HandleRegistry;

// Follows handles for pivots, bones and animation keys from creation to release, checking each
// time that the registries agree with the core. Calls on handles are set against the underscore
// functions, which take core pointers, to show which side a free has reached. Core addresses are
// saved before a free, because the handle no longer gives them afterwards.
class PivotHandle : public objtest::ObjectsTest {};

TEST_F(PivotHandle, APivotWithoutParentGoesUnderTheRoot) {
  auto p = CreatePivot();
  EXPECT_EQ(p->parent, TGlobal3D::root_ent);
  EXPECT_EQ(std::count(TGlobal3D::root_ent->child_list.begin(), TGlobal3D::root_ent->child_list.end(), p), 1);
  EXPECT_EQ(std::count(R::entity_list.begin(), R::entity_list.end(), p), 1);
  EXPECT_EQ(R::entity_list_id, 1);
  EXPECT_EQ(p->Update(), 0);
  FreeEntity(p);
}

TEST_F(PivotHandle, ACopyOfAPickablePivotJoinsThePickableMirror) {
  auto pickable = CreatePivot();
  EntityPickMode(pickable, 1);
  auto plain = CreatePivot();
  auto plain_copy = CopyEntity(plain);
  // Only the pickable source is listed at this point; copying the plain pivot added nothing.
  EXPECT_EQ(R::pick_list.size(), 1u);
  auto copy = CopyEntity(pickable);
  ASSERT_TRUE(std::dynamic_pointer_cast<TPivot>(copy));
  EXPECT_TRUE(list_contains(R::pick_list, copy.get()));
  EXPECT_EQ(R::pick_list.size(), 2u);
  EXPECT_TRUE(MirrorsMatch());
  for (const Ent& h : std::vector<Ent>{pickable, plain, plain_copy, copy}) FreeEntity(h);
}

// A mesh's bone: its core bone goes with the mesh (a bare bone's free is the program's, and takes
// the core bone too).
TEST_F(PivotHandle, ABoneFreeIsTheHandleSideOnceAndLeavesTheCoreBone) {
  auto mesh = CreateMesh();
  auto bone = CreateBone(mesh, mesh);
  ASSERT_TRUE(bone);
  // Reading the members first ensures that their handles exist, so the free below has something to
  // take out of the map.
  ASSERT_TRUE(bone->mat2 && bone->inv_mat && bone->tform_mat);
  Entity* core = bone->instance;
  auto* mat2 = bone->mat2->instance;
  bone->FreeEntity();
  EXPECT_EQ(bone->exists, 0);
  EXPECT_EQ(TEntity::GetObject(core), nullptr);
  EXPECT_EQ(TMatPtr::GetObject(mat2), nullptr);
  EXPECT_EQ(bone->mat2, nullptr);
  // A second free through the same handle must change nothing, and the core bone must still take a
  // name afterwards.
  bone->FreeEntity();
  NameEntity_(core, "still here");
  EXPECT_STREQ(EntityName_(core), "still here") << "the core bone lives on";
  FreeEntity(mesh);
  resync_registry_cursors();
}

TEST_F(PivotHandle, CreateBoneWithoutAMeshGivesNull) { EXPECT_EQ(CreateBone(nullptr), nullptr); }

TEST_F(PivotHandle, KeysMadeForABoneAreItsKeys) {
  auto bone = NewBone();
  auto keys = NewBoneKeys(bone);
  ASSERT_TRUE(keys);
  EXPECT_EQ(bone->keys, keys);
  ASSERT_TRUE(keys->frames);
  EXPECT_EQ(*keys->frames, 0);
  // Float arrays accept index 3 but give null for 2 and 13; int arrays accept 2 and give null for
  // 3. New cells start at zero.
  float* px = keys->AnimationKeysFloatArrayResize(3, 10);
  ASSERT_TRUE(px);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(px[i], 0.0f);
  EXPECT_EQ(keys->px(), px) << "the arrays are read where they are now";
  px[4] = 2.5f;
  EXPECT_EQ(keys->px()[4], 2.5f);
  EXPECT_EQ(keys->AnimationKeysFloatArrayResize(13, 10), nullptr);
  EXPECT_EQ(keys->AnimationKeysFloatArrayResize(2, 10), nullptr);
  EXPECT_NE(keys->AnimationKeysIntArrayResize(2, 4), nullptr);
  EXPECT_EQ(keys->AnimationKeysIntArrayResize(3, 4), nullptr);
  auto copy = keys->Copy();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, keys);
  EXPECT_EQ(copy->px()[4], 2.5f);

  // New keys for the same bone: the old record's handle is no longer the bone's.
  AnimationKeys* old = keys->instance;
  auto fresh = NewBoneKeys(bone);
  EXPECT_EQ(bone->keys, fresh);
  EXPECT_EQ(TAnimationKeys::GetObject(old), nullptr);
  Bone* core = static_cast<Bone*>(bone->instance);
  // The handle side goes first, while the core bone still exists to be walked; FreeEntity_ then
  // frees the core bone itself.
  entity_subtree_freeing(core);
  EXPECT_EQ(TAnimationKeys::GetObject(fresh->instance), nullptr) << "the keys go with their bone";
  FreeEntity_(core);
  resync_registry_cursors();
  // The copy was not made for the bone, so freeing the bone does not release it.
  TAnimationKeys::FreeObject(copy->instance);
}

}  // namespace
