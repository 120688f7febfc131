// A free the program asks for while a draw is under way (from a callback the draw makes) waits
// until the draw is over, as the draw may still read the object; see engine/core/scene/draw_hold.h.
#pragma once

#include <memory>
#include <string>

#include "engine/core/scene/draw_hold.h"
#include "engine/objects/registry/core_object.h"
#include "platform/debug_log.h"

// True when a world command (an update, a render) is called from a callback during a draw, which
// it would pull out from under: it is then refused, with one line on the debug log.
inline bool refused_during_draw(const char* command) {
  if (!draw_hold::under_way()) return false;
  platform::DebugLog(std::string(" ") + command + " refused: called during a draw");
  return true;
}

// True when the free was put off: it then runs on the handle, which is kept until then, once the
// draw has ended (the handle's object may be gone by another road by then, which the free sees).
template <typename H, typename R>
bool free_after_draw(H* self, R (H::*free)()) {
  if (!draw_hold::under_way()) return false;
  std::shared_ptr<H> kept;
  if constexpr (requires { self->shared_from_this(); })
    kept = std::static_pointer_cast<H>(self->shared_from_this());
  else
    kept = H::GetObject(core_of(self));
  if (kept.get() != self) return false;
  draw_hold::after_draw([kept, free] { ((*kept).*free)(); });
  return true;
}
