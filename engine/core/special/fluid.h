// Fluids, blobs and field arrays: a mesh whose one surface is an isosurface of a density (blobs, a
// field array or a callback), rebuilt around the camera whenever it is drawn.
#pragma once

#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/entity.h"

class Blob;
class FieldArray;

// One cube of the polygoniser: centre (interface z), half size and the eight corner values,
// corner p + 2q + 4r lying on the high side of x when p is 1, of y when q is, of z when r is.
struct IsoCube {
  float x = 0, y = 0, z = 0, u = 0;
  float c[8] = {};
};

class Fluid : public Mesh {
 public:
  using DensityFunction = float (*)(float x, float y, float z);

  // The caches hold this many levels of this many slots a side; a cube below the last level is a
  // leaf.
  static constexpr int kCacheLevels = 20, kCacheSide = 62;

  int cache_centre[kCacheLevels];
  // Per level, per two indices: the values a divided cube leaves on its high faces for its high
  // neighbours, across y ([x][z]), z ([x][y]) and x ([y][z]).
  std::vector<float> cache_y, cache_z, cache_x;
  DensityFunction density_func = &Fluid::BlobDensity;
  std::vector<Blob*> blobs;  // not owned, in creation order
  int mode = 0;              // 0 blobs, 2 field array
  FieldArray* field_array = nullptr;  // owned
  float threshold = 0.5f;

  // The density sources of the fluid now building its surface.
  static std::vector<Blob*> active_blobs;
  static FieldArray* current_field_array;

  // A new fluid at the top level in blob mode, threshold 0.5.
  static Fluid* CreateFluid();
  // Samples the caller's width x height x depth grid (kept by address, not copied; the caller keeps
  // it alive). A null grid or a dimension below 1 changes nothing.
  void FluidArray(float* grid, int width, int height, int depth);
  // Makes func the density; a null func changes nothing.
  void FluidFunction(DensityFunction func);

  // Sum of radius / squared distance over active_blobs; the squared distance counts as at least
  // kMinSquaredDistance, so a point at a blob's centre has a large finite density.
  static float BlobDensity(float x, float y, float z);
  // Trilinear sample of current_field_array at a world point; 0 outside the grid or without one.
  static float ArrayDensity(float x, float y, float z);
  static constexpr float kMinSquaredDistance = 1e-12f;

  // Rebuilds the surface for a camera at (cx, cy, cz) with the given frustum planes (interface
  // z, as the camera keeps them) and far range: the density sources of this fluid, then the cube
  // of half size far_range around the camera. Draws nothing; a far range that is not above 0
  // leaves the surface empty.
  void BuildIsosurface(float cx, float cy, float cz, const float frustum[6][4], float far_range);

  // The centre value of a face from its corners (a low-low, b high on the first axis, c high on
  // the second, d high on both) for threshold t; the mean of the four where a formula has no
  // finite value.
  static float FaceValue(float a, float b, float c, float d, float t);
  // Appends the triangles of a leaf cube to the surface.
  void MarchCube(const IsoCube& cube);

  Entity* CopyEntity(Entity* parent_ent) override { return Mesh::CopyEntity(parent_ent); }
  void FreeEntity() override;
  void Render() override;

 protected:
  Fluid();

 private:
  friend class Polygoniser;
  // Per cache slot group: the frame and the axis index of the cube expected to read it, so that a
  // cube reads only what its own low neighbour wrote this frame.
  std::vector<unsigned> stamp_y, stamp_z, stamp_x;
  unsigned frame = 0;
  void AllocCaches();
};

class Blob : public Entity {
 public:
  float radius = 0;
  Fluid* fluid = nullptr;  // null once the fluid is freed

  // A new blob of fluid (not null) under parent (the root when null).
  static Blob* CreateBlob(Fluid* fluid, float radius, Entity* parent_ent);
  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;
  void Update() override {}

 protected:
  Blob() = default;
};

class FieldArray : public Entity {
 public:
  float* grid = nullptr;  // the caller's, not owned
  int width = 0, height = 0, depth = 0;

  Entity* CopyEntity(Entity*) override { return nullptr; }
  void FreeEntity() override;
  void Update() override {}

 private:
  friend class Fluid;
  FieldArray() = default;
};
