// The shared start-up sequence and the light ring.
#include "demos/common/startup.h"

#include <cmath>

#include "platform/filesystem.h"
#include "platform/gadgets.h"
#include "platform/graphics.h"
#include "platform/input.h"

DemoDisplay OpenDemoDisplay(const DemoValues& values) {
  DemoDisplay d;
  const int x = platform::DesktopClientWidth() / 2 - values.view_width / 2;
  const int y = platform::DesktopClientHeight() / 2 - values.view_height / 2;
  d.window = platform::CreateWindow("Glintshow (Panelkit/Tarnel)", x, y, values.view_width, values.view_height,
                                    nullptr, 0);
  if (!d.window) return d;
  d.canvas = platform::CreateCanvas(0, 0, values.view_width, values.view_height, d.window.get(), 0);
  if (!d.canvas) {
    d.window.reset();
    return d;
  }
  platform::SetGadgetLayout(d.canvas, 1, 1, 1, 1);
  platform::ActivateGadget(d.canvas);
  platform::SetGraphics(platform::CanvasGraphics(d.canvas));
  OpenDisplay3D(values.view_width, values.view_height, 0, 2, values.rate, -1, 1);
  platform::EnablePolledInput(nullptr);
  return d;
}

void EnterProgramFolder() { platform::ChangeDir(platform::AppDir()); }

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
    values.light_radii[std::size_t(i)] = values.level_scale * radius_factor;
    LightColor(light, 255, 255, 255);
    float x, y, z;
    LightRingPosition(values.level_scale, i, x, y, z);
    PositionEntity(light, x, y, z);
  }
}
