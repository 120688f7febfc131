// The millisecond clock.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(Clock, MilliSecsFollowsRealTime) {
  int before = platform::MilliSecs();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int after = platform::MilliSecs();
  EXPECT_GE(after - before, 30);
  EXPECT_LT(after - before, 2000);
}

}  // namespace
