// An entity's collision and pick settings, and reading the impacts the collision step recorded.
#include <algorithm>

#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/collision/broad_phase.h"
#include "engine/core/collision/pick.h"

// Sorts entities into one list per collision type, stores the shape and pick settings used to test
// them, and reads back recorded impacts. The type links the two halves: EntityCollided looks for
// it on the entities this one hit, then searches that type's list for entities that hit this one.
// Every impact query goes through Impact, which checks the number. Shape and pick changes are
// passed on to the broad phase when the entity has a pick slot.
void Entity::EntityType(int type, int recursive) {
  // Types index the hundred collision lists; anything beyond them is not a type.
  if (type <= -Global::kCollisionTypes || type >= Global::kCollisionTypes) return;
  // The sign is only a flag: -3 sets dynamic and files the entity under type 3.
  if (type < 0) {
    dynamic = 1;
    type = -type;
    // A moving target collides at its placement of the last render; until one runs, that is
    // where it stands now, not the origin.
    old_mat.Overwrite(mat);
  }
  // collision_type still holds the old type here, so both list changes must come before it is
  // overwritten. Going from 2 to 5 leaves list 2 and joins list 5; repeating a type touches
  // neither list, and type 0 belongs to none.
  if (collision_type != 0 && collision_type != type) Global::collision_lists[collision_type].remove(this);
  if (type != 0 && type != collision_type) Global::collision_lists[type].push_back(this);
  collision_type = type;
  old_x = mat.grid[3][0];
  old_y = mat.grid[3][1];
  old_z = -mat.grid[3][2];
  if (recursive == 1)
    for (Entity* child : child_list) child->EntityType(type, 1);
}

// A zero ry takes rx, so (2, 0) stores 2 for both.
void Entity::EntityRadius(float rx, float ry) {
  radius_x = rx;
  radius_y = ry == 0 ? rx : ry;
  if (pick_slot.n != 0) broad_phase::PickTargetChanged(this);
}

void Entity::EntityBox(float x, float y, float z, float w, float h, float d) {
  box_x = x;
  box_y = y;
  box_z = z;
  box_w = w;
  box_h = h;
  box_d = d;
  if (pick_slot.n != 0) broad_phase::PickTargetChanged(this);
}

void Entity::ResetEntity() {
  ReleaseEntityStorage();
  // With the count at zero, Impact returns null for every number.
  no_collisions = 0;
  old_x = mat.grid[3][0];
  old_y = mat.grid[3][1];
  old_z = -mat.grid[3][2];
}

const CollisionImpact* Entity::Impact(int i) const {
  // Impacts are numbered from 1, so Impact(1) reads collisions[0]. The count and the vector's size
  // are separate values, so both bound the number.
  if (i < 1 || i > no_collisions || i > static_cast<int>(collisions.size())) return nullptr;
  return collisions[i - 1];
}

Entity* Entity::EntityCollided(int type) {
  for (int i = 1; i <= no_collisions; ++i) {
    const CollisionImpact* c = Impact(i);
    if (c && c->ent && c->ent->collision_type == type) return c->ent;
  }
  // The list lookup needs a valid index; the loop above only compares types, so it runs before
  // this check.
  if (type <= 0 || type >= Global::kCollisionTypes) return nullptr;
  for (Entity* e : Global::collision_lists[type])
    for (int i = 1; i <= e->no_collisions; ++i) {
      const CollisionImpact* c = e->Impact(i);
      if (c && c->ent == this) return e;
    }
  return nullptr;
}

// These readers return 0 or null for a number out of range, and a coordinate of 0 looks the same,
// so callers should keep i within 1..no_collisions.
float Entity::CollisionX(int i) const { return Impact(i) ? Impact(i)->x : 0; }
float Entity::CollisionY(int i) const { return Impact(i) ? Impact(i)->y : 0; }
float Entity::CollisionZ(int i) const { return Impact(i) ? Impact(i)->z : 0; }
float Entity::CollisionNX(int i) const { return Impact(i) ? Impact(i)->nx : 0; }
float Entity::CollisionNY(int i) const { return Impact(i) ? Impact(i)->ny : 0; }
float Entity::CollisionNZ(int i) const { return Impact(i) ? Impact(i)->nz : 0; }
float Entity::CollisionTime(int i) const { return Impact(i) ? Impact(i)->time : 0; }
Entity* Entity::CollisionEntity(int i) const { return Impact(i) ? Impact(i)->ent : nullptr; }
Surface* Entity::CollisionSurface(int i) const { return Impact(i) ? Impact(i)->surf : nullptr; }
int Entity::CollisionTriangle(int i) const { return Impact(i) ? Impact(i)->tri : 0; }

void Entity::EntityPickMode(int mode, int obscure) {
  // The old mode is kept because pick_mode is overwritten before the broad phase is told. Only a
  // change to or from 0 alters the list; going from 1 to 2 just reports a changed target.
  const int was = pick_mode;
  if (was == 0 && mode != 0) Pick::pick_list.push_back(this);
  if (was != 0 && mode == 0) Pick::pick_list.remove(this);
  pick_mode = mode;
  obscurer = obscure;
  if (was == 0 && mode != 0) broad_phase::picks().Listed(this);
  if (was != 0 && mode == 0) broad_phase::picks().Unlisted(this);
  if (was != 0 && mode != 0 && pick_slot.n != 0) broad_phase::PickTargetChanged(this);
}
