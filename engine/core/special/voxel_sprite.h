// VoxelSprite: a mesh that shows a 3D texture as stacks of textured slices. Building and drawing
// come with the voxel-sprite code; until then no voxel sprite is made.
#pragma once

#include "engine/core/mesh/mesh.h"

class Texture;

class VoxelSprite : public Mesh {
 public:
  static VoxelSprite* CreateVoxelSprite(int, Entity*) { return nullptr; }
  void VoxelSpriteMaterial(Texture*) {}

 protected:
  VoxelSprite() = default;
};
