// TPostFX: the map from core effect to handle and the forwards of the effect commands.
#include "engine/objects/render/postfx.h"

#include "engine/core/flat/flat.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/postfx.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/material/shader.h"
#include "engine/objects/material/texture.h"

// Made without InitFields: an effect has no members the handle binds.
std::shared_ptr<TPostFX> TPostFX::CreateObject(PostFX* address) {
  if (!address) return nullptr;
  // One handle per core effect: a second call with the same address returns the handle already in
  // the map, so callers can compare handles by pointer.
  if (auto h = GetObject(address)) return h;
  auto h = std::make_shared<TPostFX>();
  HandleRegistry::postfx_map[address] = h;
  h->instance = address;
  // Every command below tests this flag before it touches the core, so it is set only once
  // instance is in place.
  h->exists = 1;
  return h;
}

// Drops just the map's reference; a handle still held elsewhere stays alive. The entry must go, or
// a later effect at the same address would be given the old handle.
void TPostFX::FreeObject(PostFX* address) { HandleRegistry::postfx_map.erase(address); }
std::shared_ptr<TPostFX> TPostFX::GetObject(PostFX* address) {
  return find_handle<TPostFX>(HandleRegistry::postfx_map, address);
}
PostFX* TPostFX::GetInstance(const std::shared_ptr<TPostFX>& h) { return core_of(h); }

// The cast narrows the camera handle's entity pointer to the Camera the core call takes. A null
// effect from the core comes back as a null handle.
std::shared_ptr<TPostFX> TPostFX::CreatePostFX(const std::shared_ptr<TCamera>& cam, int passes) {
  return CreateObject(CreatePostFX_(static_cast<Camera*>(core_of(cam)), passes));
}

// Comparing depth with 0 before narrowing keeps any nonzero value true: 256 arrives as 1, where a
// bare cast to unsigned char would give 0. The result is 0 whether or not the call was forwarded.
int TPostFX::AddRenderTarget(int pass, int count, int depth, int bits, float scale) {
  if (exists) AddRenderTarget_(core_of(this), pass, count, static_cast<unsigned char>(depth != 0), bits, scale);
  return 0;
}
int TPostFX::PostFXShader(int pass, const std::shared_ptr<TShader>& shader) {
  if (exists) PostFXShader_(core_of(this), pass, TShader::GetInstance(shader));
  return 0;
}
int TPostFX::PostFXShaderPass(int pass, const std::string& name, int value) {
  if (exists) PostFXShaderPass_(core_of(this), pass, name.c_str(), value);
  return 0;
}
// No flat function carries this one: the core effect is called directly.
int TPostFX::PostFXBuffer(int pass, int source_pass, int buffer, int unit) {
  if (exists) core_of(this)->PostFXBuffer(pass, source_pass, buffer, unit);
  return 0;
}
int TPostFX::PostFXTexture(int pass, const std::shared_ptr<TTexture>& tex, int unit, int frame) {
  if (exists) PostFXTexture_(core_of(this), pass, TTexture::GetInstance(tex), unit, frame);
  return 0;
}
int TPostFX::PostFXFunction(int pass, void (*callback)()) {
  if (exists) PostFXFunction_(core_of(this), pass, callback);
  return 0;
}
