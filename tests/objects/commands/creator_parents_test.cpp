// Every creating command of the program interface given a Null parent, a parent freed by its own
// free and by ClearWorld, and a live parent: the object made at the root, under the parent, or the
// Null handle, as each kind's rule says; the mirrors follow the core in every case.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene/entity.h"
#include "engine/objects/world/global3d.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/commands/freed_kinds.h"
#include "tools/b3d_writer/b3d_shapes.h"
#include "tools/md2_writer/md2_writer.h"

namespace {

using freedtest::Road;

// The three outcomes a case can ask for. kUnderParent is not set in any row of the table: Check
// demands it from every kind when the parent is live, so a row states its rule for Null and for
// freed parents.
enum class Gives { kAtRoot, kUnderParent, kNull };
const char* gives_name(Gives g) {
  return g == Gives::kAtRoot ? "at the root" : g == Gives::kUnderParent ? "under the parent" : "Null";
}

// What a creating command made: the entity placed in the tree, or, for a shadow, its caster.
struct Made {
  // Null for a shadow, which has no place in the tree; gives then compares the caster instead of
  // the parent links.
  Ent entity;
  Ent caster;
  bool any = false;
};
// Wraps the result of a tree entity. The flag any follows the handle, so a command that gives Null
// is told apart from one that made an object.
Made entity(const Ent& e) { return {e, nullptr, e != nullptr}; }

// One row of the table. A row with only a name and a make function takes the defaults: at the root
// for Null, at the root for a freed parent, and a pivot as the parent. make runs four times a
// case, so it must build a new object on each call.
struct Case {
  std::string name;
  std::function<Made(const Ent& parent)> make;
  Gives for_null = Gives::kAtRoot;
  Gives for_freed = Gives::kAtRoot;
  std::function<Ent()> make_parent = [] { return Ent(CreatePivot()); };
};

// A core with no parent pointer counts as held by the root, but it must also stand in the root's
// child list. An object left out of that list fails here even though its pointer looks right.
bool top_level(Entity* core) {
  Entity* holder = core->parent ? core->parent : Global::root_ent;
  return holder == Global::root_ent && Global::root_ent->child_list.holds(core);
}

::testing::AssertionResult gives(const Made& made, Gives expected, const Ent& parent) {
  // This comes first because the checks below need an object to look at, and here having none is
  // the pass.
  if (expected == Gives::kNull)
    return made.any ? ::testing::AssertionFailure() << "made an object" : ::testing::AssertionSuccess();
  if (!made.any) return ::testing::AssertionFailure() << "gave Null";
  if (made.caster || !made.entity) {
    if (made.caster == parent) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cast by another mesh";
  }
  // Under the parent and at the root, both sides are checked: what GetParent tells the program,
  // and the parent pointer in the core. A link updated on one side alone fails.
  Entity* core = core_of(made.entity);
  if (!core) return ::testing::AssertionFailure() << "the object is not live";
  const Ent seen = GetParent(made.entity);
  if (expected == Gives::kUnderParent) {
    if (seen != parent || core->parent != core_of(parent))
      return ::testing::AssertionFailure() << "not under the parent";
    return ::testing::AssertionSuccess();
  }
  if (seen || !top_level(core))
    return ::testing::AssertionFailure() << "not at the root";
  return ::testing::AssertionSuccess();
}

class CreatorParents : public freedtest::Sweep {
 protected:
  // An ASSERT in Check returns before the ClearWorld at its end, so the objects of that case can
  // still be there. They go before the base class tears down.
  void TearDown() override {
    ClearWorld(1, 1, 1);
    Sweep::TearDown();
  }

  // A parent freed by the road, the world emptied of the road's leftovers otherwise.
  Ent freed_parent(const Case& c, Road road) {
    // The local handle outlives the free, so the caller gets a handle that is not Null but whose
    // object is gone. That is the input which separates for_freed from for_null.
    Ent parent = c.make_parent();
    if (road == freedtest::kOwnFree) FreeEntity(parent);
    if (road == freedtest::kClearWorld) ClearWorld(1, 0, 0);
    return parent;
  }

  void Check(const Case& c) {
    {
      const Made made = c.make(nullptr);
      EXPECT_TRUE(gives(made, c.for_null, nullptr)) << c.name << " with a Null parent: " << gives_name(c.for_null);
    }
    for (Road road : {freedtest::kOwnFree, freedtest::kClearWorld}) {
      const Ent parent = freed_parent(c, road);
      // If a road left the parent alive, the command would rightly place its object under it and
      // the next check would blame the command, so the case stops here.
      ASSERT_FALSE(alive(parent));
      const Made made = c.make(parent);
      EXPECT_TRUE(gives(made, c.for_freed, parent))
          << c.name << " with a parent freed by " << (road == freedtest::kOwnFree ? "its own free" : "ClearWorld")
          << ": " << gives_name(c.for_freed);
      EXPECT_TRUE(objtest::MirrorsMatch()) << c.name << ", " << freedtest::road_name(road);
    }
    {
      const Ent parent = c.make_parent();
      const Made made = c.make(parent);
      EXPECT_TRUE(gives(made, Gives::kUnderParent, parent)) << c.name << " with a live parent";
      EXPECT_TRUE(objtest::MirrorsMatch()) << c.name << " with a live parent";
    }
    // Empties the world, so the next case does not start with this one's objects.
    ClearWorld(1, 1, 1);
  }
};

TEST_F(CreatorParents, EveryCreatingCommandTakesItsParentAsItsKindsRuleSays) {
  b3dtest::TempDir dir;
  b3dtest::KeepResourceDir keep_dir;
  const std::string b3d = dir.Put("strip.b3d", b3dw::Write(b3dw::Skinned()));
  const std::string md2 = dir.Put("tetra.md2", md2w::Write(md2w::Sample()));
  // Nothing is written under this name. LoadSprite, LoadTerrain and LoadGeosphere are still
  // expected to make their object from it when the parent is Null.
  const std::string no_image = dir.File("missing.png");
  objtest::LogCapture log;
  constexpr Gives kNull = Gives::kNull;

  // Helper objects, such as the mesh for CreateBone or the fluid for CreateBlob, are made inside
  // make, after the parent was freed; made earlier, ClearWorld could take them too. A copied
  // terrain follows CopyEntity's rule and lands at the root for a freed parent, while
  // CreateTerrain gives Null.
  const std::vector<Case> cases = {
      {"CreatePivot", [](const Ent& p) { return entity(CreatePivot(p)); }},
      {"CreateBone", [](const Ent& p) { return entity(CreateBone(CreateMesh(), p)); }},
      {"CopyEntity", [](const Ent& p) { return entity(CopyEntity(CreatePivot(), p)); }},
      {"CopyEntity of a terrain", [](const Ent& p) { return entity(CopyEntity(CreateTerrain(4), p)); }},
      {"CreateMesh", [](const Ent& p) { return entity(CreateMesh(p)); }},
      {"CreateCube", [](const Ent& p) { return entity(CreateCube(p)); }},
      {"CreateQuad", [](const Ent& p) { return entity(CreateQuad(p)); }},
      {"CreateSphere", [](const Ent& p) { return entity(CreateSphere(8, p)); }},
      {"CreateCylinder", [](const Ent& p) { return entity(CreateCylinder(8, 1, p)); }},
      {"CreateCone", [](const Ent& p) { return entity(CreateCone(8, 1, p)); }},
      {"CreatePlane", [](const Ent& p) { return entity(CreatePlane(1, p)); }},
      {"CopyMesh", [](const Ent& p) { return entity(CopyMesh(CreateCube(), p)); }},
      {"RepeatMesh", [](const Ent& p) { return entity(RepeatMesh(CreateCube(), p)); }},
      {"CreateCamera", [](const Ent& p) { return entity(CreateCamera(p)); }},
      {"CreateLight", [](const Ent& p) { return entity(CreateLight(2, p)); }},
      {"CreateSprite", [](const Ent& p) { return entity(CreateSprite(p)); }},
      {"LoadSprite", [&](const Ent& p) { return entity(LoadSprite(no_image, 1, p)); }},
      {"LoadMesh", [&](const Ent& p) { return entity(LoadMesh(b3d, p)); }},
      {"LoadAnimMesh", [&](const Ent& p) { return entity(LoadAnimMesh(b3d, p)); }},
      {"LoadMD2", [&](const Ent& p) { return entity(LoadMD2(md2, p)); }},
      {"CreateVoxelSprite", [](const Ent& p) { return entity(CreateVoxelSprite(2, p)); }, Gives::kAtRoot, kNull},
      {"CreateTerrain", [](const Ent& p) { return entity(CreateTerrain(4, p)); }, Gives::kAtRoot, kNull},
      {"LoadTerrain", [&](const Ent& p) { return entity(LoadTerrain(no_image, p)); }, Gives::kAtRoot, kNull},
      {"CreateGeosphere", [](const Ent& p) { return entity(CreateGeosphere(5, p)); }, Gives::kAtRoot, kNull},
      {"LoadGeosphere", [&](const Ent& p) { return entity(LoadGeosphere(no_image, p)); }, Gives::kAtRoot, kNull},
      {"CreateOcTree", [](const Ent& p) { return entity(CreateOcTree(8, 8, 8, p)); }, Gives::kAtRoot, kNull},
      {"CreateBlob", [](const Ent& p) { return entity(CreateBlob(CreateFluid(), 1, p)); }, Gives::kAtRoot, kNull},
      {"CreateParticleEmitter", [](const Ent& p) { return entity(CreateParticleEmitter(CreatePivot(), p)); },
       Gives::kAtRoot, kNull},
      // A shadow's caster is no place in the tree but the mesh it needs: without a live one, no shadow.
      {"CreateShadow",
       [](const Ent& caster) {
         // The cast gives a null pointer for anything that is not a mesh, so this row makes a cube
         // as its parent; the default pivot would never cast a shadow.
         ShadowH shadow = CreateShadow(std::dynamic_pointer_cast<TMesh>(caster));
         return Made{nullptr, shadow ? Ent(shadow->Parent) : nullptr, shadow != nullptr};
       },
       kNull, kNull, [] { return Ent(CreateCube()); }},
  };
  // An ASSERT inside Check leaves only that call, so the remaining cases still run.
  for (const Case& c : cases) Check(c);
  RecordProperty("cases", static_cast<int>(cases.size()));
}

}  // namespace
