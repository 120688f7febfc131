// Fluids and blobs: a mesh whose one surface is an isosurface of a density (blobs, a field array
// or a callback), rebuilt whenever it is drawn. Polygonising comes with the fluid code; until then
// no fluid or blob is made.
#pragma once

#include "engine/core/scene/entity.h"
#include "engine/core/mesh/mesh.h"

class Fluid : public Mesh {
 public:
  using DensityFunction = float (*)(float x, float y, float z);

  float threshold = 0.5f;  // the iso level

  static Fluid* CreateFluid() { return nullptr; }
  // Samples the caller's width x height x depth grid (kept by address, not copied).
  void FluidArray(float*, int, int, int) {}
  void FluidFunction(DensityFunction) {}

 protected:
  Fluid() = default;
};

class Blob : public Entity {
 public:
  static Blob* CreateBlob(Fluid*, float, Entity*) { return nullptr; }
  Entity* CopyEntity(Entity*) override { return nullptr; }
  void FreeEntity() override {
    Entity::FreeEntity();
    ReleaseEntityStorage();
    delete this;
  }

 protected:
  Blob() = default;
};
