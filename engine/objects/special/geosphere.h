// TGeosphere: the terrain handle over a core geosphere, its creators and the geosphere commands'
// forwards; its fields, mirror and dump are the terrain handle's.
#pragma once

#include <memory>
#include <string>

#include "engine/objects/special/terrain.h"

class Geosphere;

class TGeosphere : public TTerrain {
 public:
  Geosphere* geosphere() const;

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent_ent = nullptr) override;
  static std::shared_ptr<TGeosphere> CreateObject(Geosphere* instance);

  static std::shared_ptr<TGeosphere> CreateGeosphere(int grid_size,
                                                     const std::shared_ptr<TEntity>& parent_ent = nullptr);
  static std::shared_ptr<TGeosphere> LoadGeosphere(const std::string& file,
                                                   const std::shared_ptr<TEntity>& parent_ent = nullptr);
  int ModifyGeosphere(int x, int z, float height);
  int GeosphereHeight(float scale);
  int CountVertices();
  int CountTriangles();
};
