// TVoxelSprite: wrapping a core voxel sprite and the forwards of its creator and volumes.
#include "engine/objects/special/voxel_sprite.h"

#include "engine/core/flat/flat.h"
#include "engine/core/special/voxel_sprite.h"
#include "engine/objects/material/texture.h"

namespace {

Entity* core_of(const std::shared_ptr<TEntity>& h) { return h ? h->instance : nullptr; }

// A texture handle's core texture while the handle still stands for it; a freed texture's handle
// keeps its old address, which the allocator may have handed out again.
Texture* live_texture(const std::shared_ptr<TTexture>& h) {
  if (!h || !h->instance) return nullptr;
  return TTexture::GetObject(h->instance).get() == h.get() ? h->instance : nullptr;
}

}  // namespace

// A freed sprite's handle keeps its old address: it is not looked at once the handle is dead.
VoxelSprite* TVoxelSprite::voxel_sprite() const { return exists ? dynamic_cast<VoxelSprite*>(instance) : nullptr; }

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
  if (VoxelSprite* v = voxel_sprite()) VoxelSpriteMaterial_(v, live_texture(material));
  return 0;
}
