// TCamera and TLight: binding core cameras and lights, the camera and light registry mirrors, the
// camera's fog and the lights' GL parameter tables.
#include "engine/objects/render/camera.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/light.h"
#include "engine/core/render/sprite.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/registry/handle_log.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/render/sprite.h"

namespace {

using Registry = HandleRegistry;


// A freed handle keeps only the old address, which may already belong to something else.
template <typename H>
auto live_core(const std::shared_ptr<H>& h) -> decltype(h->instance) {
  return h && h->exists ? h->instance : nullptr;
}
Camera* live_camera(const TCamera& cam) { return cam.exists ? static_cast<Camera*>(cam.instance) : nullptr; }

// Prefers the static that InitGlobals has bound and otherwise asks the core for the variable's
// address, so callers work whether or not InitGlobals has run.
int* bound_or_core(int* bound, int code, int var) { return bound ? bound : StaticIntPtr(code, var); }

// Lights GL can hold in the tables: never more rows than they have.
int table_rows() {
  const int* count = bound_or_core(TLight::no_lights, kClassLight, kLightVar_no_lights);
  // A missing or negative count gives 0 rows, and a count above kRows gives kRows, so the loops
  // over the light tables cannot index past their last row.
  return std::clamp(count ? *count : 0, 0, TLight::kRows);
}

}  // namespace

float* TCamera::projected_x = nullptr;
float* TCamera::projected_y = nullptr;
float* TCamera::projected_z = nullptr;

TCamera::TCamera() { log_handle_new(" New TCamera"); }
TCamera::~TCamera() { log_handle_del(" Del TCamera"); }

std::shared_ptr<TCamera> TCamera::CreateObject(Camera* address) { return create_entity_handle<TCamera>(address); }

// Points the three statics at the core's own variables rather than copying values, so a later
// projection in the core shows through them without another call.
void TCamera::InitGlobals() {
  projected_x = StaticFloatPtr(kClassCamera, kCameraVar_projected_x);
  projected_y = StaticFloatPtr(kClassCamera, kCameraVar_projected_y);
  projected_z = StaticFloatPtr(kClassCamera, kCameraVar_projected_z);
}

// The base class binds the entity's fields first, then the camera's own are bound from the same
// core object. The last step puts the handle into the camera mirror, which makes this method more
// than a plain binding of fields.
void TCamera::InitFields() {
  TEntity::InitFields();
  auto* cam = static_cast<Camera*>(instance);
  bind_each(*this, cam, kCameraCharFields, &CameraFieldCharPtr);
  bind_each(*this, cam, kCameraIntFields, &CameraFieldIntPtr);
  bind_each(*this, cam, kCameraFloatFields, &CameraFieldFloatPtr);
  mod_mat = CameraFieldFloatPtr(cam, kCamera_mod_mat);
  proj_mat = CameraFieldFloatPtr(cam, kCamera_proj_mat);
  Viewport = CameraFieldIntPtr(cam, kCamera_Viewport);
  frustum = CameraFieldFloatPtr(cam, kCamera_frustum);
  // The short road avoids reading the whole registry for each new camera. With 3 cameras in the
  // registry and the cursor at 2, the third must be this one: it joins at the end and the cursor
  // becomes 3. With the cursor at 1, or another camera in last place, follow_append changes
  // nothing and the mirror is rebuilt.
  if (!follow_append(Registry::cam_list, Registry::cam_list_id, kClassCamera, kCameraList_cam_list,
                     StaticListNextCamera, cam, std::static_pointer_cast<TCamera>(shared_from_this())))
    CopyList_(Registry::cam_list);
}

// Consumes one registry element, the one at the cursor. The cursor moves on even when that camera
// has no handle and nothing is added, because it counts registry elements and not mirror entries.
// A list other than the camera mirror, or an empty registry, leaves everything as it was.
void TCamera::AddList_(HandleList<TCamera>& list) {
  if (&list != &Registry::cam_list || StaticListSize(kClassCamera, kCameraList_cam_list) == 0) return;
  Camera* cam = StaticListNextCamera(kClassCamera, kCameraList_cam_list, &Registry::cam_list_id);
  if (auto h = find_handle<TCamera>(Registry::ent_map, static_cast<Entity*>(cam))) list.push_back(h);
}

// Rebuilds the mirror from the registry. Note the order of the first two lines: whatever list is
// passed gets emptied, but only the camera mirror is filled again.
void TCamera::CopyList_(HandleList<TCamera>& list) {
  list.clear();
  if (&list != &Registry::cam_list) return;
  // Reading starts at element 0 and takes n steps, so the cursor ends at the registry's size,
  // which is what follow_append needs to recognise the next append.
  Registry::cam_list_id = 0;
  const int n = StaticListSize(kClassCamera, kCameraList_cam_list);
  for (int i = 0; i < n; ++i) {
    Camera* cam = StaticListNextCamera(kClassCamera, kCameraList_cam_list, &Registry::cam_list_id);
    // The entity map is keyed by the entity's address, so the pointer is converted to Entity*
    // before it becomes an untyped key. Cameras without a handle are skipped, which can leave the
    // mirror shorter than the registry.
    if (auto h = find_handle<TCamera>(Registry::ent_map, static_cast<Entity*>(cam))) list.push_back(h);
  }
}

void TCamera::FollowFrameOrder() {
  // The mirror holds the wrapped cameras in registry order, so the same stable sort of it gives the
  // registry's new order of them.
  auto& list = Registry::cam_list;
  // Higher order values come first, and equal ones keep their places: orders 1, 3, 1 become 3, 1,
  // 1 with the two 1s in their former sequence. An unstable sort could swap these and part the
  // mirror from the registry. The cursor stays valid because the number of elements does not
  // change.
  std::stable_sort(list.begin(), list.end(), [](const std::shared_ptr<TCamera>& a, const std::shared_ptr<TCamera>& b) {
    return *a->order > *b->order;
  });
}

// Takes out the shared references to this handle that belong to cameras in particular. The cursor
// is left alone, since it counts core elements and not handles, and camera_in_use is cleared only
// if it names this very camera.
void TCamera::detach_own() {
  list_remove(Registry::cam_list, this);
  if (TGlobal3D::camera_in_use.get() == this) TGlobal3D::camera_in_use = nullptr;
}

void TCamera::FreeEntity() { TEntity::FreeEntity(); }

// Gives null when this handle has no core object to copy. Otherwise the core copies the whole
// subtree under the given parent, and the handles follow: first the copied camera's, then those of
// its descendants. The pick list is brought up to date last, when the copies already have handles
// for it to find.
std::shared_ptr<TEntity> TCamera::CopyEntity(const std::shared_ptr<TEntity>& parent_ent) {
  if (!core_of(this)) return nullptr;
  auto copy = CreateObject(static_cast<Camera*>(CopyEntity_(core_of(this), core_of(parent_ent))));
  wrap_copied_descendants(copy);
  TPick::FollowAppends_();  // the copy and its descendants' copies may have joined the pickables
  return copy;
}

// The core does the work here and in the similar wrappers below; the 0 they return is fixed and
// does not report success.
int TCamera::Update() {
  CameraUpdate_(static_cast<Camera*>(core_of(this)));
  return 0;
}

int TCamera::Render() {
  CameraRender_(static_cast<Camera*>(core_of(this)));
  return 0;
}

// Acts only for the camera mirror; with another list the core registry is not touched either. The
// rebuild afterwards gives one mirror entry for each registry entry that has a handle, so a camera
// added twice stands in the mirror twice.
int TCamera::CameraListAdd(HandleList<TCamera>& list) {
  if (&list != &Registry::cam_list) return 0;
  StaticListAddCamera(kCameraList_cam_list, static_cast<Camera*>(core_of(this)));
  CopyList_(list);
  return 0;
}

// The core takes out every entry of the camera, so the mirror is rebuilt rather than counted down.
int TCamera::CameraListRemove(HandleList<TCamera>& list) {
  if (&list != &Registry::cam_list) return 0;
  StaticListRemoveCamera(kCameraList_cam_list, static_cast<Camera*>(core_of(this)));
  CopyList_(list);
  return 0;
}

// Sends this camera's fog settings to GL's fixed-function state, so a GL context must be current.
// The check for a core object comes first because the fog members read below are pointers bound to
// that object's fields.
int TCamera::UpdateFog() {
  if (!core_of(this)) return 0;
  const int* fog = bound_or_core(TGlobal3D::fog_enabled, kClassGlobal, kGlobalVar_fog_enabled);
  // Only the value 1 turns fog on. Any other value, or no pointer at all, takes the other branch,
  // which switches off fog that an earlier camera may have left enabled.
  if (fog && *fog == 1) {
    glEnable(GL_FOG);
    // Linear mode is the one that uses the start and end distances: with a range of 10 to 50, a
    // point at distance 30 is half fog.
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, *fog_range_near);
    glFogf(GL_FOG_END, *fog_range_far);
    // GL reads four floats for the fog colour while the camera holds three, so alpha is filled in
    // as 1.
    const float colour[4] = {*fog_r, *fog_g, *fog_b, 1.0f};
    glFogfv(GL_FOG_COLOR, colour);
  } else {
    glDisable(GL_FOG);
  }
  return 0;
}

// The newest camera becomes the one in use, replacing whichever was there before. The shared
// pointer stored here also keeps the handle alive until another takes its place or detach_own
// clears it.
std::shared_ptr<TCamera> TCamera::CreateCamera(const std::shared_ptr<TEntity>& parent_ent) {
  auto cam = CreateObject(CreateCamera_(core_of(parent_ent)));
  TGlobal3D::camera_in_use = cam;
  return cam;
}

int TCamera::CameraViewport(int x, int y, int width, int height) {
  CameraViewport_(static_cast<Camera*>(core_of(this)), x, y, width, height);
  return 0;
}
int TCamera::CameraClsColor(float r, float g, float b) {
  CameraClsColor_(static_cast<Camera*>(core_of(this)), r, g, b);
  return 0;
}
int TCamera::CameraClsMode(int cls_color_value, int cls_zbuffer_value) {
  CameraClsMode_(static_cast<Camera*>(core_of(this)), cls_color_value, cls_zbuffer_value);
  return 0;
}
int TCamera::CameraRange(float near_range, float far_range) {
  CameraRange_(static_cast<Camera*>(core_of(this)), near_range, far_range);
  return 0;
}
int TCamera::CameraZoom(float zoom_value) {
  CameraZoom_(static_cast<Camera*>(core_of(this)), zoom_value);
  return 0;
}
int TCamera::CameraProjMode(int mode) {
  CameraProjMode_(static_cast<Camera*>(core_of(this)), mode);
  return 0;
}
// The core answers with its own entity pointer, which GetObject turns into the handle that callers
// work with.
std::shared_ptr<TEntity> TCamera::CameraPick(float x, float y) {
  return GetObject(CameraPick_(static_cast<Camera*>(core_of(this)), x, y));
}
int TCamera::CameraFogMode(int mode) {
  CameraFogMode_(static_cast<Camera*>(core_of(this)), mode);
  return 0;
}
int TCamera::CameraFogColor(float r, float g, float b) {
  CameraFogColor_(static_cast<Camera*>(core_of(this)), r, g, b);
  return 0;
}
int TCamera::CameraFogRange(float near_range, float far_range) {
  CameraFogRange_(static_cast<Camera*>(core_of(this)), near_range, far_range);
  return 0;
}
int TCamera::CameraProject(float x, float y, float z) {
  CameraProject_(static_cast<Camera*>(core_of(this)), x, y, z);
  return 0;
}
// These three ask the core directly and do not go through projected_x and its fellows, so they do
// not depend on InitGlobals having run.
float TCamera::ProjectedX() { return ProjectedX_(); }
float TCamera::ProjectedY() { return ProjectedY_(); }
float TCamera::ProjectedZ() { return ProjectedZ_(); }
int TCamera::EntityInView(const std::shared_ptr<TEntity>& ent) {
  return EntityInView_(core_of(ent), static_cast<Camera*>(core_of(this)));
}
int TCamera::ExtractFrustum() {
  ExtractFrustum_(static_cast<Camera*>(core_of(this)));
  return 0;
}
float TCamera::EntityInFrustum(const std::shared_ptr<TEntity>& ent) {
  return EntityInFrustum_(static_cast<Camera*>(core_of(this)), core_of(ent));
}
// Both handles go through the exists check, so a freed camera or sprite reaches the core as null
// and not as its old address.
int TCamera::UpdateSprite(const std::shared_ptr<TSprite>& sprite) {
  UpdateSprite_(live_camera(*this), static_cast<Sprite*>(live_core(sprite)));
  return 0;
}
int TCamera::AddTransformedSpriteToSurface(const std::shared_ptr<TSprite>& sprite,
                                           const std::shared_ptr<TSurface>& surf) {
  // The core call takes no camera; this handle serves only as a condition, and a freed camera adds
  // nothing to the surface.
  if (live_camera(*this)) AddTransformedSpriteToSurface_(static_cast<Sprite*>(live_core(sprite)), live_core(surf));
  return 0;
}
int TCamera::RenderListAdd(const std::shared_ptr<TMesh>& mesh) {
  // As with the sprite call above, the camera only decides whether the call happens. The mesh is
  // passed by its live address, or as null once it has been freed.
  if (live_camera(*this)) RenderListAdd_(static_cast<Mesh*>(live_core(mesh)));
  return 0;
}
int TCamera::accPerspective(float fovy, float aspect, float near_dist, float far_dist, float pixdx, float pixdy,
                            float eyedx, float eyedy, float focus) {
  accPerspective_(live_camera(*this), fovy, aspect, near_dist, far_dist, pixdx, pixdy, eyedx, eyedy, focus);
  return 0;
}
int TCamera::accFrustum(float left, float right, float bottom, float top, float near_dist, float far_dist,
                        float pixdx, float pixdy, float eyedx, float eyedy, float focus) {
  accFrustum_(live_camera(*this), left, right, bottom, top, near_dist, far_dist, pixdx, pixdy, eyedx, eyedy, focus);
  return 0;
}
int TCamera::UpdateProjMatrix() {
  UpdateProjMatrix_(static_cast<Camera*>(core_of(this)));
  return 0;
}
// The camera that counts is the argument; the handle the method is called on plays no part.
int TCamera::UpdateEntityRender(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam) {
  UpdateEntityRender_(core_of(ent), static_cast<Camera*>(core_of(cam)));
  return 0;
}

// Null until InitGlobals binds them. GetLightValues and SetLightValues work before that too, since
// table_rows can get the count from the core.
int* TLight::light_no = nullptr;
int* TLight::no_lights = nullptr;
int* TLight::max_lights = nullptr;
int* TLight::gl_light = nullptr;
// Row i of each table belongs to GL_LIGHT0 + i. The row widths are the number of floats GL moves
// for that parameter: four for colours and position, three for the spot direction, one for the
// rest. GL is given only a bare pointer, so a narrower row would be overrun on reading.
float TLight::ambient[kRows][4] = {};
float TLight::diffuse[kRows][4] = {};
float TLight::specular[kRows][4] = {};
float TLight::position[kRows][4] = {};
float TLight::spotDirection[kRows][3] = {};
float TLight::spotExponent[kRows][1] = {};
float TLight::spotCutoff[kRows][1] = {};
float TLight::constantAtt[kRows][1] = {};
float TLight::linearAtt[kRows][1] = {};
float TLight::quadraticAtt[kRows][1] = {};

TLight::TLight() { log_handle_new(" New TLight"); }
TLight::~TLight() { log_handle_del(" Del TLight"); }

std::shared_ptr<TLight> TLight::CreateObject(Light* address) { return create_entity_handle<TLight>(address); }

// Binds to the core's variables themselves, so the light count that table_rows reads through
// no_lights follows the core's changes.
void TLight::InitGlobals() {
  light_no = StaticIntPtr(kClassLight, kLightVar_light_no);
  no_lights = StaticIntPtr(kClassLight, kLightVar_no_lights);
  max_lights = StaticIntPtr(kClassLight, kLightVar_max_lights);
  gl_light = StaticIntPtr(kClassLight, kLightVar_gl_light);
}

// Works as the camera's does: entity fields, then the light's own, then a place in the light
// mirror.
void TLight::InitFields() {
  TEntity::InitFields();
  auto* light = static_cast<Light*>(instance);
  bind_each(*this, light, kLightCharFields, &LightFieldCharPtr);
  bind_each(*this, light, kLightFloatFields, &LightFieldFloatPtr);
  // A light that is the one new element at the registry's end is appended with the cursor moved
  // past it; in any other case the whole mirror is read again.
  if (!follow_append(Registry::light_list, Registry::light_list_id, kClassLight, kLightList_light_list,
                     StaticListNextLight, light, std::static_pointer_cast<TLight>(shared_from_this())))
    CopyList_(Registry::light_list);
}

// Takes the single light at the cursor and steps over it, whether or not it has a handle to add.
// Lists other than the light mirror are ignored.
void TLight::AddList_(HandleList<TLight>& list) {
  if (&list != &Registry::light_list || StaticListSize(kClassLight, kLightList_light_list) == 0) return;
  Light* light = StaticListNextLight(kClassLight, kLightList_light_list, &Registry::light_list_id);
  if (auto h = find_handle<TLight>(Registry::ent_map, static_cast<Entity*>(light))) list.push_back(h);
}

// Empties whichever list it is given, but refills only the light mirror, in registry order and
// without lights that have no handle. Afterwards the cursor equals the registry's size.
void TLight::CopyList_(HandleList<TLight>& list) {
  list.clear();
  if (&list != &Registry::light_list) return;
  Registry::light_list_id = 0;
  const int n = StaticListSize(kClassLight, kLightList_light_list);
  for (int i = 0; i < n; ++i) {
    Light* light = StaticListNextLight(kClassLight, kLightList_light_list, &Registry::light_list_id);
    if (auto h = find_handle<TLight>(Registry::ent_map, static_cast<Entity*>(light))) list.push_back(h);
  }
}

// Removes every occurrence of this handle from the mirror and leaves the cursor as it is, because
// that counts core elements.
void TLight::detach_own() { list_remove(Registry::light_list, this); }

void TLight::FreeEntity() { TEntity::FreeEntity(); }

// Null without a core object. The copied light gets its handle before the descendants are wrapped,
// and the pick list follows only when all of that is done.
std::shared_ptr<TEntity> TLight::CopyEntity(const std::shared_ptr<TEntity>& parent_ent) {
  if (!core_of(this)) return nullptr;
  auto copy = CreateObject(static_cast<Light*>(CopyEntity_(core_of(this), core_of(parent_ent))));
  wrap_copied_descendants(copy);
  TPick::FollowAppends_();  // the copy and its descendants' copies may have joined the pickables
  return copy;
}

int TLight::Update() {
  LightUpdate_(static_cast<Light*>(core_of(this)));
  return 0;
}

// Leaves every row at zero, which is not GL's own default state. Calling SetLightValues straight
// afterwards would send those zeros to GL, so the rows in use need filling first, by
// GetLightValues or by direct writes.
void TLight::ClearTables() {
  for (int i = 0; i < kRows; ++i) {
    std::fill(std::begin(ambient[i]), std::end(ambient[i]), 0.0f);
    std::fill(std::begin(diffuse[i]), std::end(diffuse[i]), 0.0f);
    std::fill(std::begin(specular[i]), std::end(specular[i]), 0.0f);
    std::fill(std::begin(position[i]), std::end(position[i]), 0.0f);
    std::fill(std::begin(spotDirection[i]), std::end(spotDirection[i]), 0.0f);
    spotExponent[i][0] = spotCutoff[i][0] = constantAtt[i][0] = linearAtt[i][0] = quadraticAtt[i][0] = 0.0f;
  }
}

// Copies GL's present light state into the tables, one row per light up to table_rows(). It needs
// a current GL context and leaves rows beyond the count untouched, so they keep older values.
int TLight::GetLightValues() {
  for (int i = 0; i < table_rows(); ++i) {
    // GL numbers its lights consecutively, so row 3 pairs with GL_LIGHT0 + 3, which is GL_LIGHT3.
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
    glGetLightfv(light, GL_AMBIENT, ambient[i]);
    glGetLightfv(light, GL_DIFFUSE, diffuse[i]);
    glGetLightfv(light, GL_SPECULAR, specular[i]);
    glGetLightfv(light, GL_POSITION, position[i]);
    glGetLightfv(light, GL_SPOT_DIRECTION, spotDirection[i]);
    glGetLightfv(light, GL_SPOT_EXPONENT, spotExponent[i]);
    glGetLightfv(light, GL_SPOT_CUTOFF, spotCutoff[i]);
    glGetLightfv(light, GL_CONSTANT_ATTENUATION, constantAtt[i]);
    glGetLightfv(light, GL_LINEAR_ATTENUATION, linearAtt[i]);
    glGetLightfv(light, GL_QUADRATIC_ATTENUATION, quadraticAtt[i]);
  }
  return 0;
}

// The reverse of GetLightValues, with the same pairing of rows and lights. It sets parameters
// only; no light is enabled or disabled here.
int TLight::SetLightValues() {
  for (int i = 0; i < table_rows(); ++i) {
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
    glLightfv(light, GL_AMBIENT, ambient[i]);
    glLightfv(light, GL_DIFFUSE, diffuse[i]);
    glLightfv(light, GL_SPECULAR, specular[i]);
    // GL transforms the position, and the spot direction after it, by the modelview matrix current
    // at this call, while GetLightValues reads both back already transformed. Values that were
    // read and are written again therefore describe the same light only under an identity
    // modelview matrix.
    glLightfv(light, GL_POSITION, position[i]);
    glLightfv(light, GL_SPOT_DIRECTION, spotDirection[i]);
    glLightfv(light, GL_SPOT_EXPONENT, spotExponent[i]);
    glLightfv(light, GL_SPOT_CUTOFF, spotCutoff[i]);
    glLightfv(light, GL_CONSTANT_ATTENUATION, constantAtt[i]);
    glLightfv(light, GL_LINEAR_ATTENUATION, linearAtt[i]);
    glLightfv(light, GL_QUADRATIC_ATTENUATION, quadraticAtt[i]);
  }
  return 0;
}

// The type goes to the core unchanged. Unlike CreateCamera, this records no light as the current
// one; the new light is reached through the returned handle and the registry mirror.
std::shared_ptr<TLight> TLight::CreateLight(int type, const std::shared_ptr<TEntity>& parent_ent) {
  return CreateObject(CreateLight_(type, core_of(parent_ent)));
}

// This setter and the two after it change the core light only. The GL tables above are not updated
// by them.
int TLight::LightRange(float range) {
  LightRange_(static_cast<Light*>(core_of(this)), range);
  return 0;
}
int TLight::LightColor(float r, float g, float b) {
  LightColor_(static_cast<Light*>(core_of(this)), r, g, b);
  return 0;
}
int TLight::LightConeAngles(float inner, float outer) {
  LightConeAngles_(static_cast<Light*>(core_of(this)), inner, outer);
  return 0;
}
