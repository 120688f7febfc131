// The collision step of a world update (clearing impacts, then colliding every rule's movers with
// its targets), colliding one entity with one other at once, and the step's side operations.
#include <vector>

#include "engine/core/collision/broad_phase.h"
#include "engine/core/collision/collision.h"
#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/world_step_impacts.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/terrain.h"

int skip_collision_update = 0;

namespace {

const EntityRegistry& movers_of(const CollisionPair& pair) { return Global::collision_lists[pair.src_type]; }
const EntityRegistry& targets_of(const CollisionPair& pair) { return Global::collision_lists[pair.des_type]; }

bool pair_is_live(const CollisionPair& pair) { return !movers_of(pair).empty() && !targets_of(pair).empty(); }

// The move from the entity's previous position to its current one, swept by its ellipsoid. A
// radius of 0 or below would scale y by 0 or infinity, so such an entity moves as a sphere.
CollisionInfo* new_move(const Entity* ent) {
  const Vector dest{ent->EntityX(1), ent->EntityY(1), ent->EntityZ(1)};
  const Vector source{ent->old_x, ent->old_y, ent->old_z};
  const float ry = ent->radius_x > 0 && ent->radius_y > 0 ? ent->radius_y : ent->radius_x;
  const Vector radii{ent->radius_x, ry, ent->radius_x};
  return NewCollisionInfo(&dest, &source, &radii);
}

// Ends a move: a mover that collided goes where the responses left it.
int finish_move(Entity* ent, CollisionInfo* info) {
  const int collided = info->Finish();
  if (collided) {
    ent->new_x = CollisionResultX();
    ent->new_y = CollisionResultY();
    ent->new_z = CollisionResultZ();
    ent->PositionEntity(ent->new_x, ent->new_y, ent->new_z, 1);
  }
  FreeCollisionInfo(info);
  return collided;
}

// One repetition's target walk: the nearest visible target that is not the mover, or null. The
// broad phase names the targets the sweep can reach, in list order; a hit by any other is
// impossible, so the walk of those alone finds what the walk of them all would.
Entity* nearest_target(Entity* mover, const EntityRegistry& targets, broad_phase::RuleTargets& broad,
                       CollisionInfo* info, Collision* hit, int method) {
  static std::vector<int> near;
  const bool narrowed = broad.Candidates(*info, near);
  const std::size_t count = narrowed ? near.size() : targets.size();
  Entity* hit_ent = nullptr;
  Transform tform;
  for (std::size_t n = 0; n < count; ++n) {
    Entity* target = targets[narrowed ? std::size_t(near[n]) : n];
    // The broad phase names no hidden target.
    if (target == mover || (!narrowed && target->Hidden())) continue;
    const ColTree* tree = PrepareTarget(target, info, method, target->dynamic == 1, tform);
    if (info->HitTest(hit, tform, tree, method)) hit_ent = target;
  }
  return hit_ent;
}

void collide_mover(Entity* mover, const CollisionPair& pair, broad_phase::RuleTargets& broad) {
  CollisionInfo* info = new_move(mover);
  Collision* hit = nullptr;
  for (;;) {
    hit = NewCollision();
    const auto& targets = targets_of(pair);
    if (targets.empty()) break;
    Entity* hit_ent = nearest_target(mover, targets, broad, info, hit, pair.col_method);
    if (!hit_ent) break;
    const int goes_on = info->Respond(hit, pair.response);
    record_impact(mover, hit_ent);
    if (!goes_on) break;
    FreeCollision(hit);
  }
  FreeCollision(hit);
  if (finish_move(mover, info)) broad.Moved(mover);
}

}  // namespace

const ColTree* PrepareTarget(Entity* target, CollisionInfo* info, int method, bool use_old, Transform& tform) {
  tform = TargetTransform(use_old ? target->old_mat : target->mat);
  if (method != 2)
    info->SetTarget(target->radius_x, target->box_x, target->box_y, target->box_z, target->box_x + target->box_w,
                    target->box_y + target->box_h, target->box_z + target->box_d);
  // Told by the kind marks every mesh and terrain carries from its constructor.
  if (target->kinds & Entity::kMeshKind) {
    auto* mesh = static_cast<Mesh*>(target);
    mesh->TreeCheck();
    return mesh->col_tree;
  }
  if (target->kinds & Entity::kTerrainKind) {
    auto* terrain = static_cast<Terrain*>(target);
    terrain->TreeCheck(info);
    return terrain->col_tree;
  }
  return nullptr;
}

void UpdateCollisions() {
  // The object layer wraps the helper pivots after every world update, skipped or not, so they
  // exist from the first one on.
  CreateCollisionPivots();
  impacts_new_update();
  if (skip_collision_update != 0) {
    skip_collision_update = 0;
    return;
  }
  ClearImpacts();
  CollidePairs();
  CollideMovingTargets();
  skip_collision_update = 0;
}

void ClearImpacts() {
  for (const CollisionPair* pair : Global::collision_pairs) {
    if (!pair_is_live(*pair)) continue;
    for (Entity* mover : movers_of(*pair)) free_impacts(mover);
  }
}

void CollidePairs() {
  for (std::size_t p = 0; p < Global::collision_pairs.size(); ++p) {
    const CollisionPair& pair = *Global::collision_pairs[p];
    if (!pair_is_live(pair)) continue;
    const auto& movers = movers_of(pair);
    broad_phase::RuleTargets broad(targets_of(pair), pair.col_method, movers.size());
    for (std::size_t m = 0; m < movers.size(); ++m) {
      if (m + broad_phase::kCollidersAhead < movers.size())
        broad_phase::prefetch_collider(movers[m + broad_phase::kCollidersAhead]);
      if (!movers[m]->Hidden()) collide_mover(movers[m], pair, broad);
    }
  }
}

int CollideWith(Entity* ent, Entity* other, int method, int response) {
  skip_collision_update = 1;
  if (!ent || ent->Hidden()) return 0;
  impacts_before_collide_with(ent);
  CollisionInfo* info = new_move(ent);
  Collision* hit = nullptr;
  Transform tform;
  for (;;) {
    hit = NewCollision();
    if (!other || other->Hidden() || other == ent) break;
    const ColTree* tree = PrepareTarget(other, info, method, other->dynamic == 1, tform);
    if (!info->HitTest(hit, tform, tree, method)) break;
    const int goes_on = info->Respond(hit, response);
    record_impact(ent, other);
    if (!goes_on) break;
    FreeCollision(hit);
  }
  FreeCollision(hit);
  return finish_move(ent, info);
}

void ClearAllImpacts() {
  for (const CollisionPair* pair : Global::collision_pairs)
    for (Entity* mover : movers_of(*pair)) free_impacts(mover);
}

int ReapplyCollisions(int take_old, int) {
  int placed = 0;
  for (const CollisionPair* pair : Global::collision_pairs) {
    for (Entity* mover : movers_of(*pair)) {
      if (mover->no_collisions < 1) continue;
      if (take_old != 0) {
        mover->old_x = mover->EntityX(1);
        mover->old_y = mover->EntityY(1);
        mover->old_z = mover->EntityZ(1);
      }
      mover->PositionEntity(mover->new_x, mover->new_y, mover->new_z, 0);
      placed = 1;
    }
  }
  return placed;
}

int HasMoved(const Entity* ent) {
  return ent->EntityX(1) != ent->old_x || ent->EntityY(1) != ent->old_y || ent->EntityZ(1) != ent->old_z;
}

void CollisionEntityFreed(Entity* ent) {
  Pivot** pivots[] = {&CollisionPivots::piv1o, &CollisionPivots::piv1,  &CollisionPivots::piv11,
                      &CollisionPivots::piv111, &CollisionPivots::piv2o, &CollisionPivots::piv2};
  for (Pivot** p : pivots)
    if (*p && static_cast<Entity*>(*p) == ent) *p = nullptr;
  impacts_entity_freed(ent);
}

void CollisionSurfaceFreed(Surface* surf) {
  if (surf) impacts_surface_freed(surf);
}
