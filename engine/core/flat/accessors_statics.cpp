// Static accessors: the world statics of each class by (class code, var id) and the registries by
// (class code, list id).
#include <vector>

#include "engine/core/collision/collision.h"
#include "engine/core/collision/pick.h"
#include "engine/core/flat/accessors.h"
#include "engine/core/flat/accessors_lists.h"
#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/motion/action.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/light.h"
#include "engine/core/render/shadow.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/terrain.h"

using accessors::append;
using accessors::next_at;
using accessors::remove_all;
using accessors::size_of;

namespace {

// The entity lists by (class code, list id), the entity registry itself or a plain list, handed
// to use; false when there is no such list.
template <typename F>
bool with_entity_list(int code, int list, F&& use) {
  // The class code is compared along with the list id because ids repeat between classes: (12, 1)
  // is entity_list and (35, 1) is pick_list. Each branch calls use with the list itself rather
  // than a common base, so use has to accept more than one list type; the callers pass lambdas
  // taking auto&.
  if (code == kClassEntity && list == kEntityList_entity_list)
    use(Entity::entity_list);
  else if (code == kClassEntity && list == kEntityList_animate_list)
    use(Entity::animate_list);
  else if (code == kClassPick && list == kPickList_pick_list)
    use(Pick::pick_list);
  else
    return false;
  // True means a list was found and use has run on it, even if the list was empty. StaticListSize
  // depends on this to tell an empty list from an unknown one.
  return true;
}

// Takes no class code, so a caller that is given one must check for kClassTexture first: list 2 is
// tex_list and 20 is tex_list_all whatever the class. Any other id gives null, which callers must
// test before use.
PlacedRegistry<Texture>* texture_registry(int list) {
  if (list == kTextureList_tex_list) return &Texture::tex_list;
  if (list == kTextureList_tex_list_all) return &Texture::tex_list_all;
  return nullptr;
}

// Each row pairs a class code and var id with the address of the static, so the table stays valid
// while the values change. An id listed in accessors_statics.h is only a constant; an int static
// is reached through StaticIntPtr once it also has a row here. gl_light is an array, so its row
// holds the address of element 0.
const accessors::Static<int> kIntStatics[] = {
    {kClassCollision, kCollisionVar_pivots_exist, &CollisionPivots::pivots_exist},
    {kClassGlobal, kGlobalVar_width, &Global::width},
    {kClassGlobal, kGlobalVar_height, &Global::height},
    {kClassGlobal, kGlobalVar_Mode, &Global::Mode},
    {kClassGlobal, kGlobalVar_depth, &Global::depth},
    {kClassGlobal, kGlobalVar_rate, &Global::rate},
    {kClassGlobal, kGlobalVar_vbo_enabled, &Global::vbo_enabled},
    {kClassGlobal, kGlobalVar_vbo_min_tris, &Global::vbo_min_tris},
    {kClassGlobal, kGlobalVar_Shadows_enabled, &Global::Shadows_enabled},
    {kClassGlobal, kGlobalVar_fog_enabled, &Global::fog_enabled},
    {kClassGlobal, kGlobalVar_alpha_enable, &Global::alpha_enable},
    {kClassGlobal, kGlobalVar_blend_mode, &Global::blend_mode},
    {kClassGlobal, kGlobalVar_fx1, &Global::fx1},
    {kClassGlobal, kGlobalVar_fx2, &Global::fx2},
    {kClassLight, kLightVar_light_no, &Light::light_no},
    {kClassLight, kLightVar_no_lights, &Light::no_lights},
    {kClassLight, kLightVar_max_lights, &Light::max_lights},
    {kClassLight, kLightVar_gl_light, &Light::gl_light[0]},
    {kClassPick, kPickVar_picked_triangle, &Pick::picked_triangle},
    {kClassShadowObject, kShadowObjectVar_parallel, &ShadowObject::parallel},
    {kClassShadowObject, kShadowObjectVar_midStencilVal, &ShadowObject::midStencilVal},
    {kClassTexture, kTextureVar_AnIsoSupport, &Texture::AnIsoSupport},
};

// Var ids are unique only within a class, hence the code in every row: var 12 is light_x for class
// 46 but Roam_Detail for class 51.
const accessors::Static<float> kFloatStatics[] = {
    {kClassCamera, kCameraVar_projected_x, &Camera::projected_x},
    {kClassCamera, kCameraVar_projected_y, &Camera::projected_y},
    {kClassCamera, kCameraVar_projected_z, &Camera::projected_z},
    {kClassEntity, kEntityVar_tformed_x, &Entity::tformed_x},
    {kClassEntity, kEntityVar_tformed_y, &Entity::tformed_y},
    {kClassEntity, kEntityVar_tformed_z, &Entity::tformed_z},
    {kClassGlobal, kGlobalVar_ambient_red, &Global::ambient_red},
    {kClassGlobal, kGlobalVar_ambient_green, &Global::ambient_green},
    {kClassGlobal, kGlobalVar_ambient_blue, &Global::ambient_blue},
    {kClassGlobal, kGlobalVar_anim_speed, &Global::anim_speed},
    {kClassPick, kPickVar_picked_x, &Pick::picked_x},
    {kClassPick, kPickVar_picked_y, &Pick::picked_y},
    {kClassPick, kPickVar_picked_z, &Pick::picked_z},
    {kClassPick, kPickVar_picked_nx, &Pick::picked_nx},
    {kClassPick, kPickVar_picked_ny, &Pick::picked_ny},
    {kClassPick, kPickVar_picked_nz, &Pick::picked_nz},
    {kClassPick, kPickVar_picked_time, &Pick::picked_time},
    {kClassShadowObject, kShadowObjectVar_VolumeLength, &ShadowObject::VolumeLength},
    {kClassShadowObject, kShadowObjectVar_light_x, &ShadowObject::light_x},
    {kClassShadowObject, kShadowObjectVar_light_y, &ShadowObject::light_y},
    {kClassShadowObject, kShadowObjectVar_light_z, &ShadowObject::light_z},
    {kClassShadowObject, kShadowObjectVar_ShadowRed, &ShadowObject::ShadowRed},
    {kClassShadowObject, kShadowObjectVar_ShadowGreen, &ShadowObject::ShadowGreen},
    {kClassShadowObject, kShadowObjectVar_ShadowBlue, &ShadowObject::ShadowBlue},
    {kClassShadowObject, kShadowObjectVar_ShadowAlpha, &ShadowObject::ShadowAlpha},
    {kClassTerrain, kTerrainVar_Roam_Detail, &Terrain::Roam_Detail},
    {kClassTexture, kTextureVar_global_aniso, &Texture::global_aniso},
};

// The pivots are read when asked for: they come and go with the collision step.
const accessors::Static<Pivot*> kPivotStatics[] = {
    {kClassCollision, kCollisionVar_piv1o, &CollisionPivots::piv1o},
    {kClassCollision, kCollisionVar_piv1, &CollisionPivots::piv1},
    {kClassCollision, kCollisionVar_piv11, &CollisionPivots::piv11},
    {kClassCollision, kCollisionVar_piv111, &CollisionPivots::piv111},
    {kClassCollision, kCollisionVar_piv2o, &CollisionPivots::piv2o},
    {kClassCollision, kCollisionVar_piv2, &CollisionPivots::piv2},
    {kClassGlobal, kGlobalVar_root_ent, &Global::root_ent},
};

// Turns the address of a static pointer into the pointer it holds at this moment. A null address,
// meaning no row matched, also gives null, so the caller cannot tell an unknown id from a pointer
// that is currently null.
template <typename T>
T* held(T** address) {
  return address ? *address : nullptr;
}

}  // namespace

extern "C" {

// Hands out the address of the static itself, so the caller can both read and write the live world
// value through it.
int* StaticIntPtr(int code, int var) { return accessors::static_at(kIntStatics, code, var); }
float* StaticFloatPtr(int code, int var) { return accessors::static_at(kFloatStatics, code, var); }
// top_caps is the one char static served, so a direct comparison stands in for a table. Like the
// int and float accessors it returns an address, not a copy of the value.
char* StaticCharPtr(int code, int var) {
  return code == kClassShadowObject && var == kShadowObjectVar_top_caps ? &ShadowObject::top_caps : nullptr;
}

// Unlike the number accessors this returns the pointer's current value, not the address of the
// static. A caller cannot replace the pivot through it, and should ask again after a collision
// step rather than keep the result. root_ent is served here too, as (21, 15).
Pivot* StaticPivotPtr(int code, int var) { return held(accessors::static_at(kPivotStatics, code, var)); }
// The picked entity is read at the time of the call, so a result kept by the caller does not
// follow a later pick. Null means either an unknown id or no entity held.
Entity* StaticEntityPtr(int code, int var) {
  return code == kClassPick && var == kPickVar_picked_ent ? Pick::picked_ent : nullptr;
}
Surface* StaticSurfacePtr(int code, int var) {
  return code == kClassPick && var == kPickVar_picked_surface ? Pick::picked_surface : nullptr;
}
Shader* StaticShaderPtr(int code, int var) {
  return code == kClassGlobal && var == kGlobalVar_ambient_shader ? Global::ambient_shader : nullptr;
}
// Reads the camera in use at the moment of the call; any pair other than (21, 16) gives null.
Camera* StaticCameraPtr(int code, int var) {
  return code == kClassGlobal && var == kGlobalVar_camera_in_use ? Global::camera_in_use : nullptr;
}

// An unknown class and list pair gives 0, the same answer as an empty list.
int StaticListSize(int code, int list) {
  int entities = 0;
  // The lambda stores the size and the returned flag decides whether to stop, so an entity list of
  // size 0 still returns here instead of falling through to the other classes.
  if (with_entity_list(code, list, [&](auto& l) { entities = size_of(l.size()); })) return entities;
  if (code == kClassAction && list == kActionList_action_list) return size_of(Action::action_list.size());
  if (code == kClassBrush && list == kBrushList_brush_list) return size_of(Brush::brush_list.size());
  if (code == kClassCamera && list == kCameraList_cam_list) return size_of(Camera::cam_list.size());
  if (code == kClassLight && list == kLightList_light_list) return size_of(Light::light_list.size());
  if (code == kClassShadowObject && list == kShadowObjectList_shadow_list)
    return size_of(ShadowObject::shadow_list.size());
  if (code == kClassTerrain && list == kTerrainList_terrain_list) return size_of(Terrain::terrain_list.size());
  // The class test has to come first because texture_registry looks at the list id alone: without
  // it (25, 2) would report the size of tex_list. A texture code with an unknown list falls
  // through to the final 0.
  if (code == kClassTexture)
    if (PlacedRegistry<Texture>* textures = texture_registry(list)) return size_of(textures->size());
  return 0;
}

// The position lives in the caller's cursor, which is handed to next_at; nothing about the walk is
// kept here. With a wrong class or list the result is null and the cursor is left untouched. The
// other StaticListNext functions follow the same pattern.
Action* StaticListNextAction(int code, int list, int* cursor) {
  return code == kClassAction && list == kActionList_action_list ? next_at(Action::action_list, cursor) : nullptr;
}
Brush* StaticListNextBrush(int code, int list, int* cursor) {
  return code == kClassBrush && list == kBrushList_brush_list ? next_at(Brush::brush_list, cursor) : nullptr;
}
Camera* StaticListNextCamera(int code, int list, int* cursor) {
  return code == kClassCamera && list == kCameraList_cam_list ? next_at(Camera::cam_list, cursor) : nullptr;
}
Entity* StaticListNextEntity(int code, int list, int* cursor) {
  Entity* next = nullptr;
  // The lambda is generic because the entity registry and the plain lists are different types. For
  // an unknown list it never runs, so next stays null. pick_list is walked here too, under its own
  // class code.
  with_entity_list(code, list, [&](auto& entities) { next = next_at(entities, cursor); });
  return next;
}
Light* StaticListNextLight(int code, int list, int* cursor) {
  return code == kClassLight && list == kLightList_light_list ? next_at(Light::light_list, cursor) : nullptr;
}
ShadowObject* StaticListNextShadowObject(int code, int list, int* cursor) {
  return code == kClassShadowObject && list == kShadowObjectList_shadow_list
             ? next_at(ShadowObject::shadow_list, cursor)
             : nullptr;
}
Terrain* StaticListNextTerrain(int code, int list, int* cursor) {
  return code == kClassTerrain && list == kTerrainList_terrain_list ? next_at(Terrain::terrain_list, cursor) : nullptr;
}
Texture* StaticListNextTexture(int code, int list, int* cursor) {
  // Settling the class here leaves a single null test below for both a wrong class and an unknown
  // list id.
  PlacedRegistry<Texture>* textures = code == kClassTexture ? texture_registry(list) : nullptr;
  return textures ? next_at(*textures, cursor) : nullptr;
}

// The add and remove functions take no class code, since the object's type already implies it. An
// unknown list id is silently ignored.
void StaticListAddCamera(int list, Camera* cam) {
  if (list == kCameraList_cam_list) append(Camera::cam_list, cam);
}
// The class is fixed to kClassEntity, so list 1 means entity_list here and pick_list cannot be
// changed through this function or its remove counterpart.
void StaticListAddEntity(int list, Entity* ent) {
  with_entity_list(kClassEntity, list, [&](auto& entities) { append(entities, ent); });
}
// Textures go through Texture::Enlist instead of the append used for cameras and entities. A null
// texture or an unknown list does nothing.
void StaticListAddTexture(int list, Texture* tex) {
  if (PlacedRegistry<Texture>* textures = texture_registry(list); textures && tex) Texture::Enlist(*textures, tex);
}
void StaticListRemoveCamera(int list, Camera* cam) {
  if (list == kCameraList_cam_list) remove_all(Camera::cam_list, cam);
}
void StaticListRemoveEntity(int list, Entity* ent) {
  with_entity_list(kClassEntity, list, [&](auto& entities) { remove_all(entities, ent); });
}
// The counterpart of StaticListAddTexture, with the same guards, going through Texture::Unlist.
void StaticListRemoveTexture(int list, Texture* tex) {
  if (PlacedRegistry<Texture>* textures = texture_registry(list); textures && tex) Texture::Unlist(*textures, tex);
}
// The class code is accepted but ignored; only the list id counts. The untyped result is the
// address of a PlacedRegistry<Texture>, so it must be cast back to exactly that type, and it is
// null for ids other than 2 and 20.
void* StaticTextureListPtr(int, int list) { return texture_registry(list); }

}  // extern "C"
