// Glintwork_POM: one model in a parallax-mapped material whose strength swings, lit by eight coloured
// lights that orbit it, with Space switching parallax occlusion and a two-line overlay.
#include <GL/glew.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "demos/common/material.h"
#include "demos/common/pointer.h"
#include "demos/common/startup.h"
#include "demos/common/tfps.h"
#include "demos/glintwork_pom/pom_logic.h"
#include "engine/objects/tarnel.h"
#include "platform/clock.h"
#include "platform/draw2d.h"
#include "platform/gadgets.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/system.h"

namespace {

// Missing data ends the program with one line naming the file: the scene cannot be built without it.
bool missing(const std::string& file) {
  std::fprintf(stderr, "Glintwork_POM: %s could not be loaded\n", file.c_str());
  return false;
}

// Start builds the scene once; each pass of Run then writes the timer count, strength and switch
// into members whose addresses the material was given, with no further call to it. The object must
// stay where it is after Start: a copy or move would leave the material pointing at the old
// members.
class GlintworkPom {
 public:
  int Run();

 private:
  bool Start();
  void PrintLimits();

  DemoValues values_;
  // Bound by address to the material: they live as long as the program.
  int parallax_switch_ = 1;
  float parallax_strength_ = 0;
  int ticks_ = 0;
  const std::string base_ = "textures/normals";
  const std::array<float, 4> scale_ = {1, 1, 0, 0};
  std::array<std::shared_ptr<TMesh>, 8> spheres_{};
  DemoDisplay display_;
  // The light pivot is a child of the model pivot and a sibling of the model, so the lights follow
  // the pointer's pitch but not its yaw.
  std::shared_ptr<TPivot> model_pivot_, light_pivot_;
  std::shared_ptr<TMesh> model_;
  std::shared_ptr<TShader> material_;
  std::shared_ptr<TCamera> camera_;
  std::unique_ptr<platform::Timer> timer_;
  std::unique_ptr<TFPS> render_counter_, second_counter_;
};

// Needs a current GL context, so Start calls it only once the window is known to exist. The counts
// start at 0 because a failed query leaves its variable untouched.
void GlintworkPom::PrintLimits() {
  GLint vertex_uniforms = 0, fragment_uniforms = 0, vertex_attributes = 0;
  glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &vertex_uniforms);
  glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, &fragment_uniforms);
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &vertex_attributes);
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
  for (const std::string& line : LimitLines(vertex_uniforms, fragment_uniforms, vertex_attributes, version, glsl))
    std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

bool GlintworkPom::Start() {
  InitEngineModule();
  // A fixed seed, set before PlaceOrbitLight draws from the generator, so that the lights start
  // from the same number sequence on each run.
  platform::SeedRnd(42);
  display_ = OpenDemoDisplay(values_);
  if (!display_.window) {
    std::fprintf(stderr, "Glintwork_POM: no window could be opened\n");
    return false;
  }
  PrintLimits();

  const float L = values_.level_scale;
  model_pivot_ = CreatePivot();
  PositionEntity(model_pivot_, 0, 0, 1.5f * L, 0);
  model_ = LoadAnimMesh("models/rounded.b3d", model_pivot_, -1);
  if (!model_) return missing("models/rounded.b3d");
  FitMesh(model_, -0.5f, -0.5f, -0.5f, 1, 1, 1, 1);
  ScaleEntity(model_, L, L, L, 0);

  values_.environment_map = LoadAnimTexture("fx/env.tga", 129, 256, 256, 0, 0);
  if (!values_.environment_map) return missing("fx/env.tga");

  AmbientLight(32, 32, 32);
  light_pivot_ = CreatePivot(model_pivot_);
  for (std::size_t i = 0; i < 8; ++i) {
    const std::array<int, 3>& c = kLightColours[i];
    std::shared_ptr<TLight> light = CreateLight(2, light_pivot_);
    values_.lights[i] = light;
    PlaceOrbitLight(light, L);
    values_.light_radii[i] = L;
    LightColor(light, float(c[0]), float(c[1]), float(c[2]));
    // The marker is a child of its light, so it rides along as the pivot turns and shows where the
    // light is, in the light's own colour.
    spheres_[i] = CreateSphere(3, light);
    PositionEntity(spheres_[i], 0, 0, 0, 0);
    ScaleEntity(spheres_[i], 0.02f * L, 0.02f * L, 0.02f * L, 0);
    EntityFX(spheres_[i], 17);
    EntityColor(spheres_[i], float(c[0]), float(c[1]), float(c[2]), 1);
  }

  LoadShaderSources(values_);
  if (!values_.vertex_object) return missing("shader/" + values_.shader_base + ".vert");
  if (!values_.fragment_object) return missing("shader/" + values_.shader_base + ".frag");
  material_ = CreateDemoMaterial(values_.vertex_object, values_.fragment_object);
  SetupParallaxMaterial(values_, material_, base_, scale_, &parallax_switch_, &parallax_strength_, &ticks_);
  ShadeEntity(model_, material_);

  camera_ = CreateCamera();
  PositionEntity(camera_, 0, 0, 0, 0);
  CameraClsColor(camera_, 32, 32, 32);
  // A light is at most 2 L from the model's centre, itself 1.5 L from the camera, so the farthest
  // marker lies about 3.5 L away, well inside 16 L.
  CameraRange(camera_, 0.1f, 16 * L);

  CenterMouse(values_.view_width, values_.view_height);
  // Started after the loading, so that time does not count as ticks. Both counters take the
  // timer's current count and so need it to exist.
  timer_ = platform::CreateTimer(values_.rate);
  render_counter_ = std::make_unique<TFPS>(platform::TimerTicks(timer_.get()));
  second_counter_ = std::make_unique<TFPS>(platform::TimerTicks(timer_.get()));
  return true;
}

int GlintworkPom::Run() {
  EnterProgramFolder();
  if (!DemoDataPresent("Glintwork_POM", {"models/rounded.b3d", "fx/env.tga", "shader/" + values_.shader_base + ".vert",
                                         "shader/" + values_.shader_base + ".frag"}))
    return 1;
  if (!Start()) return 1;
  // Seconds in one timer tick. At a rate of 60, a pass turns the light pivot by 1/6, 1/3 and 2/3
  // of a degree, which makes 10, 20 and 40 degrees a second at 60 passes a second.
  const float s = 1.0f / float(values_.rate);
  while (!DemoEndRequested(display_)) {
    // The strength follows the timer, not the number of passes: a slow pass skips ticks rather
    // than slowing the swing.
    ticks_ = platform::TimerTicks(timer_.get());
    parallax_strength_ = ParallaxStrength(ticks_);
    RotateEntity(model_pivot_, PointerPitch(float(platform::MouseY()), values_.view_height, 30), 0, 0, 0);
    RotateEntity(model_, 0, PointerYaw(float(platform::MouseX()), values_.view_width, -150), 0, 0);
    // Set before rendering, so that the picture and the overlay text of one pass agree on the
    // switch.
    parallax_switch_ = ToggleOnSpace(parallax_switch_, platform::KeyHit(32));
    TurnEntity(light_pivot_, 10 * s, 20 * s, 40 * s, 0);
    RenderWorld();
    BeginDraw2D(1);
    platform::DrawText(OverlayFirstLine(parallax_switch_), 0, 0);
    platform::DrawText(OverlaySecondLine(render_counter_->FPS, second_counter_->FPS, render_counter_->averagefps), 0,
                       15);
    EndDraw2D(1);
    platform::Flip(1);
    // Comes after Flip, so the overlay drawn above shows the figures as they stood after the
    // previous pass.
    render_counter_->Update();
  }
  platform::End();
}

}  // namespace

int main() {
  static GlintworkPom program;
  return program.Run();
}
