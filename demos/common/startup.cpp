// The shared start-up sequence and the light ring.
#include "demos/common/startup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/filesystem.h"
#include "platform/gadgets.h"
#include "platform/gl_window.h"
#include "platform/graphics.h"
#include "platform/input.h"

// Brings a demo from an unopened window to a lit scene and tells its loop when to stop. The window
// comes first, then the canvas inside it, then the 3D display on the canvas's graphics, and polled
// input last. The file checks use relative paths, so EnterProgramFolder has to run before them.
DemoDisplay OpenDemoDisplay(const DemoValues& values) {
  DemoDisplay d;
  const int x = DemoWindowCorner(platform::DesktopClientWidth(), values.view_width);
  const int y = DemoWindowCorner(platform::DesktopClientHeight(), values.view_height);
  d.window = platform::CreateWindow("Glintshow (Panelkit/Tarnel)", x, y, values.view_width, values.view_height,
                                    nullptr, 0);
  if (!d.window) return d;
  d.canvas = platform::CreateCanvas(0, 0, values.view_width, values.view_height, d.window.get(), 0);
  if (!d.canvas) {
    // Dropping the window makes an empty window the one sign of failure, so callers need not test
    // the canvas.
    d.window.reset();
    return d;
  }
  platform::SetGadgetLayout(d.canvas, 1, 1, 1, 1);
  platform::ActivateGadget(d.canvas);
  // The canvas's graphics are made current before the 3D display is opened on them.
  platform::SetGraphics(platform::CanvasGraphics(d.canvas));
  OpenDisplay3D(values.view_width, values.view_height, 0, 2, values.rate, -1, 1);
  platform::EnablePolledInput(nullptr);
  return d;
}

// A desktop of 1920 and a view of 1280 give 960 - 640 = 320; a desktop of 1024 gives 512 - 640 =
// -128, raised to 0.
int DemoWindowCorner(int desktop_size, int view_size) { return std::max(0, desktop_size / 2 - view_size / 2); }

void EnterProgramFolder() { platform::ChangeDir(platform::AppDir()); }

// A folder with the right name counts as missing too, and the search stops at the first miss.
std::string FirstMissingFile(const std::vector<std::string>& files) {
  for (const std::string& file : files)
    if (platform::FileType(file) != platform::FILETYPE_FILE) return file;
  return "";
}

bool DemoDataPresent(const char* program, const std::vector<std::string>& files) {
  const std::string missing = FirstMissingFile(files);
  if (missing.empty()) return true;
  std::fprintf(stderr, "%s: %s is missing (the data folders belong beside the program)\n", program, missing.c_str());
  return false;
}

bool DemoEndRequested(const DemoDisplay& display) {
  // KeyDown takes in the window events first, the close request among them.
  if (platform::KeyDown(27)) return true;
  return display.window && display.window->gl_window()->CloseRequested();
}

// The lights run along x from -6 (i = 0) to 8 (i = 7) level scales in steps of 2, at one depth.
// The height follows a sine: 0 at i = 0, 2 level scales at i = 2 and -2 at i = 6.
void LightRingPosition(float level_scale, int i, float& x, float& y, float& z) {
  const double angle = 45.0 * i * 3.14159265358979323846 / 180.0;
  x = float(i - 3) * 2 * level_scale;
  y = float(2 * double(level_scale) * std::sin(angle));
  z = level_scale;
}

void CreateLightRing(DemoValues& values, float radius_factor) {
  AmbientLight(32, 32, 32);
  for (int i = 0; i < 8; ++i) {
    std::shared_ptr<TLight> light = CreateLight(2);
    values.lights[std::size_t(i)] = light;
    // The radius is just recorded in values here; the light itself is not given a range.
    values.light_radii[std::size_t(i)] = values.level_scale * radius_factor;
    LightColor(light, 255, 255, 255);
    float x, y, z;
    LightRingPosition(values.level_scale, i, x, y, z);
    PositionEntity(light, x, y, z);
  }
}
