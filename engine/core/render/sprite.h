// Sprite: a mesh that shows one quad turned towards the camera, with its own angle, scale, handle,
// view mode and render mode; every created sprite draws the same shared quad surface.
#pragma once

#include <string>

#include "engine/core/mesh/mesh.h"

class Surface;

class Sprite : public Mesh {
 public:
  // Members in accessor order.
  float angle = 0;  // degrees about the view axis
  float scale_x = 1, scale_y = 1;
  float handle_x = 0, handle_y = 0;  // in quad units; the quad spans -1 to 1
  int view_mode = 1;                 // 1 face the camera, 2 own orientation, 3 camera yaw and pitch, 4 camera yaw
  int render_mode = 1;               // 1 alone, 2 alone and in the pass's sprite batch, 3 a particle-batch point

  // The quad every created sprite draws: made by the first CreateSprite and never freed.
  static Surface* quad_surface;

  // A full-bright sprite under parent (null: the root), in the entity registry, class "Sprite".
  static Sprite* CreateSprite(Entity* parent_ent);
  // A created sprite with the texture of file in slot 0, additive unless the flags ask for alpha
  // (2) or masking (4); without a loadable file the sprite stays untextured.
  static Sprite* LoadSprite(const std::string& file, int flags, Entity* parent_ent);
  // A bare sprite: no surface, no parent, in no registry, empty names.
  static Sprite* NewSprite();

  void RotateSprite(float a) { angle = a; }
  void ScaleSprite(float x, float y);
  void HandleSprite(float x, float y);
  void SpriteViewMode(int mode) { view_mode = mode; }
  void SpriteRenderMode(int mode) { render_mode = mode; }
  // Texture coordinates of the first surface from a rectangle of a texture of the size given; as
  // the quad is shared, every created sprite shows the change. No surface: nothing happens.
  void SpriteTexCoords(int x, int y, int width, int height, int tex_width, int tex_height, int coord_set);
  // A vertex colour (0-255) of the first surface, alpha 1.
  void SpriteVertexColor(int vertex, float r, float g, float b);

  // The copy shares the source's surfaces and takes its brush and sprite settings.
  Entity* CopyEntity(Entity* parent_ent) override;
  // Leaves the surfaces alone: they are shared.
  void FreeEntity() override;
  // The quad's list is every sprite's: no sprite deletes what it lists.
  bool HoldsSurfaces(const std::vector<Surface*>& list) const override;

 protected:
  Sprite() {
    kinds |= kSpriteKind;
    sprite_mark = true;
  }
};
