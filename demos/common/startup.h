// The demos' shared start: the borderless window at the desktop's centre with its canvas, the 3D
// display on the canvas and polled input; and the ring of eight white point lights.
#pragma once

#include <memory>
#include <string>
#include <vector>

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
// The window's corner on one axis: the view centred on the desktop, but never before its start, so
// that a view larger than the desktop still shows its corner.
int DemoWindowCorner(int desktop_size, int view_size);
// The folder of the running program made current, so the data folders beside it are found.
void EnterProgramFolder();
// The first of the files that is not a regular file, or "" when all are there.
std::string FirstMissingFile(const std::vector<std::string>& files);
// Checks the data the program cannot run without; a missing file ends it with one line on stderr
// naming the file: false then.
bool DemoDataPresent(const char* program, const std::vector<std::string>& files);
// Esc held or tapped since the last pass, or the window asked to close (its close button).
bool DemoEndRequested(const DemoDisplay& display);

// The position of ring light i (0 to 7).
void LightRingPosition(float level_scale, int i, float& x, float& y, float& z);
void CreateLightRing(DemoValues& values, float radius_factor);
