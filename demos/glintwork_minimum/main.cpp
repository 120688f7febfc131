// Glintwork_minimum: one model in the gold material under the row of white lights, turned with the
// pointer; every shader effect on, no overlay, no keys but Esc.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "demos/common/material.h"
#include "demos/common/pointer.h"
#include "demos/common/startup.h"
#include "engine/objects/tarnel.h"
#include "platform/gadgets.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/system.h"

namespace {

// Missing data ends the program with one line naming the file: the scene cannot be built without it.
bool missing(const std::string& file) {
  std::fprintf(stderr, "Glintwork_minimum: %s could not be loaded\n", file.c_str());
  // Always false, so that Start can report the file and fail in one statement.
  return false;
}

// Run checks the data, has Start build the scene, then repeats pointer, render and flip until an
// end is requested. Start stops at the first failure, and Run then returns 1 without rendering.
class GlintworkMinimum {
 public:
  int Run();

 private:
  bool Start();

  DemoValues values_;
  const std::string base_ = "textures/gold";
  const std::array<float, 4> scale_ = {6, -6, 0, 0};
  DemoDisplay display_;
  std::shared_ptr<TPivot> pivot_;
  std::shared_ptr<TMesh> model_;
  std::shared_ptr<TShader> material_;
  std::shared_ptr<TCamera> camera_;
};

bool GlintworkMinimum::Start() {
  InitEngineModule();
  display_ = OpenDemoDisplay(values_);
  if (!display_.window) {
    std::fprintf(stderr, "Glintwork_minimum: no window could be opened\n");
    return false;
  }

  const float L = values_.level_scale;
  pivot_ = CreatePivot();
  PositionEntity(pivot_, 0, 0, 3 * L, 0);
  model_ = LoadAnimMesh("models/mat.b3d", pivot_, -1);
  if (!model_) return missing("models/mat.b3d");
  // Fitted into a unit box centred on the pivot, so the yaw in Run spins the model in place.
  // Scaled by L, it starts at most L long on each axis.
  FitMesh(model_, -0.5f, -0.5f, -0.5f, 1, 1, 1, 1);
  ScaleEntity(model_, L, L, L, 0);

  values_.environment_map = LoadAnimTexture("fx/env.tga", 129, 256, 256, 0, 0);
  if (!values_.environment_map) return missing("fx/env.tga");
  CreateLightRing(values_, 0.5f);

  LoadShaderSources(values_);
  if (!values_.vertex_object) return missing("shader/" + values_.shader_base + ".vert");
  if (!values_.fragment_object) return missing("shader/" + values_.shader_base + ".frag");
  material_ = CreateDemoMaterial(values_.vertex_object, values_.fragment_object);
  SetupMinimalMaterial(values_, material_, base_, scale_);
  ShadeEntity(model_, material_);

  camera_ = CreateCamera();
  PositionEntity(camera_, 0, -0.05f * L, 1.75f * L, 0);
  CameraClsColor(camera_, 32, 32, 32);
  // The model's centre is 1.25 L ahead of the camera (3 L - 1.75 L) and its corners reach at most
  // about 0.87 L further, so it ends near 2.12 L, inside the far plane. The near plane does not
  // scale with L.
  CameraRange(camera_, 0.1f, 4 * L);

  CenterMouse(values_.view_width, values_.view_height);
  return true;
}

int GlintworkMinimum::Run() {
  EnterProgramFolder();
  // Checked before Start, so an absent file is caught before a window opens. Start still tests
  // each load, since a file that is present may fail to load.
  if (!DemoDataPresent("Glintwork_minimum", {"models/mat.b3d", "fx/env.tga", "shader/" + values_.shader_base + ".vert",
                                             "shader/" + values_.shader_base + ".frag"}))
    return 1;
  if (!Start()) return 1;
  while (!DemoEndRequested(display_)) {
    RotateEntity(pivot_, PointerPitch(float(platform::MouseY()), values_.view_height, 0), 0, 0, 0);
    // Pitch goes on the pivot and yaw on its child, so the model spins about its own tilted axis.
    // Both angles are set afresh from the pointer, so nothing accumulates.
    RotateEntity(model_, 0, PointerYaw(float(platform::MouseX()), values_.view_width, -180), 0, 0);
    RenderWorld();
    platform::Flip(-1);
  }
  platform::End();
}

}  // namespace

int main() {
  static GlintworkMinimum program;
  return program.Run();
}
