// A small game seen from above: the arrow keys roll a ball about a walled yard, sliding along the
// walls; the wall under the mouse pointer lights up and is named at the top left; Esc ends it.
#include <cstdio>

#include "engine/objects/tarnel.h"

int main() {
  InitEngineModule();
  OpenDisplay3D(800, 600, 0, 2, 60, -1, 0);

  auto camera = CreateCamera();
  CameraClsColor(camera, 32, 32, 32);
  PositionEntity(camera, 0, 20, 0);           // 20 above the middle of the yard
  RotateEntity(camera, 90, 0, 0);             // straight down: +x to the right, +z up the screen
  auto light = CreateLight(1);
  RotateEntity(light, 60, -30, 0);

  auto ground = CreateCube();
  ScaleEntity(ground, 11, 0.5f, 11);          // x and z from -11 to 11
  PositionEntity(ground, 0, -0.5f, 0);        // its top at y = 0
  EntityColor(ground, 60, 120, 60);

  // Four walls 2 high, their inner faces at x = -10 and 10 and z = -10 and 10.
  struct Plan {
    const char* name;
    float x, z, half_width, half_depth;
  };
  const Plan plans[4] = {{"left wall", -10.5f, 0, 0.5f, 11}, {"right wall", 10.5f, 0, 0.5f, 11},
                         {"far wall", 0, 10.5f, 11, 0.5f}, {"near wall", 0, -10.5f, 11, 0.5f}};
  MeshH walls[4];
  for (int i = 0; i < 4; ++i) {
    walls[i] = CreateCube();
    ScaleEntity(walls[i], plans[i].half_width, 1, plans[i].half_depth);
    PositionEntity(walls[i], plans[i].x, 1, plans[i].z);
    NameEntity(walls[i], plans[i].name);
    EntityType(walls[i], 2);                  // collision type 2: the walls
    EntityPickMode(walls[i], 2);              // picked by their triangles
  }

  auto ball = CreateSphere(16);               // radius 1, resting on the ground
  PositionEntity(ball, 0, 1, 0);
  EntityColor(ball, 255, 40, 40);
  EntityType(ball, 1);                        // collision type 1: the ball
  EntityRadius(ball, 1);
  Collisions(1, 2, 2, 2);                     // the ball against the walls' triangles, sliding

  while (!platform::KeyHit(27)) {             // 27: Esc
    const float speed = 0.2f;
    float dx = speed * (platform::KeyDown(39) - platform::KeyDown(37));  // Right 39, Left 37
    float dz = speed * (platform::KeyDown(38) - platform::KeyDown(40));  // Up 38, Down 40
    TranslateEntity(ball, dx, 0, dz);
    UpdateWorld();                            // collisions: a ball pushed into a wall slides along it

    RenderWorld();
    Ent under = CameraPick(camera, platform::MouseX(), platform::MouseY());  // y from the top
    for (const MeshH& wall : walls) {
      if (wall == under) {
        EntityColor(wall, 255, 220, 0);
      } else {
        EntityColor(wall, 150, 150, 150);
      }
    }
    BeginDraw2D();                            // the platform's 2D drawing over the frame
    platform::DrawText("under the mouse: " + (under ? EntityName(under) : "nothing"), 8, 8);
    EndDraw2D();
    platform::Flip();
  }
  std::printf("ball at %.2f %.2f\n", EntityX(ball), EntityZ(ball));
  ClearCollisions();                          // the rules are freed by the program, as its entities
  ClearWorld();                               // every entity, brush and texture
  return 0;
}
