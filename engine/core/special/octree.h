// OcTree: a terrain-family entity that files meshes into the cells of a cell tree, for culled,
// distance-dependent drawing and local collisions. Filing and drawing come with the octree code;
// until then no octree is made.
#pragma once

#include "engine/core/special/terrain.h"

class Mesh;

class OcTree : public Terrain {
 public:
  static OcTree* CreateOcTree(float, float, float, Entity*) { return nullptr; }
  // Files mesh into the cell of the given level that holds (x, y, z), as a member mesh or a block.
  void OctreeMesh(Mesh*, int, float, float, float, float, float) {}
  void OctreeBlock(Mesh*, int, float, float, float, float, float) {}
  Entity* CopyEntity(Entity*) override { return nullptr; }

 protected:
  OcTree() = default;
};
