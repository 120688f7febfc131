// What the command files share: calling a handle's method with a Null receiver answered by the
// empty result, and the core address of a live handle for the commands that call the core directly.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "engine/objects/registry/core_object.h"
#include "engine/objects/scene/entity.h"

namespace commands {

// A handle whose object was freed keeps only the old address, which may already belong to
// something else: a command given it as its receiver does nothing.
template <typename H>
bool takes(const std::shared_ptr<H>& h) {
  return alive(h);
}

// The receiver's method's result, or the empty result (0, "", Null) for a Null receiver or a freed
// object. A method that returns nothing gives 0, as a setter command does.
template <typename H, typename M, typename... Args>
auto call(const std::shared_ptr<H>& h, M method, Args&&... args) {
  using R = decltype(((*h).*method)(std::forward<Args>(args)...));
  if constexpr (std::is_void_v<R>) {
    if (takes(h)) ((*h).*method)(std::forward<Args>(args)...);
    return 0;
  } else {
    if (!takes(h)) return R{};
    return ((*h).*method)(std::forward<Args>(args)...);
  }
}

// A setter command: the method runs on a live receiver and the command gives 0 whatever it returns.
template <typename H, typename M, typename... Args>
int set(const std::shared_ptr<H>& h, M method, Args&&... args) {
  if (takes(h)) ((*h).*method)(std::forward<Args>(args)...);
  return 0;
}

// The core object of a handle whose object still exists; null for Null and for a freed one.
template <typename H>
auto live(const std::shared_ptr<H>& h) -> decltype(h->instance) {
  return core_of(h);
}

}  // namespace commands
