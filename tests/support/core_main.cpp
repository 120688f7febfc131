// The core test binary's main: every test starts from the world and the GL state the first one
// found, whatever order the tests run in.
#include <gtest/gtest.h>

#include "engine/core/material/image_file.h"
#include "platform/pixmap_loaders.h"
#include "tests/support/gl_context.h"
#include "tests/support/world_reset.h"

namespace {

// Runs after the test's own TearDown, so that a test's leak checks still see what it left.
class ResetAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    testworld::Reset();  // its frees call GL, so it goes before GL's state is put back
    gltest::RestoreDefaultState();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The core's JPEG files are decoded by the platform's decoder, as the object layer sets it up.
  SetJpegDecoder(platform::DecodeJpegBytes);
  testworld::Snapshot();
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAfterEachTest);
  return RUN_ALL_TESTS();
}
