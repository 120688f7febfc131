// The camera, light and sprite commands: forwards to their handles, and the projection results.
#include "engine/core/flat/flat.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/entity.h"
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/commands/load_failure.h"
#include "engine/objects/tarnel.h"

using commands::call;
using commands::made_under;
using commands::set;

// Forwards the camera, light and sprite commands to their handles. Creating commands go through
// made_under, which puts the parent last in the arguments and makes the object at the root when
// the parent is Null or freed, as none of these kinds refuses a freed parent. Commands on an
// existing object go through call, which passes on the method's result, or through set, which
// gives 0 whatever the method returns; both skip a Null or freed receiver.
std::shared_ptr<TCamera> CreateCamera(const Ent& parent) { return made_under(parent, &TCamera::CreateCamera); }
// The three projection results name no camera: they are read straight from the core, not from a
// handle.
float ProjectedX() { return ProjectedX_(); }
float ProjectedY() { return ProjectedY_(); }
float ProjectedZ() { return ProjectedZ_(); }
// The camera is the receiver although the entity comes first, so a Null or freed camera gives 0
// whatever the entity is; ent itself is not checked here.
int EntityInView(const Ent& ent, const std::shared_ptr<TCamera>& cam) { return call(cam, &TCamera::EntityInView, ent); }
float* CameraProjMatrix(const std::shared_ptr<TCamera>& cam) {
  // For a Null or freed camera live gives null, the cast keeps it null, and the core function is
  // still called with it.
  return CameraProjMatrix_(dynamic_cast<Camera*>(commands::live(cam)));
}
std::shared_ptr<TLight> CreateLight(int type, const Ent& parent) {
  return made_under(parent, &TLight::CreateLight, type);
}
int CameraViewport(const std::shared_ptr<TCamera>& cam, int x, int y, int width, int height) {
  return call(cam, &TCamera::CameraViewport, x, y, width, height);
}
int CameraClsColor(const std::shared_ptr<TCamera>& cam, float red, float green, float blue) {
  return call(cam, &TCamera::CameraClsColor, red, green, blue);
}
int CameraClsMode(const std::shared_ptr<TCamera>& cam, int cls_color, int cls_zbuffer) {
  return call(cam, &TCamera::CameraClsMode, cls_color, cls_zbuffer);
}
int CameraRange(const std::shared_ptr<TCamera>& cam, float near_range, float far_range) {
  return call(cam, &TCamera::CameraRange, near_range, far_range);
}
int CameraZoom(const std::shared_ptr<TCamera>& cam, float zoom) { return call(cam, &TCamera::CameraZoom, zoom); }
int CameraProjMode(const std::shared_ptr<TCamera>& cam, int mode) { return call(cam, &TCamera::CameraProjMode, mode); }
int CameraFogMode(const std::shared_ptr<TCamera>& cam, int mode) { return call(cam, &TCamera::CameraFogMode, mode); }
int CameraFogColor(const std::shared_ptr<TCamera>& cam, float red, float green, float blue) {
  return call(cam, &TCamera::CameraFogColor, red, green, blue);
}
int CameraFogRange(const std::shared_ptr<TCamera>& cam, float near_range, float far_range) {
  return call(cam, &TCamera::CameraFogRange, near_range, far_range);
}
int CameraProject(const std::shared_ptr<TCamera>& cam, float x, float y, float z) {
  return call(cam, &TCamera::CameraProject, x, y, z);
}
// Without a live camera no pick runs, so the Null returned here leaves the last pick's results as
// they were.
Ent CameraPick(const std::shared_ptr<TCamera>& cam, float x, float y) { return call(cam, &TCamera::CameraPick, x, y); }
int LightColor(const std::shared_ptr<TLight>& light, float red, float green, float blue) {
  return call(light, &TLight::LightColor, red, green, blue);
}
int LightRange(const std::shared_ptr<TLight>& light, float range) { return call(light, &TLight::LightRange, range); }
int LightConeAngles(const std::shared_ptr<TLight>& light, float inner, float outer) {
  return call(light, &TLight::LightConeAngles, inner, outer);
}

SpriteH CreateSprite(const Ent& parent) { return made_under(parent, &TSprite::CreateSprite); }
// A sprite comes back whether or not its texture loads; without one it is reported.
SpriteH LoadSprite(const std::string& file, int flags, const Ent& parent) {
  // The method is called as LoadSprite(file, flags, parent), with the parent that made_under
  // settled on.
  SpriteH sprite = made_under(parent, &TSprite::LoadSprite, file, flags);
  // A sprite's texture sits in slot 0 of its entity's brush; the core pointer is tested before
  // that slot is read.
  if (Entity* core = core_of(sprite); core && !core->brush.tex[0]) {
    commands::LogFailedLoad("LoadSprite", file, commands::ImageFailure(file) + "; the sprite has no texture");
  }
  return sprite;
}
// There is no parent to check here, so made_under is not needed.
SpriteH NewSprite() { return TSprite::NewSprite(); }
int RotateSprite(const SpriteH& sprite, float angle) { return set(sprite, &TSprite::RotateSprite, angle); }
int ScaleSprite(const SpriteH& sprite, float x, float y) { return set(sprite, &TSprite::ScaleSprite, x, y); }
int HandleSprite(const SpriteH& sprite, float x, float y) { return set(sprite, &TSprite::HandleSprite, x, y); }
int SpriteViewMode(const SpriteH& sprite, int mode) { return set(sprite, &TSprite::SpriteViewMode, mode); }
int SpriteRenderMode(const SpriteH& sprite, int mode) { return set(sprite, &TSprite::SpriteRenderMode, mode); }
