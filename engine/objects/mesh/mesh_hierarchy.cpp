// TMesh over a whole hierarchy: handles for every descendant, moving, turning and scaling every
// mesh's geometry, and collapsing the hierarchy into one new mesh.
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/motion/bone.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/light.h"
#include "engine/core/render/sprite.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/motion/particles.h"
#include "engine/core/special/fluid.h"
#include "engine/core/special/geosphere.h"
#include "engine/core/special/octree.h"
#include "engine/core/special/voxel_sprite.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/motion/particles.h"
#include "engine/objects/special/fluid.h"
#include "engine/objects/special/geosphere.h"
#include "engine/objects/special/octree.h"
#include "engine/objects/special/terrain.h"
#include "engine/objects/special/voxel_sprite.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/render/sprite.h"
#include "engine/objects/mesh/surface.h"

namespace {

// Every descendant of root once, in one walk: each child, then its subtree, children in order,
// the order in which the descendants are numbered for GetChildFromAll.
template <typename Visit>
void each_descendant(Entity* root, Visit visit) {
  if (!root) return;
  std::vector<std::pair<Entity*, std::size_t>> below{{root, 0}};
  while (!below.empty()) {
    auto& [parent, next] = below.back();
    if (next == parent->child_list.size()) {
      below.pop_back();
      continue;
    }
    Entity* child = parent->child_list[next++];
    visit(child);
    below.emplace_back(child, 0);
  }
}

}  // namespace

template <typename Op>
int TMesh::each_mesh_of_hierarchy(Op op) {
  op(*this);
  each_descendant(core_of(this), [&](Entity* e) {
    if (auto h = std::dynamic_pointer_cast<TMesh>(GetObject(e))) op(*h);
  });
  return 0;
}

int TMesh::PositionAnimMesh(float x, float y, float z) {
  return each_mesh_of_hierarchy([&](TMesh& m) { m.PositionMesh(x, y, z); });
}
int TMesh::RotateAnimMesh(float pitch, float yaw, float roll) {
  return each_mesh_of_hierarchy([&](TMesh& m) { m.RotateMesh(pitch, yaw, roll); });
}
int TMesh::ScaleAnimMesh(float x, float y, float z) {
  return each_mesh_of_hierarchy([&](TMesh& m) { m.ScaleMesh(x, y, z); });
}

std::shared_ptr<TMesh> TMesh::CollapseAnimMesh() {
  // A freed mesh has no hierarchy to collapse: no new mesh is made for it.
  if (!core_of(this)) return nullptr;
  auto result = Create();
  if (!result) return nullptr;
  each_mesh_of_hierarchy([&](TMesh& m) {
    m.TransformMesh(m.mat);
    for (const auto& s : HandleList<TSurface>(m.surf_list)) {
      auto copy = s ? s->Copy() : nullptr;
      if (!copy) continue;
      result->MeshListAdd(result->surf_list, copy);
      *result->no_surfs += 1;
    }
  });
  return result;
}

bool TMesh::wrap_by_class(Entity* a, TMesh* like) {
  if (auto* sprite = dynamic_cast<Sprite*>(a))
    TSprite::CreateObject(sprite);
  else if (auto* fluid = dynamic_cast<Fluid*>(a))
    TFluid::CreateObject(fluid);
  else if (auto* voxels = dynamic_cast<VoxelSprite*>(a))
    TVoxelSprite::CreateObject(voxels);
  else if (auto* m = dynamic_cast<Mesh*>(a))
    like ? like->wrap_like(m) : TMesh::CreateObject(m);
  else if (auto* bone = dynamic_cast<Bone*>(a))
    TBone::CreateObject(bone);
  else if (auto* cam = dynamic_cast<Camera*>(a))
    TCamera::CreateObject(cam);
  else if (auto* light = dynamic_cast<Light*>(a))
    TLight::CreateObject(light);
  else if (auto* pivot = dynamic_cast<Pivot*>(a))
    TPivot::CreateObject(pivot);
  else if (auto* geo = dynamic_cast<Geosphere*>(a))
    TGeosphere::CreateObject(geo);
  else if (auto* oct = dynamic_cast<OcTree*>(a))
    TOcTree::CreateObject(oct);
  else if (auto* terr = dynamic_cast<Terrain*>(a))
    TTerrain::CreateObject(terr);
  else if (auto* emitter = dynamic_cast<ParticleEmitter*>(a))
    TParticleEmitter::CreateObject(emitter);
  else if (auto* blob = dynamic_cast<Blob*>(a))
    TBlob::CreateObject(blob);
  else
    return false;
  return true;
}

bool TMesh::wrap_descendants(Entity* top, TMesh* like) {
  bool pickable = false;
  each_descendant(top, [&](Entity* a) {
    if (TEntity::GetObject(a)) return;
    if (wrap_by_class(a, like) && a->pick_mode != 0) pickable = true;
  });
  return pickable;
}

// Each descendant gets the handle type of its core class, so that no handle reads members its
// object lacks; meshes get the receiver's type when they are of its class.
int TMesh::CreateAllChildren() {
  wrap_descendants(core_of(this), this);
  return 0;
}

void wrap_copied_descendants(const std::shared_ptr<TEntity>& copy) {
  Entity* top = core_of(copy);
  if (!top) return;
  // A pickable descendant joins the pickable registry's mirror once it has a handle.
  if (TMesh::wrap_descendants(top, dynamic_cast<TMesh*>(copy.get()))) TPick::FollowAppends_();
}
