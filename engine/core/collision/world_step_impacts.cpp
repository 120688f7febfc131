// Impact records: adding, recording, freeing, and keeping no freed entity or surface in them.
#include "engine/core/collision/world_step_impacts.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/collision/collision_core.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/entity.h"

namespace {

// Every entity that may hold impacts; a free looks only through these.
std::unordered_set<Entity*>& holders() {
  static std::unordered_set<Entity*> set;
  return set;
}

// Entities that CollideWith has recorded on since the last world update.
std::vector<Entity*>& collided_since_update() {
  static std::vector<Entity*> list;
  return list;
}

// How many impacts name each entity or surface, by address: a free of one that none names has
// no impact to look through.
std::unordered_map<const void*, int>& named() {
  static std::unordered_map<const void*, int> counts;
  return counts;
}

void count_name(const void* object, int by) {
  if (!object) return;
  auto& counts = named();
  if (by > 0) {
    counts[object] += by;
    return;
  }
  const auto at = counts.find(object);
  if (at != counts.end() && (at->second += by) <= 0) counts.erase(at);
}

// Forgets the count of a freed object; false when no impact named it.
bool forget_name(const void* object) { return named().erase(object) != 0; }

}  // namespace

void name_hit(CollisionImpact* impact, Entity* hit) {
  impact->ent = hit;
  impact->surf = hit_surface_of(hit);
  count_name(impact->ent, 1);
  count_name(impact->surf, 1);
}

CollisionImpact* add_impact(Entity* mover) {
  auto* impact = new CollisionImpact{};
  mover->collisions.push_back(impact);
  mover->no_collisions += 1;
  holders().insert(mover);
  return impact;
}

Surface* hit_surface_of(Entity* hit) {
  auto* mesh = dynamic_cast<Mesh*>(hit);
  return mesh ? mesh->GetSurface(CollisionHitSurface()) : nullptr;
}

void record_impact(Entity* mover, Entity* hit) {
  CollisionImpact* impact = add_impact(mover);
  impact->x = CollisionPointX();
  impact->y = CollisionPointY();
  impact->z = CollisionPointZ();
  impact->nx = CollisionNormalX();
  impact->ny = CollisionNormalY();
  impact->nz = CollisionNormalZ();
  // The time of the hit along the sweep that met it, as a pick reports it.
  impact->time = CollisionHitTime();
  name_hit(impact, hit);
  impact->tri = CollisionHitTriangle();
}

void free_impacts(Entity* ent) {
  ent->no_collisions = 0;
  if (ent->collisions.empty()) return;  // an entity without records is no holder
  for (CollisionImpact* impact : ent->collisions) {
    count_name(impact->ent, -1);
    count_name(impact->surf, -1);
    delete impact;
  }
  ent->collisions.clear();
  holders().erase(ent);
}

void impacts_new_update() { collided_since_update().clear(); }

void impacts_before_collide_with(Entity* ent) {
  auto& list = collided_since_update();
  if (std::find(list.begin(), list.end(), ent) != list.end()) return;
  free_impacts(ent);
  list.push_back(ent);
}

void impacts_entity_freed(Entity* ent) {
  holders().erase(ent);
  std::erase(collided_since_update(), ent);
  if (!forget_name(ent)) return;
  for (Entity* holder : holders())
    for (CollisionImpact* impact : holder->collisions)
      if (impact->ent == ent) impact->ent = nullptr;
}

void impacts_surface_freed(Surface* surf) {
  if (!forget_name(surf)) return;
  for (Entity* holder : holders())
    for (CollisionImpact* impact : holder->collisions)
      if (impact->surf == surf) impact->surf = nullptr;
}
