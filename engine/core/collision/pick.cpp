// The pick registry, the pick results and the pick operations, which report a miss until the sweep
// is built.
#include "engine/core/collision/pick.h"

#include <vector>

#include "engine/core/scene/entity.h"

std::vector<Entity*> Pick::pick_list;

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

void Pick::EntityFreed(Entity* ent) {
  if (ent->pick_mode != 0) std::erase(pick_list, ent);
  if (picked_ent == ent) picked_ent = nullptr;
}

void Pick::SurfaceFreed(Surface* surf) {
  if (surf && picked_surface == surf) picked_surface = nullptr;
}
