// TSprite: the mesh handle over a core sprite, its bound orientation and size, and the sprite
// commands.
#pragma once

#include <memory>
#include <string>

#include "engine/core/flat/accessors.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/registry/field_places.h"

// Declares the mesh handle that adds a sprite's state and commands, together with the tables that
// tie its member pointers to core fields. InitFields walks those tables, one for floats and one
// for ints, after the base class has bound its own members. CopyEntity and wrap_like are
// overridden so that a sprite copied through a base handle still comes back as a sprite handle.
class Sprite;

class TSprite : public TMesh {
 public:
  // Null until InitFields has bound them, so they must not be dereferenced earlier. The destructor
  // releases none of them, as the handle does not own what they point to.
  float *angle = nullptr, *scale_x = nullptr, *scale_y = nullptr, *handle_x = nullptr, *handle_y = nullptr;
  int *view_mode = nullptr, *render_mode = nullptr;

  TSprite();
  ~TSprite() override;

  Sprite* sprite() const;

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent_ent = nullptr) override;
  void InitFields() override;
  int DebugFields(int debug_subobjects, int debug_base_types) override;
  static std::shared_ptr<TSprite> CreateObject(Sprite* instance);
  static std::shared_ptr<TSprite> Create();
  static std::shared_ptr<TSprite> NewSprite();
  int SpriteRenderMode(int mode);
  static std::shared_ptr<TSprite> CreateSprite(const std::shared_ptr<TEntity>& parent_ent = nullptr);
  static std::shared_ptr<TSprite> LoadSprite(const std::string& file, int flags = 1,
                                             const std::shared_ptr<TEntity>& parent_ent = nullptr);
  int RotateSprite(float ang);
  int ScaleSprite(float x, float y);
  int HandleSprite(float x, float y);
  int SpriteViewMode(int mode);
  int SpriteTexCoords(int x, int y, int width, int height, int tex_width, int tex_height, int coord_set = 0);
  int SpriteVertexColor(int vertex, float red, float green, float blue);

 protected:
  // CopyEntity uses this to choose the handle type from the core object, hence the wider TMesh
  // return type.
  std::shared_ptr<TMesh> wrap_like(Mesh* instance) override;
};

// The members a sprite handle binds, in field id order.
constexpr FieldBinding<TSprite, float> kSpriteFloatFields[] = {
    FIELD_BINDING(Sprite, angle), FIELD_BINDING(Sprite, scale_x), FIELD_BINDING(Sprite, scale_y),
    FIELD_BINDING(Sprite, handle_x), FIELD_BINDING(Sprite, handle_y)};
// A new int member needs an entry here as well as its pointer in the class; without one,
// TSprite::InitFields leaves that pointer null.
constexpr FieldBinding<TSprite, int> kSpriteIntFields[] = {FIELD_BINDING(Sprite, view_mode),
                                                           FIELD_BINDING(Sprite, render_mode)};
