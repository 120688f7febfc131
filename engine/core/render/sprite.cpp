// Sprites: the shared quad, creation, loading, the sprite settings, copying and freeing, and the
// per-camera orientation that fills a sprite's render matrix.
#include "engine/core/render/sprite.h"

#include "engine/core/material/brush.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/maths.h"
#include "engine/core/material/shader.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/material/texture.h"

Surface* Sprite::quad_surface = nullptr;

namespace {

Surface* make_quad() {
  auto* quad = Surface::NewSurface();
  quad->AddVertex(-1, -1, 0, 0, 1);
  quad->AddVertex(-1, 1, 0, 0, 0);
  quad->AddVertex(1, 1, 0, 1, 0);
  quad->AddVertex(1, -1, 0, 1, 1);
  quad->AddTriangle(0, 1, 2);
  quad->AddTriangle(0, 2, 3);
  return quad;
}

// Rows a and b of m (x, y, z and the fourth element) become ca x a + sa x b and cb x a + sb x b.
void mix_rows(Matrix& m, int a, int b, float ca, float sa, float cb, float sb, int elements) {
  for (int k = 0; k < elements; ++k) {
    const float ra = m.grid[a][k], rb = m.grid[b][k];
    m.grid[a][k] = ca * ra + sa * rb;
    m.grid[b][k] = cb * ra + sb * rb;
  }
}

void reset_rotation_rows(Matrix& m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m.grid[r][c] = r == c ? 1.0f : 0.0f;
}

}  // namespace

Sprite* Sprite::NewSprite() { return new Sprite; }

Sprite* Sprite::CreateSprite(Entity* parent_ent) {
  Sprite* sprite = NewSprite();
  Register(sprite, parent_ent, "Sprite");
  if (!quad_surface) quad_surface = make_quad();
  sprite->surf_list.push_back(quad_surface);
  sprite->no_surfs = 1;
  sprite->EntityFX(1, 0);
  return sprite;
}

Sprite* Sprite::LoadSprite(const std::string& file, int flags, Entity* parent_ent) {
  Sprite* sprite = CreateSprite(parent_ent);
  if (Texture* tex = Texture::LoadTexture(file, flags)) sprite->EntityTexture(tex, 0, 0, 0);
  // The entity's own brush only: the surface brush is the quad every sprite shares, and an
  // additive quad would make every sprite of blend 0 additive too.
  if (!(flags & (Texture::kAlpha | Texture::kMasked))) sprite->brush.blend = 3;
  return sprite;
}

void Sprite::ScaleSprite(float x, float y) {
  scale_x = x;
  scale_y = y;
}

void Sprite::HandleSprite(float x, float y) {
  handle_x = x;
  handle_y = y;
}

void Sprite::SpriteTexCoords(int x, int y, int width, int height, int tex_width, int tex_height, int coord_set) {
  if (surf_list.empty()) return;
  Surface* s = surf_list.front();
  const float tw = static_cast<float>(tex_width), th = static_cast<float>(tex_height);
  const float left = static_cast<float>(x) / tw, right = static_cast<float>(x + width) / tw;
  const float top = static_cast<float>(y) / th, bottom = static_cast<float>(y + height) / th;
  s->VertexTexCoords(0, left, bottom, 0, coord_set);
  s->VertexTexCoords(1, left, top, 0, coord_set);
  s->VertexTexCoords(2, right, top, 0, coord_set);
  s->VertexTexCoords(3, right, bottom, 0, coord_set);
}

void Sprite::SpriteVertexColor(int vertex, float r, float g, float b) {
  if (surf_list.empty()) return;
  surf_list.front()->VertexColor(vertex, r, g, b, 1);
}

Entity* Sprite::CopyEntity(Entity* parent_ent) {
  Sprite* copy = NewSprite();
  CopyEntityPart(copy, parent_ent);
  // A sprite is its brush (texture, colour, blend, full-bright): the copy must look the same.
  copy->brush = brush;
  copy->surf_list = surf_list;
  copy->no_surfs = static_cast<int>(surf_list.size());
  copy->shared_surf = 1;
  copy->mat_sp = mat_sp;
  copy->angle = angle;
  copy->scale_x = scale_x;
  copy->scale_y = scale_y;
  copy->handle_x = handle_x;
  copy->handle_y = handle_y;
  copy->view_mode = view_mode;
  copy->render_mode = render_mode;
  return copy;
}

void Sprite::FreeEntity() {
  // Marked as borrowed, the surface list is let go without deleting a surface; animated surfaces
  // made for this sprite alone are still freed with it.
  shared_surf = 1;
  Mesh::FreeEntity();
}

bool Sprite::HoldsSurfaces(const std::vector<Surface*>& list) const {
  return &list != &surf_list && Mesh::HoldsSurfaces(list);
}

void Camera::UpdateSprite(Sprite* sprite) {
  Matrix& m = sprite->mat;
  switch (sprite->view_mode) {
    case 1:
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m.grid[r][c] = mat.grid[r][c];
      m.grid[3][3] = mat.grid[3][3];
      break;
    case 3:
    case 4: {
      reset_rotation_rows(m);
      const float yaw = EntityYaw(1);
      const float cy = static_cast<float>(CosDeg(yaw)), sy = static_cast<float>(SinDeg(yaw));
      mix_rows(m, 0, 2, cy, -sy, sy, cy, 4);
      if (sprite->view_mode == 3) {
        const float pitch = EntityPitch(1);
        const float cp = static_cast<float>(CosDeg(pitch)), sp = static_cast<float>(SinDeg(pitch));
        mix_rows(m, 1, 2, cp, sp, -sp, cp, 4);
      }
      break;
    }
    default:
      break;
  }

  // The sprite's world matrix now faces the camera: a pickable one is sorted again for picks.
  if (sprite->pick_slot.n != 0) broad_phase::PickTargetChanged(sprite);

  Matrix& r = sprite->mat_sp;
  r.Overwrite(m);
  if (sprite->angle != 0) {
    const float c = static_cast<float>(CosDeg(sprite->angle)), s = static_cast<float>(SinDeg(sprite->angle));
    mix_rows(r, 0, 1, c, s, -s, c, 3);
  }
  if (sprite->scale_x != 1 || sprite->scale_y != 1) {
    for (int k = 0; k < 3; ++k) {
      r.grid[0][k] *= sprite->scale_x;
      r.grid[1][k] *= sprite->scale_y;
    }
  }
  if (sprite->handle_x != 0 || sprite->handle_y != 0) {
    for (int k = 0; k < 3; ++k) r.grid[3][k] -= sprite->handle_x * r.grid[0][k] + sprite->handle_y * r.grid[1][k];
  }
}
