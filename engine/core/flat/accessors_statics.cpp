// Static accessors: the world statics of each class by (class code, var id) and the registries by
// (class code, list id).
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/accessors_lists.h"
#include "engine/core/motion/action.h"
#include "engine/core/material/brush.h"
#include "engine/core/render/camera.h"
#include "engine/core/collision/collision.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "engine/core/collision/pick.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/render/shadow.h"
#include "engine/core/special/terrain.h"
#include "engine/core/material/texture.h"

using accessors::append;
using accessors::next_at;
using accessors::remove_all;
using accessors::size_of;

namespace {

// The entity lists by (class code, list id), the entity registry itself or a plain list, handed
// to use; false when there is no such list.
template <typename F>
bool with_entity_list(int code, int list, F&& use) {
  if (code == kClassEntity && list == 1)
    use(Entity::entity_list);
  else if (code == kClassEntity && list == 26)
    use(Entity::animate_list);
  else if (code == kClassPick && list == 1)
    use(Pick::pick_list);
  else
    return false;
  return true;
}

std::vector<Texture*>* texture_registry(int list) {
  if (list == 2) return &Texture::tex_list;
  if (list == 20) return &Texture::tex_list_all;
  return nullptr;
}

const accessors::Static<int> kIntStatics[] = {
    {kClassCollision, 7, &CollisionPivots::pivots_exist},
    {kClassGlobal, 1, &Global::width},
    {kClassGlobal, 2, &Global::height},
    {kClassGlobal, 3, &Global::Mode},
    {kClassGlobal, 4, &Global::depth},
    {kClassGlobal, 5, &Global::rate},
    {kClassGlobal, 10, &Global::vbo_enabled},
    {kClassGlobal, 11, &Global::vbo_min_tris},
    {kClassGlobal, 12, &Global::Shadows_enabled},
    {kClassGlobal, 14, &Global::fog_enabled},
    {kClassGlobal, 17, &Global::alpha_enable},
    {kClassGlobal, 18, &Global::blend_mode},
    {kClassGlobal, 19, &Global::fx1},
    {kClassGlobal, 20, &Global::fx2},
    {kClassLight, 1, &Light::light_no},
    {kClassLight, 2, &Light::no_lights},
    {kClassLight, 3, &Light::max_lights},
    {kClassLight, 4, &Light::gl_light[0]},
    {kClassPick, 11, &Pick::picked_triangle},
    {kClassShadowObject, 11, &ShadowObject::parallel},
    {kClassShadowObject, 15, &ShadowObject::midStencilVal},
    {kClassTexture, 22, &Texture::AnIsoSupport},
};

const accessors::Static<float> kFloatStatics[] = {
    {kClassCamera, 26, &Camera::projected_x},
    {kClassCamera, 27, &Camera::projected_y},
    {kClassCamera, 28, &Camera::projected_z},
    {kClassEntity, 71, &Entity::tformed_x},
    {kClassEntity, 72, &Entity::tformed_y},
    {kClassEntity, 73, &Entity::tformed_z},
    {kClassGlobal, 6, &Global::ambient_red},
    {kClassGlobal, 7, &Global::ambient_green},
    {kClassGlobal, 8, &Global::ambient_blue},
    {kClassGlobal, 13, &Global::anim_speed},
    {kClassPick, 2, &Pick::picked_x},
    {kClassPick, 3, &Pick::picked_y},
    {kClassPick, 4, &Pick::picked_z},
    {kClassPick, 5, &Pick::picked_nx},
    {kClassPick, 6, &Pick::picked_ny},
    {kClassPick, 7, &Pick::picked_nz},
    {kClassPick, 8, &Pick::picked_time},
    {kClassShadowObject, 9, &ShadowObject::VolumeLength},
    {kClassShadowObject, 12, &ShadowObject::light_x},
    {kClassShadowObject, 13, &ShadowObject::light_y},
    {kClassShadowObject, 14, &ShadowObject::light_z},
    {kClassShadowObject, 16, &ShadowObject::ShadowRed},
    {kClassShadowObject, 17, &ShadowObject::ShadowGreen},
    {kClassShadowObject, 18, &ShadowObject::ShadowBlue},
    {kClassShadowObject, 19, &ShadowObject::ShadowAlpha},
    {kClassTerrain, 12, &Terrain::Roam_Detail},
    {kClassTexture, 23, &Texture::global_aniso},
};

// The pivots are read when asked for: they come and go with the collision step.
const accessors::Static<Pivot*> kPivotStatics[] = {
    {kClassCollision, 8, &CollisionPivots::piv1o},  {kClassCollision, 9, &CollisionPivots::piv1},
    {kClassCollision, 10, &CollisionPivots::piv11}, {kClassCollision, 11, &CollisionPivots::piv111},
    {kClassCollision, 12, &CollisionPivots::piv2o}, {kClassCollision, 13, &CollisionPivots::piv2},
    {kClassGlobal, 15, &Global::root_ent},
};

template <typename T>
T* held(T** address) {
  return address ? *address : nullptr;
}

}  // namespace

extern "C" {

int* StaticIntPtr(int code, int var) { return accessors::static_at(kIntStatics, code, var); }
float* StaticFloatPtr(int code, int var) { return accessors::static_at(kFloatStatics, code, var); }
char* StaticCharPtr(int code, int var) {
  return code == kClassShadowObject && var == 10 ? &ShadowObject::top_caps : nullptr;
}

Pivot* StaticPivotPtr(int code, int var) { return held(accessors::static_at(kPivotStatics, code, var)); }
Entity* StaticEntityPtr(int code, int var) { return code == kClassPick && var == 9 ? Pick::picked_ent : nullptr; }
Surface* StaticSurfacePtr(int code, int var) {
  return code == kClassPick && var == 10 ? Pick::picked_surface : nullptr;
}
Shader* StaticShaderPtr(int code, int var) {
  return code == kClassGlobal && var == 9 ? Global::ambient_shader : nullptr;
}
Camera* StaticCameraPtr(int code, int var) {
  return code == kClassGlobal && var == 16 ? Global::camera_in_use : nullptr;
}

int StaticListSize(int code, int list) {
  int entities = 0;
  if (with_entity_list(code, list, [&](auto& l) { entities = size_of(l.size()); })) return entities;
  if (code == kClassAction && list == 1) return size_of(Action::action_list.size());
  if (code == kClassBrush && list == 12) return size_of(Brush::brush_list.size());
  if (code == kClassCamera && list == 1) return size_of(Camera::cam_list.size());
  if (code == kClassLight && list == 5) return size_of(Light::light_list.size());
  if (code == kClassShadowObject && list == 1) return size_of(ShadowObject::shadow_list.size());
  if (code == kClassTerrain && list == 1) return size_of(Terrain::terrain_list.size());
  if (code == kClassTexture)
    if (std::vector<Texture*>* textures = texture_registry(list)) return size_of(textures->size());
  return 0;
}

Action* StaticListNextAction(int code, int list, int* cursor) {
  return code == kClassAction && list == 1 ? next_at(Action::action_list, cursor) : nullptr;
}
Brush* StaticListNextBrush(int code, int list, int* cursor) {
  return code == kClassBrush && list == 12 ? next_at(Brush::brush_list, cursor) : nullptr;
}
Camera* StaticListNextCamera(int code, int list, int* cursor) {
  return code == kClassCamera && list == 1 ? next_at(Camera::cam_list, cursor) : nullptr;
}
Entity* StaticListNextEntity(int code, int list, int* cursor) {
  Entity* next = nullptr;
  with_entity_list(code, list, [&](auto& entities) { next = next_at(entities, cursor); });
  return next;
}
Light* StaticListNextLight(int code, int list, int* cursor) {
  return code == kClassLight && list == 5 ? next_at(Light::light_list, cursor) : nullptr;
}
ShadowObject* StaticListNextShadowObject(int code, int list, int* cursor) {
  return code == kClassShadowObject && list == 1 ? next_at(ShadowObject::shadow_list, cursor) : nullptr;
}
Terrain* StaticListNextTerrain(int code, int list, int* cursor) {
  return code == kClassTerrain && list == 1 ? next_at(Terrain::terrain_list, cursor) : nullptr;
}
Texture* StaticListNextTexture(int code, int list, int* cursor) {
  std::vector<Texture*>* textures = code == kClassTexture ? texture_registry(list) : nullptr;
  return textures ? next_at(*textures, cursor) : nullptr;
}

void StaticListAddCamera(int list, Camera* cam) {
  if (list == 1) append(Camera::cam_list, cam);
}
void StaticListAddEntity(int list, Entity* ent) {
  with_entity_list(kClassEntity, list, [&](auto& entities) { append(entities, ent); });
}
void StaticListAddTexture(int list, Texture* tex) {
  if (std::vector<Texture*>* textures = texture_registry(list)) append(*textures, tex);
}
void StaticListRemoveCamera(int list, Camera* cam) {
  if (list == 1) remove_all(Camera::cam_list, cam);
}
void StaticListRemoveEntity(int list, Entity* ent) {
  with_entity_list(kClassEntity, list, [&](auto& entities) { remove_all(entities, ent); });
}
void StaticListRemoveTexture(int list, Texture* tex) {
  if (std::vector<Texture*>* textures = texture_registry(list)) remove_all(*textures, tex);
}
void* StaticTextureListPtr(int, int list) { return texture_registry(list); }

}  // extern "C"
