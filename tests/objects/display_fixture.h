// What the display and 2D bracket tests share: the hardware record put back after a test, the GL
// stack depths, and a base that opens displays on the test window and leaves its context as found.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/objects/tarnel.h"

namespace displaytest {

// Every static of THardwareInfo, put back when it goes.
class SavedHardwareInfo {
 public:
  SavedHardwareInfo();
  ~SavedHardwareInfo();

 private:
  int screen_[4], limits_[3], flags_[17];
  std::string strings_[4];
};

struct Depths {
  int attrib, client_attrib, modelview, projection, texture;
  bool operator==(const Depths&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Depths& d);
Depths StackDepths();

// A GL test with the object layer started; whatever display opening saved on the stacks of the
// test window is popped at the end, and GL_Version and the hardware record come back.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Takes down the window a display opening without a canvas made, and makes the test window's
  // context current again.
  void close_own_window();
  Depths start_{};

 private:
  SavedHardwareInfo hardware_;
  float gl_version_ = 0;
};

}  // namespace displaytest
