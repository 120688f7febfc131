// Picking's registry of pickable entities.
#pragma once

#include <vector>

class Entity;

class Pick {
 public:
  // Entities whose pick_mode is not 0.
  static std::vector<Entity*> pick_list;
};
