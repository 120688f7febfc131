// The world step: rules by type, movers stopped and slid at their hand-worked ends against walls,
// floors, boxes, spheres and meshes, the impact records, the skip after CollideWith, moving
// targets, the helper pivots and what a free leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/collision/collision.h"
#include "engine/core/collision/pick.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "tests/core/collision/collision_test_support.h"
#include "tests/core/collision/world_step_support.h"

namespace {

using steptest::StepTest;
using steptest::make_quad;
using steptest::mover_at;

constexpr float kTol = 2e-3f;

// Floor y = 0 facing up and a wall x = 5 facing -x, both 20 x 20; triangle 0 of each holds the
// side above its diagonal (z >= x on the floor, z >= y on the wall).
Mesh* floor_mesh() { return make_quad({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}); }
Mesh* wall_mesh() { return make_quad({5, -10, -10}, {5, -10, 10}, {5, 10, 10}, {5, 10, -10}); }

enum class Target { Floor, Wall, BoxPivot, SpherePivot, StretchedCube };

struct MoveCase {
  const char* what;
  Target target;
  int method, response;
  float from[3], to[3];
  float end[3], normal[3], point[3];
  float time;
  int triangle;  // -1: not a mesh, no surface
};

// Radius 1 movers; every end is worked by hand: the sphere stops 0.001 in front of the contact
// plane and a slide keeps the rest of the move projected onto that plane.
const MoveCase kMoves[] = {
    {"floor, stop", Target::Floor, 2, 1, {-2, 5, 3}, {-2, -5, 3}, {-2, 1.001f, 3}, {0, 1, 0}, {-2, 0, 3}, 0.4f, 0},
    {"floor, slide", Target::Floor, 2, 2, {-2, 5, 3}, {2, -5, 3}, {2, 1.001f, 3}, {0, 1, 0}, {-0.4f, 0, 3}, 0.4f, 0},
    {"floor, slide without sideways travel", Target::Floor, 2, 3, {-2, 5, 3}, {-2, -5, 3}, {-2, 1.001f, 3},
     {0, 1, 0}, {-2, 0, 3}, 0.4f, 0},
    {"wall, stop", Target::Wall, 2, 1, {0, -2, 3}, {10, -2, 3}, {3.999f, -2, 3}, {-1, 0, 0}, {5, -2, 3}, 0.4f, 0},
    {"wall, slide", Target::Wall, 2, 2, {0, -2, 3}, {10, -2, 9}, {3.999f, -2, 9}, {-1, 0, 0}, {5, -2, 5.4f}, 0.4f,
     0},
    {"box, stop", Target::BoxPivot, 3, 1, {0, 0, 0}, {10, 0, 0}, {2.999f, 0, 0}, {-1, 0, 0}, {4, 0, 0}, 0.3f, -1},
    {"sphere, stop", Target::SpherePivot, 1, 1, {0, 0, 0}, {10, 0, 0}, {1.999f, 0, 0}, {-1, 0, 0}, {3, 0, 0},
     0.2f, -1},
    {"scaled cube, slide", Target::StretchedCube, 2, 2, {0, 0, 0}, {10, 0, 6}, {2.999f, 0, 6}, {-1, 0, 0},
     {4, 0, 1.8f}, 0.3f, -2},
};

Entity* make_target(Target t) {
  switch (t) {
    case Target::Floor:
      return floor_mesh();
    case Target::Wall:
      return wall_mesh();
    case Target::BoxPivot: {
      Pivot* p = Pivot::CreatePivot(nullptr);
      p->PositionEntity(5, 0, 0, 0);
      p->EntityBox(-1, -1, -1, 2, 2, 2);
      return p;
    }
    case Target::SpherePivot: {
      Pivot* p = Pivot::CreatePivot(nullptr);
      p->PositionEntity(5, 0, 0, 0);
      p->EntityRadius(2, 0);
      return p;
    }
    case Target::StretchedCube: {
      Mesh* m = Mesh::CreateCube(nullptr);
      m->PositionEntity(5, 0, 0, 0);
      m->ScaleEntity(1, 5, 5, 0);
      return m;
    }
  }
  return nullptr;
}

class WorldStep : public StepTest {};

TEST_F(WorldStep, UpdateWorldEndsMovesWhereTheResponsesSay) {
  for (const MoveCase& c : kMoves) {
    SCOPED_TRACE(c.what);
    Entity* target = make_target(c.target);
    target->EntityType(2, 0);
    Pivot* mover = mover_at(c.from, c.to, 1);
    Global::Collisions(1, 2, c.method, c.response);

    Global::UpdateWorld(1);

    EXPECT_NEAR(mover->EntityX(1), c.end[0], kTol);
    EXPECT_NEAR(mover->EntityY(1), c.end[1], kTol);
    EXPECT_NEAR(mover->EntityZ(1), c.end[2], kTol);
    EXPECT_FLOAT_EQ(mover->new_x, mover->EntityX(1));
    EXPECT_FLOAT_EQ(mover->new_z, mover->EntityZ(1));
    ASSERT_EQ(mover->CountCollisions(), 1);
    EXPECT_NEAR(mover->CollisionX(1), c.point[0], kTol);
    EXPECT_NEAR(mover->CollisionY(1), c.point[1], kTol);
    EXPECT_NEAR(mover->CollisionZ(1), c.point[2], kTol);
    EXPECT_NEAR(mover->CollisionNX(1), c.normal[0], 1e-4);
    EXPECT_NEAR(mover->CollisionNY(1), c.normal[1], 1e-4);
    EXPECT_NEAR(mover->CollisionNZ(1), c.normal[2], 1e-4);
    EXPECT_NEAR(mover->CollisionTime(1), c.time, 1e-4);
    EXPECT_EQ(mover->CollisionEntity(1), target);
    if (c.triangle == -1) {
      EXPECT_EQ(mover->CollisionSurface(1), nullptr);
    } else {
      auto* mesh = static_cast<Mesh*>(target);
      ASSERT_EQ(mover->CollisionSurface(1), mesh->GetSurface(1));
      // The triangle whose face holds the contact point, found from the surface's own corners.
      const int expected = c.triangle >= 0 ? c.triangle : steptest::triangle_holding(mesh, 1, c.point);
      ASSERT_GE(expected, 0);
      EXPECT_EQ(mover->CollisionTriangle(1), expected);
    }
    EXPECT_EQ(mover->CollisionX(2), 0) << "out of range reads 0";
    EXPECT_EQ(mover->CollisionEntity(0), nullptr);

    mover->FreeEntity();
    target->FreeEntity();
    Global::ClearCollisions();
  }
}

TEST_F(WorldStep, RulesMoveOnlyTheirSourceTypeAgainstTheirTargetType) {
  Mesh* floor = floor_mesh();
  floor->EntityType(2, 0);
  const float from[3] = {-2, 5, 3}, to[3] = {-2, -5, 3};
  Pivot* ruled = mover_at(from, to, 1);
  Pivot* other = mover_at(from, to, 3);
  Global::Collisions(1, 2, 2, 1);
  Global::UpdateWorld(1);
  EXPECT_NEAR(ruled->EntityY(1), 1.001f, kTol);
  EXPECT_FLOAT_EQ(other->EntityY(1), -5) << "type 3 has no rule";
  EXPECT_EQ(other->CountCollisions(), 0);

  // The floor leaves type 2: the next move passes through it, and the pair without targets keeps
  // the mover's impact of the last update.
  floor->EntityType(4, 0);
  ruled->PositionEntity(-2, -5, 3, 1);
  Global::UpdateWorld(1);
  EXPECT_FLOAT_EQ(ruled->EntityY(1), -5);
  EXPECT_EQ(ruled->CountCollisions(), 1);
  EXPECT_EQ(ruled->CollisionEntity(1), floor);

  for (Entity* e : std::vector<Entity*>{ruled, other, floor}) e->FreeEntity();
}

TEST_F(WorldStep, PairsSharingAMoverAddTheirImpactsInPairOrder) {
  Mesh* floor = floor_mesh();
  Mesh* wall = wall_mesh();
  floor->EntityType(2, 0);
  wall->EntityType(3, 0);
  const float from[3] = {0, 5, -3}, to[3] = {8, -5, -3};
  Pivot* mover = mover_at(from, to, 1);
  Global::Collisions(1, 2, 2, 2);
  Global::Collisions(1, 3, 2, 1);
  Global::UpdateWorld(1);
  ASSERT_EQ(mover->CountCollisions(), 2);
  EXPECT_EQ(mover->CollisionEntity(1), floor);
  EXPECT_EQ(mover->CollisionEntity(2), wall);
  EXPECT_NEAR(mover->EntityX(1), 3.999f, kTol) << "the second pair stops it at the wall";
  for (Entity* e : std::vector<Entity*>{mover, floor, wall}) e->FreeEntity();
}

TEST_F(WorldStep, HiddenStationaryAndFartherTargetsTakeNoPart) {
  // Three spheres in a row, the farthest first in the list: the nearest is the one hit.
  std::vector<Pivot*> spheres;
  for (float x : {15.f, 10.f, 5.f}) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->PositionEntity(x, 0, 0, 0);
    p->EntityRadius(1, 0);
    p->EntityType(2, 0);
    spheres.push_back(p);
  }
  const float from[3] = {0, 0, 0}, to[3] = {20, 0, 0};
  Pivot* mover = mover_at(from, to, 1);
  Global::Collisions(1, 2, 1, 1);
  Global::UpdateWorld(1);
  EXPECT_EQ(mover->CollisionEntity(1), spheres[2]);
  EXPECT_NEAR(mover->EntityX(1), 2.999f, kTol);

  // Hidden through its parent, the nearest takes no part; the next one stops the mover.
  Pivot* parent = Pivot::CreatePivot(nullptr);
  spheres[2]->EntityParent(parent, 1);
  parent->HideEntity();
  mover->PositionEntity(20, 0, 0, 1);
  Global::UpdateWorld(1);
  EXPECT_EQ(mover->CollisionEntity(1), spheres[1]);
  EXPECT_NEAR(mover->EntityX(1), 7.999f, kTol);

  // A mover that did not move records nothing, whatever it overlaps.
  mover->PositionEntity(10, 0, 0, 1);
  mover->ResetEntity();
  Global::UpdateWorld(1);
  EXPECT_EQ(mover->CountCollisions(), 0);
  EXPECT_FLOAT_EQ(mover->EntityX(1), 10);

  // A hidden mover is not moved.
  mover->PositionEntity(20, 0, 0, 1);
  mover->old_x = 0;
  mover->HideEntity();
  Global::UpdateWorld(1);
  EXPECT_FLOAT_EQ(mover->EntityX(1), 20);
  EXPECT_EQ(mover->CountCollisions(), 0);

  for (Pivot* p : spheres) p->FreeEntity();
  parent->FreeEntity();
  mover->FreeEntity();
}

TEST_F(WorldStep, CollideWithMovesAtOnceAndTheNextUpdateSkips) {
  Mesh* wall = wall_mesh();
  wall->EntityType(2, 0);
  const float from[3] = {0, -2, 3}, to[3] = {10, -2, 3};
  Pivot* mover = mover_at(from, to, 1);
  Global::Collisions(1, 2, 2, 1);

  EXPECT_EQ(CollideWith(mover, wall, 2, 1), 1);
  EXPECT_NEAR(mover->EntityX(1), 3.999f, kTol);
  EXPECT_EQ(mover->CountCollisions(), 1);
  mover->PositionEntity(10, -2, 3, 1);
  EXPECT_EQ(CollideWith(mover, wall, 2, 1), 1) << "it starts again from the previous position";
  EXPECT_EQ(mover->CountCollisions(), 2) << "within one update the impacts add up";
  EXPECT_EQ(CollideWith(mover, mover, 2, 1), 0);
  EXPECT_EQ(CollideWith(mover, nullptr, 2, 1), 0);

  // The update after it does no collision work: the impacts stay and the mover passes the wall.
  mover->PositionEntity(10, -2, 3, 1);
  Global::UpdateWorld(1);
  EXPECT_FLOAT_EQ(mover->EntityX(1), 10);
  EXPECT_EQ(mover->CountCollisions(), 2);
  EXPECT_EQ(skip_collision_update, 0);

  // The first CollideWith after an update starts the records afresh, so they cannot grow forever.
  EXPECT_EQ(CollideWith(mover, wall, 2, 1), 1);
  EXPECT_EQ(mover->CountCollisions(), 1);
  Global::UpdateWorld(1);  // skipped again

  // The one after that runs: the stepped mover is stopped with one impact of its own.
  mover->PositionEntity(10, -2, 3, 1);
  Global::UpdateWorld(1);
  EXPECT_NEAR(mover->EntityX(1), 3.999f, kTol);
  EXPECT_EQ(mover->CountCollisions(), 1);

  mover->FreeEntity();
  wall->FreeEntity();
}

TEST_F(WorldStep, AMovingMeshPushesAMoverThatStandsStill) {
  struct PushCase {
    float yaw, scale;
    float mover_x, radius;
    float end_x;  // worked by hand: the face is reached at radius + 0.001 in the target's space
  };
  const PushCase cases[] = {
      {0, 1, 3, 0.5f, 3.501f},     // face at x = 3, mover 0.5 + 0.001 beyond it
      {90, 1, 3, 0.5f, 3.501f},    // a turned cube shows the same face
      {0, 2, 4.2f, 0.5f, 4.502f},  // half-size 2: face at 4, 0.25 + 0.001 in its space is 0.502
      {90, 2, 4.2f, 0.5f, 4.502f},
  };
  for (const PushCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " scale " << c.scale);
    Mesh* cube = Mesh::CreateCube(nullptr);
    cube->RotateEntity(0, c.yaw, 0, 0);
    cube->ScaleEntity(c.scale, c.scale, c.scale, 0);
    cube->EntityType(-2, 0);  // moving: its old placement is taken now
    cube->PositionEntity(2, 0, 0, 0);
    const float at[3] = {c.mover_x, 0.3f, 0.2f};  // off the faces' diagonals
    Pivot* mover = mover_at(at, at, 1);
    mover->EntityRadius(c.radius, 0);
    Global::Collisions(1, 2, 2, 1);

    Global::UpdateWorld(1);

    EXPECT_NEAR(mover->EntityX(1), c.end_x, kTol);
    EXPECT_NEAR(mover->EntityY(1), 0.3f, kTol);
    EXPECT_NEAR(mover->EntityZ(1), 0.2f, kTol);
    ASSERT_EQ(mover->CountCollisions(), 1);
    EXPECT_EQ(mover->CollisionEntity(1), cube);
    EXPECT_NEAR(mover->CollisionX(1), 2 + c.scale, kTol) << "the contact on the face, in world space";
    EXPECT_NEAR(mover->CollisionNX(1), 1, 1e-4) << "a unit normal whatever the scale";
    EXPECT_NEAR(mover->CollisionNY(1), 0, 1e-4);
    EXPECT_NEAR(mover->CollisionNZ(1), 0, 1e-4);
    EXPECT_EQ(mover->CollisionSurface(1), cube->GetSurface(1));

    // The pass leaves its pivots at the origin, unturned, the two roots at scale 1.
    for (Pivot* p : {CollisionPivots::piv1o, CollisionPivots::piv1, CollisionPivots::piv11, CollisionPivots::piv111,
                     CollisionPivots::piv2o, CollisionPivots::piv2}) {
      ASSERT_NE(p, nullptr);
      EXPECT_FLOAT_EQ(p->EntityX(1), 0);
      EXPECT_FLOAT_EQ(p->EntityZ(1), 0);
    }
    mover->FreeEntity();
    cube->FreeEntity();
    Global::ClearCollisions();
  }
}

TEST_F(WorldStep, FreeingThePivotsLeavesNoPointerToThem) {
  Global::UpdateWorld(1);
  ASSERT_EQ(CollisionPivots::pivots_exist, 1);
  ASSERT_EQ(CollisionPivots::piv1->parent, CollisionPivots::piv1o);
  ASSERT_EQ(CollisionPivots::piv2->parent, CollisionPivots::piv2o);
  const std::size_t with_pivots = Entity::entity_list.size();
  FreeCollisionPivots();
  EXPECT_EQ(CollisionPivots::pivots_exist, 0);
  EXPECT_EQ(Entity::entity_list.size(), with_pivots - 6);
  for (Pivot* p : {CollisionPivots::piv1o, CollisionPivots::piv1, CollisionPivots::piv11, CollisionPivots::piv111,
                   CollisionPivots::piv2o, CollisionPivots::piv2})
    EXPECT_EQ(p, nullptr);
  FreeCollisionPivots();  // nothing to free

  // A pivot a program freed through the accessors is made again with the rest of the set.
  CreateCollisionPivots();
  CollisionPivots::piv1o->FreeEntity();  // takes piv1, piv11 and piv111 with it
  EXPECT_EQ(CollisionPivots::piv11, nullptr);
  CreateCollisionPivots();
  EXPECT_NE(CollisionPivots::piv11, nullptr);
  EXPECT_EQ(Entity::entity_list.size(), with_pivots);
  FreeCollisionPivots();
}

TEST_F(WorldStep, FreeingEntitiesDropsTheirRecordsAndListEntries) {
  Mesh* floor = floor_mesh();
  floor->EntityType(2, 0);
  const float from[3] = {-2, 5, 3}, to[3] = {-2, -5, 3};
  Pivot* a = mover_at(from, to, 1);
  Pivot* b = mover_at(from, to, 1);
  Global::Collisions(1, 2, 2, 1);
  Global::UpdateWorld(1);
  ASSERT_EQ(a->CountCollisions(), 1);
  ASSERT_EQ(b->CountCollisions(), 1);
  Surface* surf = floor->GetSurface(1);
  ASSERT_EQ(a->CollisionSurface(1), surf);

  // The target goes: no record keeps it or its surface, and a type query finds nothing.
  floor->FreeEntity();
  EXPECT_EQ(a->CountCollisions(), 1);
  EXPECT_EQ(a->CollisionEntity(1), nullptr);
  EXPECT_EQ(a->CollisionSurface(1), nullptr);
  EXPECT_EQ(a->EntityCollided(2), nullptr);
  EXPECT_TRUE(Global::collision_lists[2].empty());

  // A mover goes with its records (the sanitizer build sees any leak or stale read).
  a->FreeEntity();
  EXPECT_EQ(Global::collision_lists[1].size(), 1u);
  EXPECT_EQ(Global::collision_lists[1][0], b);
  Global::UpdateWorld(1);  // the list left holds only live entities
  b->FreeEntity();
  EXPECT_TRUE(Global::collision_lists[1].empty());
}

// A mover's reset lets go of its impacts alone: another mover's impact on the same target still
// hears of the target's free.
TEST_F(WorldStep, AResetLeavesTheOtherImpactsOnATargetToHearOfItsFree) {
  Mesh* floor = floor_mesh();
  floor->EntityType(2, 0);
  const float from[3] = {-2, 5, 3}, to[3] = {-2, -5, 3};
  Pivot* a = mover_at(from, to, 1);
  Pivot* b = mover_at(from, to, 1);
  Global::Collisions(1, 2, 2, 1);
  Global::UpdateWorld(1);
  ASSERT_EQ(b->CountCollisions(), 1);
  a->ResetEntity();
  EXPECT_EQ(a->CountCollisions(), 0);

  floor->FreeEntity();
  EXPECT_EQ(b->CollisionEntity(1), nullptr);
  EXPECT_EQ(b->CollisionSurface(1), nullptr);
  a->FreeEntity();
  b->FreeEntity();
}

TEST_F(WorldStep, SideOperations) {
  Mesh* floor = floor_mesh();
  floor->EntityType(2, 0);
  const float from[3] = {-2, 5, 3}, to[3] = {-2, -5, 3};
  Pivot* mover = mover_at(from, to, 1);
  EXPECT_EQ(HasMoved(mover), 1);
  Global::Collisions(1, 2, 2, 1);
  Global::UpdateWorld(1);
  EXPECT_EQ(HasMoved(mover), 1) << "from 5 to 1.001";

  mover->PositionEntity(7, 7, 7, 1);
  EXPECT_EQ(ReapplyCollisions(1, 0), 1);
  EXPECT_NEAR(mover->EntityY(1), 1.001f, kTol);
  EXPECT_FLOAT_EQ(mover->old_y, 7);

  ClearAllImpacts();
  EXPECT_EQ(mover->CountCollisions(), 0);
  EXPECT_EQ(ReapplyCollisions(0, 0), 0) << "no mover holds an impact";
  mover->ResetEntity();
  EXPECT_EQ(HasMoved(mover), 0);
  mover->FreeEntity();
  floor->FreeEntity();
}

}  // namespace
