// The collision step's broad phase against the walk of every target: random scenes of every
// method and response give the same impacts, in the same order, and the same end positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "engine/core/collision/broad_phase.h"
#include "engine/core/collision/collision.h"
#include "engine/core/collision/collision_core.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "tests/core/collision/world_step_support.h"

namespace {

using steptest::bits;

// Everything a program can read of a step's outcome, entities named by their place in the scene.
struct Outcome {
  std::vector<std::uint32_t> values;
  int impacts = 0;
  bool operator==(const Outcome&) const = default;
};

class Scene {
 public:
  Scene(unsigned seed, int method, int response) : rng_(seed) {
    // Targets of every kind over a field much wider than a move, so that the grid has work.
    for (int i = 0; i < 60; ++i) {
      Entity* t = make_target(i);
      t->EntityType(i % 9 == 0 ? -2 : 2, 0);
      if (i % 9 == 0) t->PositionEntity(t->EntityX(0) + u(-1, 1), t->EntityY(0), t->EntityZ(0) + u(-1, 1), 0);
      if (i % 17 == 5) t->HideEntity();
    }
    // Movers: spheres and ellipsoids of several shapes (more than the grid keeps apart), some also
    // targets of each other, one carrying a target along.
    for (int i = 0; i < 40; ++i) {
      Pivot* m = Pivot::CreatePivot(nullptr);
      m->PositionEntity(u(-8, 8), u(-2, 2), u(-8, 8), 1);
      const float r = u(0.3f, 1.5f);
      m->EntityRadius(r, i % 3 == 0 ? r * (1 + float(i % 7) * 0.3f) : 0);
      m->EntityType(i % 2 == 0 ? 3 : 1, 0);
      keep(m);
      movers_.push_back(m);
      if (i == 7) {
        Mesh* carried = Mesh::CreateCube(m);
        carried->PositionEntity(1.5f, 0, 0, 0);
        carried->EntityType(2, 0);
        keep(carried);
      }
    }
    // One target far beyond the others, which the grid's cells cannot reach.
    Entity* far = make_target(1);
    far->PositionEntity(3e30f, 0, 0, 1);
    far->EntityType(2, 0);
    // Targets and movers whose place or radius is not a number, endless or enormous.
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f};
    for (int i = 0; i < 3; ++i) {
      Entity* t = make_target(i + 1);
      t->EntityRadius(wild[i], 0);
      t->EntityBox(-wild[i], -1, -1, 2 * wild[i], 2, 2);
      t->EntityType(2, 0);
      Pivot* m = Pivot::CreatePivot(nullptr);
      m->PositionEntity(i == 1 ? u(-8, 8) : wild[i], 0, 0, 1);
      m->EntityRadius(i == 1 ? wild[i] : 1, 0);
      m->EntityType(1, 0);
      keep(m);
      movers_.push_back(m);
    }
    Global::Collisions(3, 3, method, response);
    Global::Collisions(1, 2, method, response);
    Global::Collisions(1, 3, method, response);
  }

  ~Scene() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (!(*it)->parent || (*it)->parent == Global::root_ent) (*it)->FreeEntity();
    Global::ClearCollisions();
  }

  // Each mover is sent a random way, then the world steps.
  void Step() {
    for (Entity* m : movers_)
      m->PositionEntity(m->EntityX(1) + u(-3, 3), m->EntityY(1) + u(-1.5f, 1.5f), m->EntityZ(1) + u(-3, 3), 1);
    Global::UpdateWorld(1);
  }

  Outcome Read() const {
    std::map<const void*, std::uint32_t> number;
    for (std::size_t i = 0; i < made_.size(); ++i) number[made_[i]] = std::uint32_t(i + 1);
    Outcome o;
    for (Entity* m : movers_) {
      for (float f : {m->EntityX(1), m->EntityY(1), m->EntityZ(1)}) o.values.push_back(bits(f));
      o.values.push_back(std::uint32_t(m->CountCollisions()));
      o.impacts += m->CountCollisions();
      for (int i = 1; i <= m->CountCollisions(); ++i) {
        for (float f : {m->CollisionX(i), m->CollisionY(i), m->CollisionZ(i), m->CollisionNX(i), m->CollisionNY(i),
                        m->CollisionNZ(i), m->CollisionTime(i)})
          o.values.push_back(bits(f));
        o.values.push_back(number[m->CollisionEntity(i)]);
        o.values.push_back(m->CollisionSurface(i) != nullptr);
        o.values.push_back(std::uint32_t(m->CollisionTriangle(i)));
      }
    }
    return o;
  }

 private:
  float u(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  void keep(Entity* e) { made_.push_back(e); }

  Entity* make_target(int i) {
    Entity* t = nullptr;
    switch (i % 4) {
      case 0: t = Pivot::CreatePivot(nullptr); break;
      case 1: t = Mesh::CreateCube(nullptr); break;
      case 2: t = Mesh::CreateSphere(6, nullptr); break;
      default: {
        // Under a turned, unevenly scaled parent: axes that are not at right angles.
        Pivot* parent = Pivot::CreatePivot(nullptr);
        parent->RotateEntity(u(0, 90), u(0, 90), 0, 0);
        parent->ScaleEntity(u(0.5f, 2), u(0.5f, 2), u(0.5f, 2), 0);
        keep(parent);
        t = Mesh::CreateCube(parent);
        break;
      }
    }
    t->PositionEntity(u(-15, 15), u(-4, 4), u(-15, 15), 1);
    t->RotateEntity(u(-180, 180), u(-180, 180), u(-180, 180), 0);
    t->ScaleEntity(u(0.3f, 2.5f), u(0.3f, 2.5f), u(0.3f, 2.5f), 0);
    t->EntityRadius(u(0.2f, 2), 0);
    t->EntityBox(u(-2, -0.2f), u(-2, -0.2f), u(-2, -0.2f), u(0.4f, 4), u(0.4f, 4), u(0.4f, 4));
    keep(t);
    return t;
  }

  std::mt19937 rng_;
  std::vector<Entity*> made_;
  std::vector<Entity*> movers_;
};

Outcome run(unsigned seed, int method, int response, bool broad) {
  broad_phase::enabled = broad;
  Scene scene(seed, method, response);
  Outcome all;
  for (int step = 0; step < 2; ++step) {
    scene.Step();
    const Outcome o = scene.Read();
    all.values.insert(all.values.end(), o.values.begin(), o.values.end());
    all.impacts += o.impacts;
  }
  broad_phase::enabled = true;
  return all;
}

class BroadPhase : public steptest::StepTest {};

TEST_F(BroadPhase, GivesTheImpactsAndPositionsOfTheWalkOfEveryTarget) {
  for (int method = 1; method <= 3; ++method)
    for (int response = 1; response <= 3; ++response)
      for (unsigned seed = 1; seed <= 2; ++seed) {
        SCOPED_TRACE(testing::Message() << "method " << method << ", response " << response << ", seed " << seed);
        const Outcome every = run(seed, method, response, false);
        const Outcome near = run(seed, method, response, true);
        EXPECT_GT(every.impacts, 8);
        EXPECT_EQ(near.impacts, every.impacts);
        EXPECT_TRUE(near == every);
      }
}

// A sweep at one end of a long row is handed the targets near it, which include every one it hits,
// though a few targets of enormous size stand among them (each sweep is handed those too).
TEST_F(BroadPhase, HandsASweepOnlyTheTargetsNearIt) {
  std::vector<Entity*> row;
  for (int i = 0; i < 100; ++i) {
    Entity* t = i % 2 ? static_cast<Entity*>(Mesh::CreateCube(nullptr)) : Pivot::CreatePivot(nullptr);
    t->PositionEntity(float(i) * 3, 0, 0, 1);
    t->EntityType(2, 0);
    row.push_back(t);
  }
  for (int i = 0; i < 3; ++i) {
    Entity* huge = i == 1 ? static_cast<Entity*>(Mesh::CreateCube(nullptr)) : Pivot::CreatePivot(nullptr);
    huge->PositionEntity(float(i) * 1e3f, 50, 0, 1);
    huge->ScaleEntity(1e29f, 1e29f, 1e29f, 0);
    huge->EntityRadius(1e30f, 0);
    huge->EntityBox(-1e30f, -1e30f, -1e30f, 2e30f, 2e30f, 2e30f);
    huge->EntityType(2, 0);
    row.push_back(huge);
  }
  for (int method = 1; method <= 3; ++method) {
    SCOPED_TRACE(method);
    broad_phase::RuleTargets targets(Global::collision_lists[2], method, 2);
    const Vector to{4, 0.5f, 0}, from{-3, 0.5f, 0}, radii{1, 1, 1};
    CollisionInfo* info = NewCollisionInfo(&to, &from, &radii);
    std::vector<int> near;
    ASSERT_TRUE(targets.Candidates(*info, near));
    EXPECT_LT(near.size(), 10u);
    EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
    const std::vector<int> hit = method == 2 ? std::vector<int>{1} : std::vector<int>{0, 1};
    for (int i : hit) EXPECT_NE(std::find(near.begin(), near.end(), i), near.end()) << i;
    FreeCollisionInfo(info);
  }
  for (Entity* t : row) t->FreeEntity();
}

}  // namespace
