// Objects freed while something still points at them: a particle callback that frees its own
// emitter, and bones listed by meshes they were not built under, or by meshes freed before them.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/motion/bone.h"
#include "engine/core/motion/particles.h"
#include "engine/core/render/sprite.h"
#include "engine/core/scene/pivot.h"

namespace {

ParticleEmitter* freeing_emitter = nullptr;
int calls = 0;

int free_own_emitter(Entity*, int) {
  ++calls;
  if (freeing_emitter) FreeEntity_(freeing_emitter);
  freeing_emitter = nullptr;
  return 0;
}

TEST(FreedDuringUpdate, AParticleCallbackMayFreeItsOwnEmitter) {
  Sprite* tmpl = CreateSprite_(nullptr);
  ParticleEmitter* emitter = CreateParticleEmitter_(tmpl, nullptr);
  EmitterRate_(emitter, 2);                  // emits on every update
  EmitterParticleLife_(emitter, 0, 50, 0);
  Pivot* other = CreatePivot_(nullptr);      // an entity the freed emitter's walk must not reach
  PositionEntity_(other, 1, 2, 3, 0);
  freeing_emitter = emitter;
  calls = 0;
  EmitterParticleFunction_(emitter, &free_own_emitter);
  for (int u = 0; u < 4 && calls == 0; ++u) UpdateWorld_(1);
  ASSERT_EQ(calls, 1) << "the callback ran once and freed the emitter";
  EXPECT_EQ(std::count(ParticleEmitter::emitter_list.begin(), ParticleEmitter::emitter_list.end(), emitter), 0);
  UpdateWorld_(1);  // nothing of the freed emitter is walked again
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(EntityX_(other, 0), 1);
  EXPECT_FLOAT_EQ(EntityZ_(other, 0), 3);
  FreeEntity_(tmpl);
  FreeEntity_(other);
}

ParticleEmitter* freed_by_callback = nullptr;
int first_calls = 0, second_calls = 0;

int first_frees(Entity*, int) {
  ++first_calls;
  if (freed_by_callback) FreeEntity_(freed_by_callback);
  freed_by_callback = nullptr;
  return 0;
}

int second_counts(Entity*, int) {
  ++second_calls;
  return 0;
}

int second_frees(Entity*, int) {
  ++second_calls;
  if (freed_by_callback) FreeEntity_(freed_by_callback);
  freed_by_callback = nullptr;
  return 0;
}

// Two emitters stepping every update; which one frees whom while the world update walks them.
struct FreeInWalk {
  const char* name;
  bool second_frees_first;  // otherwise the first frees itself
};

TEST(FreedDuringUpdate, AnEmitterFreedInTheWalkMakesNoOtherMissItsStep) {
  for (const FreeInWalk c : {FreeInWalk{"the first frees itself", false},
                             FreeInWalk{"the second frees the first", true}}) {
    SCOPED_TRACE(c.name);
    Sprite* tmpl = CreateSprite_(nullptr);
    ParticleEmitter* first = CreateParticleEmitter_(tmpl, nullptr);
    ParticleEmitter* second = CreateParticleEmitter_(tmpl, nullptr);
    ParticleEmitter* third = CreateParticleEmitter_(tmpl, nullptr);
    for (ParticleEmitter* e : {first, second, third}) {
      EmitterRate_(e, 2);  // emits, and steps its new particle, on every update
      EmitterParticleLife_(e, 0, 50, 0);
    }
    EmitterParticleFunction_(first, &first_frees);
    EmitterParticleFunction_(second, c.second_frees_first ? &second_frees : &second_counts);
    int third_calls = 0;
    static int* third_counter = nullptr;
    third_counter = &third_calls;
    EmitterParticleFunction_(third, [](Entity*, int) {
      ++*third_counter;
      return 0;
    });
    first_calls = second_calls = 0;
    freed_by_callback = first;
    UpdateWorld_(1);
    EXPECT_EQ(std::count(ParticleEmitter::emitter_list.begin(), ParticleEmitter::emitter_list.end(), first), 0);
    EXPECT_EQ(second_calls, 1) << "the second emitter stepped in the walk that freed the first";
    EXPECT_EQ(third_calls, 1) << "the third emitter stepped once, not twice and not never";
    UpdateWorld_(1);  // each steps its two live particles
    EXPECT_EQ(second_calls, 3);
    EXPECT_EQ(third_calls, 3);
    FreeEntity_(second);
    FreeEntity_(third);
    FreeEntity_(tmpl);
  }
}

// What the emitters of one walk did: how often each stepped a particle, and what A's and D's
// callbacks do the first time (core frees, which do not wait for the update's end).
struct WalkChanges {
  Sprite* tmpl = nullptr;
  ParticleEmitter* ahead = nullptr;  // freed by A before its step comes
  int a = 0, b = 0, c = 0, d = 0, e = 0;
} walk;

ParticleEmitter* stepping_emitter(int (*function)(Entity*, int)) {
  ParticleEmitter* e = CreateParticleEmitter_(walk.tmpl, nullptr);
  EmitterRate_(e, 2);
  EmitterParticleLife_(e, 0, 50, 0);
  EmitterParticleFunction_(e, function);
  return e;
}

// A frees B, which comes next, and makes D at the end; D, the last, makes E at the end.
TEST(FreedDuringUpdate, AWalkPassesAnEmitterFreedAheadAndStepsThoseMadeDuringIt) {
  walk = {};
  walk.tmpl = CreateSprite_(nullptr);
  stepping_emitter([](Entity*, int) {
    if (walk.a++ == 0) {
      walk.ahead->FreeEntity();
      stepping_emitter([](Entity*, int) {
        if (walk.d++ == 0) stepping_emitter([](Entity*, int) { return ++walk.e, 0; });
        return 0;
      });
    }
    return 0;
  });
  walk.ahead = stepping_emitter([](Entity*, int) { return ++walk.b, 0; });
  stepping_emitter([](Entity*, int) { return ++walk.c, 0; });
  UpdateWorld_(1);
  EXPECT_EQ(walk.a, 1);
  EXPECT_EQ(walk.b, 0) << "freed before its step";
  EXPECT_EQ(walk.c, 1);
  EXPECT_EQ(walk.d, 1) << "made during the walk, stepped in it";
  EXPECT_EQ(walk.e, 1) << "made by the last emitter's step, stepped in the same walk";
  EXPECT_EQ(ParticleEmitter::emitter_list.size(), 4u);
  UpdateWorld_(1);
  EXPECT_EQ(walk.c, 3);  // its two live particles
  EXPECT_EQ(walk.e, 3);
  while (!ParticleEmitter::emitter_list.empty()) FreeEntity_(ParticleEmitter::emitter_list.front());
  FreeEntity_(walk.tmpl);
}

bool lists_bone(Mesh* mesh, const Bone* bone) {
  return std::find(mesh->bones.begin(), mesh->bones.end(), bone) != mesh->bones.end();
}

// Every road by which a mesh comes to list a bone it is not an ancestor of.
TEST(FreedDuringUpdate, EveryMeshListingABoneForgetsItWhenItIsFreed) {
  enum Road { kMadeUnderAnotherMesh, kMovedUnderAnotherMesh, kMovedUnderAPivot, kListedByHand };
  for (Road road : {kMadeUnderAnotherMesh, kMovedUnderAnotherMesh, kMovedUnderAPivot, kListedByHand}) {
    SCOPED_TRACE(road);
    Mesh* a = CreateMesh_(nullptr);
    Mesh* b = CreateMesh_(nullptr);
    Pivot* p = CreatePivot_(nullptr);
    Bone* bone = nullptr;
    switch (road) {
      case kMadeUnderAnotherMesh:
        bone = CreateBone_(a, b);
        break;
      case kMovedUnderAnotherMesh:
        bone = CreateBone_(a, a);
        EntityParent_(bone, b, 0);
        break;
      case kMovedUnderAPivot:
        bone = CreateBone_(a, a);
        EntityParent_(bone, p, 0);
        break;
      case kListedByHand:
        bone = CreateBone_(b, b);
        MeshFieldListAddBone(a, 4, bone);
        break;
    }
    ASSERT_NE(bone, nullptr);
    ASSERT_TRUE(lists_bone(a, bone));
    FreeEntity_(bone);
    EXPECT_FALSE(lists_bone(a, bone)) << "the freed bone is still listed";
    AnimateMesh_(a, 0, 0, 0);  // reads only live bones
    for (Entity* e : {static_cast<Entity*>(a), static_cast<Entity*>(b), static_cast<Entity*>(p)}) FreeEntity_(e);
  }
}

// A bone listed by its own mesh, by another mesh by hand and by an entry set in place; a copy of
// the mesh lists the bone's copy. Freeing the bone clears it from the three meshes (an entry is
// nulled, so the later entries keep their numbers) and leaves the copy's listing alone.
TEST(FreedDuringUpdate, ABoneListedByManyMeshesIsForgottenByEachAndNoOther) {
  Mesh* a = CreateMesh_(nullptr);
  Mesh* b = CreateMesh_(nullptr);
  Mesh* c = CreateMesh_(nullptr);
  Bone* bone = CreateBone_(a, a);
  Bone* second = CreateBone_(a, a);
  MeshFieldListAddBone(b, 4, bone);
  MeshFieldListAddBone(b, 4, bone);  // twice: both entries go
  MeshFieldListAddBone(b, 4, second);
  MeshFieldBoneArrayResize(c, 4, 2);
  MeshFieldBoneArraySet(c, 4, 1, bone);
  auto* copy = static_cast<Mesh*>(CopyEntity_(a, nullptr));
  ASSERT_EQ(copy->bones.size(), 2u);
  Bone* bone_copy = copy->bones[0];
  ASSERT_NE(bone_copy, bone);
  ASSERT_NE(bone_copy, nullptr);

  FreeEntity_(bone);
  EXPECT_EQ(a->bones, (std::vector<Bone*>{nullptr, second}));
  EXPECT_EQ(b->bones, (std::vector<Bone*>{nullptr, nullptr, second}));
  EXPECT_EQ(c->bones, (std::vector<Bone*>{nullptr, nullptr}));
  EXPECT_EQ(copy->bones[0], bone_copy);
  AnimateMesh_(b, 0, 0, 0);

  FreeEntity_(bone_copy);
  EXPECT_EQ(copy->bones[0], nullptr);
  EXPECT_NE(copy->bones[1], nullptr);
  FreeEntity_(second);
  EXPECT_EQ(b->bones[2], nullptr);
  for (Mesh* m : {a, b, c, copy}) FreeEntity_(m);
}

// The meshes listing a bone go first, by every road that lists it; the bone freed after them
// visits none of them (the sanitizer build catches a visit).
TEST(FreedDuringUpdate, MeshesFreedBeforeTheBoneTheyListAreNotVisitedByItsFree) {
  Mesh* owner = CreateMesh_(nullptr);
  Pivot* elsewhere = CreatePivot_(nullptr);
  Bone* bone = CreateBone_(owner, elsewhere);
  Mesh* by_hand = CreateMesh_(nullptr);
  MeshFieldListAddBone(by_hand, 4, bone);
  Mesh* set_in_place = CreateMesh_(nullptr);
  MeshFieldBoneArrayResize(set_in_place, 4, 1);
  MeshFieldBoneArraySet(set_in_place, 4, 0, bone);
  Mesh* collected = CreateMesh_(nullptr);
  CopyBonesList_(elsewhere, MeshFieldBoneVectorPtr(collected, 4));
  ASSERT_EQ(collected->bones, (std::vector<Bone*>{bone}));
  auto* copy = static_cast<Mesh*>(CopyEntity_(by_hand, nullptr));
  ASSERT_EQ(copy->bones, (std::vector<Bone*>{nullptr}));  // the bone is outside the copied tree
  for (Mesh* m : {owner, by_hand, set_in_place, collected, copy}) FreeEntity_(m);
  EXPECT_TRUE(bone->listed_by.empty());
  FreeEntity_(bone);
  FreeEntity_(elsewhere);
}

// A vector handed out and filled directly still forgets a bone freed later, whichever mesh the
// bone is under.
TEST(FreedDuringUpdate, ABoneCollectedIntoAHandedOutVectorIsForgotten) {
  Mesh* m = CreateMesh_(nullptr);
  Bone* b1 = CreateBone_(m, m);
  Bone* b2 = CreateBone_(m, b1);
  Mesh* other = CreateMesh_(nullptr);
  CopyBonesList_(m, MeshFieldBoneVectorPtr(other, 4));
  ASSERT_EQ(other->bones, (std::vector<Bone*>{b1, b2}));
  FreeEntity_(b2);
  EXPECT_EQ(other->bones, (std::vector<Bone*>{b1, nullptr}));
  FreeEntity_(other);
  FreeEntity_(m);  // b1 with it
}

}  // namespace
