// Geosphere: a terrain-family planet, a sphere whose radius is raised point by point by a height
// map held on a square grid folded onto the sphere through an octahedron.
#pragma once

#include <string>
#include <vector>

#include "engine/core/special/terrain.h"

class MeshInfo;

class Geosphere : public Terrain {
 public:
  // The largest grid argument taken: a larger one (or a wider image) is built at this size, since
  // its arrays would grow past a gigabyte.
  static constexpr int kMaxGrid = 4096;
  // Floats of one map point in NormalsMap: the normal nx, ny, nz, then the map coordinates u, v.
  static constexpr int kMapPoint = 5;

  // One point of a refinement: its position in stored space and its grid coordinates.
  struct Point {
    float x = 0, y = 0, z = 0;
    float gx = 0, gz = 0;
  };

  float geo_maxscale = 0;
  float geo_eye_x = 0, geo_eye_y = 0, geo_eye_z = 0;  // local x, y and the negated local z
  float quarter = 0;                                  // the grid coordinate of the north pole

  // A geosphere of grid argument N with heights 0 (N <= 0 makes one without a grid).
  static Geosphere* CreateGeosphere(int grid, Entity* parent_ent);
  // A geosphere whose heights come from an equirectangular grey image, longitude along the rows
  // from +x through +z (the image's columns) and latitude from the north pole down (its rows);
  // the flat geosphere of grid argument 256 when the file cannot be decoded. file is replaced by
  // the resolved path.
  static Geosphere* LoadGeosphere(std::string& file, Entity* parent_ent);
  static Geosphere* LoadGeosphere(const std::string& file, Entity* parent_ent) {
    std::string name = file;
    return LoadGeosphere(name, parent_ent);
  }

  // Stores the height of the grid point that image position (x, z) folds onto, and of the points
  // the fold lays on no position whose map coordinates fall in this one: x is the longitude from
  // 0 to 4q - 1, z the latitude from 0 (north pole) to 2q. Out of range: nothing.
  void ModifyGeosphere(int x, int z, float height);
  // The grid point that image position (x, z) folds onto, or false when (x, z) is out of range.
  bool ImageToGrid(int x, int z, int& gx, int& gz) const;

  // The grid's row stride (n + 1) and the index of grid point (gx, gz); -1 outside the grid.
  int Stride() const { return static_cast<int>(size) + 1; }
  int GridIndex(int gx, int gz) const;
  // The stored height of grid point (gx, gz); 0 outside the grid.
  float GridHeight(int gx, int gz) const;
  // Stores the height of grid point (gx, gz) and of every grid point the fold lays on the same
  // place of the sphere; nothing outside the grid.
  void SetGridHeight(int gx, int gz, float height);
  // The map point of grid point (gx, gz): 5 floats, or null outside the grid.
  const float* MapPointAt(int gx, int gz) const;

  // The terrain commands on a geosphere: heights by image position, as ModifyGeosphere takes them;
  // TerrainY the distance from the centre to the surface under a world point, in the geosphere's
  // own units (0 for its centre); the detail and the terrain's normals do not apply (its split
  // thresholds follow its grid, its normals are the map's), so those two leave it as it is.
  void ModifyTerrain(int x, int z, float height) override { ModifyGeosphere(x, z, height); }
  float TerrainHeight(int x, int z) override;
  float TerrainY(float x, float y, float z) override;
  int TerrainDetail(float) override { return 0; }
  void UpdateNormals() override {}
  // The distance from the centre to the surface along the direction (stored space): the plane of
  // the grid cell's three raised corners that the direction passes through.
  float SurfaceRadius(float x, float y, float z) const;

  void InitSphereMap();
  void SubdivideMap(int level, const Point& p, const Point& q, const Point& r);
  void UpdateSphereNormals(int turn);

  // The refinement pass of UpdateTerrain (the draw without GL); false, with nothing built, when
  // there is no eye point or no grid.
  bool UpdateLOD();
  void RefineTriangle(int depth, const Point& p, const Point& q, const Point& r, int chords);
  // Rebuilds col_tree from the refinement that follows the line from origin along dir, in
  // interface coordinates; reach widens the bounding spheres (the mover's radius).
  void BuildCollisionMesh(const float origin[3], const float dir[3], float reach);
  void RefineCollisionTriangle(int depth, const Point& p, const Point& q, const Point& r);
  // The image position under a grid point's map coordinates (the pixel a loaded image gives it).
  void MapPosition(int gx, int gz, int& x, int& z) const;

  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;
  void UpdateTerrain() override;
  void TreeCheck(CollisionInfo* info) override;

 protected:
  Geosphere() = default;

 private:
  // The nine corner points of the fold raised onto the surface, and the largest scale factor.
  void CornerPoints(Point corners[9]);
  void RefreshMaxScale();
  void Raise(Point& m) const;
  void EmitDrawn(const Point& p, const Point& q, const Point& r);
  // A grid point that no image position folds onto, filed under the position of its map
  // coordinates (z * 4q + x); sorted by position, found at the first ModifyGeosphere.
  struct Unfolded {
    int position, gx, gz;
  };
  void FindUnfolded();
  std::vector<Unfolded> unfolded_;
  bool unfolded_found_ = false;
  // The sweep and the mesh of the collision build in progress.
  float sweep_origin_[3] = {}, sweep_dir_[3] = {}, sweep_reach_ = 0;
  MeshInfo* building_ = nullptr;
};
