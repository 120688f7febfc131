// A bone handle's free is the bone's own handle side: what hangs below the bone keeps its handles
// and can still be freed through them.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/flat/flat.h"
#include "engine/core/scene/entity.h"
#include "engine/objects/registry/core_object.h"
#include "tests/objects/objects_fixture.h"

namespace {

using objtest::MirrorsMatch;

class BoneFree : public objtest::ObjectsTest {};

TEST_F(BoneFree, OnlyTheBonesOwnHandleGoes) {
  auto mesh = CreateMesh();
  auto bone = CreateBone(mesh, mesh);
  ASSERT_TRUE(bone);
  auto below = CreatePivot(bone);
  auto deeper = CreateCube(below);
  Entity* core_below = below->instance;
  bone->FreeEntity();
  EXPECT_EQ(bone->exists, 0);
  EXPECT_EQ(below->exists, 1) << "the pivot under the bone keeps its handle";
  EXPECT_EQ(deeper->exists, 1);
  EXPECT_EQ(TEntity::GetObject(core_below), below);
  EXPECT_TRUE(MirrorsMatch());
  const std::size_t entities = Entity::entity_list.size();
  FreeEntity(below);  // frees the core pivot and the cube below it
  EXPECT_EQ(below->exists, 0);
  EXPECT_EQ(deeper->exists, 0);
  EXPECT_EQ(Entity::entity_list.size(), entities - 2);
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(mesh);
}

// A bone names the meshes that list it; a fluid (a mesh of its own kind) once went without
// taking its name back, so that the bone's free, by itself or in ClearWorld, read the freed fluid.
TEST_F(BoneFree, ABoneOfAFreedFluidGoesCleanly) {
  for (bool by_clear : {false, true}) {
    SCOPED_TRACE(by_clear ? "ClearWorld" : "FreeEntity");
    auto fluid = CreateFluid();
    auto pivot = CreatePivot();
    auto bone = CreateBone(fluid, pivot);
    ASSERT_TRUE(bone);
    auto mesh = CreateCube();
    auto other = CreateBone(mesh, pivot);
    FreeEntity(fluid);
    if (by_clear) {
      ClearWorld(1, 0, 0);
    } else {
      FreeEntity(pivot);
      FreeEntity(mesh);
    }
    EXPECT_EQ(bone->exists, 0);
    EXPECT_EQ(other->exists, 0);
    EXPECT_TRUE(MirrorsMatch());
  }
}

// A bare entity (NewBone, NewMesh, NewSprite) is in no registry, so ClearWorld leaves it; put in
// the tree, its free is the program's and takes it out of the root's children, a bare bone's too
// (no mesh owns it).
struct BareCase {
  const char* name;
  std::function<Ent()> make;
  bool by_list;  // put in the tree by EntityListAdd on the root, else by EntityParent
};

TEST_F(BoneFree, ABareEntityPutInTheTreeGoesWithItsFree) {
  const BareCase cases[] = {
      {"bare bone, parented", [] { return Ent(NewBone()); }, false},
      {"bare bone, listed", [] { return Ent(NewBone()); }, true},
      {"bare mesh, parented", [] { return Ent(NewMesh()); }, false},
      {"bare sprite, listed", [] { return Ent(NewSprite()); }, true},
  };
  auto root = TGlobal3D::root_ent;
  ASSERT_TRUE(root);
  for (const BareCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = CountChildren(root);
    for (int round = 0; round < 3; ++round) {
      Ent e = c.make();
      ASSERT_TRUE(e);
      Ent holder = CreatePivot();
      if (c.by_list)
        root->EntityListAdd(root->child_list, e);
      else
        EntityParent(e, holder);
      EntityParent(e, nullptr);
      FreeEntity(holder);
      ClearWorld(1, 1, 1);
      FreeEntity(e);
      EXPECT_FALSE(alive(e));
      EXPECT_EQ(CountChildren(root), before) << "round " << round;
      EXPECT_EQ(EntityFieldListSize(root->instance, kEntity_child_list), before) << "round " << round;
    }
    EXPECT_TRUE(MirrorsMatch());
  }
}

}  // namespace
