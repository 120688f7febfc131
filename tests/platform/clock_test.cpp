// The millisecond clock and timers.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The sleep lasts at least 30 ms, which gives the lower bound. The upper one is wide because a
// busy machine may wake the thread late.
TEST(Clock, MilliSecsFollowsRealTime) {
  int before = platform::MilliSecs();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int after = platform::MilliSecs();
  EXPECT_GE(after - before, 30);
  EXPECT_LT(after - before, 2000);
}

// The timer reads a clock in microseconds that the test moves by assigning now. At 60 Hz, 16,666
// us is just under one tick and gives 0, while 16,667 gives 1. The last case, an hour, does not
// fit in 32 bits.
TEST(Timer, TicksAreTheWholeTicksOfTheTimeElapsed) {
  std::int64_t now = 5'000'000;  // the clock does not start at 0
  platform::Timer timer(60, [&] { return now; });
  struct Case {
    std::int64_t elapsed_us;
    int ticks;
  };
  // 60 Hz: one tick every 16 666.67 us.
  const Case cases[] = {
      {0, 0}, {16'666, 0}, {16'667, 1}, {33'334, 2}, {1'000'000, 60}, {10'500'000, 630}, {3'600'000'000, 216'000},
  };
  for (const Case& c : cases) {
    now = 5'000'000 + c.elapsed_us;
    EXPECT_EQ(timer.Ticks(), c.ticks) << c.elapsed_us;
    EXPECT_EQ(platform::TimerTicks(&timer), c.ticks);
  }
}

// At 1000 Hz a tick is 1,000 us, so 2,500 us gives 2.
TEST(Timer, RateSetsTheTickLength) {
  std::int64_t now = 0;
  platform::Timer timer(1000, [&] { return now; });
  now = 2'500;
  EXPECT_EQ(timer.Ticks(), 2);
  EXPECT_EQ(timer.Hertz(), 1000);
}

// One second backwards would be -60 ticks; the result stops at 0.
TEST(Timer, AClockGoingBackGivesNoNegativeTicks) {
  std::int64_t now = 1'000'000;
  platform::Timer timer(60, [&] { return now; });
  now = 0;
  EXPECT_EQ(timer.Ticks(), 0);
}

// TimerTicks accepts the null that CreateTimer returns for a refused rate.
TEST(Timer, NoTimerForARateThatIsNotPositive) {
  EXPECT_EQ(platform::CreateTimer(0), nullptr);
  EXPECT_EQ(platform::CreateTimer(-60), nullptr);
  EXPECT_EQ(platform::TimerTicks(nullptr), 0);
  auto timer = platform::CreateTimer(60);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Hertz(), 60);
  EXPECT_GE(timer->Ticks(), 0);
}

}  // namespace
