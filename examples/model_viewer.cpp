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

  int last_x = platform::MouseX(), last_y = platform::MouseY();
  while (!platform::KeyHit(27)) {            // 27: Esc
    const int x = platform::MouseX(), y = platform::MouseY();
    if (platform::MouseDown(1)) {
      // Half a degree a pixel about the world's axes: the side facing the camera follows the pointer.
      TurnEntity(model, 0.5f * (last_y - y), 0.5f * (x - last_x), 0, 1);
    }
    last_x = x;
    last_y = y;
    RenderWorld();
    platform::Flip();
  }
  ClearWorld();
  return 0;
}
