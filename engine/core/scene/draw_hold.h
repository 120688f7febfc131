// A draw under way holds what it draws. A program's callback from inside a draw (a material's on
// activate or deactivate, a post effect pass's, a fluid's density) may ask for an object to be
// freed that the draw still reads once the callback returns: such work waits until the outermost
// draw has ended. The world's update holds the same way for its particle callbacks, which run
// while it walks the emitters and the entities.
#pragma once

#include <functional>

namespace draw_hold {

// Marks a draw under way for as long as it lives. Draws nest (a world's draw renders its cameras);
// when the outermost ends, the work put off meanwhile runs, in the order it was asked for.
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

// A call that would draw again or update the world (ending particles, posing animations) is
// refused while this is true: it would free or rebuild what the draw holds.
bool under_way();

// Runs the work now when no draw is under way, else once the outermost draw has ended.
void after_draw(std::function<void()> work);

// A free of the core object at that address, by the flat interface, which has no handle to keep:
// run as after_draw runs work, but dropped when the object goes meanwhile by another road (a second
// free of it, its parent's, a clear), which the freed-object notice tells.
void free_later(const void* object, std::function<void()> free);

}  // namespace draw_hold
