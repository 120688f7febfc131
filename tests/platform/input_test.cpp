// Polled input under a real X server: xdotool presses keys, moves the pointer and turns the wheel at a
// focused window, and the layer reads them back.
#include "platform/input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
    xtest::Xdotool("keyup a b Escape Shift_L Shift_R Control_L Control_R Alt_L Alt_R Return KP_Enter");
    xtest::Xdotool("mouseup 1 mouseup 2 mouseup 3");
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

// Every key of a standard keyboard, pressed and released by xdotool under its X name, is held and then
// hit under its virtual-key code; Shift, Ctrl and Alt also under the code of both sides.
TEST_F(InputTest, EveryKeyOfAStandardKeyboardHasItsVirtualKeyCode) {
  struct Case {
    const char* key;
    int code;
    int shared;  // the code of both sides, or -1
  };
  const Case cases[] = {
      {"BackSpace", 8, -1},      {"Tab", 9, -1},           {"Return", 13, -1},       {"KP_Enter", 13, -1},
      {"Pause", 19, -1},         {"Caps_Lock", 20, -1},    {"Escape", 27, -1},       {"space", 32, -1},
      {"Prior", 33, -1},         {"Next", 34, -1},         {"End", 35, -1},          {"Home", 36, -1},
      {"Left", 37, -1},          {"Up", 38, -1},           {"Right", 39, -1},        {"Down", 40, -1},
      {"Print", 44, -1},         {"Insert", 45, -1},       {"Delete", 46, -1},       {"0", 48, -1},
      {"9", 57, -1},             {"a", 65, -1},            {"m", 77, -1},            {"z", 90, -1},
      {"Super_L", 91, -1},       {"Super_R", 92, -1},      {"Menu", 93, -1},         {"KP_0", 96, -1},
      {"KP_5", 101, -1},         {"KP_9", 105, -1},        {"KP_Multiply", 106, -1}, {"KP_Add", 107, -1},
      {"KP_Subtract", 109, -1},  {"KP_Decimal", 110, -1},  {"KP_Divide", 111, -1},   {"F1", 112, -1},
      {"F2", 113, -1},           {"F3", 114, -1},          {"F4", 115, -1},          {"F5", 116, -1},
      {"F6", 117, -1},           {"F7", 118, -1},          {"F8", 119, -1},          {"F9", 120, -1},
      {"F10", 121, -1},          {"F11", 122, -1},         {"F12", 123, -1},         {"Num_Lock", 144, -1},
      {"Scroll_Lock", 145, -1},  {"Shift_L", 160, 16},     {"Shift_R", 161, 16},     {"Control_L", 162, 17},
      {"Control_R", 163, 17},    {"Alt_L", 164, 18},       {"Alt_R", 165, 18},       {"semicolon", 186, -1},
      {"equal", 187, -1},        {"comma", 188, -1},       {"minus", 189, -1},       {"period", 190, -1},
      {"slash", 191, -1},        {"grave", 192, -1},       {"bracketleft", 219, -1}, {"backslash", 220, -1},
      {"bracketright", 221, -1}, {"apostrophe", 222, -1},
  };
  for (const Case& c : cases) {
    const std::string key = c.key;
    // xdotool presses Num Lock around some keypad keys, and the first key of a modifier before its
    // right-hand one: the counts start afresh for each key, and the shared code counts at least one.
    platform::FlushKeys();
    ASSERT_TRUE(xtest::Xdotool("keydown " + key)) << key;
    EXPECT_TRUE(xtest::WaitFor([&] { return platform::KeyDown(c.code); })) << key << " is not down as " << c.code;
    if (c.shared >= 0) {
      EXPECT_TRUE(platform::KeyDown(c.shared)) << key << " is not down as " << c.shared;
    }
    ASSERT_TRUE(xtest::Xdotool("keyup " + key)) << key;
    EXPECT_TRUE(xtest::WaitFor([&] { return !platform::KeyDown(c.code); })) << key << " stays down";
    if (c.shared >= 0) {
      EXPECT_FALSE(platform::KeyDown(c.shared)) << key;
      EXPECT_GE(platform::KeyHit(c.shared), 1) << key;
    }
    EXPECT_EQ(platform::KeyHit(c.code), 1) << key;
    EXPECT_EQ(platform::KeyHit(c.code), 0) << key << ": reading clears the count";
    // The locks are pressed twice, so that they are off again for the next key.
    if (key == "Caps_Lock" || key == "Num_Lock" || key == "Scroll_Lock") {
      ASSERT_TRUE(xtest::Xdotool("key " + key));
      EXPECT_EQ(HitsOf(c.code), 1) << key;
    }
  }
}

TEST_F(InputTest, ACodeOfTwoKeysStaysDownUntilBothAreReleased) {
  struct Case {
    const char* first;
    const char* second;
    int code;
  };
  for (const Case& c : {Case{"Shift_L", "Shift_R", 16}, Case{"Control_L", "Control_R", 17},
                        Case{"Alt_L", "Alt_R", 18}, Case{"Return", "KP_Enter", 13}}) {
    const std::string first = c.first, second = c.second;
    ASSERT_TRUE(xtest::Xdotool("keydown " + first + " keydown " + second));
    int hits = 0;
    EXPECT_TRUE(xtest::WaitFor([&] {
      hits += platform::KeyHit(c.code);
      return hits >= 2;
    })) << first << " and " << second << " pressed: " << hits << " hits";
    ASSERT_TRUE(xtest::Xdotool("keyup " + first + " key a"));
    EXPECT_EQ(HitsOf(65), 1);  // the events come in order: the release has been taken in
    EXPECT_TRUE(platform::KeyDown(c.code)) << first << " released, " << second << " held";
    ASSERT_TRUE(xtest::Xdotool("keyup " + second));
    EXPECT_TRUE(xtest::WaitFor([&] { return !platform::KeyDown(c.code); })) << second << " released";
  }
}

TEST_F(InputTest, MouseButtonsAreHeldAndHitByTheirNumbers) {
  ASSERT_TRUE(xtest::Xdotool("mousemove " + std::to_string(kX + 50) + " " + std::to_string(kY + 50)));
  ASSERT_TRUE(xtest::WaitFor([] { return platform::MouseX() == 50; }));
  // X numbers the buttons 1 left, 2 middle, 3 right.
  for (int button : {1, 2, 3}) {
    const std::string b = std::to_string(button == 1 ? 1 : 5 - button);
    EXPECT_FALSE(platform::MouseDown(button)) << b;
    ASSERT_TRUE(xtest::Xdotool("mousedown " + b));
    EXPECT_TRUE(xtest::WaitFor([&] { return platform::MouseDown(button); })) << b;
    for (int other : {1, 2, 3}) {
      if (other != button) {
        EXPECT_FALSE(platform::MouseDown(other)) << b << " pressed, " << other << " down";
      }
    }
    ASSERT_TRUE(xtest::Xdotool("mouseup " + b));
    EXPECT_TRUE(xtest::WaitFor([&] { return !platform::MouseDown(button); })) << b;
    EXPECT_EQ(platform::MouseHit(button), 1) << b;
    EXPECT_EQ(platform::MouseHit(button), 0) << b << ": reading clears the count";
  }
  ASSERT_TRUE(xtest::Xdotool("click --repeat 2 1"));
  int hits = 0;
  EXPECT_TRUE(xtest::WaitFor([&] {
    hits += platform::MouseHit(1);
    return hits >= 2;
  }));
  EXPECT_EQ(hits, 2);
  // The wheel's notches are not buttons; buttons outside 1-3 read as never pressed.
  ASSERT_TRUE(xtest::Xdotool("click 4"));
  EXPECT_EQ(platform::MouseHit(0), 0);
  EXPECT_EQ(platform::MouseHit(4), 0);
  EXPECT_FALSE(platform::MouseDown(-1));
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

// A program that polls a few times a second sees a quick tap's press and release in one poll: the
// key still reads as down once, and as hit.
TEST_F(InputTest, ATapBetweenTwoPollsReadsAsDownOnce) {
  struct Case {
    const char* key;
    int code;
    int shared;  // the code of both sides, or -1
  };
  for (const Case& c : {Case{"Escape", 27, -1}, Case{"a", 65, -1}, Case{"Shift_L", 160, 16}}) {
    platform::FlushKeys();
    ASSERT_TRUE(xtest::Xdotool(std::string("key ") + c.key)) << c.key;
    // Both events reach the program before it next polls.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(platform::KeyDown(c.code)) << c.key;
    EXPECT_FALSE(platform::KeyDown(c.code)) << c.key << ": reported once";
    if (c.shared >= 0) {
      EXPECT_TRUE(canvas_->gl_window()->KeyDown(c.shared)) << c.key;
      EXPECT_FALSE(platform::KeyDown(c.shared)) << c.key;
    }
    EXPECT_EQ(platform::KeyHit(c.code), 1) << c.key;
  }
  // Flushing forgets a tap not yet reported.
  ASSERT_TRUE(xtest::Xdotool("key b"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  platform::FlushKeys();
  EXPECT_FALSE(platform::KeyDown(66));
}

// The buttons as the keys: a click pressed and released between two polls reads as down once.
TEST_F(InputTest, AClickBetweenTwoPollsReadsAsDownOnce) {
  ASSERT_TRUE(xtest::Xdotool("mousemove " + std::to_string(kX + 50) + " " + std::to_string(kY + 50)));
  ASSERT_TRUE(xtest::WaitFor([] { return platform::MouseX() == 50; }));
  // X numbers the buttons 1 left, 2 middle, 3 right.
  for (int button : {1, 2, 3}) {
    const std::string b = std::to_string(button == 1 ? 1 : 5 - button);
    platform::MouseDown(button);
    platform::MouseHit(button);
    ASSERT_TRUE(xtest::Xdotool("click " + b)) << b;
    // Both events reach the program before it next polls.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(platform::MouseDown(button)) << b;
    EXPECT_FALSE(platform::MouseDown(button)) << b << ": reported once";
    EXPECT_EQ(platform::MouseHit(button), 1) << b;
    for (int other : {1, 2, 3}) {
      if (other != button) {
        EXPECT_FALSE(platform::MouseDown(other)) << b << " clicked, " << other << " down";
      }
    }
  }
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
