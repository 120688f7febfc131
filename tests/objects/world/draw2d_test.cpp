// The 2D overlay bracket: 2D drawing lands on the 3D frame where it is asked to, the next frame is
// drawn exactly as before, the stacks stay level over many frames, and the state of each phase.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/global.h"
#include "platform/draw2d.h"
#include "tests/objects/display_fixture.h"
#include "tests/support/gl_context.h"

namespace {

using gltest::kHeight;
using gltest::kWidth;

// glReadPixels returns the bottom row first, so index 0 is the lower left pixel; at() turns the
// rows round for callers that count y from the top.
std::vector<gltest::Rgba> frame() {
  std::vector<gltest::Rgba> pixels(kWidth * kHeight);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// (x, y) from the top-left, as the 2D module places things.
gltest::Rgba at(const std::vector<gltest::Rgba>& pixels, int x, int y) { return pixels[(kHeight - 1 - y) * kWidth + x]; }

// Alpha is left out: two pixels that differ in alpha alone count as the same.
bool same(const gltest::Rgba& a, const gltest::Rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class Bracket : public displaytest::DisplayTest {
 protected:
  // A fatal assertion inside the base SetUp returns from that function alone, so the check is
  // needed to keep the display from being opened on a fixture that is not ready.
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    OpenDisplay3D(kWidth, kHeight, 0, 2, 60, -1, 1);
    platform::SetViewport(0, 0, kWidth, kHeight);
  }
  // The tests change the drawing colour and blend mode, so both are set again while the display
  // still exists, before the base class takes it down.
  void TearDown() override {
    platform::SetColor(255, 255, 255);
    platform::SetBlend(platform::MASKBLEND);
    DisplayTest::TearDown();
  }
};

// One rendered frame serves as the reference. Each of the 40 rounds then draws an overlay, checks
// the stack depths, renders the world again and compares that frame with the reference pixel by
// pixel. Forty rounds are more than the 16 attribute levels and 32 modelview levels that GL
// guarantees.
TEST_F(Bracket, OverlayLandsOnTheFrameAndTheNextFrameIsDrawnAsBefore) {
  auto cam = CreateCamera();
  CameraClsColor(cam, 0, 0, 80);
  auto light = CreateLight();
  Mesh* cube = CreateCube_(nullptr);
  PositionEntity_(cube, 0, 0, 5, 0);
  EntityColor_(cube, 200, 40, 40, 0);

  RenderWorld();
  const auto first = frame();
  // Without something visible in the middle, all later comparisons would pass on an empty picture.
  ASSERT_FALSE(same(at(first, kWidth / 2, kHeight / 2), at(first, 2, 2))) << "the cube is in view";
  // Taken after a render and outside any bracket, the same point in the cycle at which the loop
  // compares.
  const auto depths = displaytest::StackDepths();

  for (int n = 0; n < 40; ++n) {
    BeginDraw2D(1);
    platform::SetBlend(platform::SOLIDBLEND);
    platform::SetColor(0, 255, 0);
    platform::DrawRect(10, 20, 30, 8);
    platform::SetColor(255, 255, 0);
    platform::DrawText("MW", 100, 200);
    EndDraw2D(1);
    EXPECT_EQ(displaytest::StackDepths(), depths) << "frame " << n;

    const auto overlaid = frame();
    // The pixels of the overlay are examined in the first round; the later rounds check the
    // stacks, the next frame and the GL error.
    if (n == 0) {
      // A rectangle at (10, 20) of size 30 by 8 covers x 10 to 39 and y 20 to 27, so these are its
      // four corner pixels and one inside.
      for (auto [x, y] : {std::pair{10, 20}, {39, 20}, {10, 27}, {39, 27}, {25, 24}})
        EXPECT_TRUE(gltest::ColorNear(at(overlaid, x, y), 0, 255, 0, 0)) << x << ", " << y;
      // One pixel beyond each side: left, right, above and below. They must still show the 3D
      // frame.
      for (auto [x, y] : {std::pair{9, 20}, {40, 20}, {10, 19}, {10, 28}})
        EXPECT_TRUE(same(at(overlaid, x, y), at(first, x, y))) << "outside the rectangle " << x << ", " << y;
      int text = 0, changed_elsewhere = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const bool in_rect = x >= 10 && x < 40 && y >= 20 && y < 28;
          const bool in_text = x >= 100 && x < 100 + platform::TextWidth("MW") && y >= 200 &&
                               y < 200 + platform::TextHeight("MW");
          // Exact yellow is counted inside the text box and a modest number is enough, since
          // glyphs fill just part of their box.
          if (in_text && gltest::ColorNear(at(overlaid, x, y), 255, 255, 0, 0)) ++text;
          if (!in_rect && !in_text && !same(at(overlaid, x, y), at(first, x, y))) ++changed_elsewhere;
        }
      EXPECT_GT(text, 10) << "the text's pixels are in its box";
      EXPECT_EQ(changed_elsewhere, 0);
    }

    // No bracket comes between this render and the comparison, so leftovers of the overlay or of
    // its state would show as differing pixels.
    RenderWorld();
    const auto again = frame();
    int differing = 0;
    for (std::size_t i = 0; i < again.size(); ++i) differing += !same(again[i], first[i]);
    EXPECT_EQ(differing, 0) << "frame " << n << " differs from the first in " << differing << " pixels";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << n;
  }
  EXPECT_EQ(displaytest::StackDepths(), depths);
  FreeEntity_(cube);
  FreeEntity(light);
  FreeEntity(cam);
}

// The size comes from the two TGlobal3D fields set here, so the expected view is 1920 by 1080.
// Unit 1 is given texture state first, to prove that BeginDraw2D clears it even when the saved 2D
// state contains it.
TEST_F(Bracket, TheTwoDimensionalPhaseHasAPixelViewOfTheDisplay) {
  *TGlobal3D::width = 1920;
  *TGlobal3D::height = 1080;
  glActiveTexture(GL_TEXTURE1);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_CUBE_MAP);
  glActiveTexture(GL_TEXTURE0);
  EndDraw2D(1);  // the state above is saved as the 2D state, and comes back next

  BeginDraw2D(1);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // Column-major: clip x = p[0] * x + p[12], clip y = p[5] * y + p[13].
  EXPECT_FLOAT_EQ(projection[0] * 0 + projection[12], -1);
  // y runs downwards: p[13] is 1 and p[5] is -2/1080, so y = 0 maps to 1, the top, and y = 1080
  // maps to 1 - 2 = -1, the bottom.
  EXPECT_FLOAT_EQ(projection[5] * 0 + projection[13], 1);
  EXPECT_FLOAT_EQ(projection[0] * 1920 + projection[12], 1);
  EXPECT_FLOAT_EQ(projection[5] * 1080 + projection[13], -1);
  GLint box[4], active = 0, units = 1;
  glGetIntegerv(GL_VIEWPORT, box);
  EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{0, 0, 1920, 1080}));
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{0, 0, 1920, 1080}));
  // The active unit is checked before GL_TEXTURE_2D, because glIsEnabled answers for the active
  // unit.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE0);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_FOG, GL_CULL_FACE}) EXPECT_FALSE(glIsEnabled(cap));
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  // Texture enables belong to a unit, so every further unit is made active in turn before it is
  // asked. Unit 0 is selected again before the bracket ends.
  for (int unit = 1; unit < units; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    for (GLenum cap : {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
      EXPECT_FALSE(glIsEnabled(cap)) << "unit " << unit << ", " << cap;
  }
  glActiveTexture(GL_TEXTURE0);
  EndDraw2D(1);
}

int lit_pixels(const std::vector<gltest::Rgba>& pixels, const gltest::Rgba& clear) {
  int n = 0;
  for (const auto& p : pixels) n += same(p, clear) ? 0 : 1;
  return n;
}

// The render settings a program makes outlast any number of 2D brackets; the 2D drawing between
// them is filled all the same.
TEST_F(Bracket, TheProgramsRenderSettingsOutlastTheBracket) {
  auto cam = CreateCamera();
  CameraClsColor(cam, 0, 0, 0);
  Mesh* cube = CreateCube_(nullptr);
  PositionEntity_(cube, 0, 0, 5, 0);
  EntityFX_(cube, 1);
  RenderWorld();
  // The corner pixel lies outside the cube and so gives the clear colour as it is read back.
  const gltest::Rgba black = at(frame(), 0, 0);
  const int solid = lit_pixels(frame(), black);
  Wireframe(1);
  RenderWorld();
  const int wire = lit_pixels(frame(), black);
  // If both modes lit about as many pixels, the counts below could not tell whether the wireframe
  // setting survived.
  ASSERT_LT(wire, solid / 2) << "wireframe draws the edges only";
  // The second round catches a setting that survives one bracket but is lost when the saved state
  // is used again.
  for (int i = 0; i < 2; ++i) {
    BeginDraw2D();
    platform::SetColor(255, 255, 255);
    platform::DrawRect(2, 2, 8, 8);
    // Read inside the bracket. The square covers 2 to 9 both ways, so (5, 5) is in its interior,
    // which line mode would leave empty.
    EXPECT_TRUE(same(at(frame(), 5, 5), gltest::Rgba{255, 255, 255, 255})) << "the rectangle is filled";
    EndDraw2D();
    RenderWorld();
    EXPECT_EQ(lit_pixels(frame(), black), wire) << "after bracket " << i + 1;
  }
  // Both values are tried, since a bracket that forced multisampling one way would still pass for
  // the other.
  for (int on : {1, 0}) {
    MSAntiAlias(on);
    BeginDraw2D();
    EndDraw2D();
    EXPECT_EQ(glIsEnabled(GL_MULTISAMPLE), on ? GL_TRUE : GL_FALSE) << on;
  }
  Wireframe(0);
  BeginDraw2D();
  EndDraw2D();
  RenderWorld();
  EXPECT_EQ(lit_pixels(frame(), black), solid);
}

// The matrix mode is set to projection as a marker: a call that did its normal work for mode 2 or
// -1 would be likely to leave another one.
TEST_F(Bracket, OtherModesChangeNoState) {
  const auto depths = displaytest::StackDepths();
  GLint mode = 0;
  glMatrixMode(GL_PROJECTION);
  EXPECT_EQ(BeginDraw2D(2), 0);
  EXPECT_EQ(EndDraw2D(-1), 0);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(displaytest::StackDepths(), depths);
  EXPECT_TRUE(TZantor2D::StateSaved());
}

// Two Ends in a row start from the 3D phase, then two Begins follow. The depths show that the
// repeated call has no net effect, and glGetError covers what depths cannot: GL refuses an
// overflowing push or pop but records the error.
TEST_F(Bracket, UnbalancedCallsNeitherUnderflowNorGrowTheStacks) {
  const auto depths = displaytest::StackDepths();
  EndDraw2D(1);
  EndDraw2D(0);
  EXPECT_EQ(displaytest::StackDepths(), depths);
  BeginDraw2D(1);
  BeginDraw2D(0);
  EXPECT_EQ(displaytest::StackDepths().attrib, start_.attrib);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Closes the open 2D phase, so that teardown starts from the 3D phase.
  EndDraw2D(1);
}

TEST_F(Bracket, EndLeavesTheCoreCachesUndeterminedAndPutsTheProgramBack) {
  const char* vertex = "void main() { gl_Position = ftransform(); }";
  GLuint shader = glCreateShader(GL_VERTEX_SHADER);
  glShaderSource(shader, 1, &vertex, nullptr);
  glCompileShader(shader);
  GLuint program = glCreateProgram();
  glAttachShader(program, shader);
  glLinkProgram(program);
  glUseProgram(program);

  BeginDraw2D(1);
  GLint current = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0) << "the overlay is drawn without the engine's program";
  // The caches get plausible values first, so finding -1 afterwards proves that EndDraw2D reset
  // them.
  Global::alpha_enable = 1;
  Global::blend_mode = 3;
  Global::fx1 = Global::fx2 = 1;
  EndDraw2D(1);
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, static_cast<GLint>(program));
  for (int cache : {Global::alpha_enable, Global::blend_mode, Global::fx1, Global::fx2}) EXPECT_EQ(cache, -1);

  // GL puts off deleting a program while it is current, so it is unbound first.
  glUseProgram(0);
  glDeleteProgram(program);
  glDeleteShader(shader);
}

TEST_F(Bracket, EndPutsBackTheFogOfTheCameraInUseOnly) {
  auto cam = CreateCamera();
  CameraFogMode(cam, 1);
  CameraFogRange(cam, 3, 9);
  *TGlobal3D::fog_enabled = 1;  // as the camera pass leaves it for a camera with fog
  // The start distance is changed to 100 inside the bracket. The camera's range was 3 to 9, so
  // finding 3 afterwards means EndDraw2D applied the camera's fog again.
  BeginDraw2D(1);
  glFogf(GL_FOG_START, 100);
  EndDraw2D(1);
  EXPECT_FLOAT_EQ(gltest::CurrentFog().start, 3);

  // Freeing the camera clears camera_in_use, so the same steps now have no camera to take a range
  // from and the 100 stays.
  FreeEntity(cam);
  ASSERT_EQ(TGlobal3D::camera_in_use, nullptr);
  BeginDraw2D(1);
  glFogf(GL_FOG_START, 100);
  EndDraw2D(1);
  EXPECT_FLOAT_EQ(gltest::CurrentFog().start, 100) << "no camera in use, none touched";
}

}  // namespace
