// The millisecond clock on std::chrono's steady clock.
#include "platform/clock.h"

#include <chrono>

namespace platform {

int MilliSecs() {
  using clock = std::chrono::steady_clock;
  static const clock::time_point start = clock::now();
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count());
}

}  // namespace platform
