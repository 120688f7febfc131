// Time: the millisecond clock and timers whose tick count follows the time elapsed since they started.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// Milliseconds since the clock was first read; never goes backwards.
int MilliSecs();

// Microseconds of a steady clock; the default time source of timers.
std::int64_t SteadyMicros();

class Timer {
 public:
  // A timer of hertz ticks a second, counting from now on the given clock (microseconds).
  explicit Timer(int hertz, std::function<std::int64_t()> clock = SteadyMicros);
  // Whole ticks elapsed since the timer started.
  int Ticks() const;
  int Hertz() const { return hertz_; }

 private:
  int hertz_;
  std::function<std::int64_t()> clock_;
  std::int64_t start_;
};

// A timer at hertz ticks a second; null for a rate that is not positive.
std::unique_ptr<Timer> CreateTimer(int hertz);
// The timer's tick count; 0 for no timer.
int TimerTicks(const Timer* timer);

}  // namespace platform
