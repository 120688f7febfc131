// Graphics: what Flip presents (read back from the X server), the current graphics, the GL 2D driver's
// flags, graphics of their own, and the desktop mode.
#include "platform/graphics.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gadgets.h"
#include "platform/gl_window.h"
#include "tests/platform/swap_interval_spy.h"
#include "tests/platform/xserver.h"
#include "tests/support/gl_context.h"

namespace {

// Checks what reaches the screen by comparing GL drawing with pixels that the X server reports.
// PresentTest opens a small window with a canvas, finds it on the server by its title, and closes
// it in TearDown. Its cases set the canvas's graphics first, then clear to a colour, flip and wait
// for that colour to show. The Desktop and OwnGraphics cases do without the fixture and compare
// sizes, positions and buffers with the desktop's own values. The current context and the default
// graphics flags outlast a case, so the fixture and the driver case set them again at the end.
class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xtest::Available()) << "the tests need a display (run them under Xvfb)";
    title_ = xtest::UniqueTitle("tarnel present");
    window_ = platform::CreateWindow(title_, 1300, 40, 96, 64, nullptr, 0);
    ASSERT_NE(window_, nullptr);
    canvas_ = platform::CreateCanvas(0, 0, 96, 64, window_.get(), 0);
    ASSERT_NE(canvas_, nullptr);
    // The server is searched by title, which is why the title has to be unique among the open
    // windows.
    xid_ = xtest::FindWindow(title_);
    ASSERT_NE(xid_, 0u);
  }
  void TearDown() override {
    window_.reset();
    // Closing the window takes the canvas's context with it, so the shared one is made current for
    // later tests, if there is one.
    if (gltest::Window()) gltest::Window()->MakeCurrent();
  }

  // Whether the window shows the colour at its centre, within a tolerance, within a bounded wait.
  bool Shows(int r, int g, int b) {
    // A flip reaches the screen some time after the call, so the pixel is polled. (48, 32) is the
    // centre of the 96 x 64 window, and each channel may be off by up to 7.
    return xtest::WaitFor([&] {
      xtest::Rgb c;
      return xtest::WindowPixel(xid_, 48, 32, &c) && std::abs(c.r - r) < 8 && std::abs(c.g - g) < 8 &&
             std::abs(c.b - b) < 8;
    });
  }

  // Draws into whichever context is current, so the canvas's graphics must have been set first.
  void Clear(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // A member lives from before SetUp until after TearDown, so the lock covers the window's whole
  // life.
  xtest::ScreenLock lock_;
  std::string title_;
  std::unique_ptr<platform::Window> window_;
  platform::Canvas* canvas_ = nullptr;
  unsigned long xid_ = 0;
};

TEST_F(PresentTest, FlipShowsTheBackBufferWithAndWithoutVerticalSync) {
  platform::SetGraphics(platform::CanvasGraphics(canvas_));
  // Each flip gets a colour of its own, so a frame left over from the previous one cannot pass.
  Clear(1, 0, 0);
  platform::Flip(0);
  EXPECT_TRUE(Shows(255, 0, 0));
  EXPECT_EQ(swapspy::LastInterval(canvas_->gl_window()->handle()), 0);
  Clear(0, 1, 0);
  platform::Flip(1);
  EXPECT_TRUE(Shows(0, 255, 0));
  EXPECT_EQ(swapspy::LastInterval(canvas_->gl_window()->handle()), 1);
  Clear(0, 0, 1);
  platform::Flip(-1);
  EXPECT_TRUE(Shows(0, 0, 255));
  EXPECT_EQ(swapspy::LastInterval(canvas_->gl_window()->handle()), 1);
}

TEST_F(PresentTest, SetGraphicsMakesTheCanvasCurrentAndTheDriverSelectionKeepsTheContext) {
  // Another context is current until the canvas's graphics are set.
  gltest::Window()->MakeCurrent();
  platform::Graphics* graphics = platform::CanvasGraphics(canvas_);
  platform::SetGraphics(graphics);
  EXPECT_EQ(platform::CurrentGraphics(), graphics);
  EXPECT_EQ(platform::GraphicsWidth(), 96);
  EXPECT_EQ(platform::GraphicsHeight(), 64);
  // GL fills in x, y, width and height, so the size is in elements 2 and 3.
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 96);
  EXPECT_EQ(viewport[3], 64);

  // Selecting the driver drops the current graphics and stores the flags as the default, but
  // leaves the GL context alone.
  platform::SelectGLDraw2DDriver(30);
  EXPECT_EQ(platform::CurrentGraphics(), nullptr);
  EXPECT_EQ(platform::DefaultGraphicsFlags(), 30);
  // The canvas's context is still the one drawn into and flipped.
  Clear(1, 1, 0);
  platform::Flip(0);
  EXPECT_TRUE(Shows(255, 255, 0));
  // The default flags outlive this case, so they are set to 62 and not left at 30.
  platform::SelectGLDraw2DDriver(62);
}

TEST(Desktop, ModeIsTheScreensWithTheRefreshRateCountedAs60WhenUnknown) {
  int width = 0, height = 0, depth = 0;
  ASSERT_TRUE(xtest::ScreenSize(&width, &height, &depth));
  EXPECT_EQ(platform::DesktopWidth(), width);
  EXPECT_EQ(platform::DesktopHeight(), height);
  EXPECT_EQ(platform::DesktopDepth(), depth);
  // Xvfb reports no refresh rate and has no window manager reserving space.
  EXPECT_EQ(platform::DesktopHertz(), 60);
  EXPECT_EQ(platform::DesktopClientWidth(), width);
  EXPECT_EQ(platform::DesktopClientHeight(), height);
  EXPECT_EQ(platform::DesktopHertzFromRate(0), 60);
  EXPECT_EQ(platform::DesktopHertzFromRate(75), 75);
}

TEST(OwnGraphics, AWindowOfDepthZeroIsCentredWhenNoPositionIsGiven) {
  xtest::ScreenLock lock;
  auto graphics = platform::CreateGraphics(200, 100, 0, 60, 62);
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(graphics->Width(), 200);
  EXPECT_EQ(graphics->Height(), 100);
  // With a client area 1920 wide, x would be (1920 - 200) / 2 = 860.
  EXPECT_EQ(graphics->window()->X(), (platform::DesktopClientWidth() - 200) / 2);
  EXPECT_EQ(graphics->window()->Y(), (platform::DesktopClientHeight() - 100) / 2);
  // Read while the first window's context is current; the next CreateGraphics makes its own
  // context current.
  const gltest::BufferBits full = gltest::CurrentBufferBits();

  auto placed = platform::CreateGraphics(64, 32, 0, 60, 2, 1500, 700);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->window()->X(), 1500);
  EXPECT_EQ(placed->window()->Y(), 700);
  // Starts at -1 so that a query which writes nothing cannot pass for 0 bits.
  GLint stencil = -1;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  EXPECT_EQ(stencil, 0);  // flags 2 ask for the back buffer only
  GLTEST_EXPECT_BUFFERS(full);  // flags 62 ask for all of them
}

TEST(OwnGraphics, ADepthOtherThanZeroOpensFullScreen) {
  xtest::ScreenLock lock;
  // Asking for the desktop's own size keeps the test independent of the screen it runs on.
  auto graphics = platform::CreateGraphics(platform::DesktopWidth(), platform::DesktopHeight(), 24, 60, 30);
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(graphics->Width(), platform::DesktopWidth());
  EXPECT_EQ(graphics->Height(), platform::DesktopHeight());
  EXPECT_EQ(graphics->window()->X(), 0);
  EXPECT_EQ(graphics->window()->Y(), 0);
}

}  // namespace
