// OcTree: a terrain-family entity that files meshes into the cells of a cell tree, for culled,
// distance-dependent drawing and for collisions that look only at the geometry near a sweep.
#pragma once

#include <cstddef>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/core/special/terrain.h"

class Mesh;
class MeshInfo;

// One cell: a half-open box [centre - half, centre + half) on each axis, octree-local, interface z.
// Sub-cell i lies towards +x when bit 0 of i is set, +y for bit 1, +z for bit 2.
struct OcTreeNode {
  OcTreeNode* child[8] = {};  // none or all eight; owned
  int block = 0;              // 1 when mesh is a block, 0 for a member mesh
  float x = 0, y = 0, z = 0;
  float half_x = 0, half_y = 0, half_z = 0;
  float near_sq = 0;
  // Until filing stores into it a cell limits no descent: a cell passed on the way to a deeper
  // one must not hide what was filed below it from a camera farther than any default distance.
  float far_sq = std::numeric_limits<float>::infinity();
  // How far from the centre (octree-local) the meshes filed here and below reach, as they stood
  // when filed; the cell is culled by the larger of this and its own bounding radius.
  float reach = 0;
  Mesh* mesh = nullptr;  // not owned; emptied when the mesh is freed
  std::size_t filed_place = 0;  // where this cell stands among its mesh's cells in cells_of
};

class OcTree : public Terrain {
 public:
  // The deepest level filing accepts: deeper cells than this would be smaller than a float can
  // place apart, and each level multiplies the cells by eight.
  static constexpr int kMaxLevel = 20;

  OcTreeNode root;
  std::vector<Mesh*> instance_list;  // owned: the temporaries of transparent block cells
  std::vector<Mesh*> exposed_list;   // not owned: member meshes the last collision build showed
  // The cells that hold each filed mesh (a block may fill many), so that a mesh freed anywhere
  // leaves its cells without a walk of the tree: freeing one of 64,000 filed meshes cost 2.6 ms
  // with the walk, 8 to 10 us with this (what a plain mesh's free costs in a world that size).
  std::unordered_map<const Mesh*, std::vector<OcTreeNode*>> cells_of;

  // A new octree whose root cell spans +-half extents about its origin; null unless every half
  // extent is a positive finite number.
  static OcTree* CreateOcTree(float half_x, float half_y, float half_z, Entity* parent_ent);
  // Files mesh into the cell of the given level that holds the octree-local point, as a member
  // mesh (a hidden child of the octree, which draws it itself) or as a block (a template whose
  // -1..1 cube fills the cell). A null mesh, a negative or too deep level files nothing; a point
  // outside the root files nothing either (a member mesh is still made a hidden child).
  void OctreeMesh(Mesh* mesh, int level, float x, float y, float z, float near_dist, float far_dist);
  void OctreeBlock(Mesh* mesh, int level, float x, float y, float z, float near_dist, float far_dist);

  // The cells' bounding radius per unit of half_x, from the largest scale of the octree in the world.
  float RadiusFactor() const;
  // The largest scale of the octree in the world, by size.
  float WorldScale() const;
  // Rebuilds col_tree from the block cells near the line from origin along dir (interface
  // coordinates; the whole sweep is origin to origin + dir) and shows the member meshes near it;
  // reach widens the cells' bounding spheres (the mover's radius).
  void BuildCollisionMesh(const float origin[3], const float dir[3], float reach);
  // Hides again the member meshes the last collision build showed.
  void HideExposed();

  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;
  void UpdateTerrain() override;
  void TreeCheck(CollisionInfo* info) override;

 protected:
  OcTree() = default;

 private:
  void File(Mesh* mesh, int level, float x, float y, float z, float near_dist, float far_dist, int block);
  // Returns the cell it stored into, or null.
  OcTreeNode* InsertNode(OcTreeNode* node, Mesh* mesh, int level, float x, float y, float z, float near_sq,
                         float far_sq, int block);
  // Widens the reach of the cells from the root down to stored, which hold the point, so that they
  // hold the corners of what stored draws.
  void Reach(OcTreeNode* stored, float x, float y, float z, int block);
  void DrawNode(OcTreeNode* node);
  void CollectNode(OcTreeNode* node);
  void DestroyInstances();
  // Puts mesh (or null) into the cell in place of what it held, keeping cells_of true.
  void Store(OcTreeNode* node, Mesh* mesh);
  // Forgets mesh wherever this octree refers to it; true when it was a block of some cell.
  bool Forget(const Mesh* mesh);
  static void FreeNode(OcTreeNode* node);
  void CopyNode(const OcTreeNode& from, OcTreeNode& to);
  static void EntityFreed(Entity* ent);
};
