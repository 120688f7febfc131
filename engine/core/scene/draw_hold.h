// A draw under way holds what it draws. A program's callback from inside a draw (a material's on
// activate or deactivate, a post effect pass's) may ask for an object to be freed that the draw
// still reads once the callback returns: such work waits until the outermost draw has ended.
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

bool under_way();

// Runs the work now when no draw is under way, else once the outermost draw has ended.
void after_draw(std::function<void()> work);

}  // namespace draw_hold
