// The object layer's start-up: empty maps and mirrors, the settings' defaults, null static
// pointers, and the connection to the core's freed-object notice.
#include "engine/objects/registry/module.h"

#include "engine/core/scene/global.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/world/hardware_info.h"
#include "engine/objects/material/image_loader.h"
#include "engine/objects/motion/particles.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/render/shadow.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/readers/mesh_loader.h"

namespace {

// Set before any start-up step runs and not set back to false here, so a second call of
// InitEngineModule returns at once and cannot empty maps that are already in use.
bool started = false;

// Null stands for "not bound yet" in these statics: bound_or_core in camera.cpp, for one, asks the
// core for the light count while TLight::no_lights is null.
void clear_static_pointers() {
  TEntity::tformed_x = TEntity::tformed_y = TEntity::tformed_z = nullptr;
  TCamera::projected_x = TCamera::projected_y = TCamera::projected_z = nullptr;
  TLight::light_no = TLight::no_lights = TLight::max_lights = TLight::gl_light = nullptr;
  // The array holds the addresses of the static pointers, so the loop nulls the pointers
  // themselves and writes nothing to the floats they may point at.
  float** picked[] = {&TPick::picked_x,  &TPick::picked_y,  &TPick::picked_z,   &TPick::picked_nx,
                      &TPick::picked_ny, &TPick::picked_nz, &TPick::picked_time};
  for (float** p : picked) *p = nullptr;
  TPick::picked_triangle = nullptr;
  TPick::picked_ent = nullptr;
  TPick::picked_surface = nullptr;
  float** shadow_floats[] = {&TShadowObject::VolumeLength, &TShadowObject::light_x,     &TShadowObject::light_y,
                             &TShadowObject::light_z,      &TShadowObject::ShadowRed,   &TShadowObject::ShadowGreen,
                             &TShadowObject::ShadowBlue,   &TShadowObject::ShadowAlpha};
  for (float** p : shadow_floats) *p = nullptr;
  TShadowObject::top_caps = nullptr;
  TShadowObject::parallel = TShadowObject::midStencilVal = nullptr;
  TTexture::AnIsoSupport = nullptr;
  TTexture::global_aniso = nullptr;
}

}  // namespace

int InitEngineModule() {
  if (started) return 0;
  started = true;
  core_startup();
  clear_static_pointers();
  TGlobal3D::SetDefaults();
  THardwareInfo::Reset();
  // The maps, mirrors and cursors are emptied before subscribe_to_core_frees connects the notice,
  // so the first free reported finds them in their start state.
  HandleRegistry::Reset();
  TLight::ClearTables();
  subscribe_to_core_frees();
  InitTextureLoaderChain();
  RegisterMeshLoaders();
  use_platform_random_for_particles();
  return 0;
}
