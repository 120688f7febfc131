// TGlobal3D's world functions: the frame, the update with the collision helper pivots' handles,
// clearing the world, and the forwards of the world switches to the core.
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/gl_context.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/render/shadow.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/world/free_after_draw.h"

int TGlobal3D::CopyList(HandleList<TEntity>& list) {
  if (&list == &HandleRegistry::pick_list)
    TPick::CopyList_(list);
  else if (&list == &HandleRegistry::entity_list || &list == &HandleRegistry::animate_list)
    TEntity::CopyList_(list);
  return 0;
}

int TGlobal3D::CopyList(HandleList<TCamera>& list) {
  if (&list == &HandleRegistry::cam_list) TCamera::CopyList_(list);
  return 0;
}

int TGlobal3D::CopyList(HandleList<TLight>& list) {
  if (&list == &HandleRegistry::light_list) TLight::CopyList_(list);
  return 0;
}

int TGlobal3D::CopyList(HandleList<TShadowObject>& list) {
  if (&list == &HandleRegistry::shadow_list) TShadowObject::CopyList_(list);
  return 0;
}

int TGlobal3D::CopyList(HandleList<TTexture>& list) {
  if (&list == &HandleRegistry::tex_list || &list == &HandleRegistry::tex_list_all) TTexture::CopyList_(list);
  return 0;
}

int TGlobal3D::Wireframe(int enable) {
  Wireframe_(enable);
  return 0;
}

int TGlobal3D::AmbientLight(float red, float green, float blue) {
  AmbientLight_(red, green, blue);
  return 0;
}

int TGlobal3D::ClearCollisions() {
  ClearCollisions_();
  return 0;
}

int TGlobal3D::Collisions(int src_type, int dest_type, int method, int response) {
  Collisions_(src_type, dest_type, method, response);
  return 0;
}

int TGlobal3D::AntiAlias(int samples) {
  AntiAlias_(samples);
  return 0;
}

int TGlobal3D::MSAntiAlias(int enable) {
  MSAntiAlias_(enable);
  return 0;
}

// The ground planes follow the camera in use, ready for the next frame. A plane freed meanwhile
// is skipped: its handle no longer exists.
int TGlobal3D::RenderWorld() {
  if (refused_during_draw("RenderWorld")) return 0;
  // Without a context the core draws nothing and leaves its cameras as they are.
  if (GLContextReady()) TCamera::FollowFrameOrder();
  RenderWorld_();
  const HandleList<TMesh> planes = HandleRegistry::plane_list;
  for (const auto& plane : planes)
    if (plane) TMesh::UpdatePlane(plane);
  return 0;
}

int TGlobal3D::UpdateWorld(float anim_speed) {
  if (refused_during_draw("UpdateWorld")) return 0;
  UpdateWorld_(anim_speed);
  if (pivots_exist == 0) InitCollisionPivots();
  // The emitters' new particles are core entities without handles.
  follow_core_appends();
  return 0;
}

int TGlobal3D::RenderCamera(const std::shared_ptr<TCamera>& cam) {
  if (refused_during_draw("RenderCamera")) return 0;
  if (cam && cam->exists) CameraRender_(static_cast<Camera*>(cam->instance));
  return 0;
}

int TGlobal3D::UpdateEntityAnim(const std::shared_ptr<TEntity>& mesh) {
  if (!mesh || !mesh->exists) return 0;
  if (auto* m = dynamic_cast<Mesh*>(mesh->instance)) UpdateEntityAnim_(m);
  return 0;
}

int TGlobal3D::InitCollisionPivots() {
  pivots_exist = 1;
  std::shared_ptr<TPivot>* handles[] = {&piv1o, &piv1, &piv11, &piv111, &piv2o, &piv2};
  for (int i = 0; i < 6; ++i) {
    Pivot* pivot = StaticPivotPtr(kClassCollision, kCollisionVar_piv1o + i);
    // A pivot that already has a handle keeps it: a second handle would orphan the first.
    auto existing = TPivot::GetObject(pivot);
    *handles[i] = existing ? std::dynamic_pointer_cast<TPivot>(existing) : TPivot::CreateObject(pivot);
  }
  return 0;
}

int TGlobal3D::FreeCollisionPivots() {
  if (pivots_exist != 1) return 0;
  pivots_exist = 0;
  for (auto* h : {&piv1, &piv11, &piv111, &piv2, &piv1o, &piv2o}) {
    if (*h && (*h)->exists) (*h)->FreeEntityList();
    *h = nullptr;
  }
  FreeCollisionPivots_();
  return 0;
}

int TGlobal3D::FreeAllEntities(int& passes) {
  do {
    // The frees change the list under the walk, and a child goes with its parent.
    const HandleList<TEntity> snapshot = HandleRegistry::entity_list;
    for (const auto& ent : snapshot)
      if (ent && ent->exists && (!ent->parent || ent->parent == root_ent)) ent->FreeEntity();
    --passes;
  } while (passes >= 0);
  return 0;
}

// The core's clear frees what its world holds, handles or not (shadows, effects, constraints and
// actions before the entities they point at); the freed-object notice takes each handle off, and
// the mirrors are then read again from the registries.
int TGlobal3D::ClearWorld(int entities, int brushes, int textures) {
  if (draw_hold::under_way()) {
    draw_hold::after_draw([=] { ClearWorld(entities, brushes, textures); });
    return 0;
  }
  if (entities) FreeCollisionPivots();
  ClearWorld_(entities != 0, brushes != 0, textures != 0);
  if (entities) {
    TEntity::CopyList_(HandleRegistry::entity_list);
    TEntity::CopyList_(HandleRegistry::animate_list);
    TPick::CopyList_(HandleRegistry::pick_list);
    TCamera::CopyList_(HandleRegistry::cam_list);
    TLight::CopyList_(HandleRegistry::light_list);
    if (root_ent) root_ent->CopyList(root_ent->child_list);
    camera_in_use = nullptr;
  }
  resync_registry_cursors();
  return 0;
}
