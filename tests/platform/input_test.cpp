// Polled input under a real X server: xdotool presses keys, moves the pointer and turns the wheel at a
// focused window, and the layer reads them back.
#include "platform/input.h"

#include <gtest/gtest.h>

#include "platform/gadgets.h"
#include "platform/gl_window.h"
#include "tests/platform/xserver.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kX = 700, kY = 300, kW = 200, kH = 150;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xtest::Available()) << "the tests need a display (run them under Xvfb)";
    title_ = xtest::UniqueTitle("tarnel input");
    window_ = platform::CreateWindow(title_, kX, kY, kW, kH, nullptr, 0);
    ASSERT_NE(window_, nullptr);
    canvas_ = platform::CreateCanvas(0, 0, kW, kH, window_.get(), 0);
    xid_ = xtest::FindWindow(title_);
    platform::ActivateGadget(canvas_);
    ASSERT_TRUE(xtest::WaitFor([&] { return xtest::FocusedWindow() == xid_; }));
    platform::EnablePolledInput(nullptr);
    platform::FlushKeys();
  }
  void TearDown() override {
    xtest::Xdotool("keyup a b Escape");
    platform::EnablePolledInput(nullptr);
    window_.reset();
    if (gltest::Window()) gltest::Window()->MakeCurrent();
  }

  // Waits until the key has been hit and returns the count seen.
  int HitsOf(int code) {
    int hits = 0;
    xtest::WaitFor([&] {
      hits += platform::KeyHit(code);
      return hits > 0;
    });
    return hits;
  }

  xtest::ScreenLock lock_;
  std::string title_;
  std::unique_ptr<platform::Window> window_;
  platform::Canvas* canvas_ = nullptr;
  unsigned long xid_ = 0;
};

TEST_F(InputTest, KeyPressesReachKeyHitByTheEngineCodes) {
  struct Case {
    const char* key;
    int code;
  };
  const Case cases[] = {
      {"a", 65}, {"z", 90}, {"Escape", 27},  {"Return", 13},       {"Tab", 9},           {"space", 32},     {"1", 49},
      {"6", 54}, {"0", 48}, {"KP_Add", 107}, {"KP_Subtract", 109}, {"KP_Multiply", 106}, {"KP_Divide", 111}};
  for (const Case& c : cases) {
    ASSERT_TRUE(xtest::Xdotool(std::string("key ") + c.key)) << c.key;
    EXPECT_EQ(HitsOf(c.code), 1) << c.key;
    EXPECT_EQ(platform::KeyHit(c.code), 0) << c.key << ": reading clears the count";
  }
}

TEST_F(InputTest, HitsCountEveryPressSinceTheLastTest) {
  // Three presses before anyone asks count as three; the key hits of one step are read once.
  ASSERT_TRUE(xtest::Xdotool("key 5 5 5 7"));
  ASSERT_TRUE(xtest::WaitFor([] { return platform::KeyDown(55) || platform::KeyHit(55) > 0; }));
  EXPECT_EQ(platform::KeyHit(53), 3);
  EXPECT_EQ(platform::KeyHit(53), 0);
  EXPECT_EQ(platform::KeyHit(54), 0);  // another key was not hit
}

TEST_F(InputTest, KeyDownFollowsTheKeyHeldAndReleased) {
  EXPECT_FALSE(platform::KeyDown(66));
  ASSERT_TRUE(xtest::Xdotool("keydown b"));
  EXPECT_TRUE(xtest::WaitFor([] { return platform::KeyDown(66); }));
  EXPECT_TRUE(canvas_->gl_window()->KeyDown(66));
  ASSERT_TRUE(xtest::Xdotool("keyup b"));
  EXPECT_TRUE(xtest::WaitFor([] { return !platform::KeyDown(66); }));
  EXPECT_EQ(platform::KeyHit(66), 1);
  EXPECT_FALSE(platform::KeyDown(-5));
  EXPECT_EQ(platform::KeyHit(300), 0);
}

TEST_F(InputTest, FlushKeysForgetsHitsAndHeldKeys) {
  ASSERT_TRUE(xtest::Xdotool("keydown Escape"));
  ASSERT_TRUE(xtest::WaitFor([] { return platform::KeyDown(27); }));
  platform::FlushKeys();
  EXPECT_FALSE(platform::KeyDown(27));
  EXPECT_EQ(platform::KeyHit(27), 0);
}

TEST_F(InputTest, ThePointerIsReadRelativeToTheCanvas) {
  struct Case {
    int x, y;
  };
  for (const Case& c : {Case{10, 20}, Case{150, 100}, Case{0, 0}, Case{kW - 1, kH - 1}}) {
    ASSERT_TRUE(xtest::Xdotool("mousemove " + std::to_string(kX + c.x) + " " + std::to_string(kY + c.y)));
    EXPECT_TRUE(xtest::WaitFor([&] { return platform::MouseX() == c.x && platform::MouseY() == c.y; }))
        << c.x << "," << c.y << " read " << platform::MouseX() << "," << platform::MouseY();
  }
}

TEST_F(InputTest, TheWheelAccumulatesItsNotches) {
  ASSERT_TRUE(xtest::Xdotool("mousemove " + std::to_string(kX + 50) + " " + std::to_string(kY + 50)));
  ASSERT_TRUE(xtest::WaitFor([] { return platform::MouseX() == 50; }));
  int start = platform::MouseZ();
  ASSERT_TRUE(xtest::Xdotool("click 4"));
  EXPECT_TRUE(xtest::WaitFor([&] { return platform::MouseZ() == start + 1; }));
  ASSERT_TRUE(xtest::Xdotool("click --repeat 3 5"));
  EXPECT_TRUE(xtest::WaitFor([&] { return platform::MouseZ() == start - 2; }));
}

TEST_F(InputTest, MoveMouseMovesThePointerOverTheCanvas) {
  EXPECT_TRUE(platform::MoveMouse(kW / 2, kH / 2));
  int x = 0, y = 0;
  ASSERT_TRUE(xtest::PointerPosition(&x, &y));
  EXPECT_EQ(x, kX + kW / 2);
  EXPECT_EQ(y, kY + kH / 2);
  EXPECT_EQ(platform::MouseX(), kW / 2);
  EXPECT_EQ(platform::MouseY(), kH / 2);
}

TEST_F(InputTest, AMoveThatCannotReachItsTargetReturnsAtOnce) {
  // Far beyond the screen's edge: the pointer stops at the edge, and the answer says so.
  EXPECT_FALSE(platform::MoveMouse(5000, 10));
  int x = 0, y = 0;
  ASSERT_TRUE(xtest::PointerPosition(&x, &y));
  EXPECT_LT(x, 5000 + kX);
  // A window without the focus does not get the pointer moved for it (GLFW's rule); no wait either.
  auto other = platform::CreateWindow(xtest::UniqueTitle("tarnel other"), kX, kY + kH + 20, 50, 50, nullptr, 0);
  ASSERT_NE(other, nullptr);
  platform::EnablePolledInput(other.get());
  EXPECT_FALSE(platform::MoveMouse(25, 25));
  platform::EnablePolledInput(nullptr);
  EXPECT_TRUE(platform::MoveMouse(5, 5));
}

TEST_F(InputTest, TheSourceGadgetDecidesWhichWindowThePointerIsReadIn) {
  auto other = platform::CreateWindow(xtest::UniqueTitle("tarnel source"), kX + 300, kY, 50, 50, nullptr, 0);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(xtest::Xdotool("mousemove " + std::to_string(kX + 40) + " " + std::to_string(kY + 30)));
  EXPECT_TRUE(xtest::WaitFor([] { return platform::MouseX() == 40; }));  // the focused window
  platform::EnablePolledInput(other.get());
  EXPECT_EQ(platform::MouseX(), 40 - 300);
  EXPECT_EQ(platform::MouseY(), 30);
  other.reset();  // a source that closes is forgotten
  EXPECT_EQ(platform::MouseX(), 40);
}

}  // namespace
