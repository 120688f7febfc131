// What the object-layer tests share: the module started and the globals bound without a display,
// a capture of the debug log, and a check that every mirror follows its core registry.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/tarnel.h"
#include "platform/debug_log.h"

namespace objtest {

// Starts the module and binds the world statics and the root's handle, as display opening does.
void StartObjects();

// The debug log's lines while it lives; the previous hook comes back afterwards.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines;

 private:
  platform::DebugLogHook previous_;
};

// Sets the two log switches for its lifetime.
class LogSwitches {
 public:
  LogSwitches(int log_new, int log_del);
  ~LogSwitches();

 private:
  int new_, del_;
};

// Puts a world setting back when the test is done with it.
class KeepInt {
 public:
  explicit KeepInt(int& value) : value_(value), saved_(value) {}
  ~KeepInt() { value_ = saved_; }

 private:
  int& value_;
  int saved_;
};

// Every registry mirror holds the handles of its registry's wrapped elements in registry order
// with its cursor at the registry's size; every live entity handle's child-list mirror (the
// root's included) does the same for its core children, every handle with an unwrapped core child
// is queued, and the queue holds only live handles.
::testing::AssertionResult MirrorsMatch();

// Number of handles in the entity map.
int EntityHandles();

class ObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::size_t entities_before_ = 0;
  std::size_t brushes_before_ = 0;
};

}  // namespace objtest
