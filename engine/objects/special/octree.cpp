// TOcTree: wrapping core octrees, their copies, and the forwards that file meshes into them.
#include "engine/objects/special/octree.h"

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/special/octree.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/registry/core_object.h"

OcTree* TOcTree::octree() const { return static_cast<OcTree*>(core_of(this)); }

std::shared_ptr<TOcTree> TOcTree::CreateObject(OcTree* address) { return create_entity_handle<TOcTree>(address); }

// The terrain handle's copy sequence, wrapping the copy as an octree.
std::shared_ptr<TEntity> TOcTree::CopyEntity(const std::shared_ptr<TEntity>& parent_ent) {
  // A freed object's address may already belong to something else.
  if (!exists) return nullptr;
  auto copy = CreateObject(static_cast<OcTree*>(CopyEntity_(core_of(this), core_of(parent_ent))));
  wrap_copied_descendants(copy);
  TPick::FollowAppends_();
  return copy;
}

std::shared_ptr<TOcTree> TOcTree::CreateOcTree(float width, float height, float depth,
                                               const std::shared_ptr<TEntity>& parent_ent) {
  return CreateObject(CreateOcTree_(width, height, depth, core_of(parent_ent)));
}

int TOcTree::OctreeBlock(const std::shared_ptr<TMesh>& mesh, int level, float x, float y, float z, float near_dist,
                         float far_dist) {
  Mesh* core = dynamic_cast<Mesh*>(core_of(mesh));
  if (!core) return 0;
  // The block leaves its owner's child list: that mirror follows the removal.
  mesh->follow_core_move([&](Entity*) { OctreeBlock_(octree(), core, level, x, y, z, near_dist, far_dist); });
  return 0;
}

int TOcTree::OctreeMesh(const std::shared_ptr<TMesh>& mesh, int level, float x, float y, float z, float near_dist,
                        float far_dist) {
  Mesh* core = dynamic_cast<Mesh*>(core_of(mesh));
  if (!core) return 0;
  // The mesh moves under the octree: both owners' mirrors follow the move.
  mesh->follow_core_move([&](Entity*) { OctreeMesh_(octree(), core, level, x, y, z, near_dist, far_dist); });
  return 0;
}
