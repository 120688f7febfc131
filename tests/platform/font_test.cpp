// Image fonts: the lookup from a Windows font path to an installed stand-in, FreeType's glyphs in the
// atlas, and text drawn with them read back from the frame buffer.
#include "platform/font.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/draw2d.h"
#include "platform/filesystem.h"
#include "platform/graphics.h"
#include "tests/platform/test_dir.h"
#include "tests/support/gl_context.h"

namespace {

// Loads fonts by path, checks the glyph records against the atlas pixels, then draws text and
// reads the frame buffer back. The lookup tests cover a path with no file, a path with a file and
// a file that is no font. The glyph tests need no GL window; the fixture below sets up the drawing
// state for those that do. Expected positions come from the glyph records of the font in use,
// while sizes and coverage are given as bounds.
const char* kWindowsArial = "C:/Windows/Fonts/Arial.ttf";

TEST(FontLookup, AMissingWindowsFontIsReplacedByFontconfigsMatch) {
  auto font = platform::LoadImageFont(kWindowsArial, 67, platform::SMOOTHFONT);
  ASSERT_NE(font, nullptr) << "fonts-liberation2 is one of the installed packages";
  // Arial's metric-compatible stand-in.
  EXPECT_NE(font->path().find("Liberation"), std::string::npos) << font->path();
  EXPECT_EQ(platform::FileType(font->path()), platform::FILETYPE_FILE);
  EXPECT_TRUE(font->smooth());
  EXPECT_GE(font->Height(), 67);
  // The line height may exceed the size asked for by up to three tenths: 67 * 13 / 10 is 87 in
  // whole numbers, so 67 to 87 passes.
  EXPECT_LE(font->Height(), 67 * 13 / 10);
}

TEST(FontLookup, AFileThatIsThereIsTakenFirst) {
  ptest::TempDir dir;
  std::string saved = platform::CurrentDir();
  ASSERT_TRUE(platform::ChangeDir(dir.path()));
  // On this system the Windows path is a relative path; put a different font there.
  std::string mono = platform::FontconfigMatch("Liberation Mono");
  ASSERT_FALSE(mono.empty());
  std::filesystem::create_directories("C:/Windows/Fonts");
  std::filesystem::copy_file(mono, kWindowsArial);
  auto font = platform::LoadImageFont(kWindowsArial, 20, 0);
  // The old directory returns before the font is checked, so a failed load cannot leave the rest
  // of the process in the temporary folder.
  ASSERT_TRUE(platform::ChangeDir(saved));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->path(), kWindowsArial);
  // A monospaced font: every letter advances alike, unlike Arial's stand-in.
  EXPECT_EQ(font->TextWidth("i"), font->TextWidth("W"));
}

TEST(FontLookup, AFileThatIsNoFontGivesNull) {
  ptest::TempDir dir;
  std::ofstream(dir.File("broken.ttf")) << "not a font at all";
  EXPECT_EQ(platform::LoadImageFont(dir.File("broken.ttf"), 20), nullptr);
  // The font itself is good here; the size of 0 is what makes the load give null.
  EXPECT_EQ(platform::LoadImageFont(platform::FontconfigMatch("Liberation Sans"), 0), nullptr);
}

TEST(FontGlyphs, TheAtlasHoldsEachGlyphWhereItsRecordSays) {
  auto font = platform::ImageFont::FromFile(platform::FontconfigMatch("Liberation Sans"), 32, platform::SMOOTHFONT);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->atlas().format(), platform::PF_A8);
  const platform::ImageFont::Glyph* w = font->GlyphFor('W');
  const platform::ImageFont::Glyph* i = font->GlyphFor('i');
  const platform::ImageFont::Glyph* space = font->GlyphFor(' ');
  // The records are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(w && i && space);
  EXPECT_GT(w->advance, i->advance);  // a proportional font
  EXPECT_GT(space->advance, 0);
  EXPECT_EQ(space->width, 0);
  EXPECT_EQ(font->TextWidth("Wi"), w->advance + i->advance);
  // The two bytes decode to one character: 0xC3 gives 3 and 0xA9 gives 0x29, and 3 * 64 + 41 is
  // 233, or 0xE9. Reading them as two characters would add up two advances.
  EXPECT_EQ(font->TextWidth("\xc3\xa9"), font->GlyphFor(0xE9)->advance);  // é, from UTF-8
  EXPECT_EQ(font->GlyphFor(0x263A), nullptr);                             // beyond 255
  // The W's box in the atlas has coverage, and a smoothed font has edge values between.
  int covered = 0, partial = 0;
  for (int y = 0; y < w->height; ++y)
    for (int x = 0; x < w->width; ++x) {
      // Coverage is the alpha, the top byte of the pixel read.
      std::uint32_t a = font->atlas().ReadPixel(w->atlas_x + x, w->atlas_y + y) >> 24;
      covered += a > 0;
      partial += a > 0 && a < 255;
    }
  EXPECT_GT(covered, w->width * w->height / 5);
  EXPECT_GT(partial, 0);
  auto mono = platform::ImageFont::FromFile(font->path(), 32, 0);
  ASSERT_NE(mono, nullptr);
  const platform::ImageFont::Glyph* mw = mono->GlyphFor('W');
  for (int y = 0; y < mw->height; ++y)
    for (int x = 0; x < mw->width; ++x) {
      std::uint32_t a = mono->atlas().ReadPixel(mw->atlas_x + x, mw->atlas_y + y) >> 24;
      // Without SMOOTHFONT a pixel is either fully covered or empty.
      ASSERT_TRUE(a == 0 || a == 255);
    }
}

class FontDrawTest : public gltest::GLTest {
 protected:
  // Colour, alpha, scale, handle and blend are set through free functions and outlast a test, so
  // each one is put at a known value. The graphics come first, since drawing needs a target, and
  // the black background makes brightness readable as coverage.
  void SetUp() override {
    gltest::GLTest::SetUp();
    graphics_ = std::make_unique<platform::Graphics>(gltest::Window());
    platform::SetGraphics(graphics_.get());
    platform::SetColor(255, 255, 255);
    platform::SetAlpha(1);
    platform::SetScale(1, 1);
    platform::SetHandle(0, 0);
    platform::SetBlend(platform::ALPHABLEND);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The font and the graphics are let go while `graphics_` still exists; it is destroyed with the
  // fixture, after this, and must not stay set as current.
  void TearDown() override {
    platform::SetImageFont(nullptr);
    platform::SetGraphics(nullptr);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
  }
  // Turns a row counted from the top into GL's count from the bottom: row 0 is read at kHeight -
  // 1. The green channel stands for brightness in white text.
  static int Level(int x, int y) { return gltest::ReadPixel(x, gltest::kHeight - 1 - y).g; }
  std::unique_ptr<platform::Graphics> graphics_;
};

TEST_F(FontDrawTest, TextDrawsGlyphPixelsInsideItsBoxAndNowhereElse) {
  auto font = platform::LoadImageFont(kWindowsArial, 40, platform::SMOOTHFONT);
  ASSERT_NE(font, nullptr);
  platform::SetImageFont(font);
  EXPECT_EQ(platform::GetImageFont(), font);
  const int x0 = 30, y0 = 50;
  int width = platform::TextWidth("WH"), height = platform::TextHeight("WH");
  EXPECT_EQ(width, font->TextWidth("WH"));
  EXPECT_EQ(height, font->Height());
  platform::DrawText("WH", x0, y0);
  int lit = 0, partial = 0, outside = 0;
  for (int y = 0; y < gltest::kHeight; ++y)
    for (int x = 0; x < gltest::kWidth; ++x) {
      int v = Level(x, y);
      // Two pixels of slack on either side allow for glyphs that reach a little past their
      // advance; above and below there is none.
      bool inside = x >= x0 - 2 && x < x0 + width + 2 && y >= y0 && y < y0 + height;
      if (!inside) {
        outside += v > 8;
        continue;
      }
      lit += v > 200;
      partial += v > 20 && v < 200;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(lit, 150);     // two capitals of 40 pixels
  EXPECT_GT(partial, 10);  // smoothed edges
  // The H's left stem: a full-height column of lit pixels just after the W.
  const platform::ImageFont::Glyph* w = font->GlyphFor('W');
  const platform::ImageFont::Glyph* h = font->GlyphFor('H');
  // One pixel in from the H's left edge, to stay off the smoothed border. The pen stands at x0
  // plus the W's advance, and `left` is the H's own offset from it.
  int stem_x = x0 + w->advance + h->left + 1;
  int stem = 0;
  for (int y = y0 + h->top; y < y0 + h->top + h->height; ++y) stem += Level(stem_x, y) > 200;
  // A fifth of the column may fall short, which leaves room for soft ends of the stem.
  EXPECT_GT(stem, h->height * 8 / 10);
}

TEST_F(FontDrawTest, TextTakesTheColourAndAlpha) {
  auto font = platform::LoadImageFont(kWindowsArial, 40, platform::SMOOTHFONT);
  ASSERT_NE(font, nullptr);
  platform::SetImageFont(font);
  platform::SetColor(0, 200, 0);
  platform::SetAlpha(0.5f);
  platform::DrawText("H", 10, 10);
  const platform::ImageFont::Glyph* h = font->GlyphFor('H');
  // Half way down and one pixel in from the left edge lies within the H's stem, where coverage
  // should be full.
  int x = 10 + h->left + 1, y = 10 + h->top + h->height / 2;
  gltest::Rgba c = gltest::ReadPixel(x, gltest::kHeight - 1 - y);
  // Half alpha over black halves the colour: 200 * 0.5 + 0 * 0.5 = 100. The tolerance of 6 takes
  // up rounding and slightly partial coverage.
  EXPECT_TRUE(gltest::ColorNear(c, 0, 100, 0, 6));
}

}  // namespace
