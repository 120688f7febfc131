// The debug log's hook and console printing.
#include "platform/debug_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Debug lines go to an installed hook in the order written, empty ones included, and vanish while
// no hook is set. Console printing is checked separately, by capturing standard output.
TEST(DebugLog, LinesReachTheHookInOrderAndAreDroppedWithoutOne) {
  std::vector<std::string> lines;
  auto previous = platform::SetDebugLogHook([&](std::string_view line) { lines.emplace_back(line); });
  platform::DebugLog(" New TEntity");
  platform::DebugLog("");
  platform::DebugLog(" Texture already exists: a.png");
  EXPECT_EQ(lines, (std::vector<std::string>{" New TEntity", "", " Texture already exists: a.png"}));

  // Setting a hook hands back the one it replaces, so this returns the lambda and leaves none
  // installed. The lambda refers to the local `lines` and must not outlive this test.
  auto mine = platform::SetDebugLogHook(nullptr);
  EXPECT_TRUE(static_cast<bool>(mine));
  platform::DebugLog("dropped");
  EXPECT_EQ(lines.size(), 3u);
  platform::SetDebugLogHook(previous);
}

TEST(Console, PrintWritesOneLineToStandardOutput) {
  testing::internal::CaptureStdout();
  platform::Print("Max Vertex Attributes: 16");
  platform::Print("");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Max Vertex Attributes: 16\n\n");
}

}  // namespace
