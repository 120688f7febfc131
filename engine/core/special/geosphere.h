// Geosphere: a terrain-family planet, a sphere raised point by point by a height map. Creating
// and drawing come with the geosphere code; until then no geosphere is made.
#pragma once

#include <string>

#include "engine/core/special/terrain.h"

class Geosphere : public Terrain {
 public:
  // The height scale is the inherited vsize.
  static Geosphere* CreateGeosphere(int, Entity*) { return nullptr; }
  static Geosphere* LoadGeosphere(std::string, Entity*) { return nullptr; }
  void ModifyGeosphere(int, int, float) {}
  Entity* CopyEntity(Entity*) override { return nullptr; }

 protected:
  Geosphere() = default;
};
