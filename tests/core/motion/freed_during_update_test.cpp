// Objects freed while something still points at them: a particle callback that frees its own
// emitter, and bones listed by meshes they were not built under.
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

}  // namespace
