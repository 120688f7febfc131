// TShadowObject: binding a core shadow object and its caster's and volume's handles, the shadow
// registry's mirror and the forwards of the shadow commands.
#include "engine/objects/render/shadow.h"

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/camera.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/world/free_after_draw.h"

namespace {

using Registry = HandleRegistry;

}  // namespace

// These statics point at single values shared by all shadows, not at per-object fields. They stay
// null until InitGlobals has run, so nothing may read through them before that.
float* TShadowObject::VolumeLength = nullptr;
char* TShadowObject::top_caps = nullptr;
int* TShadowObject::parallel = nullptr;
float* TShadowObject::light_x = nullptr;
float* TShadowObject::light_y = nullptr;
float* TShadowObject::light_z = nullptr;
int* TShadowObject::midStencilVal = nullptr;
float* TShadowObject::ShadowRed = nullptr;
float* TShadowObject::ShadowGreen = nullptr;
float* TShadowObject::ShadowBlue = nullptr;
float* TShadowObject::ShadowAlpha = nullptr;

std::shared_ptr<TShadowObject> TShadowObject::CreateObject(ShadowObject* address) {
  if (!address) return nullptr;
  if (auto h = GetObject(address)) return h;
  auto h = std::make_shared<TShadowObject>();
  // The map entry and instance must both be set before InitFields: it returns at once on a null
  // instance, and it looks this handle up by address to put it into the shadow list's mirror.
  Registry::shad_map[address] = h;
  h->instance = address;
  h->InitFields();
  return h;
}

// Removes the map's reference alone; the mirror list and the handle's own fields are left as they
// are.
void TShadowObject::FreeObject(ShadowObject* address) { Registry::shad_map.erase(address); }
std::shared_ptr<TShadowObject> TShadowObject::GetObject(ShadowObject* address) {
  return find_handle<TShadowObject>(Registry::shad_map, address);
}
ShadowObject* TShadowObject::GetInstance(const std::shared_ptr<TShadowObject>& h) { return core_of(h); }

// Binds each static to the address of the core's own variable, so later reads and writes through
// it act on the core's value directly, with no copying back.
void TShadowObject::InitGlobals() {
  VolumeLength = StaticFloatPtr(kClassShadowObject, kShadowObjectVar_VolumeLength);
  top_caps = StaticCharPtr(kClassShadowObject, kShadowObjectVar_top_caps);
  parallel = StaticIntPtr(kClassShadowObject, kShadowObjectVar_parallel);
  light_x = StaticFloatPtr(kClassShadowObject, kShadowObjectVar_light_x);
  light_y = StaticFloatPtr(kClassShadowObject, kShadowObjectVar_light_y);
  light_z = StaticFloatPtr(kClassShadowObject, kShadowObjectVar_light_z);
  midStencilVal = StaticIntPtr(kClassShadowObject, kShadowObjectVar_midStencilVal);
  ShadowRed = StaticFloatPtr(kClassShadowObject, kShadowObjectVar_ShadowRed);
  ShadowGreen = StaticFloatPtr(kClassShadowObject, kShadowObjectVar_ShadowGreen);
  ShadowBlue = StaticFloatPtr(kClassShadowObject, kShadowObjectVar_ShadowBlue);
  ShadowAlpha = StaticFloatPtr(kClassShadowObject, kShadowObjectVar_ShadowAlpha);
}

void TShadowObject::InitFields() {
  // A handle whose object is gone has nothing to bind.
  if (!instance) return;
  bind_each(*this, instance, kShadowObjectCharFields, &ShadowObjectFieldCharPtr);
  cnt_tris = ShadowObjectFieldIntPtr(instance, kShadowObject_cnt_tris);
  // The caster is only looked up: Parent stays null if its mesh has no handle yet. The cast to
  // Entity matters because ent_map is keyed by the entity address.
  Parent = find_handle<TMesh>(Registry::ent_map,
                              static_cast<Entity*>(ShadowObjectFieldMeshPtr(instance, kShadowObject_Parent)));
  Mesh* volume = ShadowObjectFieldMeshPtr(instance, kShadowObject_ShadowMesh);
  ShadowMesh = find_handle<TMesh>(Registry::ent_map, static_cast<Entity*>(volume));
  // Unlike the caster, a volume mesh without a handle is given one here.
  if (!ShadowMesh) ShadowMesh = TMesh::CreateObject(volume);
  // Appended only after a mirror that had seen the whole registry; else read again, as the
  // registry may have changed without the mirror seeing it.
  if (!follow_append(Registry::shadow_list, Registry::shadow_list_id, kClassShadowObject, kShadowObjectList_shadow_list,
                     StaticListNextShadowObject, instance, GetObject(instance)))
    CopyList_(Registry::shadow_list);
  // Set last, so the commands guarded by exists do nothing on a handle that is not yet bound.
  exists = 1;
}

// Takes one step through the core's registry and appends that object's handle. The list is
// recognised by its address, so any list but the registry's own mirror is left alone, and an empty
// core registry returns before the cursor moves.
void TShadowObject::AddList_(HandleList<TShadowObject>& list) {
  if (&list != &Registry::shadow_list || StaticListSize(kClassShadowObject, kShadowObjectList_shadow_list) == 0) return;
  ShadowObject* s =
      StaticListNextShadowObject(kClassShadowObject, kShadowObjectList_shadow_list, &Registry::shadow_list_id);
  // The cursor has moved on even when the object has no handle and nothing is appended.
  if (auto h = GetObject(s)) list.push_back(h);
}

void TShadowObject::CopyList_(HandleList<TShadowObject>& list) {
  // Clearing comes before the address test, so a list other than the mirror ends up empty rather
  // than unchanged.
  list.clear();
  if (&list != &Registry::shadow_list) return;
  // Zero restarts the cursor that AddList_ shares; after the loop it has advanced once per core
  // entry. With three core shadows of which the second has no handle, the mirror holds two
  // handles, in core order, and the cursor has taken three steps.
  Registry::shadow_list_id = 0;
  const int n = StaticListSize(kClassShadowObject, kShadowObjectList_shadow_list);
  for (int i = 0; i < n; ++i)
    if (auto h = GetObject(
            StaticListNextShadowObject(kClassShadowObject, kShadowObjectList_shadow_list, &Registry::shadow_list_id)))
      list.push_back(h);
}

int TShadowObject::ResetShadow() {
  // Writes through the bound pointer, so the flag is cleared in the core object itself.
  if (exists && VCreated) *VCreated = 0;
  return 0;
}

// The is_static flag is reduced to 0 or 1 before it is narrowed, so no nonzero value is lost.
// CreateObject then binds the new shadow and brings the mirror up to date through InitFields.
std::shared_ptr<TShadowObject> TShadowObject::CreateShadow(const std::shared_ptr<TMesh>& mesh, int is_static) {
  if (!mesh) return nullptr;
  return CreateObject(CreateShadow_(mesh->mesh(), static_cast<unsigned char>(is_static != 0)));
}

int TShadowObject::FreeShadow() {
  // A true result means the call was taken over by free_after_draw, which gets this same method to
  // run; the core object must then be left untouched here.
  if (exists && free_after_draw(this, &TShadowObject::FreeShadow)) return 0;
  // The core's notices of the shadow object and of its volume mesh take both handles off the
  // handle side.
  if (exists) FreeShadow_(core_of(this));
  return 0;
}

// Needs no exists test, since the core call takes no object and does not depend on this handle.
int TShadowObject::ShadowInit() {
  ShadowInit_();
  return 0;
}

int TShadowObject::RemoveShadowfromMesh(const std::shared_ptr<TMesh>& mesh) {
  RemoveShadowfromMesh_(mesh ? mesh->mesh() : nullptr);
  // Reread only after the core call, so that the mirror reflects the registry as that call left
  // it. This handle's own instance plays no part; a null mesh is passed on as null.
  CopyList_(Registry::shadow_list);
  return 0;
}

// Forwards the camera alone: this handle's instance and exists are not consulted, so the call has
// the same effect from whichever handle it is made.
int TShadowObject::Update(const std::shared_ptr<TCamera>& cam) {
  ShadowObjectUpdate_(static_cast<Camera*>(core_of(cam)));
  return 0;
}
int TShadowObject::RenderVolume() {
  RenderVolume_();
  return 0;
}
int TShadowObject::UpdateAnim() {
  if (exists) UpdateAnim_(core_of(this));
  return 0;
}
// Acts on this handle's own core object, unlike ShadowInit, and so is skipped when exists is 0.
int TShadowObject::Init() {
  if (exists) ShadowObjectInit_(core_of(this));
  return 0;
}
int TShadowObject::InitShadow() {
  if (exists) InitShadow_(core_of(this));
  return 0;
}
int TShadowObject::UpdateCaster() {
  if (exists) UpdateCaster_(core_of(this));
  return 0;
}
int TShadowObject::ShadowRenderWorldZFail() {
  ShadowRenderWorldZFail_();
  return 0;
}
