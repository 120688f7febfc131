// Picking: the registry of pickable entities, the results of the last pick (class code 35 of the
// static accessors) and the pick operations, which sweep a line through the pickable entities.
#pragma once

#include "engine/core/scene/entity_registry.h"

class Camera;
class Entity;
class Surface;

class Pick {
 public:
  // Entities whose pick_mode is not 0.
  static EntityRegistry pick_list;

  // The last successful pick (a pick that misses clears picked_ent and sets picked_time to 1).
  static float picked_x, picked_y, picked_z;
  static float picked_nx, picked_ny, picked_nz;
  static float picked_time;
  static Entity* picked_ent;
  static Surface* picked_surface;
  static int picked_triangle;

  // Picks along the segment from (x1, y1, z1) to (x2, y2, z2) swept by radius; the entity hit or null.
  // (A member cannot carry its class's name, so the segment pick is called PickSegment.)
  static Entity* PickSegment(float x1, float y1, float z1, float x2, float y2, float z2, float radius);
  static Entity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius);
  static Entity* EntityPick(Entity* ent, float range);
  static Entity* CameraPick(Camera* cam, float x, float y);
  // 1 when nothing lies between src and dest (or dest itself is hit); the pick results are kept.
  static int EntityVisible(Entity* src, Entity* dest);

  static float PickedX() { return picked_x; }
  static float PickedY() { return picked_y; }
  static float PickedZ() { return picked_z; }
  static float PickedNX() { return picked_nx; }
  static float PickedNY() { return picked_ny; }
  static float PickedNZ() { return picked_nz; }
  static float PickedTime() { return picked_time; }
  static Entity* PickedEntity() { return picked_ent; }
  static Surface* PickedSurface() { return picked_surface; }
  static int PickedTriangle() { return picked_triangle; }

  // Subscribed to the freed-object notice: a freed entity leaves the registry, and no freed object
  // stays reachable through the pick results.
  static void EntityFreed(Entity* ent);
  static void SurfaceFreed(Surface* surf);
};
