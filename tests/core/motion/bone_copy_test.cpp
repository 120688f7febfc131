// Bones copied alone and with their mesh, and bones freed while their mesh lives.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/flat/accessors.h"
#include "engine/core/motion/animation.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "tests/core/motion/animation_test_util.h"

namespace {

using namespace animtest;

TEST(BoneCopy, ChildrenKeysAndMatricesAreTheCopysOwn) {
  Bone* src = Bone::NewBone();
  src->AddParent(nullptr);
  Entity::entity_list.push_back(src);
  src->keys = new AnimationKeys;
  key_frames(src, 3);
  key_pos(src, 2, 1, 2, 3);
  src->n_px = 7;
  src->inv_mat.SetTranslate(0, 1, 0);
  src->kqw = 0.5f;
  Bone* a = static_cast<Bone*>(src->CopyEntity(src));  // two child bones, made as copies
  a->name = "a";
  Bone* b = static_cast<Bone*>(Bone::NewBone());
  b->AddParent(src);
  b->name = "b";

  Pivot* holder = Pivot::CreatePivot(nullptr);
  holder->PositionEntity(5, 0, 0, 0);
  auto* copy = static_cast<Bone*>(src->CopyEntity(holder));
  ASSERT_EQ(copy->CountChildren(), 2);
  EXPECT_EQ(copy->GetChild(1)->name, "a");
  EXPECT_EQ(copy->GetChild(2)->name, "b");
  EXPECT_NE(copy->GetChild(1), a);
  EXPECT_FLOAT_EQ(copy->mat.grid[3][0], 5);
  EXPECT_FLOAT_EQ(copy->GetChild(2)->mat.grid[3][0], 5);
  EXPECT_FLOAT_EQ(copy->n_px, 7);
  EXPECT_FLOAT_EQ(copy->inv_mat.grid[3][1], 1);
  EXPECT_FLOAT_EQ(copy->kqw, 0.5f);
  ASSERT_NE(copy->keys, nullptr);
  ASSERT_NE(copy->keys, src->keys);
  EXPECT_EQ(copy->keys->frames, 3);
  copy->keys->px[2] = 40;
  EXPECT_FLOAT_EQ(src->keys->px[2], 1);
  // A bone without keys copies to one without.
  EXPECT_EQ(static_cast<Bone*>(copy->GetChild(2))->keys, nullptr);
  holder->FreeEntity();
  src->FreeEntity();
}

// A mesh whose one vertex follows its bone's x key: 0 at frame 0, 10 at frame 10.
Mesh* walking_mesh() {
  Mesh* m = mesh_of_points({{1, 0, 0}});
  Bone* b = m->CreateBone(m);
  key_frames(b, 10);
  key_pos(b, 0, 0, 0, 0);
  key_pos(b, 10, 10, 0, 0);
  weight(m, 0, 1, 1);
  m->anim_seqs_last[0] = 10;
  return m;
}

TEST(BoneCopy, ACopiedMeshAnimatesApartFromItsSource) {
  for (bool free_source_first : {true, false}) {
    Mesh* src = walking_mesh();
    auto* copy = static_cast<Mesh*>(src->CopyEntity(nullptr));
    ASSERT_EQ(copy->bones.size(), 1u);
    ASSERT_NE(copy->bones[0], src->bones[0]);
    EXPECT_EQ(copy->bones[0]->parent, copy);
    copy->SetAnimTime(6, 0);
    src->SetAnimTime(2, 0);
    EXPECT_FLOAT_EQ(posed(copy, 0, 0), 7);
    EXPECT_FLOAT_EQ(posed(src, 0, 0), 3);
    Mesh* kept = free_source_first ? copy : src;
    (free_source_first ? src : copy)->FreeEntity();
    kept->SetAnimTime(9, 0);
    EXPECT_FLOAT_EQ(posed(kept, 0, 0), 10) << free_source_first;
    kept->FreeEntity();
  }
}

TEST(BoneCopy, CopiesShareKeysAndWeightsUntilOneOfThemChangesThem) {
  for (bool free_source_first : {true, false}) {
    Mesh* src = walking_mesh();
    auto* keyed = static_cast<Mesh*>(src->CopyEntity(nullptr));
    auto* poked = static_cast<Mesh*>(src->CopyEntity(nullptr));
    const AnimationKeys& source_keys = *src->bones[0]->keys;
    EXPECT_TRUE(keyed->bones[0]->keys->px.SharesWith(source_keys.px));
    EXPECT_TRUE(keyed->anim_surf_list[0]->vert_weight1.SharesWith(src->anim_surf_list[0]->vert_weight1));
    EXPECT_TRUE(keyed->anim_surf_list[0]->vert_bone1_no.SharesWith(src->anim_surf_list[0]->vert_bone1_no));
    // Each copy poses its own vertices.
    EXPECT_FALSE(keyed->anim_surf_list[0]->vert_coords.data() == src->anim_surf_list[0]->vert_coords.data());

    // A key set on one copy is that copy's alone.
    keyed->bones[0]->PositionEntity(20, 0, 0, 0);
    keyed->SetAnimKey(10, 1, 0, 0);
    EXPECT_FALSE(keyed->bones[0]->keys->px.SharesWith(source_keys.px));
    EXPECT_TRUE(poked->bones[0]->keys->px.SharesWith(source_keys.px));
    // So is a key written through the flat interface's array.
    float* px = AnimationKeysFieldFloatPtr(poked->bones[0]->keys, kAnimationKeys_px);
    ASSERT_NE(px, nullptr);
    px[10] = 30;
    EXPECT_FLOAT_EQ(source_keys.px[10], 10);

    Mesh* meshes[] = {src, keyed, poked};
    const float at_ten[] = {11, 21, 31};
    for (int i = 0; i < 3; ++i) {
      meshes[i]->SetAnimTime(10, 0);
      EXPECT_FLOAT_EQ(posed(meshes[i], 0, 0), at_ten[i]) << i;
    }
    if (free_source_first) src->FreeEntity();
    poked->SetAnimTime(5, 0);  // halfway to its own key of 30
    EXPECT_FLOAT_EQ(posed(poked, 0, 0), 16);
    keyed->FreeEntity();
    poked->FreeEntity();
    if (!free_source_first) src->FreeEntity();
  }
}

TEST(BoneCopy, ACopyOfAStoppedAnimationAnimatesWhenStarted) {
  Mesh* src = walking_mesh();
  src->Animate(1, 1, 0, 0);
  src->SetAnimTime(2, 0);  // stopped: no longer updated, still marked as listed
  for (Mesh* copy : {static_cast<Mesh*>(src->CopyEntity(nullptr)), src->RepeatMesh(nullptr)}) {
    copy->Animate(1, 1, 0, 0);
    Global::UpdateWorld(1);
    Global::UpdateWorld(1);
    EXPECT_GT(copy->anim_time, 1.5f);
    EXPECT_EQ(std::count(Entity::animate_list.begin(), Entity::animate_list.end(), copy), 1);
    copy->FreeEntity();
  }
  src->FreeEntity();
}

TEST(BoneCopy, ACopyNamesTheBonesInTheSourcesOrder) {
  // Made out of tree order: the vector is (a, b, c) with c under a, the tree a(c), b.
  Mesh* src = mesh_of_points({{0, 0, 0}});
  Bone* a = src->CreateBone(src);
  Bone* b = src->CreateBone(src);
  Bone* c = src->CreateBone(a);
  a->name = "a";
  b->name = "b";
  c->name = "c";
  for (Mesh* copy : {static_cast<Mesh*>(src->CopyEntity(nullptr)), Mesh::CopyMesh(src, nullptr)}) {
    ASSERT_EQ(copy->bones.size(), 3u);
    EXPECT_EQ(copy->bones[0]->name, "a");
    EXPECT_EQ(copy->bones[1]->name, "b");
    EXPECT_EQ(copy->bones[2]->name, "c");
    EXPECT_EQ(copy->bones[2]->parent, copy->bones[0]);
    copy->FreeEntity();
  }
  src->FreeEntity();
}

TEST(BoneFree, AFreedBoneLeavesItsMeshAnimating) {
  Mesh* m = mesh_of_points({{1, 0, 0}, {2, 0, 0}});
  Bone* b1 = m->CreateBone(m);
  Bone* b2 = m->CreateBone(m);
  Bone* loose = m->CreateBone(nullptr);  // under the root, not under the mesh
  for (Bone* b : {b1, b2, loose}) {
    key_frames(b, 1);
    key_pos(b, 0, 5, 0, 0);
  }
  weight(m, 0, 1, 1);
  weight(m, 1, 2, 1);
  b2->FreeEntity();
  loose->FreeEntity();
  ASSERT_EQ(m->bones.size(), 3u);
  EXPECT_EQ(m->bones[0], b1);  // the others keep their numbers
  EXPECT_EQ(m->bones[1], nullptr);
  EXPECT_EQ(m->bones[2], nullptr);
  Animation::AnimateMesh(m, 0, 0, 1);
  EXPECT_FLOAT_EQ(posed(m, 0, 0), 6);
  EXPECT_FLOAT_EQ(posed(m, 1, 0), 2);  // its bone is gone: it stays
  Animation::AnimateMesh2(m, 0.5f, 0, 1);
  Animation::AnimateMesh3(m);
  m->AddAnimSeq(4);
  m->SetAnimKey(1, 1, 1, 1);
  m->FreeEntity();
}

}  // namespace
