// The 2D module drawing into the shared test window: rectangles with colour, alpha, blend, scale,
// handle and viewport; the built-in font; images; grabbing pixmaps. Pixels are read back with
// glReadPixels from the back buffer.
#include "platform/draw2d.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "tests/support/draw2d_state.h"
#include "tests/support/gl_context.h"

namespace {

using gltest::kHeight;
using gltest::kWidth;

class Draw2DTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    graphics_ = std::make_unique<platform::Graphics>(gltest::Window());
    platform::SetGraphics(graphics_.get());
    gltest::ResetDraw2D();
  }
  void TearDown() override {
    platform::SetGraphics(nullptr);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
  }
  // The pixel at (x, y) from the top-left corner.
  static gltest::Rgba At(int x, int y) { return gltest::ReadPixel(x, kHeight - 1 - y); }
  static bool Lit(int x, int y) { return At(x, y).r > 127; }

  // A 2 x 2 green texture made here, as another module would make one.
  static GLuint green_texture() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLubyte green[4 * 4] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    return texture;
  }

  std::unique_ptr<platform::Graphics> graphics_;
};

TEST_F(Draw2DTest, SetGraphicsGivesAPixelViewFromTheTopLeft) {
  platform::SetColor(255, 0, 0);
  platform::DrawRect(0, 0, 1, 1);
  platform::DrawRect(kWidth - 1, kHeight - 1, 1, 1);
  EXPECT_TRUE(gltest::ColorNear(At(0, 0), 255, 0, 0, 2));
  EXPECT_TRUE(gltest::ColorNear(At(kWidth - 1, kHeight - 1), 255, 0, 0, 2));
  EXPECT_TRUE(gltest::ColorNear(At(1, 1), 0, 0, 0, 2));
  int x = 0, y = 0, w = 0, h = 0;
  platform::GetViewport(x, y, w, h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
}

TEST_F(Draw2DTest, RectanglesAreScaledAboutTheirHandle) {
  platform::SetColor(0, 255, 0);
  // A 10 x 10 rectangle with handle (5, 5) and scale 2 covers 40 ... 60 around (50, 50).
  platform::SetHandle(5, 5);
  platform::SetScale(2, 2);
  platform::DrawRect(50, 50, 10, 10);
  float sx = 0, sy = 0, hx = 0, hy = 0;
  platform::GetScale(sx, sy);
  platform::GetHandle(hx, hy);
  EXPECT_EQ(sx, 2);
  EXPECT_EQ(hx, 5);
  struct Case {
    int x, y;
    bool inside;
  };
  const Case cases[] = {{40, 40, true},  {59, 59, true},  {50, 50, true}, {39, 45, false},
                        {60, 45, false}, {45, 39, false}, {45, 60, false}};
  for (const Case& c : cases)
    EXPECT_TRUE(gltest::ColorNear(At(c.x, c.y), 0, c.inside ? 255 : 0, 0, 2)) << c.x << "," << c.y;
}

// A rectangle at fractional coordinates covers the pixels whose centres it covers, and its two
// axes settle a centre on an edge the same way: the first pixel is where a whole coordinate of
// the same fraction would start.
TEST_F(Draw2DTest, BothAxesOfARectangleRoundAlike) {
  struct Case {
    float offset;  // added to both coordinates
    int first;     // the first pixel lit past 100 in x and past 20 in y
  };
  const Case cases[] = {{0, 0}, {0.25f, 0}, {0.5f, 0}, {0.75f, 1}};
  for (const Case& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT);
    platform::SetColor(255, 0, 0);
    platform::DrawRect(100 + c.offset, 20 + c.offset, 10, 10);
    int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    for (int x = 90; x < 120; ++x)
      if (Lit(x, 25)) {
        if (x0 < 0) x0 = x;
        x1 = x;
      }
    for (int y = 10; y < 40; ++y)
      if (Lit(105, y)) {
        if (y0 < 0) y0 = y;
        y1 = y;
      }
    EXPECT_EQ(x0, 100 + c.first) << c.offset;
    EXPECT_EQ(x1, 109 + c.first) << c.offset;
    EXPECT_EQ(y0, 20 + c.first) << c.offset;
    EXPECT_EQ(y1, 29 + c.first) << c.offset;
  }
}

TEST_F(Draw2DTest, BlendModesCombineWithWhatIsThere) {
  struct Case {
    int blend;
    float alpha;
    int colour[3];
    int under[3];
    int expected[3];
  };
  const Case cases[] = {
      {platform::SOLIDBLEND, 0.4f, {200, 100, 50}, {0, 0, 255}, {200, 100, 50}},  // alpha ignored
      {platform::MASKBLEND, 0.4f, {200, 100, 50}, {0, 0, 255}, {0, 0, 255}},      // below one half: not drawn
      {platform::MASKBLEND, 0.6f, {200, 100, 50}, {0, 0, 255}, {200, 100, 50}},
      {platform::ALPHABLEND, 0.5f, {255, 255, 255}, {0, 0, 0}, {128, 128, 128}},
      {platform::ALPHABLEND, 0.25f, {0, 0, 0}, {200, 200, 200}, {150, 150, 150}},
      {platform::LIGHTBLEND, 0.5f, {200, 100, 0}, {50, 50, 50}, {150, 100, 50}},
      {platform::SHADEBLEND, 1.0f, {128, 255, 0}, {200, 100, 50}, {100, 100, 0}},
  };
  for (const Case& c : cases) {
    platform::SetBlend(platform::SOLIDBLEND);
    platform::SetAlpha(1);
    platform::SetColor(c.under[0], c.under[1], c.under[2]);
    platform::DrawRect(100, 100, 8, 8);
    platform::SetBlend(c.blend);
    platform::SetAlpha(c.alpha);
    platform::SetColor(c.colour[0], c.colour[1], c.colour[2]);
    platform::DrawRect(100, 100, 8, 8);
    EXPECT_TRUE(gltest::ColorNear(At(104, 104), c.expected[0], c.expected[1], c.expected[2], 3))
        << "blend " << c.blend << " alpha " << c.alpha;
    EXPECT_EQ(platform::GetBlend(), c.blend);
  }
}

TEST_F(Draw2DTest, AlphaIsClampedSoThatNegativeAlphaDrawsNothing) {
  platform::SetBlend(platform::ALPHABLEND);
  platform::SetAlpha(-0.5f);
  EXPECT_EQ(platform::GetAlpha(), 0.0f);
  platform::DrawRect(10, 10, 4, 4);
  EXPECT_TRUE(gltest::ColorNear(At(12, 12), 0, 0, 0, 1));
  platform::SetAlpha(1.5f);
  EXPECT_EQ(platform::GetAlpha(), 1.0f);
  platform::SetColor(300, -20, 255);
  int r = 0, g = 0, b = 0;
  platform::GetColor(r, g, b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 255);
}

TEST_F(Draw2DTest, TheViewportClipsDrawing) {
  platform::SetViewport(10, 20, 30, 40);
  platform::DrawRect(0, 0, kWidth, kHeight);
  EXPECT_TRUE(Lit(10, 20));
  EXPECT_TRUE(Lit(39, 59));
  EXPECT_FALSE(Lit(9, 30));
  EXPECT_FALSE(Lit(40, 30));
  EXPECT_FALSE(Lit(20, 19));
  EXPECT_FALSE(Lit(20, 60));
  int x = 0, y = 0, w = 0, h = 0;
  platform::GetViewport(x, y, w, h);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 40);
  // Setting the graphics again opens the viewport to the whole area.
  platform::SetGraphics(graphics_.get());
  platform::DrawRect(0, 0, kWidth, kHeight);
  EXPECT_TRUE(Lit(5, 5));
}

TEST_F(Draw2DTest, TheBuiltInFontDrawsItsGlyphCellsExactly) {
  EXPECT_EQ(platform::TextWidth("FPS: 60"), 7 * 8);
  EXPECT_EQ(platform::TextHeight("x"), 16);
  platform::SetBlend(platform::MASKBLEND);
  platform::DrawText("H#", 100, 60);
  for (int cell = 0; cell < 2; ++cell) {
    const auto& rows = platform::BuiltInGlyph(cell == 0 ? 'H' : '#');
    int lit = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) {
        bool bit = rows[y] & (0x80 >> x);
        lit += bit;
        ASSERT_EQ(Lit(100 + cell * 8 + x, 60 + y), bit) << "cell " << cell << " at " << x << "," << y;
      }
    EXPECT_GT(lit, 8);
  }
  // Nothing around the text.
  for (int x = 96; x < 120; ++x) {
    EXPECT_FALSE(Lit(x, 59));
    EXPECT_FALSE(Lit(x, 76));
  }
}

TEST_F(Draw2DTest, TextIsScaledAboutItsHandleInTheColourSet) {
  platform::SetBlend(platform::MASKBLEND);
  platform::SetColor(255, 255, 0);
  platform::SetScale(2, 2);
  platform::SetHandle(4, 0);  // half the glyph's width, so the text is centred on x
  platform::DrawText("I", 128, 100);
  const auto& rows = platform::BuiltInGlyph('I');
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      bool bit = rows[y] & (0x80 >> x);
      gltest::Rgba c = At(120 + 2 * x + 1, 100 + 2 * y + 1);
      ASSERT_TRUE(gltest::ColorNear(c, bit ? 255 : 0, bit ? 255 : 0, 0, 2)) << x << "," << y;
    }
}

TEST_F(Draw2DTest, ImagesDrawTheirFramesAndMaskTheirMaskColour) {
  auto pixmap = platform::CreatePixmap(4, 4, platform::PF_RGB888);
  pixmap->ClearPixels(0xFFFF0000);
  pixmap->WritePixel(3, 3, 0xFF000000);  // black corner: the mask colour
  auto image = platform::CreateImage(4, 4, 2, platform::MASKEDIMAGE, 0, 0, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->frame_count(), 2);
  image->SetPixmap(0, pixmap);
  image->SetPixmap(7, pixmap);  // no such frame: ignored
  EXPECT_EQ(image->GetPixmap(0)->ReadPixel(3, 3) >> 24, 0u);
  EXPECT_EQ(image->GetPixmap(1), nullptr);

  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  platform::SetBlend(platform::MASKBLEND);
  platform::DrawImage(*image, 20, 30, 0);
  EXPECT_TRUE(gltest::ColorNear(At(20, 30), 255, 0, 0, 2));
  EXPECT_TRUE(gltest::ColorNear(At(22, 32), 255, 0, 0, 2));
  EXPECT_TRUE(gltest::ColorNear(At(23, 33), 0, 0, 255, 2));  // masked out
  EXPECT_TRUE(gltest::ColorNear(At(24, 30), 0, 0, 255, 2));
  platform::DrawImage(*image, 60, 30, 1);  // a frame without pixels draws nothing
  EXPECT_TRUE(gltest::ColorNear(At(61, 31), 0, 0, 255, 2));
  EXPECT_EQ(platform::CreateImage(0, 4), nullptr);
}

TEST_F(Draw2DTest, AFrameCanBeHandedAGlTexture) {
  const GLuint texture = green_texture();
  {
    auto image = platform::CreateImage(8, 8, 1, 0);
    image->SetFrameTexture(0, texture);
    EXPECT_EQ(image->FrameTexture(0), texture);
    platform::DrawImage(*image, 0, 200);
    EXPECT_TRUE(gltest::ColorNear(At(4, 204), 0, 255, 0, 2));
  }
  EXPECT_EQ(glIsTexture(texture), GL_FALSE);  // the image deleted it with itself
}

// A texture handed over through the pixmap module goes to the next frame given a pixmap, and to that
// frame only: it draws instead of the pixmap.
TEST_F(Draw2DTest, TheNextFrameGivenAPixmapTakesAHandedOverTexture) {
  const GLuint texture = green_texture();
  auto red = platform::Pixmap::Create(8, 8, platform::PF_RGB888);
  red->ClearPixels(0xFFFF0000);
  EXPECT_EQ(platform::PixmapTakesCompressedTextures(), 1);
  {
    auto first = platform::CreateImage(8, 8, 2, 0);
    auto second = platform::CreateImage(8, 8, 1, 0);
    first->SetPixmap(5, red);  // no such frame: the texture stays handed over
    platform::PixmapHandOver() = {GL_RGBA, texture};
    first->SetPixmap(5, red);
    EXPECT_EQ(platform::PixmapHandOver().gl_texture, texture);
    first->SetPixmap(1, red);
    EXPECT_EQ(first->FrameTexture(1), texture);
    EXPECT_EQ(platform::PixmapHandOver().gl_texture, 0u) << "one texture, one owner";
    EXPECT_EQ(platform::PixmapHandOver().gl_format, GL_RGBA);
    second->SetPixmap(0, red);
    EXPECT_NE(second->FrameTexture(0), texture);
    platform::DrawImage(*first, 0, 200, 1);
    platform::DrawImage(*second, 20, 200, 0);
    EXPECT_TRUE(gltest::ColorNear(At(4, 204), 0, 255, 0, 2));
    EXPECT_TRUE(gltest::ColorNear(At(24, 204), 255, 0, 0, 2));
  }
  EXPECT_EQ(glIsTexture(texture), GL_FALSE);  // the frame deleted it with its image
  platform::PixmapHandOver() = {};
}

TEST_F(Draw2DTest, GrabPixmapReadsTheRectangleTopRowFirst) {
  platform::SetColor(255, 0, 0);
  platform::DrawRect(0, 0, 16, 8);
  platform::SetColor(0, 0, 255);
  platform::DrawRect(0, 8, 16, 8);
  auto pixmap = platform::GrabPixmap(4, 4, 8, 8);
  ASSERT_NE(pixmap, nullptr);
  EXPECT_EQ(pixmap->format(), platform::PF_RGBA8888);
  EXPECT_EQ(pixmap->width(), 8);
  EXPECT_EQ(pixmap->ReadPixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixmap->ReadPixel(7, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixmap->ReadPixel(0, 4) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(pixmap->ReadPixel(7, 7) & 0xFFFFFF, 0x0000FFu);
  // The part outside the frame buffer is left empty.
  auto edge = platform::GrabPixmap(-2, -2, 4, 4);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->ReadPixel(0, 0), 0u);
  EXPECT_EQ(edge->ReadPixel(3, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(platform::GrabPixmap(0, 0, 0, 5), nullptr);
}

// A frame whose draws left alpha below 1 in the back buffer (a shadow's blend, a cleared alpha) is
// grabbed opaque, as the window shows it; a framebuffer object bound for reading keeps its alpha.
TEST_F(Draw2DTest, GrabPixmapOfTheWindowIsOpaque) {
  GLint alpha_bits = 0;
  glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
  if (alpha_bits == 0) GTEST_SKIP() << "the window has no alpha to leave below 1";
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.2f, 0.4f, 0.6f, 0.4f);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_LT(gltest::ReadPixel(3, 3).a, 200) << "the back buffer holds the cleared alpha";
  auto frame = platform::GrabPixmap(0, 0, 8, 8);
  ASSERT_NE(frame, nullptr);
  for (int x : {0, 7}) {
    EXPECT_EQ(frame->ReadPixel(x, x) >> 24, 0xFFu) << x;
    EXPECT_EQ(frame->ReadPixel(x, x) & 0xFFFFFF, 0x336699u) << x;
  }
  auto edge = platform::GrabPixmap(-1, -1, 2, 2);
  EXPECT_EQ(edge->ReadPixel(0, 0), 0u) << "outside the window stays empty";
  EXPECT_EQ(edge->ReadPixel(1, 1) >> 24, 0xFFu);

  if (!GLEW_VERSION_3_0) GTEST_SKIP() << "no framebuffer objects";
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  // Rows count from the window's top, so the object's bottom rows are the window's last ones.
  auto target = platform::GrabPixmap(0, kHeight - 8, 8, 8);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  glClearColor(0, 0, 0, 0);
  ASSERT_NE(target, nullptr);
  EXPECT_NEAR(static_cast<int>(target->ReadPixel(2, 2) >> 24), 102, 1) << "a render target keeps its alpha";
}

}  // namespace
