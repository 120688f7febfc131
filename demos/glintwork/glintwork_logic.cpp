// The full demo's window-free logic.
#include "demos/glintwork/glintwork_logic.h"

#include <algorithm>
#include <cmath>

// Turns clock times, key codes and step counts into plain values, without touching window or
// engine. Due counts whole steps and leaves the clock alone; the caller must call Step once per
// step run, and the remainder then carries over. With steps of 16 ms, 50 ms give 3 steps and leave
// 2 ms.
int FixedStep::Due(int now) const {
  const int elapsed = now - logic_clock_;
  return elapsed > 0 ? elapsed / tick_length_ : 0;
}

bool ApplySwitchKey(Switches& s, int key) {
  switch (key) {
    case 49: s.pbr = 1 - s.pbr; return false;
    // Cycles through the names' indices: 5 + 1 wraps to 0.
    case 50: s.parallax = 1 - s.parallax; return false;
    case 51: s.environment = 1 - s.environment; return false;
    case 52: s.emission = 1 - s.emission; return false;
    case 53: s.tone_map = (s.tone_map + 1) % kToneMapCount; return false;
    case 54: s.effect = 1 - s.effect; return true;
    default: return false;
  }
}

const char* OnOffName(int value) { return value == 1 ? "on" : "off"; }

const char* ToneMapName(int index) {
  static const char* const names[kToneMapCount] = {"none", "PBR", "Exposure", "S-Curve", "Uncharted", "Filmic"};
  return index >= 0 && index < kToneMapCount ? names[index] : "";
}

void FadeAt(int k, float& fade, float& cube_alpha) {
  // k = 99 gives fade 0 and alpha 1, k = 199 gives about 0.5 for both, and past about k = 299 they
  // stay at 1 and 0.
  const float f = float(k - 99) * 0.005f;
  if (f > 1) {
    fade = 1;
    cube_alpha = 0;
  } else {
    fade = f;
    cube_alpha = 1 - f;
  }
}

float SubtitleFactor(int k) {
  if (k > 599) return 0;
  // The angle starts at 225 degrees and grows a little slower than k; it reaches 360, the peak of
  // 1, near k = 233.
  const double degrees = std::pow(double(k), 0.9) + 225.0;
  return float(std::cos(degrees * 3.14159265358979323846 / 180.0));
}

// Wheel 5 gives 1.5; from wheel -9 downward the result stays at 0.1.
float ZoomForWheel(int wheel) { return std::max(0.1f, 1.0f + 0.1f * float(wheel)); }

std::string ScreenshotName(int clock_ms) { return "screenshot_" + std::to_string(clock_ms) + ".png"; }
