// Flat functions of cameras, the steps of a camera pass, lights and sprites.
#include "engine/core/render/camera.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/draw_hold.h"
#include "engine/core/render/light.h"
#include "engine/core/collision/pick.h"
#include "engine/core/render/sprite.h"

extern "C" {

// Exposes cameras, lights and sprites as functions with C linkage, so that callers need no C++
// classes, methods or name mangling. An object is made by a create, new or load call, and its
// pointer is then passed as the first argument of the calls that change it. The void functions
// test their object pointers and do nothing when one is null, while the queries answer 0 or null
// instead. A parent is forwarded unchecked, null included. The exception to plain forwarding is
// CameraRender_, which also asks draw_hold whether a draw is already running.
Camera* CreateCamera_(Entity* parent) { return Camera::CreateCamera(parent); }
void CameraViewport_(Camera* cam, int x, int y, int width, int height) {
  if (cam) cam->CameraViewport(x, y, width, height);
}
void CameraClsColor_(Camera* cam, float red, float green, float blue) {
  if (cam) cam->CameraClsColor(red, green, blue);
}
void CameraFogColor_(Camera* cam, float red, float green, float blue) {
  if (cam) cam->CameraFogColor(red, green, blue);
}
void CameraClsMode_(Camera* cam, int cls_color, int cls_zbuffer) {
  if (cam) cam->CameraClsMode(cls_color, cls_zbuffer);
}
void CameraRange_(Camera* cam, float near_range, float far_range) {
  if (cam) cam->CameraRange(near_range, far_range);
}
void CameraFogRange_(Camera* cam, float near_range, float far_range) {
  if (cam) cam->CameraFogRange(near_range, far_range);
}
void CameraZoom_(Camera* cam, float zoom) {
  if (cam) cam->CameraZoom(zoom);
}
void CameraProjMode_(Camera* cam, int mode) {
  if (cam) cam->CameraProjMode(mode);
}
void CameraFogMode_(Camera* cam, int mode) {
  if (cam) cam->CameraFogMode(mode);
}
void CameraProject_(Camera* cam, float x, float y, float z) {
  if (cam) cam->CameraProject(x, y, z);
}
// The camera is tested here because Pick::CameraPick is a static call that receives it as an
// argument. A null result therefore also covers the case of no camera.
Entity* CameraPick_(Camera* cam, float x, float y) { return cam ? Pick::CameraPick(cam, x, y) : nullptr; }
float* CameraProjMatrix_(Camera* cam) { return cam ? cam->CameraProjMatrix() : nullptr; }
void CameraUpdate_(Camera* cam) {
  if (cam) cam->Update();
}
// A call made while a draw is under way is dropped, not queued: nothing here runs it later, so the
// caller has to ask again once the draw has ended.
void CameraRender_(Camera* cam) {
  // A render from inside a draw would rebuild the render list and the camera in use under it.
  if (cam && !draw_hold::under_way()) cam->Render();
}
void ExtractFrustum_(Camera* cam) {
  if (cam) cam->ExtractFrustum();
}
// With either pointer null the answer is 0, so a caller that must tell a missing object from a
// real result of 0 has to test its pointers first.
float EntityInFrustum_(Camera* cam, Entity* ent) { return cam && ent ? cam->EntityInFrustum(ent) : 0; }
void UpdateProjMatrix_(Camera* cam) {
  if (cam) cam->UpdateProjMatrix();
}
void accPerspective_(Camera* cam, float fovy, float aspect, float near_dist, float far_dist, float pixdx, float pixdy,
                     float eyedx, float eyedy, float focus) {
  if (cam) cam->accPerspective(fovy, aspect, near_dist, far_dist, pixdx, pixdy, eyedx, eyedy, focus);
}
void accFrustum_(Camera* cam, float left, float right, float bottom, float top, float near_dist, float far_dist,
                 float pixdx, float pixdy, float eyedx, float eyedy, float focus) {
  if (cam) cam->accFrustum(left, right, bottom, top, near_dist, far_dist, pixdx, pixdy, eyedx, eyedy, focus);
}

// The entity comes first and the camera second, the reverse of UpdateSprite_. Both are needed, and
// with one missing the entity is left as it was.
void UpdateEntityRender_(Entity* ent, Camera* cam) {
  if (ent && cam) Camera::UpdateEntityRender(ent, cam);
}
void RenderListAdd_(Mesh* mesh) {
  if (mesh) Camera::RenderListAdd(mesh);
}
void UpdateSprite_(Camera* cam, Sprite* sprite) {
  if (cam && sprite) cam->UpdateSprite(sprite);
}
// This goes to a static method of Camera, so no camera is passed, unlike UpdateSprite_, which
// works through one.
void AddTransformedSpriteToSurface_(Sprite* sprite, Surface* surf) {
  if (sprite && surf) Camera::AddTransformedSpriteToSurface(sprite, surf);
}

Light* CreateLight_(int type, Entity* parent) { return Light::CreateLight(type, parent); }
void LightRange_(Light* light, float range) {
  if (light) light->LightRange(range);
}
void LightColor_(Light* light, float red, float green, float blue) {
  if (light) light->LightColor(red, green, blue);
}
void LightConeAngles_(Light* light, float inner, float outer) {
  if (light) light->LightConeAngles(inner, outer);
}
void LightUpdate_(Light* light) {
  if (light) light->Update();
}

Sprite* NewSprite_(void) { return Sprite::NewSprite(); }
Sprite* CreateSprite_(Entity* parent) { return Sprite::CreateSprite(parent); }
// The file name is tested before the loader sees it. The flags and the parent go through as given.
Sprite* LoadSprite_(const char* file, int flags, Entity* parent) {
  return file ? Sprite::LoadSprite(file, flags, parent) : nullptr;
}
void RotateSprite_(Sprite* sprite, float angle) {
  if (sprite) sprite->RotateSprite(angle);
}
void ScaleSprite_(Sprite* sprite, float x, float y) {
  if (sprite) sprite->ScaleSprite(x, y);
}
void HandleSprite_(Sprite* sprite, float x, float y) {
  if (sprite) sprite->HandleSprite(x, y);
}
void SpriteViewMode_(Sprite* sprite, int mode) {
  if (sprite) sprite->SpriteViewMode(mode);
}
void SpriteRenderMode_(Sprite* sprite, int mode) {
  if (sprite) sprite->SpriteRenderMode(mode);
}
void SpriteTexCoords_(Sprite* sprite, int x, int y, int width, int height, int tex_width, int tex_height,
                      int coord_set) {
  if (sprite) sprite->SpriteTexCoords(x, y, width, height, tex_width, tex_height, coord_set);
}
void SpriteVertexColor_(Sprite* sprite, int vertex, float red, float green, float blue) {
  if (sprite) sprite->SpriteVertexColor(vertex, red, green, blue);
}

}  // extern "C"
