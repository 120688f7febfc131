// TPick: the picks turned into handles and the mirror of the pickable registry.
#include "engine/objects/collision/pick.h"

#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/render/camera.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/mesh/surface.h"

namespace {

using Registry = HandleRegistry;


}  // namespace

// Turns the core's picks into handles and keeps Registry::pick_list, a mirror in handles of the
// core's pickable list. The result pointers are null until InitGlobals points them at the core's
// pick statics; from then on they read the core's own values, with no copy to refresh. The list
// methods share the cursor Registry::pick_list_id: AddList_ and CopyList_ read through it, and
// FollowAppends_ starts from it to find the entries the mirror still lacks.
float* TPick::picked_x = nullptr;
float* TPick::picked_y = nullptr;
float* TPick::picked_z = nullptr;
float* TPick::picked_nx = nullptr;
float* TPick::picked_ny = nullptr;
float* TPick::picked_nz = nullptr;
float* TPick::picked_time = nullptr;
int* TPick::picked_triangle = nullptr;
std::shared_ptr<TEntity> TPick::picked_ent;
std::shared_ptr<TSurface> TPick::picked_surface;

void TPick::InitGlobals() {
  float** values[] = {&picked_x, &picked_y, &picked_z, &picked_nx, &picked_ny, &picked_nz, &picked_time};
  // The array's order must match the kPickVar_ constants counted up from picked_x: i = 3 binds
  // picked_nx to kPickVar_picked_x + 3.
  for (int i = 0; i < 7; ++i) *values[i] = StaticFloatPtr(kClassPick, kPickVar_picked_x + i);
  picked_triangle = StaticIntPtr(kClassPick, kPickVar_picked_triangle);
}

void TPick::AddList_(HandleList<TEntity>& list) {
  if (&list != &Registry::pick_list || StaticListSize(kClassPick, kPickList_pick_list) == 0) return;
  auto h = TEntity::GetObject(StaticListNextEntity(kClassPick, kPickList_pick_list, &Registry::pick_list_id));
  // The handle may already be in the mirror, and must not be listed twice.
  if (h && !list_contains(list, h.get())) list.push_back(h);
}

void TPick::CopyList_(HandleList<TEntity>& list) {
  // Clearing comes before the test, so a list other than the mirror comes back empty.
  list.clear();
  if (&list != &Registry::pick_list) return;
  Registry::pick_list_id = 0;
  const int n = StaticListSize(kClassPick, kPickList_pick_list);
  for (int i = 0; i < n; ++i)
    if (auto h = TEntity::GetObject(StaticListNextEntity(kClassPick, kPickList_pick_list, &Registry::pick_list_id)))
      list.push_back(h);
}

// A copy's handles are made after the core listed the copy and its descendants' copies, and a
// handle may have put itself at the mirror's end before the others: the new entries' handles leave
// their places and take them again in the registry's order, so the cost is that of the copy.
void TPick::FollowAppends_() {
  HandleList<TEntity>& mirror = Registry::pick_list;
  const int size = StaticListSize(kClassPick, kPickList_pick_list);
  // A cursor past the end, say 5 with 3 entries left, means the registry shrank: there is no tail
  // to read, so the mirror is rebuilt.
  if (Registry::pick_list_id > size) {
    CopyList_(mirror);
    Registry::pick_list_id = size;
    return;
  }
  std::vector<std::shared_ptr<TEntity>> joined;
  // The core call advances c, so the loop has no step of its own: from cursor 3 with size 5 it
  // reads two entries.
  for (int c = Registry::pick_list_id; c < size;)
    if (auto h = TEntity::GetObject(StaticListNextEntity(kClassPick, kPickList_pick_list, &c))) joined.push_back(h);
  // All leave before the first returns: a mirror of A, C with B, C joined becomes A, then A, B, C.
  for (const auto& h : joined) list_remove(mirror, h.get());
  for (const auto& h : joined) mirror.push_back(h);
  Registry::pick_list_id = size;
}

std::shared_ptr<TEntity> TPick::CameraPick(const std::shared_ptr<TEntity>& cam, float x, float y) {
  return TEntity::GetObject(CameraPick_(dynamic_cast<Camera*>(core_of(cam)), x, y));
}

std::shared_ptr<TEntity> TPick::EntityPick(const std::shared_ptr<TEntity>& ent, float range) {
  return TEntity::GetObject(EntityPick_(core_of(ent), range));
}

std::shared_ptr<TEntity> TPick::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return TEntity::GetObject(LinePick_(x, y, z, dx, dy, dz, radius));
}

std::shared_ptr<TEntity> TPick::Pick(float x1, float y1, float z1, float x2, float y2, float z2, float radius) {
  return TEntity::GetObject(Pick_(x1, y1, z1, x2, y2, z2, radius));
}

int TPick::EntityVisible(const std::shared_ptr<TEntity>& src, const std::shared_ptr<TEntity>& dest) {
  return EntityVisible_(core_of(src), core_of(dest));
}

float TPick::PickedX() { return PickedX_(); }
float TPick::PickedY() { return PickedY_(); }
float TPick::PickedZ() { return PickedZ_(); }
float TPick::PickedNX() { return PickedNX_(); }
float TPick::PickedNY() { return PickedNY_(); }
float TPick::PickedNZ() { return PickedNZ_(); }
float TPick::PickedTime() { return PickedTime_(); }
int TPick::PickedTriangle() { return PickedTriangle_(); }

std::shared_ptr<TEntity> TPick::PickedEntity() {
  Entity* ent = PickedEntity_();
  // The pick methods above leave picked_ent alone; this call brings it up to date with the core's
  // static.
  picked_ent = TEntity::GetObject(StaticEntityPtr(kClassPick, kPickVar_picked_ent));
  return TEntity::GetObject(ent);
}

std::shared_ptr<TSurface> TPick::PickedSurface() {
  Surface* surf = PickedSurface_();
  picked_surface = TSurface::GetObject(StaticSurfacePtr(kClassPick, kPickVar_picked_surface));
  return TSurface::GetObject(surf);
}
