// The millisecond clock and timers on std::chrono's steady clock. A timer's count is computed from the
// elapsed time when asked, so it needs no events and never drifts from the clock.
#include "platform/clock.h"

#include <chrono>

namespace platform {

int MilliSecs() {
  using clock = std::chrono::steady_clock;
  static const clock::time_point start = clock::now();
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count());
}

std::int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Timer::Timer(int hertz, std::function<std::int64_t()> clock)
    : hertz_(hertz), clock_(std::move(clock)), start_(clock_()) {}

int Timer::Ticks() const {
  std::int64_t elapsed = clock_() - start_;
  if (elapsed <= 0 || hertz_ <= 0) return 0;
  return static_cast<int>(elapsed * hertz_ / 1000000);
}

std::unique_ptr<Timer> CreateTimer(int hertz) {
  if (hertz <= 0) return nullptr;
  return std::make_unique<Timer>(hertz);
}

int TimerTicks(const Timer* timer) { return timer ? timer->Ticks() : 0; }

}  // namespace platform
