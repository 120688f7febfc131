// TSprite: binding a core sprite's members and the forwards of the sprite commands.
#include "engine/objects/render/sprite.h"

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/render/sprite.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/registry/handle_log.h"
#include "engine/objects/collision/pick.h"

// Wraps core sprites in handles and passes the sprite commands on to the core. Making, loading and
// copying call the core first and then wrap the address it returns, while InitFields binds the
// handle's member pointers to that core sprite. The commands that change a sprite go straight to
// the core and return a constant 0, so their result says nothing about success.
TSprite::TSprite() { log_handle_new(" New TSprite"); }
TSprite::~TSprite() { log_handle_del(" Del TSprite"); }

// The downcast is unchecked: it relies on the handle having been made for a Sprite, as the
// parameter type of CreateObject demands. A null core pointer stays null.
Sprite* TSprite::sprite() const { return static_cast<Sprite*>(core_of(this)); }

std::shared_ptr<TSprite> TSprite::CreateObject(Sprite* address) { return create_entity_handle<TSprite>(address); }

// Copies of a sprite are sprites; any other mesh met through a sprite handle is a plain mesh.
std::shared_ptr<TMesh> TSprite::wrap_like(Mesh* address) {
  // Goes by the runtime type of the core object, and tests for Sprite first because a sprite is
  // also a Mesh. A null address fails the cast and goes on to TMesh::CreateObject.
  if (auto* s = dynamic_cast<Sprite*>(address)) return CreateObject(s);
  return TMesh::CreateObject(address);
}

void TSprite::InitFields() {
  // The inherited members are bound by the base class; the two tables below cover only what a
  // sprite adds.
  TMesh::InitFields();
  bind_each(*this, sprite(), kSpriteFloatFields, &SpriteFieldFloatPtr);
  bind_each(*this, sprite(), kSpriteIntFields, &SpriteFieldIntPtr);
}

std::shared_ptr<TEntity> TSprite::CopyEntity(const std::shared_ptr<TEntity>& parent_ent) {
  // Without a core object there is nothing to copy, so the call ends before the core or the pick
  // mirror is touched.
  if (!core_of(this)) return nullptr;
  auto copy = wrap_like(dynamic_cast<Mesh*>(CopyEntity_(core_of(this), core_of(parent_ent))));
  // The core copy already exists as a whole here, but only its top entity has been wrapped by
  // wrap_like.
  wrap_copied_descendants(copy);
  TPick::FollowAppends_();
  return copy;
}

std::shared_ptr<TSprite> TSprite::NewSprite() { return CreateObject(NewSprite_()); }
std::shared_ptr<TSprite> TSprite::Create() { return NewSprite(); }
std::shared_ptr<TSprite> TSprite::CreateSprite(const std::shared_ptr<TEntity>& parent_ent) {
  return CreateObject(CreateSprite_(core_of(parent_ent)));
}
std::shared_ptr<TSprite> TSprite::LoadSprite(const std::string& file, int flags,
                                             const std::shared_ptr<TEntity>& parent_ent) {
  return CreateObject(LoadSprite_(file.c_str(), flags, core_of(parent_ent)));
}

int TSprite::SpriteRenderMode(int mode) {
  SpriteRenderMode_(sprite(), mode);
  return 0;
}
int TSprite::RotateSprite(float ang) {
  RotateSprite_(sprite(), ang);
  return 0;
}
int TSprite::ScaleSprite(float x, float y) {
  ScaleSprite_(sprite(), x, y);
  return 0;
}
int TSprite::HandleSprite(float x, float y) {
  HandleSprite_(sprite(), x, y);
  return 0;
}
int TSprite::SpriteViewMode(int mode) {
  SpriteViewMode_(sprite(), mode);
  return 0;
}
int TSprite::SpriteTexCoords(int x, int y, int width, int height, int tex_width, int tex_height, int coord_set) {
  SpriteTexCoords_(sprite(), x, y, width, height, tex_width, tex_height, coord_set);
  return 0;
}
int TSprite::SpriteVertexColor(int vertex, float red, float green, float blue) {
  SpriteVertexColor_(sprite(), vertex, red, green, blue);
  return 0;
}
