// The full demo's logic that needs no window: the fixed logic step, the switches and their names,
// the fade-in, the title band's alpha factor, the zoom and the screenshot's file name.
#pragma once

#include <string>

// Logic runs in steps of tick_length milliseconds, up to the clock; what is left over carries.
class FixedStep {
 public:
  // The logic clock starts one step in the past, so the first pass runs a step.
  FixedStep(int now, int tick_length) : tick_length_(tick_length), logic_clock_(now - tick_length) {}
  // Whole steps due at now (none for a clock that has not passed the logic clock).
  int Due(int now) const;
  // One step done: the logic clock moves on by a step.
  void Step() { logic_clock_ += tick_length_; }
  int logic_clock() const { return logic_clock_; }
  int tick_length() const { return tick_length_; }

 private:
  int tick_length_;
  int logic_clock_;
};

// The five effect switches bound to the shader, and the 2D effect's.
struct Switches {
  int pbr = 1;
  int parallax = 1;
  int environment = 1;
  int emission = 1;
  int tone_map = 1;
  int effect = 1;
};

// Applies one step's key hits by key code (1 to 6); returns true when the 2D effect switch changed.
bool ApplySwitchKey(Switches& s, int key);
const char* OnOffName(int value);
const char* ToneMapName(int index);
constexpr int kToneMapCount = 6;

// Fade and the fader cube's alpha after logic step k (the tick counter before it is counted).
void FadeAt(int k, float& fade, float& cube_alpha);
// The title band's alpha factor at tick counter k.
float SubtitleFactor(int k);
// The camera zoom for the wheel position; kept from reaching 0 or turning the view over.
float ZoomForWheel(int wheel);
std::string ScreenshotName(int clock_ms);
