// The voxel sprite commands: creation and the volumes, forwarded to the handle.
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/tarnel.h"

VoxelH CreateVoxelSprite(int slices, const Ent& parent) {
  return commands::made_under(parent, &TVoxelSprite::CreateVoxelSprite, slices);
}

int VoxelSpriteMaterial(const VoxelH& voxel, const Tex& material) {
  return commands::set(voxel, &TVoxelSprite::VoxelSpriteMaterial, material);
}
