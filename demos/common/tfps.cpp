// The frame counter: the clock is read anew at each use, as a program's loop would see it.
#include "demos/common/tfps.h"

#include "platform/clock.h"
#include "platform/system.h"

TFPS::TFPS(int start_ticks, std::function<int()> clock, std::function<std::int64_t()> memory)
    : renders(start_ticks),
      clock_(clock ? std::move(clock) : [] { return platform::MilliSecs(); }),
      memory_in_use_(memory ? std::move(memory) : [] { return platform::MemoryInUse(); }) {
  old = clock_();
}

void TFPS::Update() {
  renders += 1;
  looptime = clock_() - oldlooptime;
  oldlooptime = clock_();
  if (clock_() - old < interval) return;
  old = clock_();
  Ticks += 1;
  FPS = (1000 / interval) * renders;
  renders = 0;
  totalfps += FPS;
  averagefps = totalfps / Ticks;
  memory = static_cast<int>(memory_in_use_());
}
