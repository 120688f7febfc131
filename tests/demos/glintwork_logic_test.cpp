// The full demo's window-free logic: the fixed step, the key switches, the fade and title band, the
// zoom and the screenshot name.
#include "demos/glintwork/glintwork_logic.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GlintworkStep, TheFirstPassRunsAStepAndLongPassesCarryTheRest) {
  FixedStep first(5000, 16);
  EXPECT_EQ(first.Due(5000), 1);

  FixedStep step(1000, 16);
  for (int n = step.Due(1000); n > 0; --n) step.Step();
  const int start = step.logic_clock();
  EXPECT_EQ(start, 1000);
  EXPECT_EQ(step.Due(start + 100), 6);
  for (int n = step.Due(start + 100); n > 0; --n) step.Step();
  EXPECT_EQ(start + 100 - step.logic_clock(), 4);  // carried to the next pass
  EXPECT_EQ(step.Due(start + 100), 0);
  EXPECT_EQ(step.Due(start + 100 + 12), 1);
  EXPECT_EQ(step.Due(start - 50), 0);  // a clock behind the logic runs nothing
}

TEST(GlintworkKeys, FivePressesOfKey5CycleTheToneMapNames) {
  Switches s;
  const char* const expected[5] = {"Exposure", "S-Curve", "Uncharted", "Filmic", "none"};
  EXPECT_STREQ(ToneMapName(s.tone_map), "PBR");
  for (const char* name : expected) {
    ApplySwitchKey(s, 53);
    EXPECT_STREQ(ToneMapName(s.tone_map), name);
  }
  EXPECT_STREQ(ToneMapName(6), "");
  EXPECT_STREQ(ToneMapName(-1), "");
}

TEST(GlintworkKeys, KeysOneToSixToggleTheirOwnSwitchOnly) {
  struct Case {
    int key;
    int Switches::*field;
    bool effect;
  };
  const Case cases[] = {{49, &Switches::pbr, false},      {50, &Switches::parallax, false},
                        {51, &Switches::environment, false}, {52, &Switches::emission, false},
                        {54, &Switches::effect, true}};
  for (const Case& c : cases) {
    Switches s;
    EXPECT_EQ(ApplySwitchKey(s, c.key), c.effect) << c.key;
    EXPECT_EQ(s.*c.field, 0) << c.key;
    EXPECT_STREQ(OnOffName(s.*c.field), "off");
    const int on = s.pbr + s.parallax + s.environment + s.emission + s.effect;
    EXPECT_EQ(on, 4) << c.key;  // the other four stay on
    EXPECT_EQ(s.tone_map, 1) << c.key;
    ApplySwitchKey(s, c.key);
    EXPECT_EQ(s.*c.field, 1) << c.key;
  }
  Switches s;
  EXPECT_FALSE(ApplySwitchKey(s, 55));
  EXPECT_FALSE(ApplySwitchKey(s, 13));
}

TEST(GlintworkFade, TheSceneFadesInOverSteps99To299) {
  struct Case {
    int k;
    float fade, cube_alpha;
  };
  const Case cases[] = {{0, -0.495f, 1.495f}, {98, -0.005f, 1.005f}, {99, 0, 1},
                        {199, 0.5f, 0.5f},    {299, 1, 0},           {300, 1, 0}, {5000, 1, 0}};
  for (const Case& c : cases) {
    float fade = 7, alpha = 7;
    FadeAt(c.k, fade, alpha);
    EXPECT_NEAR(fade, c.fade, 1e-5) << c.k;
    EXPECT_NEAR(alpha, c.cube_alpha, 1e-5) << c.k;
  }
}

TEST(GlintworkHud, TheTitleBandsAlphaChangesSignWhereTheTableSays) {
  // sign of fade x factor at tick counter k: + for 1..68, - for 69..99, 0 at 100, + for 101..410,
  // - for 411..599, 0 from 600.
  auto band = [](int k) {
    float fade, alpha;
    FadeAt(k - 1, fade, alpha);  // the fade of the step that made the counter k
    return fade * SubtitleFactor(k);
  };
  struct Case {
    int k, sign;
  };
  const Case cases[] = {{1, 1},   {68, 1},   {69, -1},  {99, -1},  {100, 0},
                        {101, 1}, {233, 1},  {410, 1},  {411, -1}, {599, -1}, {600, 0}, {10000, 0}};
  for (const Case& c : cases) {
    const float v = band(c.k);
    const int sign = v > 1e-7f ? 1 : (v < -1e-7f ? -1 : 0);
    EXPECT_EQ(sign, c.sign) << c.k << " " << v;
  }
  // The factor peaks at k = 233 (k^0.9 + 225 nearest 360 degrees).
  EXPECT_GT(SubtitleFactor(233), SubtitleFactor(220));
  EXPECT_GT(SubtitleFactor(233), SubtitleFactor(246));
  EXPECT_NEAR(SubtitleFactor(0), -0.70710678f, 1e-6);
}

TEST(GlintworkView, ZoomFollowsTheWheelAndStaysPositive) {
  EXPECT_FLOAT_EQ(ZoomForWheel(0), 1.0f);
  EXPECT_FLOAT_EQ(ZoomForWheel(5), 1.5f);
  EXPECT_FLOAT_EQ(ZoomForWheel(-5), 0.5f);
  EXPECT_FLOAT_EQ(ZoomForWheel(-10), 0.1f);
  EXPECT_FLOAT_EQ(ZoomForWheel(-40), 0.1f);
  EXPECT_EQ(ScreenshotName(123456), "screenshot_123456.png");
  EXPECT_EQ(ScreenshotName(0), "screenshot_0.png");
}

}  // namespace
