// A model viewer: shows the model file named on the command line (B3D, 3DS, MD2 or OBJ) fitted into
// the view; dragging with the left mouse button turns it, Esc ends the program. A file that does
// not load is reported with the engine's reason, heard on its debug log.
//   tarnel_model_viewer FILE
#include <cstdio>
#include <string_view>

#include "engine/objects/tarnel.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnel_model_viewer FILE\n");
    return 2;
  }
  InitEngineModule();
  OpenDisplay3D(800, 600, 0, 2, 60, -1, 0);

  // The debug log on standard error while the model loads: a failed load says there why.
  platform::DebugLogHook before = platform::SetDebugLogHook([](std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
  MeshH model = LoadMesh(argv[1]);            // the whole model as one mesh
  platform::SetDebugLogHook(before);
  if (!model) {
    std::fprintf(stderr, "tarnel_model_viewer: cannot show %s\n", argv[1]);
    return 1;
  }
  FitMesh(model, -1, -1, -1, 2, 2, 2, 1);    // into the box from -1 to 1, its shape kept

  auto camera = CreateCamera();
  CameraClsColor(camera, 32, 32, 32);
  PositionEntity(camera, 0, 0, -6);          // 6 back, looking at the model along +z
  auto light = CreateLight(1);
  RotateEntity(light, 30, -30, 0);           // from above, the front and the left

  float pitch = 0, yaw = 0;
  int last_x = 0, last_y = 0;
  bool was_down = false;
  while (!platform::KeyHit(27)) {            // 27: Esc
    const int x = platform::MouseX(), y = platform::MouseY();
    const bool down = platform::MouseDown(1);
    if (down && was_down) {                  // a drag counts from where the button went down
      // Half a degree a pixel: the side facing the camera follows the pointer.
      yaw += 0.5f * (x - last_x);            // rightwards: a positive yaw, the near side goes right
      pitch += 0.5f * (last_y - y);          // downwards: a negative pitch, the near side goes down
      RotateEntity(model, pitch, yaw, 0);
    }
    last_x = x;
    last_y = y;
    was_down = down;
    RenderWorld();
    platform::Flip();
  }
  ClearWorld();
  return 0;
}
