// Window and canvas gadgets, checked against what the X server says about the window.
#include "platform/gadgets.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "platform/gl_window.h"
#include "tests/platform/xserver.h"
#include "tests/support/gl_context.h"

namespace {

// Creates real windows and compares what the gadgets report with what the X server reports for the
// same window. Each window gets a unique title, by which the test finds its X id. Changes reach
// the server with a delay, so geometry and focus are waited for instead of read once. A canvas
// stands for its window's GL area, so shape, focus and GL context are tested through both.
class GadgetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(xtest::Available()) << "the tests need a display (run them under Xvfb)"; }
  // Tests here may leave another window's context current, or none once that window is gone. The
  // shared window's context is put back for the GL tests that follow, if that window exists.
  void TearDown() override {
    if (gltest::Window()) gltest::Window()->MakeCurrent();
  }
  // All four values have to match in a single reading, so a half-finished move and resize does not
  // pass.
  bool HasGeometry(unsigned long xid, int x, int y, int w, int h) {
    return xtest::WaitFor([&] {
      xtest::Geometry g;
      return xtest::WindowGeometry(xid, &g) && g.x == x && g.y == y && g.width == w && g.height == h;
    });
  }
  // A member, so it is held from before SetUp until after TearDown.
  xtest::ScreenLock lock_;
};

TEST_F(GadgetTest, AStyleZeroWindowIsBareAtItsPositionAndSize) {
  std::string title = xtest::UniqueTitle("tarnel bare");
  auto window = platform::CreateWindow(title, 310, 220, 160, 120, nullptr, 0);
  ASSERT_NE(window, nullptr);
  unsigned long xid = xtest::FindWindow(title);
  ASSERT_NE(xid, 0u);
  EXPECT_TRUE(HasGeometry(xid, 310, 220, 160, 120));
  EXPECT_TRUE(xtest::WindowIsUndecorated(xid));
  // The gadget's own figures have to agree with the server's, which were checked just above.
  EXPECT_EQ(platform::GadgetX(window.get()), 310);
  EXPECT_EQ(platform::GadgetY(window.get()), 220);
  EXPECT_EQ(platform::GadgetWidth(window.get()), 160);
  EXPECT_EQ(platform::GadgetHeight(window.get()), 120);

  std::string titled = xtest::UniqueTitle("tarnel titled");
  auto framed = platform::CreateWindow(titled, 500, 220, 80, 60, nullptr, platform::WINDOW_TITLEBAR);
  ASSERT_NE(framed, nullptr);
  unsigned long framed_xid = xtest::FindWindow(titled);
  ASSERT_NE(framed_xid, 0u);
  // The counterpart with a title bar shows that the check for a bare window can fail.
  EXPECT_FALSE(xtest::WindowIsUndecorated(framed_xid));
}

TEST_F(GadgetTest, TheCanvasIsTheWindowsGlAreaAndFollowsItsShape) {
  std::string title = xtest::UniqueTitle("tarnel canvas");
  auto window = platform::CreateWindow(title, 320, 400, 200, 100, nullptr, 0);
  ASSERT_NE(window, nullptr);
  unsigned long xid = xtest::FindWindow(title);
  platform::Canvas* canvas = platform::CreateCanvas(0, 0, 200, 100, window.get(), 0);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(platform::CreateCanvas(0, 0, 10, 10, window.get(), 0), nullptr);  // the GL area is taken
  EXPECT_EQ(platform::CreateCanvas(0, 0, 10, 10, canvas, 0), nullptr);        // not a window
  EXPECT_EQ(window->canvas(), canvas);
  platform::SetGadgetLayout(canvas, 1, 2, 3, 4);  // each edge its own value, so a swap shows
  EXPECT_EQ(canvas->layout_left, 1);
  EXPECT_EQ(canvas->layout_right, 2);
  EXPECT_EQ(canvas->layout_top, 3);
  EXPECT_EQ(canvas->layout_bottom, 4);

  platform::SetGadgetShape(window.get(), 340, 410, 240, 90);
  EXPECT_TRUE(HasGeometry(xid, 340, 410, 240, 90));
  // The canvas was made 200 x 100 and is not shaped here; it takes 240 x 90 from its window. The
  // wait allows for the new size arriving late.
  EXPECT_TRUE(xtest::WaitFor([&] { return platform::GadgetWidth(canvas) == 240; }));
  EXPECT_EQ(platform::GadgetHeight(canvas), 90);
  EXPECT_EQ(platform::CanvasGraphics(canvas)->Width(), 240);

  // Shaping the canvas sizes the GL area, and so the window, at the same place.
  platform::SetGadgetShape(canvas, 0, 0, 128, 64);
  EXPECT_TRUE(HasGeometry(xid, 340, 410, 128, 64));
  EXPECT_EQ(platform::CanvasGraphics(canvas)->Height(), 64);
  // A canvas's position is relative to its window, so it stays 0 although the window stands at
  // 340.
  EXPECT_EQ(platform::GadgetX(canvas), 0);
}

TEST_F(GadgetTest, ActivatingTheCanvasGivesItsWindowTheInputFocus) {
  std::string first = xtest::UniqueTitle("tarnel focus a");
  std::string second = xtest::UniqueTitle("tarnel focus b");
  auto a = platform::CreateWindow(first, 320, 600, 64, 64, nullptr, 0);
  auto b = platform::CreateWindow(second, 400, 600, 64, 64, nullptr, 0);
  ASSERT_TRUE(a && b);
  platform::Canvas* canvas_a = platform::CreateCanvas(0, 0, 64, 64, a.get(), 0);
  platform::Canvas* canvas_b = platform::CreateCanvas(0, 0, 64, 64, b.get(), 0);
  unsigned long xa = xtest::FindWindow(first), xb = xtest::FindWindow(second);
  // Appearing does not take the focus. The server handles one client's requests in order, so once
  // a move asked after the second window's creation shows, any focus it asked for has arrived too.
  platform::SetGadgetShape(b.get(), 410, 610, 64, 64);
  ASSERT_TRUE(HasGeometry(xb, 410, 610, 64, 64));
  EXPECT_NE(xtest::FocusedWindow(), xb);
  platform::ActivateGadget(canvas_a);
  EXPECT_TRUE(xtest::WaitFor([&] { return xtest::FocusedWindow() == xa; }));
  // The window's own view of the focus is checked once the server has confirmed it, here and after
  // the switch to the second canvas.
  EXPECT_TRUE(canvas_a->gl_window()->Focused());
  platform::ActivateGadget(canvas_b);
  EXPECT_TRUE(xtest::WaitFor([&] { return xtest::FocusedWindow() == xb; }));
  EXPECT_FALSE(canvas_a->gl_window()->Focused());
}

TEST_F(GadgetTest, CreatingAWindowLeavesTheCurrentContextAlone) {
  gltest::Window()->MakeCurrent();
  auto window = platform::CreateWindow(xtest::UniqueTitle("tarnel quiet"), 320, 800, 32, 32, nullptr, 0);
  ASSERT_NE(window, nullptr);
  platform::Canvas* canvas = platform::CreateCanvas(0, 0, 32, 32, window.get(), 0);
  ASSERT_NE(canvas, nullptr);
  // Making a GL window usually involves switching contexts, so this holds only if the caller's
  // context is put back after both the window and the canvas are made.
  EXPECT_EQ(glfwGetCurrentContext(), gltest::Window()->handle());
  platform::SetGraphics(platform::CanvasGraphics(canvas));
  // Setting the graphics is the step that makes the canvas's context current; GL calls from here
  // on go to its window.
  EXPECT_EQ(glfwGetCurrentContext(), canvas->gl_window()->handle());
  EXPECT_EQ(platform::GraphicsWidth(), 32);
  // Forgetting the current graphics leaves the context current.
  platform::SetGraphics(nullptr);
  EXPECT_EQ(platform::CurrentGraphics(), nullptr);
  // Code that goes on issuing GL calls after the graphics are forgotten still has a context to
  // issue them to.
  EXPECT_EQ(glfwGetCurrentContext(), canvas->gl_window()->handle());
}

}  // namespace
