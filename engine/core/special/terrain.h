// Terrain: a heightfield entity drawn with a view-dependent level of detail and collided against
// through a collision tree rebuilt around each sweep; base of Geosphere and OcTree.
#pragma once

#include <string>
#include <vector>

#include "engine/core/material/material_slot.h"
#include "engine/core/scene/entity.h"

class Camera;
class CollisionInfo;
class ColTree;
class MeshInfo;
class Shader;

class Terrain : public Entity {
 public:
  // The largest grid a terrain takes: its heights and normals stay within a few hundred
  // megabytes, and a size read from an image cannot ask for more.
  static constexpr int kMaxSize = 4096;

  // A point of the refinement, in grid space: x and z grid coordinates, y the scaled height.
  struct Point {
    float x = 0, y = 0, z = 0;
  };

  // Members the accessors bind (class code 51), with what the drawing and collisions keep.
  float maxscale = 0;
  float eye_x = 0, eye_y = 0, eye_z = 0;
  float size = 0;
  float vsize = 30;  // height scale
  float level2dzsize[21] = {};
  // (size + 1)^2 heights, grid point (x, z) at x * (size + 1) + z; never resized, so that the
  // address the accessors give out holds for the terrain's life.
  std::vector<float> HeightMap;
  ColTree* col_tree = nullptr;  // owned
  Camera* eyepoint = nullptr;   // the camera of the current draw; let go when it is freed
  MaterialSlot ShaderMat;       // not owned; emptied when the material is freed
  std::vector<float> vertices;     // 8 floats a vertex: position, normal, s0, t0
  std::vector<float> tex_coords1;  // 2 floats a vertex
  int triangleindex = 0;  // triangles of the last level-of-detail pass or collision mesh
  int vertexindex = 0;    // vertices of the last level-of-detail pass
  std::vector<float> NormalsMap;  // three floats a height entry, same indexing
  float u_scale0 = 1, v_scale0 = 1;
  float u_scale1 = 1, v_scale1 = 1;

  static float Roam_Detail;  // the detail shared by all terrains
  // Terrains, geospheres and octrees.
  static PlacedRegistry<Terrain> terrain_list;
  RegistryPlace terrain_place;  // where it stands in terrain_list

  // Null for a size below 0 or above kMaxSize.
  static Terrain* CreateTerrain(int grid_size, Entity* parent_ent);
  static Terrain* LoadTerrain(std::string file, Entity* parent_ent);

  // Grid coordinates outside 0..size are ignored (and read as height 0). A geosphere gives the
  // height and surface queries, the detail and the normals its own meaning.
  virtual void ModifyTerrain(int x, int z, float height);
  virtual float TerrainHeight(int x, int z);
  float TerrainX(float x, float y, float z);
  // 0 for a point outside the grid.
  virtual float TerrainY(float x, float y, float z);
  float TerrainZ(float x, float y, float z);
  virtual int TerrainDetail(float detail);
  void TerrainScaleTexCoords(float u_scale, float v_scale, int layer);
  virtual void UpdateNormals();

  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;
  // The terrain family's two further virtual operations, after those of Entity.
  virtual void UpdateTerrain();
  virtual void TreeCheck(CollisionInfo* info);

  // The refinement pass of UpdateTerrain without drawing; nothing without an eye point.
  void UpdateLOD();
  void RefineTriangle(int depth, const Point& a, const Point& b, const Point& c);
  // Rebuilds col_tree from the triangles whose bounding spheres, widened by radius, the line
  // through origin along dir (world space, interface z) meets; refined finest near the origin.
  void BuildCollisionMesh(const float origin[3], const float dir[3], float radius);
  void RefineCollisionTriangle(int depth, const Point& a, const Point& b, const Point& c);
  // Whether the infinite line through origin along dir (world space, interface z) meets the sphere
  // of the given world centre (stored z) and radius, widened by reach and a margin for rounding.
  static bool LineMeetsSphere(const float origin[3], const float dir[3], const float centre[3], float radius,
                              float reach);

  // The entry of the grid point nearest below (x, z), each coordinate truncated on its own and
  // held inside the grid; 0 for a terrain without heights.
  int GridIndex(float x, float z) const;
  // The split thresholds for this terrain's size and the current Roam_Detail.
  void BuildThresholds();

  // Subscribed to the freed-object notice: a freed camera stops being any terrain's eye point.
  static void EntityFreed(Entity* ent);

 protected:
  Terrain() { kinds |= kTerrainKind; }
  // The terrain part of a copy: size, scale, thresholds, material, heights and normals, a new
  // empty tree; the copy joins terrain_list.
  void CopyTerrainPart(Terrain* copy, Entity* parent_ent);
  // Makes the heights and normals for a grid of n, zero-filled.
  void AllocateGrid(int n);
  // The corner points of the grid with their heights: (0, n), (n, n), (n, 0), (0, 0).
  void Corners(Point c[4]) const;
  // maxscale from the global scale factors.
  void UpdateMaxScale();
  // The lowest and highest scaled height of the grid, for the bounding spheres of the pass, from
  // the range of stored heights kept as they change (no scan of the grid).
  void UpdateHeightRange();
  // The range of stored heights afresh from the whole grid.
  void ScanHeightRange();
  // The midpoint of a-c on the heightfield; the centre and radius of a sphere holding the terrain
  // over the triangle (a, b, c) whose long edge's midpoint is m; a point's world centre.
  Point Midpoint(const Point& a, const Point& c) const;
  Point BoundingCentre(const Point& m) const;
  float BoundingRadius(const Point& m, const Point& a, const Point& b, const Point& c) const;
  void WorldCentre(const Point& m, float w[3]) const;
  bool Splits(int depth, const Point& m) const;
  // The triangles a refinement left, before they are emitted.
  struct Leaf {
    Point a, b, c;
    int depth = 0;
  };
  // Splits every leaf that has a vertex of another, or a point where the refinement split a
  // triangle, in the middle of one of its edges, until none has: where a leaf stays whole beside
  // a split neighbour, the neighbour's midpoint leaves a crack open along their shared edge unless
  // its height happens to lie on the edge. The split points count too because a neighbour's
  // halves may have been culled while their own halves along the edge were not.
  void CloseCracks(std::vector<Leaf>& leaves, const std::vector<Point>& splits) const;
  void EmitDrawTriangle(const Point& a, const Point& b, const Point& c);
  void EmitCollisionTriangle(const Point& a, const Point& b, const Point& c);

  float low_y = 0, high_y = 0;
  // The lowest and highest stored height, kept by every core road that writes heights: creation,
  // loading, ModifyTerrain (which only widens it) and copying. A height written straight into
  // HeightMap counts from the next UpdateNormals, which rescans the grid.
  float height_lo = 0, height_hi = 0;
  // The sweep of the collision mesh under construction and its triangles.
  struct CollisionBuild {
    float origin[3] = {}, dir[3] = {};
    float radius = 0;
    std::vector<Leaf> leaves;
    std::vector<Point> splits;
    MeshInfo* info = nullptr;
  };
  CollisionBuild* building = nullptr;
  // Kept from pass to pass for their storage.
  std::vector<Leaf> draw_leaves;
  std::vector<Point> draw_splits;
};

// What a terrain offers a shader material while it draws: the interleaved draw vertices (32
// bytes each: position at 0, normal at 12, texture coordinates at 24) and texture-coordinate set 1
// (two floats a vertex); null while the terrain holds none.
const float* terrain_shader_vertices(const Terrain* terr);
const float* terrain_shader_tex_coords1(const Terrain* terr);
