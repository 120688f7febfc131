// The pick registry, the pick results and the picks: along a segment or a ray, ahead of an entity,
// through a camera, and whether anything stands between two entities.
#include "engine/core/collision/pick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/collision/broad_phase.h"
#include "engine/core/collision/collision.h"
#include "engine/core/collision/collision_core.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/projection.h"

EntityRegistry Pick::pick_list{&Entity::pick_place};

float Pick::picked_x = 0, Pick::picked_y = 0, Pick::picked_z = 0;
float Pick::picked_nx = 0, Pick::picked_ny = 0, Pick::picked_nz = 0;
float Pick::picked_time = 0;
Entity* Pick::picked_ent = nullptr;
Surface* Pick::picked_surface = nullptr;
int Pick::picked_triangle = 0;

namespace {

// Made on the first pick and reused by every one after; zero radii keep its vertical scale 1.
CollisionInfo* pick_info() {
  static CollisionInfo* info = [] {
    const Vector zero;
    return NewCollisionInfo(&zero, &zero, &zero);
  }();
  return info;
}

struct PickResults {
  float x, y, z, nx, ny, nz, time;
  Entity* ent;
  Surface* surface;
  int triangle;
};

PickResults save_results() {
  return {Pick::picked_x,    Pick::picked_y,   Pick::picked_z, Pick::picked_nx,      Pick::picked_ny,
          Pick::picked_nz,   Pick::picked_time, Pick::picked_ent, Pick::picked_surface, Pick::picked_triangle};
}

void restore_results(const PickResults& r) {
  Pick::picked_x = r.x;
  Pick::picked_y = r.y;
  Pick::picked_z = r.z;
  Pick::picked_nx = r.nx;
  Pick::picked_ny = r.ny;
  Pick::picked_nz = r.nz;
  Pick::picked_time = r.time;
  Pick::picked_ent = r.ent;
  Pick::picked_surface = r.surface;
  Pick::picked_triangle = r.triangle;
}

void store_results(Entity* ent) {
  Pick::picked_x = CollisionPointX();
  Pick::picked_y = CollisionPointY();
  Pick::picked_z = CollisionPointZ();
  Pick::picked_nx = CollisionNormalX();
  Pick::picked_ny = CollisionNormalY();
  Pick::picked_nz = CollisionNormalZ();
  Pick::picked_time = CollisionHitTime();
  // Only a polygon hit names a triangle: a sphere or box pick of a mesh has no surface, whatever
  // an earlier polygon candidate left in the sweep's results.
  auto* mesh = dynamic_cast<Mesh*>(ent);
  const bool polygons = ent->pick_mode == 2;
  Pick::picked_surface = mesh && polygons ? mesh->GetSurface(CollisionHitSurface()) : nullptr;
  Pick::picked_triangle = polygons ? CollisionHitTriangle() : 0;
}

}  // namespace

Entity* Pick::PickSegment(float x1, float y1, float z1, float x2, float y2, float z2, float radius) {
  CollisionInfo* info = pick_info();
  picked_ent = nullptr;
  picked_time = 1;
  Line line;
  line.ox = x1;
  line.oy = y1;
  line.oz = z1;
  line.dx = x2 - x1;
  line.dy = y2 - y1;
  line.dz = z2 - z1;
  Collision* hit = NewCollision();
  info->line = line;
  info->radius = radius;
  Transform tform;
  Entity* picked = nullptr;
  // The broad phase gathers, in list order, the entities whose regions the line meets from
  // behind its start up to a point, further each round: once the nearest hit of those lies no
  // further than that point, no other entity can hit as near, and testing those alone in list
  // order finds the hit (and the tie) the walk of them all would. A short line takes one round.
  static std::vector<Entity*> near;
  auto test = [&](Entity* ent) {
    if (ent->pick_mode == 0 || ent->Hidden()) return;
    const ColTree* tree = PrepareTarget(ent, info, ent->pick_mode, false, tform);
    if (PickCollide(info, line, radius, hit, tform, tree, ent->pick_mode)) picked = ent;
  };
  broad_phase::PickTargets& broad = broad_phase::picks();
  bool narrowed = broad.Begin(pick_list, *info);
  for (float to = 1.0f / 64; narrowed;) {
    narrowed = broad.Gather(to, near);
    if (!narrowed) break;
    *hit = Collision{};
    picked = nullptr;
    for (Entity* ent : near) test(ent);
    const float covered = broad.Covered();
    if (covered >= 1 || hit->time <= covered) break;
    to = std::max(2 * to, std::nextafter(covered, 2.0f));  // each round gathers more of the line
  }
  if (!narrowed) {
    *hit = Collision{};
    picked = nullptr;
    for (std::size_t i = 0; i < pick_list.size(); ++i) test(pick_list[i]);
  }
  FreeCollision(hit);
  // The results are read before anything else can run a sweep and overwrite them.
  if (picked) store_results(picked);
  picked_ent = picked;
  return picked;
}

Entity* Pick::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return PickSegment(x, y, z, x + dx, y + dy, z + dz, radius);
}

Entity* Pick::EntityPick(Entity* ent, float range) {
  if (!ent) return nullptr;
  Entity::TFormPoint(0, 0, 0, ent, nullptr);
  const float x1 = Entity::tformed_x, y1 = Entity::tformed_y, z1 = Entity::tformed_z;
  Entity::TFormPoint(0, 0, range, ent, nullptr);
  return PickSegment(x1, y1, z1, Entity::tformed_x, Entity::tformed_y, Entity::tformed_z, 0);
}

Entity* Pick::CameraPick(Camera* cam, float x, float y) {
  if (!cam) return nullptr;
  cam->project_enabled = 1;
  const float wy = static_cast<float>(Global::height) - y;
  float x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
  UnProject(x, wy, 0, cam->mod_mat, cam->proj_mat, cam->Viewport, &x1, &y1, &z1);
  UnProject(x, wy, 1, cam->mod_mat, cam->proj_mat, cam->Viewport, &x2, &y2, &z2);
  return PickSegment(x1, y1, -z1, x2, y2, -z2, 0);
}

int Pick::EntityVisible(Entity* src, Entity* dest) {
  if (!src || !dest) return 0;
  const PickResults saved = save_results();
  Entity* picked =
      PickSegment(src->EntityX(1), src->EntityY(1), src->EntityZ(1), dest->EntityX(1), dest->EntityY(1), dest->EntityZ(1), 0);
  restore_results(saved);
  return picked == nullptr || picked == dest ? 1 : 0;
}

void Pick::EntityFreed(Entity* ent) {
  if (ent->pick_mode != 0) pick_list.remove(ent);
  broad_phase::picks().Unlisted(ent);
  if (picked_ent == ent) picked_ent = nullptr;
}

void Pick::SurfaceFreed(Surface* surf) {
  if (surf && picked_surface == surf) picked_surface = nullptr;
}
