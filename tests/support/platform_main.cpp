// The platform test binary's main: every test starts from the GL state the first one found,
// whatever order the tests run in.
#include <gtest/gtest.h>

#include "tests/support/gl_context.h"

namespace {

class ResetAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { gltest::RestoreDefaultState(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAfterEachTest);
  return RUN_ALL_TESTS();
}
