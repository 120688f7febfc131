// TOcTree: the terrain handle over a core octree, its creator and the forwards that file meshes
// into its cells; its fields, mirror and dump are the terrain handle's.
#pragma once

#include <memory>

#include "engine/objects/special/terrain.h"

class OcTree;
class TMesh;

class TOcTree : public TTerrain {
 public:
  OcTree* octree() const;

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent_ent = nullptr) override;
  static std::shared_ptr<TOcTree> CreateObject(OcTree* instance);

  static std::shared_ptr<TOcTree> CreateOcTree(float width, float height, float depth,
                                               const std::shared_ptr<TEntity>& parent_ent = nullptr);
  // The mesh is filed as a template whose -1..1 cube fills the cell: it leaves the scene tree.
  int OctreeBlock(const std::shared_ptr<TMesh>& mesh, int level, float x, float y, float z, float near_dist,
                  float far_dist);
  // The mesh becomes a hidden child of the octree, drawn by it from its cell.
  int OctreeMesh(const std::shared_ptr<TMesh>& mesh, int level, float x, float y, float z, float near_dist,
                 float far_dist);
};
