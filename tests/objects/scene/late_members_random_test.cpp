// Random runs of copies, repeats, pick-mode changes, member reads and frees: the mirrors follow their
// registries after every step, and no matrix or brush map keeps an entry for a freed object.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <typeinfo>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/motion/bone.h"
#include "engine/core/scene/entity.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/scene/pivot.h"
#include "tests/objects/objects_fixture.h"
#include "tests/objects/render/once_callback.h"
#include "tests/objects/render/render_handles_fixture.h"

namespace {

using objtest::MirrorsMatch;
using R = HandleRegistry;

// Plays seeded random sequences of entity commands and, at each checkpoint, compares the handle
// registries with the core's entities. RandomRun holds the shared state: step() picks a target
// among the entities reachable from its tops and applies one command to it, and finish() frees
// what the run made or met and checks the member handles it kept. One test calls step() directly;
// the other also calls it from a material callback within RenderWorld. Both record the matrix
// addresses mapped beforehand, so that older entries do not count as stale, and trace the seed,
// which fixes the random draws.
class LateMembersRandom : public objtest::ObjectsTest {};

void add_parts(Entity* e, std::set<const void*>& live) {
  live.insert(EntityFieldMatrixPtr(e, kEntity_mat));
  live.insert(EntityFieldMatrixPtr(e, kEntity_rotmat));
  if (auto* mesh = dynamic_cast<Mesh*>(e)) live.insert(MeshFieldMatrixPtr(mesh, kMesh_mat_sp));
  if (auto* bone = dynamic_cast<Bone*>(e))
    for (int id : {kBone_mat2, kBone_inv_mat, kBone_tform_mat}) live.insert(BoneFieldMatrixPtr(bone, id));
  // Going down child_list counts a child as live even if entity_list does not name it; the set
  // absorbs those met twice.
  for (Entity* c : e->child_list) add_parts(c, live);
}

// Every matrix entry is over a live entity's matrix or one there before the run.
::testing::AssertionResult NoStaleMatrices(const std::set<const void*>& before) {
  std::set<const void*> live = before;
  for (Entity* e : Entity::entity_list) add_parts(e, live);
  for (const auto& [address, h] : R::matptr_map) {
    // The key is only compared as an address and not read through, since the object it came from
    // may be gone.
    if (!live.count(address)) return ::testing::AssertionFailure() << "a matrix entry of a freed object";
    if (h->instance != address) return ::testing::AssertionFailure() << "a matrix entry elsewhere";
  }
  for (const auto& [address, h] : R::brush_map)
    if (!h->exists || h->instance != address) return ::testing::AssertionFailure() << "a dead brush entry";
  return ::testing::AssertionSuccess();
}

// Builds mesh > upper > lower, with a cube under upper, a sprite under lower and a camera under a
// pivot, so one free or copy of the mesh takes a mixed subtree along.
MeshH boned_mesh(std::mt19937& rng) {
  MeshH mesh = CreateCube();
  auto upper = CreateBone(mesh, mesh);
  auto lower = CreateBone(mesh, upper);
  auto pivot = CreatePivot(mesh);
  auto cube = CreateCube(upper);
  Ent camera = CreateCamera(pivot);
  Ent sprite = CreateSprite(lower);
  for (const Ent& e : {Ent(mesh), Ent(upper), Ent(lower), Ent(pivot), Ent(cube), camera, sprite}) {
    EntityRadius(e, 1);
    if (rng() % 2) EntityPickMode(e, 1 + int(rng() % 2));
  }
  return mesh;
}

// Entity handles below and at e, reached by GetChild (which makes the handles); with a depth,
// those no deeper.
void gather(const Ent& e, std::vector<Ent>& out, int depth = 100) {
  out.push_back(e);
  // Depth 0 gives e alone and depth 1 adds its direct children. For boned_mesh, depth 1 reaches
  // upper and pivot but not lower, whose handle is then not asked for here.
  if (depth == 0) return;
  for (int i = 1; i <= CountChildren(e); ++i)
    if (Ent c = GetChild(e, i)) gather(c, out, depth - 1);
}

void read_members(const Ent& e, std::vector<std::shared_ptr<TMatPtr>>& kept, std::vector<std::shared_ptr<TBrush>>& kb,
                  std::mt19937& rng) {
  if (!e->instance || !e->exists) return;
  if (!e->mat || !e->rotmat || !e->brush) {
    ADD_FAILURE() << "a live handle without its members: exists " << e->exists << " mapped "
                  << (TEntity::GetObject(e->instance) == e) << " " << typeid(*e).name();
    // ADD_FAILURE lets the function run on, so this return keeps null members out of the kept
    // lists, which finish() dereferences.
    return;
  }
  // Keeping a shared pointer makes the handle outlive its entity, so finish() can see that the
  // free detached it.
  if (rng() % 2) kept.push_back(e->mat);
  if (rng() % 2) kept.push_back(e->rotmat);
  if (rng() % 2) kb.push_back(e->brush);
  if (auto b = std::dynamic_pointer_cast<TBone>(e)) {
    if (rng() % 2) kept.push_back(b->mat2);
    if (rng() % 2) kept.push_back(b->inv_mat);
    if (rng() % 2) kept.push_back(b->tform_mat);
  }
}

// One random run: its handles, and the member handles it kept.
struct RandomRun {
  explicit RandomRun(unsigned seed) : rng(seed) {}
  std::mt19937 rng;
  std::vector<Ent> tops;
  std::vector<std::shared_ptr<TMatPtr>> kept;
  std::vector<std::shared_ptr<TBrush>> kb;
  // Every handle gather has returned, with repeats. Unlike tops it still knows entities that were
  // later moved out from under their top.
  std::vector<Ent> every;

  // Applies one random command and returns the number drawn, which the tests print on failure.
  int step() {
    std::vector<Ent> all;
    for (const Ent& t : tops)
      if (t && t->instance) gather(t, all, int(rng() % 4));
    every.insert(every.end(), all.begin(), all.end());
    const Ent pick = all.empty() ? nullptr : all[rng() % all.size()];
    const int op = int(rng() % 11);
    // With nothing alive pick is null, so a mesh is made whatever op was drawn; the drawn number
    // is still the one returned.
    if (op == 0 || !pick) {
      tops.push_back(boned_mesh(rng));
    } else if (op == 1) {
      tops.push_back(CopyEntity(pick, rng() % 3 == 0 ? all[rng() % all.size()] : nullptr));
    } else if (op == 2) {
      if (auto m = std::dynamic_pointer_cast<TMesh>(pick); m && m->exists)
        tops.push_back(rng() % 2 ? Ent(RepeatMesh(m)) : Ent(CopyMesh(m)));
    } else if (op == 3) {
      EntityPickMode(pick, int(rng() % 3));
    } else if (op == 4 || op == 5) {
      read_members(pick, kept, kb, rng);
    } else if (op == 6) {
      FreeEntity(pick);
    } else if (op == 7) {
      // A clear comes in about one step of 88 (1/11 times 1/8), which leaves a run time to build
      // up a world between clears.
      if (rng() % 8 == 0) ClearWorld(1, 0, 0);
    } else if (op == 8) {
      std::vector<Ent> below;
      gather(pick, below);
      Ent to = rng() % 2 ? all[rng() % all.size()] : nullptr;
      // The new parent must not be pick itself or lie below it, or the hierarchy would become a
      // loop. A null target is not in below, so it passes and takes pick away from its parent.
      if (!std::dynamic_pointer_cast<TBone>(pick) && std::find(below.begin(), below.end(), to) == below.end())
        EntityParent(pick, to);
    } else if (op == 9) {
      objtest::LogCapture log;
      pick->DebugFields(1, 1);
    } else {
      read_members(pick, kept, kb, rng);
      // The entity freed here may be pick or one of its ancestors, so handles made a moment ago
      // can lose their object at once.
      if (rng() % 2) FreeEntity(all[rng() % all.size()]);
    }
    return op;
  }
  void finish() {
    for (const Ent& t : tops)
      if (t) FreeEntity(t);
    // Catches what freeing the tops missed, such as a child that op 8 moved away. The instance
    // test skips repeats and entities already freed.
    for (const Ent& e : every)
      if (e->instance) FreeEntity(e);
    for (const auto& m : kept) EXPECT_EQ(m->instance, nullptr);
    for (const auto& b : kb) EXPECT_EQ(b->exists, 0);
  }
};

TEST_F(LateMembersRandom, MirrorsAndMapsFollowEveryStep) {
  // The first sprite makes the quad surface all sprites share; its brush handle stays.
  FreeEntity(CreateSprite());
  std::set<const void*> before;
  for (const auto& [address, h] : R::matptr_map) before.insert(address);
  const std::size_t matrices = R::matptr_map.size(), brushes = R::brush_map.size();
  for (unsigned seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    RandomRun run(seed);
    for (int step = 0; step < 80; ++step) {
      const int op = run.step();
      ASSERT_TRUE(MirrorsMatch()) << "step " << step << " op " << op;
      ASSERT_TRUE(NoStaleMatrices(before)) << "step " << step << " op " << op;
    }
    run.finish();
    // A freed bone's handle lets go of the core bone, which a clear frees.
    ClearWorld(1, 0, 0);
    // With the run's entities gone, both maps must be back at their starting size, so a leftover
    // entry shows even if its handle looks valid.
    EXPECT_EQ(R::matptr_map.size(), matrices);
    EXPECT_EQ(R::brush_map.size(), brushes);
    ASSERT_TRUE(MirrorsMatch());
  }
}

class LateMembersInDraw : public objtest::RenderHandlesTest {
 protected:
  void TearDown() override {
    // The callback captures the test body's locals by reference, and those are gone by now, so it
    // is dropped before anything else is torn down.
    once_callback::on_call = nullptr;
    ClearWorld(1, 1, 1);
    RenderHandlesTest::TearDown();
  }
};

// The same steps from a material's callback inside a draw, whose frees wait for the draw's end.
TEST_F(LateMembersInDraw, MirrorsAndMapsFollowStepsTakenInADraw) {
  std::set<const void*> before;
  for (const auto& [address, h] : R::matptr_map) before.insert(address);
  for (unsigned seed = 1; seed <= 80; ++seed) {
    SCOPED_TRACE(seed);
    if (!cam || !cam->exists) cam = CreateCamera();
    MeshH cube = CreateCube();
    PositionEntity(cube, 0, 0, 5);
    ShaderH material = CreateShaderMaterial("drawn");
    ShaderFunction(material, &once_callback::callback, nullptr);
    ShadeEntity(cube, material);
    RandomRun run(seed);
    // The drawn cube joins the tops, so a step may copy, move or free the very mesh whose material
    // is calling back.
    run.tops.push_back(cube);
    once_callback::calls = 0;
    for (int frame = 0; frame < 10; ++frame) {
      // Steps may have freed the camera or the cube in an earlier frame; both are replaced so that
      // the next RenderWorld again has something to draw with this material.
      if (!cam->exists) cam = CreateCamera();
      if (!cube->exists) {
        cube = CreateCube();
        PositionEntity(cube, 0, 0, 5);
        ShadeEntity(cube, material);
        run.tops.push_back(cube);
      }
      std::vector<int> ops;
      // Set anew for each frame because ops is local to the loop body, and the lambda must refer
      // to the current one.
      once_callback::on_call = [&] {
        for (int i = 0; i < 8; ++i) ops.push_back(run.step());
      };
      RenderWorld();
      ASSERT_TRUE(MirrorsMatch()) << "frame " << frame << " ops " << ::testing::PrintToString(ops);
      ASSERT_TRUE(NoStaleMatrices(before)) << "frame " << frame << " ops " << ::testing::PrintToString(ops);
      for (int i = 0; i < 4; ++i) run.step();
      ASSERT_TRUE(MirrorsMatch()) << "frame " << frame;
      ASSERT_TRUE(NoStaleMatrices(before)) << "frame " << frame;
    }
    // Without this check a run whose callback was not called would pass with no step taken in a
    // draw.
    EXPECT_GT(once_callback::calls, 0) << "the steps ran inside draws";
    run.finish();
    FreeShader(material);
  }
}

}  // namespace
