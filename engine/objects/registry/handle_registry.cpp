// The handle registry's maps, mirrors and queue, and the handle side of core frees.
#include "engine/objects/registry/handle_registry.h"

#include <typeinfo>

#include "engine/core/flat/accessors.h"
#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/motion/action.h"
#include "engine/core/motion/bone.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/light.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/freed_notice.h"
#include "engine/core/collision/pick.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/terrain.h"
#include "engine/objects/motion/action.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/motion/constraint.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/render/postfx.h"
#include "engine/objects/material/shader.h"
#include "engine/objects/render/shadow.h"
#include "engine/objects/render/stencil.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/special/terrain.h"
#include "engine/objects/material/texture.h"

using Registry = HandleRegistry;

char entity_slot_mark;

void EntityMapHooks::left(const void* key) {
  // Every key of the entity map is a live entity's address.
  static_cast<Entity*>(const_cast<void*>(key))->layer_slot = &entity_slot_mark;
}

HandleMap<TEntity> HandleRegistry::ent_map;
HandleMap<TBrush> HandleRegistry::brush_map;
HandleMap<TTexture> HandleRegistry::tex_map;
HandleMap<TSurface> HandleRegistry::surf_map;
HandleMap<TShader> HandleRegistry::shader_map;
HandleMap<TShaderObject> HandleRegistry::shaderobject_map;
HandleMap<TAnimationKeys> HandleRegistry::animkeys_map;
HandleMap<TMatPtr> HandleRegistry::matptr_map;
HandleMap<TVecPtr> HandleRegistry::vecptr_map;
HandleMap<TQuatPtr> HandleRegistry::quatptr_map;
HandleMap<TShadowObject> HandleRegistry::shad_map;
HandleMap<TStencil> HandleRegistry::stencil_map;
HandleMap<TPostFX> HandleRegistry::postfx_map;
HandleList<TEntity> HandleRegistry::entity_list;
int HandleRegistry::entity_list_id = 0;
HandleList<TEntity> HandleRegistry::animate_list;
int HandleRegistry::animate_list_id = 0;
HandleList<TEntity> HandleRegistry::child_list_queue;
HandleList<TCamera> HandleRegistry::cam_list;
int HandleRegistry::cam_list_id = 0;
HandleList<TLight> HandleRegistry::light_list;
int HandleRegistry::light_list_id = 0;
HandleList<TEntity> HandleRegistry::pick_list;
int HandleRegistry::pick_list_id = 0;
HandleList<TBrush> HandleRegistry::brush_list;
int HandleRegistry::brush_list_id = 0;
HandleList<TTexture> HandleRegistry::tex_list;
int HandleRegistry::tex_list_id = 0;
HandleList<TTexture> HandleRegistry::tex_list_all;
int HandleRegistry::tex_list_all_id = 0;
HandleList<TShadowObject> HandleRegistry::shadow_list;
int HandleRegistry::shadow_list_id = 0;
HandleList<TMesh> HandleRegistry::plane_list;
HandleMap<TAction> HandleRegistry::action_map;
HandleList<TAction> HandleRegistry::action_list;
int HandleRegistry::action_list_id = 0;
std::vector<std::weak_ptr<TConstraint>> HandleRegistry::constraint_handles;
std::vector<std::weak_ptr<TRigidBody>> HandleRegistry::rigid_body_handles;

void HandleRegistry::Reset() {
  ent_map.clear();
  brush_map.clear();
  tex_map.clear();
  surf_map.clear();
  shader_map.clear();
  shaderobject_map.clear();
  animkeys_map.clear();
  matptr_map.clear();
  vecptr_map.clear();
  quatptr_map.clear();
  shad_map.clear();
  stencil_map.clear();
  postfx_map.clear();
  entity_list.clear();
  animate_list.clear();
  child_list_queue.clear();
  cam_list.clear();
  light_list.clear();
  pick_list.clear();
  brush_list.clear();
  tex_list.clear();
  tex_list_all.clear();
  shadow_list.clear();
  plane_list.clear();
  action_map.clear();
  action_list.clear();
  action_list_id = 0;
  constraint_handles.clear();
  rigid_body_handles.clear();
  entity_list_id = animate_list_id = cam_list_id = light_list_id = pick_list_id = 0;
  TTerrain::terrain_list.clear();
  TTerrain::terrain_list_id = 0;
  brush_list_id = tex_list_id = tex_list_all_id = shadow_list_id = 0;
}

namespace {

Entity* core_root() { return static_cast<Entity*>(StaticPivotPtr(kClassGlobal, kGlobalVar_root_ent)); }

// How many elements of a registry are the object, read through the registry's next-accessor.
template <typename Next, typename Same>
int occurrences(int code, int list, Next next, Same same) {
  int cursor = 0, count = 0;
  const int n = StaticListSize(code, list);
  for (int i = 0; i < n; ++i)
    if (same(next(code, list, &cursor))) ++count;
  return count;
}

// The cursor a mirror has once the freed object no longer counts: whether the core has already
// taken the object out of its registry or is about to, the rest of the registry is consumed.
int cursor_without(int code, int list, int count_of_object) { return StaticListSize(code, list) - count_of_object; }

// A camera or light leaves its registry only once its children are freed, so while a child's notice
// runs, the entries of ancestors whose free is under way (already out of the entity registry) are
// still there and about to go.
int entries_of(const PlacedRegistry<Camera>& list, const Entity* e) {
  const auto* cam = dynamic_cast<const Camera*>(e);
  return cam ? static_cast<int>(list.count(cam)) : 0;
}
int entries_of(const std::vector<Light*>& list, const Entity* e) {
  return static_cast<int>(std::count(list.begin(), list.end(), e));
}

template <typename List>
int freeing_ancestor_entries(const List& list, const Entity* ent) {
  int entries = 0;
  for (const Entity* a = ent->parent; a && a != core_root(); a = a->parent)
    if (!Entity::entity_list.holds(a)) entries += entries_of(list, a);
  return entries;
}

int children_without(Entity* owner, const Entity* ent) {
  return EntityFieldListSize(owner, kEntity_child_list) - static_cast<int>(owner->child_list.count(ent));
}

// Takes a handle out of a mirror: its one entry, or every entry when its object may stand in the
// core list more than once.
template <typename H, typename T>
void mirror_remove(HandleList<H>& list, const T* handle, bool maybe_more) {
  if (maybe_more)
    list_remove(list, handle);
  else
    list.erase_pointer(static_cast<const H*>(handle));
}

// A kept handle of a member matrix reaches nothing once its owner is gone.
void drop_matrix(std::shared_ptr<TMatPtr>& m, PendingTicket& ticket) {
  if (m) {
    erase_handle(Registry::matptr_map, m->instance, m.get(), ticket);
    m->instance = nullptr;
    m->grid = nullptr;
  }
  ticket = {};
  m = nullptr;
}
void drop_matrix(std::shared_ptr<TMatPtr>& m) {
  PendingTicket none;
  drop_matrix(m, none);
}

bool live_owner(const TEntity* owner) { return owner && (owner->exists || owner == TGlobal3D::root_ent.get()); }

}  // namespace

std::shared_ptr<TEntity> detach_entity_handle(TEntity& h) {
  h.exists = 0;
  std::shared_ptr<TEntity> taken = take_handle(Registry::ent_map, h.instance, &h, h.map_ticket);
  for (MatrixMember* member : {&h.mat, &h.rotmat}) {
    std::shared_ptr<TMatPtr> m = member->unbind();
    drop_matrix(m);
  }
  if (std::shared_ptr<TBrush> b = h.brush.unbind()) b->leave_map();
  Entity* e = h.instance;
  mirror_remove(Registry::entity_list, &h, e->registry_place.strayed);
  // The animated and pickable mirrors follow their registries, so only an entity listed there (a
  // pickable one, as the pick registry lets go of only those) is looked for.
  if (Entity::animate_list.holds(e)) mirror_remove(Registry::animate_list, &h, e->animate_place.strayed);
  if (e->pick_mode != 0) mirror_remove(Registry::pick_list, &h, false);
  list_remove(Registry::child_list_queue, &h);
  if (h.parent) mirror_remove(h.parent->child_list, &h, e->child_place.strayed);
  // The root's mirror holds top-level entities only; it is searched for those and for a handle
  // whose parent is not known.
  TEntity* const root = TGlobal3D::root_ent.get();
  const bool top_level = !h.parent || h.parent.get() == root || !e->parent || e->parent == core_root();
  if (root && h.parent.get() != root && top_level) mirror_remove(root->child_list, &h, e->child_place.strayed);
  h.child_list.clear();
  h.child_list_id = 0;
  if (TPick::picked_ent.get() == &h) TPick::picked_ent = nullptr;
  h.detach_own();
  return taken;
}

std::shared_ptr<TEntity> handle_entity_freed(Entity* ent) {
  if (!ent || ent == core_root()) return nullptr;
  // The entity's memory is still there: its slot gives the map's handle without a search. The map's
  // own reference, taken out with its entry, keeps the handle alive to the end.
  TEntity* const h = slot_handle(ent);
  std::shared_ptr<TEntity> kept;
  // Held by the handle for as long as this runs.
  TEntity* const old_parent = h ? h->parent.get() : nullptr;
  if (!Registry::child_list_queue.empty())
    Registry::child_list_queue.erase_if([&](const std::shared_ptr<TEntity>& q) { return q->instance == ent; });
  // A plain pivot is none of the kinds below: one exact type test spares their casts.
  const bool plain_pivot = typeid(*ent) == typeid(Pivot);
  // The handle's own member handles are the ones mapped at its members' addresses; they go with it.
  // Those never read were never made, and are not made now.
  const auto* mesh_handle = plain_pivot ? nullptr : dynamic_cast<const TMesh*>(h);
  const auto made_at = [](const auto& member) -> const void* {
    return member.made() ? member.made()->instance : nullptr;
  };
  const void* held[] = {h ? made_at(h->mat) : nullptr, h ? made_at(h->rotmat) : nullptr,
                        h ? made_at(h->brush) : nullptr,
                        mesh_handle && mesh_handle->mat_sp ? mesh_handle->mat_sp->instance : nullptr};
  // A kept handle of a bone's key record reaches nothing once the bone is gone; the detach below
  // takes the record out of the map, so its handle is found first.
  auto* bone = plain_pivot ? nullptr : dynamic_cast<Bone*>(ent);
  const auto keys = bone ? TAnimationKeys::GetObject(BoneFieldAnimationKeysPtr(bone, kBone_keys)) : nullptr;
  if (h) kept = detach_entity_handle(*h);

  // Members of an entity that may have handles of their own without the entity having one.
  Matrix* mat = EntityFieldMatrixPtr(ent, kEntity_mat);
  Matrix* rotmat = EntityFieldMatrixPtr(ent, kEntity_rotmat);
  Brush* brush = EntityFieldBrushPtr(ent, kEntity_brush);
  if (mat != held[0])
    if (auto m = TMatPtr::GetObject(mat)) drop_matrix(m);
  if (rotmat != held[1])
    if (auto m = TMatPtr::GetObject(rotmat)) drop_matrix(m);
  if (brush != held[2])
    if (auto b = TBrush::of_live(brush)) b->leave_map();
  if (auto* mesh = plain_pivot ? nullptr : dynamic_cast<Mesh*>(ent))
    if (Matrix* own = MeshFieldMatrixPtr(mesh, kMesh_mat_sp); own != held[3])
      if (auto m = TMatPtr::GetObject(own)) drop_matrix(m);
  // A bone's key record and matrices go with the bone, and no notice of their own says so.
  if (keys) {
    keys->instance = nullptr;
    keys->frames = nullptr;
  }
  if (bone) {
    Registry::animkeys_map.erase(BoneFieldAnimationKeysPtr(bone, kBone_keys));
    for (int id : {kBone_mat2, kBone_inv_mat, kBone_tform_mat})
      if (auto m = TMatPtr::GetObject(BoneFieldMatrixPtr(bone, id))) drop_matrix(m);
  }

  Registry::entity_list_id =
      StaticListSize(kClassEntity, kEntityList_entity_list) - static_cast<int>(Entity::entity_list.count(ent));
  Registry::animate_list_id = StaticListSize(kClassEntity, kEntityList_animate_list) -
                              static_cast<int>(Entity::animate_list.count(ent));
  Registry::pick_list_id =
      StaticListSize(kClassPick, kPickList_pick_list) -
      (ent->pick_mode != 0 ? static_cast<int>(Pick::pick_list.count(ent)) : 0);
  // Counted in the registry itself, as the core's own removal after this notice goes through it.
  const int freeing_cameras = freeing_ancestor_entries(Camera::cam_list, ent);
  Registry::cam_list_id = StaticListSize(kClassCamera, kCameraList_cam_list) - freeing_cameras;
  if (!plain_pivot && dynamic_cast<Camera*>(ent))
    Registry::cam_list_id = cursor_without(kClassCamera, kCameraList_cam_list,
                                           static_cast<int>(Camera::cam_list.count(static_cast<Camera*>(ent))) +
                                               freeing_cameras);
  const int freeing_lights = freeing_ancestor_entries(Light::light_list, ent);
  Registry::light_list_id = StaticListSize(kClassLight, kLightList_light_list) - freeing_lights;
  if (!plain_pivot && dynamic_cast<Light*>(ent))
    Registry::light_list_id = cursor_without(kClassLight, kLightList_light_list,
                                             occurrences(kClassLight, kLightList_light_list, StaticListNextLight,
                                                         [&](Light* l) { return static_cast<Entity*>(l) == ent; }) +
                                                 freeing_lights);

  // A terrain without a handle of its own leaves the terrain registry too.
  if (auto* terrain = plain_pivot ? nullptr : dynamic_cast<Terrain*>(ent))
    TTerrain::terrain_list_id = StaticListSize(kClassTerrain, kTerrainList_terrain_list) -
                                static_cast<int>(Terrain::terrain_list.count(terrain));

  // The child-list mirrors that counted it: its core parent's (the root's for a top-level one),
  // and the handle's own parent should the core tree have moved without the handle knowing.
  Entity* core_parent = EntityFieldEntityPtr(ent, kEntity_parent);
  // Held by the entity map (read from the live parent's slot) or as the root; nothing below lets
  // go of either.
  TEntity* const owner = core_parent && core_parent != core_root() ? slot_handle(core_parent) : TGlobal3D::root_ent.get();
  if (live_owner(owner)) owner->child_list_id = children_without(owner->instance, ent);
  if (old_parent != owner && live_owner(old_parent)) old_parent->child_list_id = children_without(old_parent->instance, ent);
  return kept;
}

namespace {

// The core's notice of a freed entity: the handle side, after which a kept handle reaches nothing.
void entity_freed_notice(Entity* ent) {
  if (const std::shared_ptr<TEntity> kept = handle_entity_freed(ent)) kept->instance = nullptr;
}

}  // namespace

void handle_brush_freed(Brush* brush) {
  if (!brush) return;
  if (TBrush* h = TBrush::of_live(brush)) {
    const auto kept = h->leave_map();
    mirror_remove(Registry::brush_list, h, brush->registry_place.strayed);
  }
  // The core takes every entry of the brush out of its registry after this notice, or already has.
  Registry::brush_list_id =
      StaticListSize(kClassBrush, kBrushList_brush_list) - static_cast<int>(Brush::brush_list.count(brush));
}

void handle_texture_freed(Texture* tex) {
  if (!tex) return;
  if (auto h = TTexture::GetObject(tex)) {
    h->DropFields();
    Registry::tex_map.erase(tex);
    list_remove(Registry::tex_list, h.get());
    list_remove(Registry::tex_list_all, h.get());
    // A brush handle's slots follow its core brush's, so the core's slots naming the texture lead
    // to every handle slot that holds it, however many brushes the world has.
    for (TexSlot* slot : tex->Holders()) {
      TBrush* b = TBrush::of_live(&Brush::HolderOf(*slot));
      if (b && b->tex[slot->index()] == h) b->tex[slot->index()] = nullptr;
    }
  }
  // Counted in the registries themselves, as the core's own removals after this notice go through them.
  auto count = [&](const PlacedRegistry<Texture>& list) { return static_cast<int>(list.count(tex)); };
  Registry::tex_list_id = cursor_without(kClassTexture, kTextureList_tex_list, count(Texture::tex_list));
  Registry::tex_list_all_id = cursor_without(kClassTexture, kTextureList_tex_list_all, count(Texture::tex_list_all));
}

void handle_surface_freed(Surface* surf) {
  if (!surf) return;
  if (auto h = TSurface::GetObject(surf)) {
    h->exists = 0;
    Registry::surf_map.erase(surf);
    if (TPick::picked_surface == h) TPick::picked_surface = nullptr;
    // A dead handle's commands reach the core as null, which every surface command ignores.
    h->instance = nullptr;
  }
  // A surface's brush is part of the surface, and goes after it.
  if (auto b = TBrush::of_live(SurfaceFieldBrushPtr(surf, kSurface_brush))) b->leave_map();
}

void handle_shader_freed(Shader* shader) {
  if (!shader) return;
  if (auto h = TShader::GetObject(shader)) {
    h->exists = 0;
    h->instance = nullptr;
    Registry::shader_map.erase(shader);
    if (TGlobal3D::ambient_shader == h) TGlobal3D::ambient_shader = nullptr;
  }
}

// A kept handle of a freed object passes null to the core from then on.
void handle_shader_object_freed(ShaderObject* object) {
  if (!object) return;
  if (auto h = TShaderObject::GetObject(object)) {
    h->instance = nullptr;
    Registry::shaderobject_map.erase(object);
  }
}

void handle_shadow_freed(ShadowObject* shadow) {
  if (!shadow) return;
  if (auto h = TShadowObject::GetObject(shadow)) {
    h->exists = 0;
    h->instance = nullptr;
    Registry::shad_map.erase(shadow);
    list_remove(Registry::shadow_list, h.get());
    h->Parent = nullptr;
    h->ShadowMesh = nullptr;
  }
  Registry::shadow_list_id =
      cursor_without(kClassShadowObject, kShadowObjectList_shadow_list,
                     occurrences(kClassShadowObject, kShadowObjectList_shadow_list, StaticListNextShadowObject,
                                 [&](ShadowObject* s) { return s == shadow; }));
}

void handle_postfx_freed(PostFX* fx) {
  if (!fx) return;
  if (auto h = TPostFX::GetObject(fx)) {
    h->exists = 0;
    h->instance = nullptr;
    Registry::postfx_map.erase(fx);
  }
}

void handle_action_freed(Action* action) {
  if (!action) return;
  if (auto h = TAction::GetObject(action)) {
    Registry::action_map.erase(action);
    list_remove(Registry::action_list, h.get());
    h->DropFields();
  }
  // Read from the action's place in the running registry, so that freeing an action costs the same
  // however many are running.
  Registry::action_list_id = cursor_without(kClassAction, kActionList_action_list,
                                            static_cast<int>(Action::action_list.count(action)));
}

namespace {

// Nulls the address in every handle made for it and forgets the handles that are gone.
template <typename H, typename T>
void null_weak_handles(std::vector<std::weak_ptr<H>>& handles, const T* freed) {
  std::erase_if(handles, [&](const std::weak_ptr<H>& weak) {
    auto h = weak.lock();
    if (h && h->instance == freed) h->instance = nullptr;
    return !h || !h->instance;
  });
}

}  // namespace

void handle_constraint_freed(Constraint* con) {
  if (con) null_weak_handles(Registry::constraint_handles, con);
}

void handle_rigid_body_freed(RigidBody* rb) {
  if (rb) null_weak_handles(Registry::rigid_body_handles, rb);
}

void subscribe_to_core_frees() {
  freed_notice::on_action_freed(&handle_action_freed);
  freed_notice::on_constraint_freed(&handle_constraint_freed);
  freed_notice::on_rigid_body_freed(&handle_rigid_body_freed);
  freed_notice::on_entity_freed(&entity_freed_notice);
  freed_notice::on_surface_freed(&handle_surface_freed);
  freed_notice::on_brush_freed(&handle_brush_freed);
  freed_notice::on_texture_freed(&handle_texture_freed);
  freed_notice::on_shader_freed(&handle_shader_freed);
  freed_notice::on_shader_object_freed(&handle_shader_object_freed);
  freed_notice::on_shadow_freed(&handle_shadow_freed);
  freed_notice::on_postfx_freed(&handle_postfx_freed);
}

void entity_subtree_freeing(Entity* ent) {
  if (!ent) return;
  std::vector<Entity*> subtree{ent};
  for (std::size_t i = 0; i < subtree.size(); ++i) {
    int cursor = 0;
    const int n = EntityFieldListSize(subtree[i], kEntity_child_list);
    for (int k = 0; k < n; ++k)
      if (Entity* child = EntityFieldListNext(subtree[i], kEntity_child_list, &cursor)) subtree.push_back(child);
  }
  for (Entity* e : subtree) handle_entity_freed(e);
}

namespace {

// Moves a mirror's cursor over the entries its registry gained past it. Those entries are the
// core's own (no handle) or handles that joined the mirror as they were made; a handle the mirror
// lacks means reading the registry again (rebuild). Gives whether any entry had no handle.
template <typename H, typename Next, typename Rebuild>
bool pass_core_appends(HandleList<H>& mirror, int& cursor, int size, Next next, Rebuild rebuild) {
  if (cursor > size) {
    rebuild();
    return false;
  }
  bool unwrapped = false;
  for (int c = cursor; c < size;) {
    const TEntity* h = slot_handle(static_cast<Entity*>(next(&c)));
    if (!h || !h->exists)
      unwrapped = true;
    else if (!list_contains(mirror, h)) {
      rebuild();
      return false;
    }
  }
  cursor = size;
  return unwrapped;
}

}  // namespace

void follow_core_appends() {
  auto entities = [](int list) {
    return [list](int* c) { return StaticListNextEntity(kClassEntity, list, c); };
  };
  pass_core_appends(Registry::entity_list, Registry::entity_list_id,
                    StaticListSize(kClassEntity, kEntityList_entity_list), entities(kEntityList_entity_list),
                    [] { TEntity::CopyList_(Registry::entity_list); });
  pass_core_appends(Registry::animate_list, Registry::animate_list_id,
                    StaticListSize(kClassEntity, kEntityList_animate_list), entities(kEntityList_animate_list),
                    [] { TEntity::CopyList_(Registry::animate_list); });
  pass_core_appends(
      Registry::pick_list, Registry::pick_list_id, StaticListSize(kClassPick, kPickList_pick_list),
      [](int* c) { return StaticListNextEntity(kClassPick, kPickList_pick_list, c); },
      [] { TPick::CopyList_(Registry::pick_list); });
  pass_core_appends(
      Registry::cam_list, Registry::cam_list_id, StaticListSize(kClassCamera, kCameraList_cam_list),
      [](int* c) { return StaticListNextCamera(kClassCamera, kCameraList_cam_list, c); },
      [] { TCamera::CopyList_(Registry::cam_list); });
  pass_core_appends(
      Registry::light_list, Registry::light_list_id, StaticListSize(kClassLight, kLightList_light_list),
      [](int* c) { return StaticListNextLight(kClassLight, kLightList_light_list, c); },
      [] { TLight::CopyList_(Registry::light_list); });
  // The root's mirror stays queued while a child of it has no handle, as any owner's does.
  const std::shared_ptr<TPivot>& root = TGlobal3D::root_ent;
  if (!root || !root->instance) return;
  Entity* const core = root->instance;
  const bool unwrapped = pass_core_appends(
      root->child_list, root->child_list_id, EntityFieldListSize(core, kEntity_child_list),
      [core](int* c) { return EntityFieldListNext(core, kEntity_child_list, c); }, [&] { root->CopyList(root->child_list); });
  if (unwrapped && !list_contains(Registry::child_list_queue, root.get())) Registry::child_list_queue.push_back(root);
}

void resync_registry_cursors() {
  Registry::entity_list_id = StaticListSize(kClassEntity, kEntityList_entity_list);
  Registry::animate_list_id = StaticListSize(kClassEntity, kEntityList_animate_list);
  Registry::pick_list_id = StaticListSize(kClassPick, kPickList_pick_list);
  Registry::cam_list_id = StaticListSize(kClassCamera, kCameraList_cam_list);
  Registry::light_list_id = StaticListSize(kClassLight, kLightList_light_list);
  Registry::brush_list_id = StaticListSize(kClassBrush, kBrushList_brush_list);
  Registry::tex_list_id = StaticListSize(kClassTexture, kTextureList_tex_list);
  Registry::tex_list_all_id = StaticListSize(kClassTexture, kTextureList_tex_list_all);
  Registry::shadow_list_id = StaticListSize(kClassShadowObject, kShadowObjectList_shadow_list);
}
