// A draw callback for the tests: it counts its calls and runs what the test gave it on its first
// call only (a material's or a post effect's callback takes no argument, so the state is global).
#pragma once

#include <functional>
#include <utility>

namespace once_callback {

inline std::function<void()> on_call;
inline int calls = 0;

inline void callback() {
  ++calls;
  if (!on_call) return;
  const std::function<void()> once = std::move(on_call);
  on_call = nullptr;
  once();
}

}  // namespace once_callback
