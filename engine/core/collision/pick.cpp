// The pick results and the pick operations, which report a miss until the sweep is built.
// (Pick::pick_list is defined with the entity registries.)
#include "engine/core/collision/pick.h"

float Pick::picked_x = 0, Pick::picked_y = 0, Pick::picked_z = 0;
float Pick::picked_nx = 0, Pick::picked_ny = 0, Pick::picked_nz = 0;
float Pick::picked_time = 0;
Entity* Pick::picked_ent = nullptr;
Surface* Pick::picked_surface = nullptr;
int Pick::picked_triangle = 0;

Entity* Pick::PickSegment(float, float, float, float, float, float, float) { return nullptr; }

Entity* Pick::LinePick(float, float, float, float, float, float, float) { return nullptr; }

Entity* Pick::EntityPick(Entity*, float) { return nullptr; }

Entity* Pick::CameraPick(Camera*, float, float) { return nullptr; }

int Pick::EntityVisible(Entity*, Entity*) { return 0; }

void Pick::EntityFreed(const Entity* ent) {
  if (ent && picked_ent == ent) picked_ent = nullptr;
}

void Pick::SurfaceFreed(const Surface* surf) {
  if (surf && picked_surface == surf) picked_surface = nullptr;
}
