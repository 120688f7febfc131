// An entity's own brush (colour, alpha, shine, blend, effects, textures), its draw order and
// names. Recursive 1 applies a call to the whole subtree.
#include <algorithm>

#include "engine/core/scene/entity.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/sprite.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/material/texture.h"

namespace {

// Writes an entity's appearance settings straight into its brush or its draw order. Each setter
// changes its own entity first and then, through each_child, calls itself on the direct children
// with recursive 1, so the change walks down the tree one level at a time. Colours are multiplied
// by this factor on the way in, so 255 is stored as about 1 and 128 as about 0.502, while alpha
// and shine are stored as given.
constexpr float kColourFactor = 0.003921569f;

template <typename F>
void each_child(Entity* e, int recursive, F call) {
  // Only exactly 1 descends; another nonzero value still changes this entity alone.
  if (recursive != 1) return;
  for (Entity* child : e->child_list) call(child);
}

}  // namespace

void Entity::EntityColor(float r, float g, float b, int recursive) {
  brush.red = r * kColourFactor;
  brush.green = g * kColourFactor;
  brush.blue = b * kColourFactor;
  each_child(this, recursive, [&](Entity* c) { c->EntityColor(r, g, b, 1); });
}

void Entity::EntityRed(float r, int recursive) {
  brush.red = r * kColourFactor;
  each_child(this, recursive, [&](Entity* c) { c->EntityRed(r, 1); });
}

void Entity::EntityGreen(float g, int recursive) {
  brush.green = g * kColourFactor;
  each_child(this, recursive, [&](Entity* c) { c->EntityGreen(g, 1); });
}

void Entity::EntityBlue(float b, int recursive) {
  brush.blue = b * kColourFactor;
  each_child(this, recursive, [&](Entity* c) { c->EntityBlue(b, 1); });
}

void Entity::EntityAlpha(float a, int recursive) {
  brush.alpha = a;
  each_child(this, recursive, [&](Entity* c) { c->EntityAlpha(a, 1); });
}

void Entity::EntityShininess(float s, int recursive) {
  brush.shine = s;
  each_child(this, recursive, [&](Entity* c) { c->EntityShininess(s, 1); });
}

// A mesh's surfaces that have brushes of their own take the mode too, replacing the blend each
// had; a surface without one is skipped.
void Entity::EntityBlend(int mode, int recursive) {
  brush.blend = mode;
  // Sprites share one quad surface: its brush is every sprite's, so a sprite blends by its own brush.
  if (auto* mesh = dynamic_cast<Mesh*>(this); mesh && !dynamic_cast<Sprite*>(this))
    for (Surface* surf : mesh->surf_list)
      if (surf->brush) surf->brush->blend = mode;
  each_child(this, recursive, [&](Entity* c) { c->EntityBlend(mode, 1); });
}

void Entity::EntityFX(int fx, int recursive) {
  brush.fx = fx;
  each_child(this, recursive, [&](Entity* c) { c->EntityFX(fx, 1); });
}

void Entity::EntityTexture(Texture* texture, int frame, int index, int recursive) {
  // A null texture or a slot outside 0..kSlots-1 returns before the descent, so the children stay
  // unchanged too.
  if (!texture || index < 0 || index >= Brush::kSlots) return;
  brush.BrushTexture(texture, frame, index);
  // The children are handed the clamped frame, while this entity's brush gets the frame as asked.
  int used = Brush::ClampFrame(texture, frame);
  each_child(this, recursive, [&](Entity* c) { c->EntityTexture(texture, used, index, 1); });
}

void Entity::PaintEntity(const Brush& source) { brush.CopyMembers(source); }

Brush* Entity::GetEntityBrush() const { return brush.Copy(); }

void Entity::EntityOrder(int new_order, int recursive) {
  order = new_order;
  each_child(this, recursive, [&](Entity* c) { c->EntityOrder(new_order, 1); });
}
