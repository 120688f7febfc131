// The picks' broad phase against the walk of every pickable entity: random scenes of every pick
// mode, changed between picks in every way a pick can see (moves of entities and of their parents,
// pick modes, radii, boxes, hidden marks, frees, new pickables, mesh edits), picked along lines of
// every length and radius, give the same entity and the same readings, ties included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/collision/broad_phase.h"
#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/pick.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/sprite.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/terrain.h"
#include "tests/core/collision/world_step_support.h"

namespace {

using steptest::bits;

// Everything a program reads of one pick.
struct Reading {
  std::vector<std::uint32_t> values;
  const Entity* got = nullptr;
  const Entity* picked = nullptr;
  bool operator==(const Reading&) const = default;
};

Reading read(const Entity* got, int visible) {
  Reading r;
  for (float f : {Pick::PickedX(), Pick::PickedY(), Pick::PickedZ(), Pick::PickedNX(), Pick::PickedNY(),
                  Pick::PickedNZ(), Pick::PickedTime()})
    r.values.push_back(bits(f));
  r.values.push_back(std::uint32_t(Pick::PickedTriangle()));
  r.values.push_back(Pick::PickedSurface() != nullptr);
  r.values.push_back(std::uint32_t(visible));
  r.got = got;
  r.picked = Pick::PickedEntity();
  return r;
}

class Scene {
 public:
  explicit Scene(unsigned seed) : rng_(seed) {
    for (int i = 0; i < 4; ++i) {
      // Turned, unevenly scaled parents: their children's axes are not at right angles.
      Pivot* parent = Pivot::CreatePivot(nullptr);
      parent->PositionEntity(u(-20, 20), u(-3, 3), u(-20, 20), 1);
      parent->RotateEntity(u(0, 90), u(0, 90), 0, 0);
      parent->ScaleEntity(u(0.5f, 2), u(0.5f, 2), u(0.5f, 2), 0);
      parents_.push_back(parent);
    }
    for (int i = 0; i < 120; ++i) add(i);
    // Entities the cells cannot hold: far off, endless or not a number.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    wild(1, 3e30f, 0, 0, 1)->EntityPickMode(1, 1);
    wild(1, 0, 0, 0, nan);
    wild(1, 5, 1, 5, 1e30f);
    wild(1, inf, 0, 0, 1);
    wild(3, 2, 0, 2, 1)->EntityBox(-1, -1, -1, inf, 2, 2);
    wild(3, 4, 0, -3, 1)->EntityBox(-1e30f, -1, -1, 2e30f, 2, 2);
    // A terrain and a repeat, which the grids hand to every pick.
    Terrain* terrain = Terrain::CreateTerrain(8, nullptr);
    terrain->PositionEntity(-10, -6, -10, 1);
    terrain->ScaleEntity(3, 1, 3, 0);
    terrain->EntityPickMode(2, 1);
    others_.push_back(terrain);
    source_ = Mesh::CreateCube(nullptr);
    source_->PositionEntity(0, -40, 0, 1);
    Mesh* repeat = source_->RepeatMesh(nullptr);
    repeat->PositionEntity(u(-5, 5), 0, u(-5, 5), 1);
    repeat->EntityPickMode(2, 1);
    picks_.push_back(repeat);
  }

  ~Scene() {
    for (Entity* e : picks_) e->FreeEntity();
    for (Entity* e : others_) e->FreeEntity();
    for (Entity* e : parents_) e->FreeEntity();
    source_->FreeEntity();
  }

  // One change of the kinds a pick can see.
  void Change() {
    Entity* e = picks_[pick(picks_.size())];
    switch (pick(10)) {
      case 0: e->PositionEntity(u(-25, 25), u(-4, 4), u(-25, 25), 1); break;
      case 1: e->TurnEntity(u(-90, 90), u(-90, 90), 0, 0); break;
      case 2: {
        Pivot* parent = parents_[pick(parents_.size())];
        parent->PositionEntity(u(-20, 20), u(-3, 3), u(-20, 20), 1);
        parent->TurnEntity(0, u(-90, 90), 0, 0);
        break;
      }
      case 3: e->EntityPickMode(int(pick(4)), 1); break;
      case 4: e->EntityRadius(u(0.1f, 3), 0); break;
      case 5: e->EntityBox(u(-3, -0.1f), u(-3, -0.1f), u(-3, -0.1f), u(0.2f, 6), u(0.2f, 6), u(0.2f, 6)); break;
      case 6: e->hide ? e->ShowEntity() : e->HideEntity(); break;
      case 7:
        if (picks_.size() > 40) {
          picks_.erase(std::find(picks_.begin(), picks_.end(), e));
          e->FreeEntity();
        }
        break;
      case 8: add(int(pick(6))); break;
      default:
        if (auto* mesh = dynamic_cast<Mesh*>(e)) {
          mesh->ScaleMesh(u(0.5f, 2), u(0.5f, 2), u(0.5f, 2));
        } else {
          source_->ScaleMesh(u(0.5f, 2), u(0.5f, 2), u(0.5f, 2));  // the repeat's tree follows
        }
        break;
    }
  }

  // One pick of a kind drawn from r, read as a program reads it; the same r gives the same pick.
  Reading PickOnce(std::mt19937& r) {
    auto u = [&r](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(r); };
    auto pick = [&r](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(r); };
    // From nothing to across the whole world and beyond.
    const float lengths[] = {0, 0.5f, 4, 12, 40, 1e4f};
    const float len = lengths[pick(6)];
    switch (pick(5)) {
      case 0: return read(Pick::EntityPick(picks_[pick(picks_.size())], len), 0);
      case 3: {
        // Across the whole scene from far outside it, through the crowd.
        const float from = -(1 + 100 * float(pick(2))) * 30, y = u(-4, 4), z = u(-25, 25);
        return read(Pick::LinePick(from, y, z, -2 * from, u(-1, 1), u(-1, 1), float(pick(2))), 0);
      }
      case 1: {
        Entity* from = picks_[pick(picks_.size())];
        return read(nullptr, Pick::EntityVisible(from, picks_[pick(picks_.size())]));
      }
      default: {
        const float x = u(-25, 25), y = u(-5, 5), z = u(-25, 25);
        const float a = u(0, 6.2832f), b = u(-1, 1);
        const float c = std::sqrt(1 - b * b);
        const float radii[] = {0, 0, 0.3f, 2};
        const float radius = radii[pick(4)];
        return read(Pick::LinePick(x, y, z, len * c * std::cos(a), len * b, len * c * std::sin(a), radius), 0);
      }
    }
  }

 private:
  float u(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  void add(int i) {
    Entity* e = nullptr;
    int mode = 1 + int(pick(3));
    switch (i % 6) {
      case 0: e = Pivot::CreatePivot(nullptr); mode = 1; break;
      case 1: e = Pivot::CreatePivot(nullptr); mode = 3; break;
      case 2: e = Mesh::CreateCube(nullptr); mode = 2; break;
      case 3: e = Mesh::CreateSphere(6, nullptr); break;
      case 4: e = Mesh::CreateCube(parents_[pick(parents_.size())]); break;
      default:
        // A copy where its original stands: the two tie, and the later in the list wins.
        e = picks_.empty() ? Mesh::CreateCube(nullptr) : picks_[pick(picks_.size())]->CopyEntity(nullptr);
        if (e->pick_mode != 0) mode = e->pick_mode;
        break;
    }
    if (i % 6 != 5) {
      e->PositionEntity(u(-25, 25), u(-4, 4), u(-25, 25), 1);
      e->RotateEntity(u(-180, 180), u(-180, 180), u(-180, 180), 0);
      e->ScaleEntity(u(0.3f, 2.5f), u(0.3f, 2.5f), u(0.3f, 2.5f), 0);
      e->EntityRadius(u(0.2f, 2), 0);
      e->EntityBox(u(-2, -0.2f), u(-2, -0.2f), u(-2, -0.2f), u(0.4f, 4), u(0.4f, 4), u(0.4f, 4));
    }
    e->EntityPickMode(mode, 1);
    if (pick(15) == 0) e->HideEntity();
    picks_.push_back(e);
  }

  Entity* wild(int mode, float x, float y, float z, float radius) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->PositionEntity(x, y, z, 1);
    p->EntityRadius(radius, 0);
    p->EntityPickMode(mode, 1);
    others_.push_back(p);
    return p;
  }

  std::mt19937 rng_;
  std::vector<Pivot*> parents_;
  std::vector<Entity*> picks_;   // changed, freed and picked from
  std::vector<Entity*> others_;  // kept as made
  Mesh* source_ = nullptr;
};

class PickBroadPhase : public steptest::StepTest {};

// Forty spheres in a row along x from `from`, enough that picks go through the grids.
std::vector<Entity*> crowd(float from) {
  std::vector<Entity*> made;
  for (int i = 0; i < 40; ++i) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->PositionEntity(float(i) * 4 + from, 0, 0, 1);
    p->EntityPickMode(1, 1);
    made.push_back(p);
  }
  return made;
}

// Each pick runs through the grids and then as the walk of every pickable, on the same scene.
TEST_F(PickBroadPhase, GivesThePicksOfTheWalkOfEveryPickable) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Scene scene(seed);
    int hits = 0;
    for (int round = 0; round < 150; ++round) {
      for (int c = 0; c < 3; ++c) scene.Change();
      for (unsigned p = 0; p < 4; ++p) {
        const unsigned draw = seed * 1000 + unsigned(round) * 4 + p;
        std::mt19937 r(draw);
        const Reading near = scene.PickOnce(r);
        broad_phase::enabled = false;
        r.seed(draw);
        const Reading every = scene.PickOnce(r);
        broad_phase::enabled = true;
        ASSERT_TRUE(near == every) << "round " << round << ", pick " << p;
        hits += every.picked != nullptr;
      }
    }
    EXPECT_GT(hits, 100);
  }
}

// The grids are built for the pick modes in use: an entity given a mode none had since, or moved
// by its parent, is found where it now stands, as the walk finds it.
TEST_F(PickBroadPhase, FindsAnEntityGivenAModeNoneHadAndOneMovedByItsParent) {
  std::vector<Entity*> made = crowd(0);
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Mesh* cube = Mesh::CreateCube(parent);
  cube->EntityPickMode(1, 1);
  made.push_back(parent);
  EXPECT_EQ(Pick::LinePick(-2, 10, 0, 0, -20, 0, 0), nullptr);  // nothing stands at x = -2 yet
  cube->EntityPickMode(2, 1);
  parent->PositionEntity(-2, 0, 0, 1);
  EXPECT_EQ(Pick::LinePick(-2, 10, 0, 0, -20, 0, 0), cube);
  EXPECT_NE(Pick::PickedSurface(), nullptr);
  Pivot* box = Pivot::CreatePivot(nullptr);
  box->PositionEntity(0, 0, 30, 1);
  box->EntityPickMode(3, 1);
  made.push_back(box);
  EXPECT_EQ(Pick::LinePick(0, 10, 30, 0, -20, 0, 0), box);
  for (Entity* e : made) e->FreeEntity();
}

// An entity put under another parent without keeping its place stands where its new parent
// puts it, and a pick finds it there, as the walk does.
TEST_F(PickBroadPhase, FindsAnEntityPutUnderAParentThatStandsElsewhere) {
  std::vector<Entity*> made = crowd(0);
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(-2, 0, 30, 1);
  Pivot* ball = Pivot::CreatePivot(nullptr);
  ball->EntityPickMode(1, 1);
  made.push_back(parent);
  EXPECT_EQ(Pick::LinePick(-2, 10, 30, 0, -20, 0, 0), nullptr);  // the grids are built with the ball at 0
  ball->EntityParent(parent, 0);
  EXPECT_EQ(Pick::LinePick(-2, 10, 30, 0, -20, 0, 0), ball);
  ball->EntityParent(nullptr, 0);
  parent->PositionEntity(-2, 0, -30, 1);
  ball->EntityParent(parent, 0);
  broad_phase::enabled = false;
  Entity* every = Pick::LinePick(-2, 10, -30, 0, -20, 0, 0);
  broad_phase::enabled = true;
  EXPECT_EQ(every, ball);
  EXPECT_EQ(Pick::LinePick(-2, 10, -30, 0, -20, 0, 0), every);
  for (Entity* e : made) e->FreeEntity();
}

// A mesh hidden while the grids take it in gets its triangles' tree only when a pick tests it
// shown, as in the walk: a triangle added while it was hidden is picked once it is shown.
TEST_F(PickBroadPhase, FindsATriangleAddedWhileItsMeshWasHidden) {
  for (bool grids : {true, false}) {
    SCOPED_TRACE(grids ? "through the grids" : "the walk of every pickable");
    broad_phase::enabled = grids;
    std::vector<Entity*> made = crowd(0);
    Mesh* mesh = Mesh::CreateMesh(nullptr);
    made.push_back(mesh);
    Surface* surface = mesh->CreateSurface(nullptr);
    auto add_triangle = [surface](float x) {
      const int v = surface->AddVertex(x, 0, -30, 0, 0, 0);
      surface->AddVertex(x + 1, 0, -30, 0, 0, 0);
      surface->AddVertex(x, 0, -29, 0, 0, 0);
      surface->AddTriangle(v, v + 1, v + 2);
    };
    add_triangle(0);
    mesh->EntityPickMode(2, 1);
    mesh->HideEntity();
    EXPECT_EQ(Pick::LinePick(0.2f, -10, -29.8f, 0, 20, 0, 0), nullptr);
    add_triangle(10);
    mesh->ShowEntity();
    EXPECT_EQ(Pick::LinePick(10.2f, -10, -29.8f, 0, 20, 0, 0), mesh);
    for (Entity* e : made) e->FreeEntity();
  }
  broad_phase::enabled = true;
}

// A sprite turned to face a camera is picked by its triangles where they now stand.
TEST_F(PickBroadPhase, FindsASpriteTurnedToFaceTheCamera) {
  std::vector<Entity*> made = crowd(10);
  Sprite* sprite = Sprite::CreateSprite(nullptr);
  sprite->EntityPickMode(2, 1);
  Camera* cam = Camera::CreateCamera(nullptr);
  made.push_back(sprite);
  made.push_back(cam);
  // The quad faces along z: a line along x a little off it in z misses it.
  EXPECT_EQ(Pick::LinePick(5, 0.2f, 0.6f, -10, 0, 0, 0), nullptr);
  cam->TurnEntity(0, 90, 0, 0);
  cam->UpdateSprite(sprite);
  broad_phase::enabled = false;
  Entity* every = Pick::LinePick(5, 0.2f, 0.6f, -10, 0, 0, 0);
  broad_phase::enabled = true;
  EXPECT_EQ(every, sprite);
  EXPECT_EQ(Pick::LinePick(5, 0.2f, 0.6f, -10, 0, 0, 0), every);
  for (Entity* e : made) e->FreeEntity();
}

// Two spheres in one place tie: the later in the pick list is the one picked, as in the walk.
TEST_F(PickBroadPhase, ATieGoesToTheLaterInThePickList) {
  std::vector<Entity*> made = crowd(10);
  Pivot* a = Pivot::CreatePivot(nullptr);
  Pivot* b = Pivot::CreatePivot(nullptr);
  made.push_back(a);
  made.push_back(b);
  b->EntityPickMode(1, 1);
  a->EntityPickMode(1, 1);
  EXPECT_EQ(Pick::LinePick(0, 10, 0, 0, -20, 0, 0), a);
  a->EntityPickMode(0, 1);
  a->EntityPickMode(1, 1);
  b->EntityPickMode(0, 1);
  b->EntityPickMode(1, 1);
  EXPECT_EQ(Pick::LinePick(0, 10, 0, 0, -20, 0, 0), b);
  for (Entity* e : made) e->FreeEntity();
}

}  // namespace
