// The parallax and minimal demos' logic without a window: the pointer turns at the edges and the
// centre, the parallax strength over the timer, the Space switch and the overlay, the printed GL
// limits, and the light placement drawn from the fixed seed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "demos/common/pointer.h"
#include "demos/glintwork_pom/pom_logic.h"
#include "engine/objects/registry/module.h"
#include "platform/random.h"

namespace {

TEST(DemoPointerTurn, EdgesAndCentreOfBothPrograms) {
  struct Case {
    float pointer;
    float pitch_offset, yaw_offset;
    float pitch, yaw;
  };
  // Worked by hand: pitch (1 - 2 y / 1080) x 180 + offset, yaw x / 1920 x 360 + offset.
  const Case cases[] = {
      {0, 30, -150, 210, -150},          // parallax demo, top and left edges
      {1080, 30, -150, -150, 52.5f},     // bottom edge; x 1080 of 1920 is 202.5 degrees
      {540, 30, -150, 30, -48.75f},      // centre height; x 540 is 101.25 degrees
      {540, 0, -180, 0, -78.75f},        // minimal demo, centre height
      {0, 0, -180, 180, -180},           // minimal demo, top and left edges
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(PointerPitch(c.pointer, 1080, c.pitch_offset), c.pitch) << c.pointer;
    EXPECT_FLOAT_EQ(PointerYaw(c.pointer, 1920, c.yaw_offset), c.yaw) << c.pointer;
  }
  EXPECT_FLOAT_EQ(PointerYaw(960, 1920, -180), 0);  // the minimal demo at the view centre
  EXPECT_FLOAT_EQ(PointerYaw(0, 1920, -150), -150);
}

TEST(ParallaxStrength, SwingsBetweenPlusAndMinusTwoOver360Ticks) {
  struct Case {
    int ticks;
    float strength;
  };
  const Case cases[] = {{0, 0}, {30, 1}, {90, 2}, {180, 0}, {270, -2}, {360, 0}, {450, 2}};
  for (const Case& c : cases) EXPECT_NEAR(ParallaxStrength(c.ticks), c.strength, 1e-6) << c.ticks;
}

TEST(ParallaxOverlay, SpaceTogglesOncePerPassAndTheFirstLineFollows) {
  int sw = 1;
  EXPECT_EQ(OverlayFirstLine(sw), "Parallax Occlusion: on");
  sw = ToggleOnSpace(sw, 0);
  EXPECT_EQ(sw, 1);
  sw = ToggleOnSpace(sw, 1);
  EXPECT_EQ(OverlayFirstLine(sw), "Parallax Occlusion: off");
  sw = ToggleOnSpace(sw, 3);  // several presses seen in one pass count once
  EXPECT_EQ(sw, 1);
  EXPECT_EQ(OverlaySecondLine(57, 999, 43), "FPS: 57 (internal: 999, average: 43)");
}

TEST(ParallaxLimits, FiveLinesAndNoStringFromTheDriverPrintsEmpty) {
  const auto lines = LimitLines(4096, 1024, 16, "4.5 Mesa", "4.50");
  const std::array<std::string, 5> expected = {
      "Max Vertex Uniforms..: 4096", "Max Fragment Uniforms: 1024", "Max Vertex Attributes: 16",
      "GL Version:..........: 4.5 Mesa", "GLSL Version.........: 4.50"};
  EXPECT_EQ(lines, expected);
  const auto none = LimitLines(0, 0, 0, nullptr, nullptr);
  EXPECT_EQ(none[0], "Max Vertex Uniforms..: 0");
  EXPECT_EQ(none[3], "GL Version:..........: ");
  EXPECT_EQ(none[4], "GLSL Version.........: ");
}

TEST(ParallaxLights, TheColoursInLightOrder) {
  EXPECT_EQ(kLightColours[0], (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(kLightColours[1], (std::array<int, 3>{255, 128, 0}));
  EXPECT_EQ(kLightColours[4], (std::array<int, 3>{0, 255, 255}));
  EXPECT_EQ(kLightColours[7], (std::array<int, 3>{255, 255, 255}));
}

// Eight entities placed under a pivot from the seed, as the program does; their world positions.
std::vector<std::array<float, 3>> place_eight(int seed, float level_scale) {
  platform::SeedRnd(seed);
  auto pivot = CreatePivot();
  PositionEntity(pivot, 0, 0, 1.5f * level_scale);
  std::vector<std::array<float, 3>> out;
  for (int i = 0; i < 8; ++i) {
    auto e = CreatePivot(pivot);
    PlaceOrbitLight(e, level_scale);
    out.push_back({EntityX(e, 1), EntityY(e, 1), EntityZ(e, 1)});
  }
  FreeEntity(pivot);
  return out;
}

TEST(ParallaxLights, TheFixedSeedPlacesThemAlikeInTwoRunsBetweenOneAndTwoUnitsOut) {
  InitEngineModule();
  const int seed = platform::RndSeed();
  const auto first = place_eight(42, 128);
  const auto second = place_eight(42, 128);
  EXPECT_EQ(first, second);
  int distinct = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const float dx = first[i][0], dy = first[i][1], dz = first[i][2] - 192;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_GE(d, 128 - 1e-3f) << i;
    EXPECT_LT(d, 256 + 1e-3f) << i;
    if (i > 0 && first[i] != first[i - 1]) ++distinct;
  }
  EXPECT_EQ(distinct, 7);  // each light its own direction
  EXPECT_NE(place_eight(43, 128), first);
  platform::SeedRnd(seed);
}

}  // namespace
