// The platform test binary's main: every test starts from the GL state the first one found and
// with no key held or tapped, whatever order the tests run in.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "tests/support/gl_context.h"

namespace {

class ResetAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    gltest::RestoreDefaultState();
    // A tap no test asked about would read as down once in the next test that asks.
    platform::FlushKeys();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAfterEachTest);
  return RUN_ALL_TESTS();
}
