// TVoxelSprite: the mesh handle over a core voxel sprite, its creator and the volumes it is given.
#pragma once

#include <memory>

#include "engine/objects/mesh/mesh.h"

class TTexture;
class VoxelSprite;

class TVoxelSprite : public TMesh {
 public:
  // The core voxel sprite; null for a freed one or a handle over something else.
  VoxelSprite* voxel_sprite() const;

  void InitFields() override;
  static std::shared_ptr<TVoxelSprite> CreateObject(VoxelSprite* instance);
  static std::shared_ptr<TVoxelSprite> CreateVoxelSprite(int slices, const std::shared_ptr<TEntity>& parent_ent = nullptr);
  // The material's texture goes to the core, which takes only a 3D one; a Null or freed material
  // passes a null texture.
  int VoxelSpriteMaterial(const std::shared_ptr<TTexture>& material);

 protected:
  // Copies of a voxel sprite are plain meshes in the core, so they get plain mesh handles.
  std::shared_ptr<TMesh> wrap_like(Mesh* instance) override;
};
