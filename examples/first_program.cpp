// A red cube turning in front of a camera, lit from the front left; Esc ends the program.
#include "engine/objects/tarnel.h"

int main() {
  InitEngineModule();                        // the engine's start-up, before any other command
  OpenDisplay3D(800, 600, 0, 2, 60, -1, 0);  // a window of 800 x 600 pixels of its own

  auto camera = CreateCamera();              // at the origin, looking along +z
  CameraClsColor(camera, 30, 30, 50);        // colours are 0-255
  PositionEntity(camera, 0, 2, -6);          // y is up: 2 up and 6 back
  RotateEntity(camera, 15, 0, 0);            // a positive pitch looks down

  auto light = CreateLight(1);               // directional: shines along its own +z
  RotateEntity(light, 30, -45, 0);           // down and to the right: lit from the front left

  auto cube = CreateCube();                  // from -1 to 1 on every axis
  EntityColor(cube, 255, 0, 0);

  while (!platform::KeyHit(27)) {            // 27: Esc
    TurnEntity(cube, 0, 1, 0);               // a positive yaw turns to the left, seen from above
    RenderWorld();
    platform::Flip();
  }
  FreeEntity(cube);
  FreeEntity(light);
  FreeEntity(camera);
  return 0;
}
