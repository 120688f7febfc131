// TVoxelSprite: wrapping a core voxel sprite and the forwards of its creator and volumes.
#include "engine/objects/special/voxel_sprite.h"

#include "engine/core/flat/flat.h"
#include "engine/core/special/voxel_sprite.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/registry/core_object.h"

// A freed sprite's handle keeps its old address: it is not looked at once the handle is dead.
VoxelSprite* TVoxelSprite::voxel_sprite() const { return exists ? dynamic_cast<VoxelSprite*>(core_of(this)) : nullptr; }

void TVoxelSprite::InitFields() { TMesh::InitFields(); }

std::shared_ptr<TVoxelSprite> TVoxelSprite::CreateObject(VoxelSprite* address) {
  return create_entity_handle<TVoxelSprite>(address);
}

std::shared_ptr<TMesh> TVoxelSprite::wrap_like(Mesh* address) {
  if (auto* v = dynamic_cast<VoxelSprite*>(address)) return CreateObject(v);
  return TMesh::CreateObject(address);
}

std::shared_ptr<TVoxelSprite> TVoxelSprite::CreateVoxelSprite(int slices, const std::shared_ptr<TEntity>& parent_ent) {
  return CreateObject(CreateVoxelSprite_(slices, core_of(parent_ent)));
}

int TVoxelSprite::VoxelSpriteMaterial(const std::shared_ptr<TTexture>& material) {
  if (VoxelSprite* v = voxel_sprite()) VoxelSpriteMaterial_(v, core_of(material));
  return 0;
}
