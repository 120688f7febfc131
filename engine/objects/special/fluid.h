// TFluid and TBlob: the mesh handle over a core fluid with its density settings, and the entity
// handle over a core blob.
#pragma once

#include <memory>

#include "engine/objects/scene/entity.h"
#include "engine/objects/mesh/mesh.h"

class Blob;
class Fluid;

class TFluid : public TMesh {
 public:
  // A density at a world point (x, y, z, interface coordinates).
  using DensityFunction = float (*)(float x, float y, float z);

  Fluid* fluid() const;

  void InitFields() override;
  static std::shared_ptr<TFluid> CreateObject(Fluid* instance);
  static std::shared_ptr<TFluid> CreateFluid();
  // The grid's address is kept, not its samples: the caller keeps width x height x depth floats
  // alive while the fluid draws. A null grid or a dimension below 1 changes nothing.
  int FluidArray(float* grid, int width, int height, int depth);
  int FluidFunction(DensityFunction callback);  // a null callback changes nothing
  int FluidThreshold(float threshold);

 protected:
  std::shared_ptr<TMesh> wrap_like(Mesh* instance) override;
};

class TBlob : public TEntity {
 public:
  Blob* blob() const;

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent_ent = nullptr) override;
  int Update() override { return 0; }
  void InitFields() override;
  static std::shared_ptr<TBlob> CreateObject(Blob* instance);
  static std::shared_ptr<TBlob> CreateBlob(const std::shared_ptr<TFluid>& fluid, float radius,
                                           const std::shared_ptr<TEntity>& parent_ent = nullptr);
};
