// A camera rendering into a texture (its colour or its depth): the target's place for the camera
// pass (the viewport's rows counted from the texture's top, a plain texture's picture upright) and
// the hold of frees meanwhile.
#pragma once

#include "engine/core/scene/draw_hold.h"

namespace texture_target {

// Marks a render into a texture of the given height for as long as it lives. GL puts a render's
// bottom row first; a plain texture's first row is its top, as a loaded image's is, so its render
// is drawn mirrored top to bottom (with the front faces' winding turned to match). A cube face
// keeps GL's order, in which faces are looked up. Frees asked for from a callback during the
// render wait until the outermost such render (or draw) has ended: it still reads its objects.
class Scope {
 public:
  Scope(int height, bool upright);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  draw_hold::Scope holding_;
  bool was_active_, was_upright_;
  int was_height_;
  int front_face_;
};

// True while a camera renders into a texture; and while a plain texture's render is drawn mirrored
// top to bottom.
bool under_way();
bool mirrored();

// The GL viewport's bottom row for a camera whose viewport is y_top rows below its target's top
// and height rows high: the window's, or the texture's while one is rendered into.
int viewport_bottom(int y_top, int height, int window_height);

}  // namespace texture_target
