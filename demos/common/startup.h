// The demos' shared start: the borderless window at the desktop's centre with its canvas, the 3D
// display on the canvas and polled input; and the ring of eight white point lights.
#pragma once

#include <memory>

#include "demos/common/demo_values.h"

namespace platform {
class Window;
class Canvas;
}

struct DemoDisplay {
  std::unique_ptr<platform::Window> window;
  platform::Canvas* canvas = nullptr;
};

// An empty window when none can be opened.
DemoDisplay OpenDemoDisplay(const DemoValues& values);
// The folder of the running program made current, so the data folders beside it are found.
void EnterProgramFolder();

// The position of ring light i (0 to 7).
void LightRingPosition(float level_scale, int i, float& x, float& y, float& z);
void CreateLightRing(DemoValues& values, float radius_factor);
