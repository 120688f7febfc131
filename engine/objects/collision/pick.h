// TPick: picking through the core, the last pick's results through pointers into the core's pick
// statics, and the mirror of the pickable registry.
#pragma once

#include <memory>

#include "engine/objects/registry/handle_registry.h"

class TEntity;
class TSurface;

class TPick {
 public:
  static float *picked_x, *picked_y, *picked_z;
  static float *picked_nx, *picked_ny, *picked_nz;
  static float* picked_time;
  static int* picked_triangle;
  static std::shared_ptr<TEntity> picked_ent;
  static std::shared_ptr<TSurface> picked_surface;

  static void InitGlobals();
  // The last pick's results, with the picked entity and surface.
  static int DebugGlobals(int debug_subobjects, int debug_base_types);
  static void AddList_(HandleList<TEntity>& list);
  static void CopyList_(HandleList<TEntity>& list);
  // The mirror takes the entries the pickable registry gained past its cursor, in the registry's
  // order, instead of reading the registry again.
  static void FollowAppends_();
  static std::shared_ptr<TEntity> CameraPick(const std::shared_ptr<TEntity>& cam, float x, float y);
  static std::shared_ptr<TEntity> EntityPick(const std::shared_ptr<TEntity>& ent, float range);
  static std::shared_ptr<TEntity> LinePick(float x, float y, float z, float dx, float dy, float dz, float radius = 0);
  static int EntityVisible(const std::shared_ptr<TEntity>& src, const std::shared_ptr<TEntity>& dest);
  static float PickedX();
  static float PickedY();
  static float PickedZ();
  static float PickedNX();
  static float PickedNY();
  static float PickedNZ();
  static float PickedTime();
  static std::shared_ptr<TEntity> PickedEntity();
  static std::shared_ptr<TSurface> PickedSurface();
  static int PickedTriangle();
  static std::shared_ptr<TEntity> Pick(float x1, float y1, float z1, float x2, float y2, float z2, float radius = 0);
};
