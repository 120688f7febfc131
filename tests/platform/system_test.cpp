// Process services: memory in use and ending the process.
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Measures a live block of 8 << 20 = 8388608 bytes through the process's memory count, and ends a
// child process to see its exit code and output.
TEST(System, MemoryInUseGrowsWithAnAllocation) {
  std::int64_t before = platform::MemoryInUse();
  if (before == 0) GTEST_SKIP() << "the allocator in use does not report its memory";
  auto block = std::make_unique<char[]>(8 << 20);
  block[0] = 1;
  block[(8 << 20) - 1] = 1;
  EXPECT_GE(platform::MemoryInUse() - before, 8 << 20);
  block.reset();
  EXPECT_LT(platform::MemoryInUse() - before, 8 << 20);
}

TEST(SystemDeathTest, EndExitsWithCodeZeroAfterFlushingOutput) {
  // The statement runs in a child process, so End does not stop the test binary itself.
  EXPECT_EXIT(
      {
        std::fputs("last line", stderr);
        platform::End();
      },
      ::testing::ExitedWithCode(0), "last line");
}

}  // namespace
