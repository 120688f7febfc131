// The target of a camera render into a texture, set for the render's length.
#include "engine/core/render/texture_target.h"

#include <GL/glew.h>

namespace texture_target {
namespace {

bool active = false;
bool upright = false;
int target_height = 0;

}  // namespace

Scope::Scope(int height, bool upright_picture)
    : was_active_(active), was_upright_(upright), was_height_(target_height), front_face_(GL_CCW) {
  glGetIntegerv(GL_FRONT_FACE, &front_face_);
  active = true;
  upright = upright_picture;
  target_height = height;
  // Mirrored, the faces' winding turns: the faces that were front stay front.
  const bool was_mirrored = was_active_ && was_upright_;
  if (upright != was_mirrored) glFrontFace(front_face_ == GL_CCW ? GL_CW : GL_CCW);
}

Scope::~Scope() {
  glFrontFace(static_cast<GLenum>(front_face_));
  active = was_active_;
  upright = was_upright_;
  target_height = was_height_;
}

bool under_way() { return active; }
bool mirrored() { return active && upright; }

int viewport_bottom(int y_top, int height, int window_height) {
  if (!active) return window_height - height - y_top;
  // Mirrored, the viewport's lowest GL row holds its top row.
  return upright ? y_top : target_height - height - y_top;
}

}  // namespace texture_target
