// Collision and pick settings: list membership by type, radii, boxes, impacts and picking.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/collision/pick.h"
#include "engine/core/scene/pivot.h"

namespace {

// Adds up the entries over all the type lists, so a result of 1 rules out both a leftover in an
// old list and a double entry in the current one.
int lists_holding(const Entity* e) {
  int n = 0;
  for (const auto& list : Global::collision_lists) n += static_cast<int>(std::count(list.begin(), list.end(), e));
  return n;
}

// Exactly one entry counts as being in the list; a duplicate gives false.
bool in_list(int type, const Entity* e) {
  const auto& l = Global::collision_lists[type];
  return std::count(l.begin(), l.end(), e) == 1;
}

TEST(EntityCollision, TypeKeepsTheEntityInExactlyOneList) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Pivot* c = Pivot::CreatePivot(p);
  p->PositionEntity(1, 2, 3, 0);

  p->EntityType(2, 0);
  EXPECT_TRUE(in_list(2, p));
  EXPECT_EQ(p->old_z, 3);  // the world position, interface z
  // Changing type must take the entity out of list 2 as well as put it into list 3, which the
  // total of 1 confirms.
  p->EntityType(3, 0);
  EXPECT_TRUE(in_list(3, p));
  EXPECT_EQ(lists_holding(p), 1);
  p->EntityType(3, 0);
  EXPECT_EQ(lists_holding(p), 1);
  p->EntityType(0, 0);
  EXPECT_EQ(lists_holding(p), 0);
  EXPECT_EQ(p->dynamic, 0);

  // A negative type marks the entity dynamic and files it under the absolute value. The recursion
  // passes on 4, not -4, so the child does not become dynamic.
  p->EntityType(-4, 1);
  EXPECT_TRUE(in_list(4, p));
  EXPECT_EQ(p->dynamic, 1);
  EXPECT_EQ(p->GetEntityType(), 4);
  EXPECT_TRUE(in_list(4, c));  // children get the positive type
  EXPECT_EQ(c->dynamic, 0);

  p->EntityType(100, 0);  // not a type: nothing changes
  p->EntityType(-100, 0);
  EXPECT_EQ(p->collision_type, 4);
  EXPECT_EQ(lists_holding(p), 1);

  p->FreeEntity();
  // Both pivots are gone by now, the child freed with its parent. The pointers are only compared
  // with list entries, never followed.
  EXPECT_EQ(lists_holding(p), 0);
  EXPECT_EQ(lists_holding(c), 0);
}

TEST(EntityCollision, RadiusAndBox) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  // A y radius of 0 means the x radius is used for both.
  p->EntityRadius(2, 0);
  EXPECT_EQ(p->radius_x, 2);
  EXPECT_EQ(p->radius_y, 2);
  p->EntityRadius(2, 3);
  EXPECT_EQ(p->radius_y, 3);
  p->EntityBox(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(p->box_x, 1);
  EXPECT_EQ(p->box_d, 6);
  p->FreeEntity();
}

TEST(EntityCollision, ImpactsAreReadFromOneAndResetFreesThem) {
  Pivot* mover = Pivot::CreatePivot(nullptr);
  Pivot* wall = Pivot::CreatePivot(nullptr);
  // The types matter for EntityCollided below: the wall finds the mover by way of the list of type
  // 1.
  mover->EntityType(1, 0);
  wall->EntityType(2, 0);
  // The record is filled by hand: position 1, 2, 3, normal 0, 1, 0, time 0.5, the entity hit, no
  // surface, triangle 7. The mover owns it from here on, and the separate count has to be kept in
  // step with the vector.
  mover->collisions.push_back(new CollisionImpact{1, 2, 3, 0, 1, 0, 0.5f, wall, nullptr, 7});
  mover->no_collisions = 1;

  EXPECT_EQ(mover->CountCollisions(), 1);
  EXPECT_EQ(mover->CollisionX(1), 1);
  EXPECT_EQ(mover->CollisionZ(1), 3);
  EXPECT_EQ(mover->CollisionNY(1), 1);
  EXPECT_EQ(mover->CollisionTime(1), 0.5f);
  EXPECT_EQ(mover->CollisionEntity(1), wall);
  EXPECT_EQ(mover->CollisionTriangle(1), 7);
  // Impacts are numbered from 1 to CountCollisions, so with one record 0, 2 and -1 are all out of
  // range and read as 0 or null.
  for (int i : {0, 2, -1}) {
    EXPECT_EQ(mover->CollisionX(i), 0);
    EXPECT_EQ(mover->CollisionEntity(i), nullptr);
    EXPECT_EQ(mover->CollisionSurface(i), nullptr);
    EXPECT_EQ(mover->CollisionTriangle(i), 0);
  }

  EXPECT_EQ(mover->EntityCollided(2), wall);  // its own impacts
  // The wall holds no record itself; the answer comes from the mover's record naming it.
  EXPECT_EQ(wall->EntityCollided(1), mover);  // the movers of type 1 that hit it
  EXPECT_EQ(wall->EntityCollided(3), nullptr);

  mover->PositionEntity(4, 5, 6, 0);
  mover->ResetEntity();  // frees the record (the sanitizers check it)
  EXPECT_EQ(mover->CountCollisions(), 0);
  EXPECT_TRUE(mover->collisions.empty());
  EXPECT_EQ(mover->old_x, 4);
  EXPECT_EQ(mover->old_z, 6);
  // With the mover's record gone, the wall's side of the query finds nothing either.
  EXPECT_EQ(wall->EntityCollided(1), nullptr);
  mover->FreeEntity();
  wall->FreeEntity();
}

TEST(EntityCollision, PickModeJoinsThePickListOnce) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  auto count = [&] { return std::count(Pick::pick_list.begin(), Pick::pick_list.end(), p); };
  p->EntityPickMode(1, 0);
  EXPECT_EQ(count(), 1);
  p->EntityPickMode(2, 1);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(p->pick_mode, 2);
  EXPECT_EQ(p->obscurer, 1);
  p->EntityPickMode(0, 1);
  EXPECT_EQ(count(), 0);
  // Joins again so that FreeEntity has an entry to remove; a leftover would be a dangling pointer
  // in the pick list.
  p->EntityPickMode(3, 0);
  p->FreeEntity();
  EXPECT_EQ(std::count(Pick::pick_list.begin(), Pick::pick_list.end(), p), 0);
}

// The type and pickable lists keep their order through removals from the middle, however many
// holes those leave, and an entity that joins again goes to the back.
TEST(EntityCollision, TypeAndPickListsKeepTheirOrderThroughRemovals) {
  std::vector<Entity*> made, kept;
  for (int i = 0; i < 80; ++i) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->EntityType(5, 0);
    p->EntityPickMode(1, 0);
    made.push_back(p);
  }
  // Of the 80, 27 change type and stop being pickable, 27 are freed and 26 stay untouched, so both
  // lists lose two of every three neighbours.
  for (int i = 0; i < 80; ++i) {
    if (i % 3 == 0) {
      made[i]->EntityType(6, 0);
      made[i]->EntityPickMode(0, 0);
    } else if (i % 3 == 1) {
      made[i]->FreeEntity();
    } else {
      kept.push_back(made[i]);
    }
  }
  // The first pivot made now belongs behind made[77], the last one kept, and no longer at the
  // front.
  made[0]->EntityType(5, 0);
  made[0]->EntityPickMode(2, 0);
  kept.push_back(made[0]);
  const std::vector<Entity*> types(Global::collision_lists[5].begin(), Global::collision_lists[5].end());
  const std::vector<Entity*> picks(Pick::pick_list.begin(), Pick::pick_list.end());
  EXPECT_EQ(types, kept);
  EXPECT_EQ(picks, kept);
  // The pivots with remainder 1 were freed above and their pointers in made are stale, so they
  // must be skipped.
  for (int i = 0; i < 80; ++i)
    if (i % 3 != 1) made[i]->FreeEntity();
  EXPECT_TRUE(Global::collision_lists[5].empty());
  EXPECT_TRUE(Global::collision_lists[6].empty());
}

}  // namespace
