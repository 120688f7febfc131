// Glintwork: three copies of one model in three physically based materials under a row of lights,
// with switchable shader effects, a 2D effect sprite, a fading title and screenshots.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "demos/common/material.h"
#include "demos/common/pointer.h"
#include "demos/common/startup.h"
#include "demos/common/tfps.h"
#include "demos/glintwork/glintwork_logic.h"
#include "engine/objects/tarnel.h"
#include "platform/clock.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/gadgets.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/pixmap.h"
#include "platform/pixmap_loaders.h"
#include "platform/strings.h"
#include "platform/system.h"

namespace {

// Missing data ends the program with one line naming the file: the scene cannot be built without it.
bool missing(const std::string& file) {
  // The constant false lets Start report a failure and leave in one return statement.
  std::fprintf(stderr, "Glintwork: %s could not be loaded\n", file.c_str());
  return false;
}

// Holds the whole program. Run calls Start once and then loops: due logic steps change the
// members, the world and the overlay are drawn from them, and the frame is flipped. Start gives
// the shaders the addresses of some members, so the object must stay in place while they are in
// use.
class Glintwork {
 public:
  // Gives 1 when the data check or Start fails; a normal run ends in platform::End.
  int Run();

 private:
  // On failure a line has already gone to stderr, so the caller just leaves.
  bool Start();
  void UpdateLogic();
  void DrawHud();
  // A 0 for either measure stands for the current view size.
  void TakeScreenshot(int width, int height);
  void ResizeView();
  void ShowView(int width, int height);

  // ResizeView overwrites the view size in here, so drawing code must read it anew each time
  // instead of keeping a copy.
  DemoValues values_;
  // The five shader switches are bound by address in Start, so changing one needs no further
  // uniform call; effect is applied by showing or hiding the sprite.
  Switches switches_;
  const std::array<std::string, 3> materials_ = {"panel", "gold", "rock"};
  // Goes by the same index as materials_, models_ and shaders_.
  const std::array<std::array<float, 4>, 3> scales_ = {{{2, -2, 0, 0}, {2, -2, 0, 0}, {3, -3, 0, 0}}};
  std::unique_ptr<platform::Timer> timer_;
  std::unique_ptr<FixedStep> step_;
  int logic_steps_ = 0;  // the tick counter: logic steps done
  // Set by UpdateLogic, read by DrawHud and bound to the effect shader's "iFade".
  float fade_ = 0;
  float effect_time_ = 0;
  int timer_ticks_ = 0;  // the 60 Hz timer's count, bound to "timer"
  float subtitle_factor_ = 0;
  // One counts drawn frames, the other logic steps; the overlay shows both rates.
  std::unique_ptr<TFPS> render_counter_, logic_counter_;
  DemoDisplay display_;
  std::shared_ptr<TPivot> pivot_;
  std::array<std::shared_ptr<TMesh>, 3> models_;
  std::array<std::shared_ptr<TShader>, 3> shaders_;
  std::shared_ptr<TCamera> camera_;
  std::shared_ptr<TMesh> fader_;
  std::shared_ptr<TSprite> sprite_;
  std::shared_ptr<TShader> effect_;
};

bool Glintwork::Start() {
  InitEngineModule();
  timer_ = platform::CreateTimer(values_.rate);
  // Integer division: a rate of 60 gives steps of 16 ms, so logic runs slightly faster than the
  // rate.
  step_ = std::make_unique<FixedStep>(platform::MilliSecs(), 1000 / values_.rate);
  render_counter_ = std::make_unique<TFPS>(platform::TimerTicks(timer_.get()));
  logic_counter_ = std::make_unique<TFPS>(platform::TimerTicks(timer_.get()));
  // The display has to be open before textures and shaders are made, since OpenGL objects need a
  // current context.
  display_ = OpenDemoDisplay(values_);
  if (!display_.window) {
    std::fprintf(stderr, "Glintwork: no window could be opened\n");
    return false;
  }
  platform::SetImageFont(platform::LoadImageFont("C:/Windows/Fonts/Arial.ttf", values_.view_height / 16, 4));

  const float L = values_.level_scale;
  pivot_ = CreatePivot();
  PositionEntity(pivot_, 0, 0, 3 * L);
  models_[0] = LoadAnimMesh("models/mat.b3d", pivot_, -1);
  if (!models_[0]) return missing("models/mat.b3d");
  // Fits the model into a box of side 1 around its origin, so that the scale by L below sets its
  // size in the scene.
  FitMesh(models_[0], -0.5f, -0.5f, -0.5f, 1, 1, 1, 1);
  ScaleEntity(models_[0], L, L, L, 0);
  PositionEntity(models_[0], -0.75f * L, 0, 0, 0);
  // The copies are made after the fit and the scale and are given just a position below, so they
  // rely on taking both over from the first model.
  models_[1] = CopyMesh(models_[0], pivot_);
  models_[2] = CopyMesh(models_[0], pivot_);
  PositionEntity(models_[1], 0, 0, 0, 0);
  PositionEntity(models_[2], 0.75f * L, 0, 0, 0);

  values_.environment_map = LoadAnimTexture("fx/env.tga", 129, 256, 256, 0, 0);
  if (!values_.environment_map) return missing("fx/env.tga");
  // The environment map and the lights go into values_ before the materials are set up, because
  // SetupMaterial is handed values_.
  CreateLightRing(values_, 0.25f);

  LoadShaderSources(values_);
  if (!values_.vertex_object) return missing("shader/" + values_.shader_base + ".vert");
  if (!values_.fragment_object) return missing("shader/" + values_.shader_base + ".frag");
  // These are addresses of members, not copies: key presses and the timer count reach all three
  // materials through them.
  const FullSwitches bound{&switches_.pbr,      &switches_.parallax, &switches_.environment,
                           &switches_.emission, &switches_.tone_map, &timer_ticks_};
  for (std::size_t i = 0; i < 3; ++i) {
    // All three shaders share the same two shader objects, so the sources are compiled once.
    shaders_[i] = CreateDemoMaterial(values_.vertex_object, values_.fragment_object);
    SetupMaterial(values_, shaders_[i], "textures/" + materials_[i], scales_[i], bound);
  }
  for (std::size_t i = 0; i < 3; ++i) ShadeEntity(models_[i], shaders_[i]);

  camera_ = CreateCamera();
  PositionEntity(camera_, 0, 0, 1.5f * L, 0);
  CameraClsColor(camera_, 32, 32, 32);
  CameraRange(camera_, 0.1f, 4 * L);

  // The cube and the sprite are children of the camera, so they stay in front of it wherever it
  // goes.
  fader_ = CreateCube(camera_);
  PositionEntity(fader_, 0, 0, 1, 0);
  EntityFX(fader_, 17);
  EntityColor(fader_, 0, 0, 0, 1);

  sprite_ = CreateSprite(camera_);
  PositionEntity(sprite_, 0, 0, 1, 0);
  EntityBlend(sprite_, 3);

  effect_ = LoadShader("", "shader/2d.vert", "shader/campfire.frag");
  if (!effect_) return missing("shader/2d.vert or shader/campfire.frag");
  // Time and fade are bound to members and follow them; the values set below are sent once, which
  // is why ResizeView has to send "iResolution" again.
  UseFloat(effect_, "iTime", effect_time_);
  UseFloat(effect_, "iFade", fade_);
  SetInteger(effect_, "iFrameRate", values_.rate);
  SetFloat3(effect_, "iResolution", float(values_.view_width), float(values_.view_height), float(values_.view_width));
  SetFloat3(effect_, "iMouse", 0, 0, 0);
  ShadeEntity(sprite_, effect_);

  // The result is ignored: a pointer that cannot be centred does not stop the program.
  CenterMouse(values_.view_width, values_.view_height);
  return true;
}

int Glintwork::Run() {
  // Must come first, as the file names below and in Start are relative to the program's folder.
  EnterProgramFolder();
  if (!DemoDataPresent("Glintwork", {"models/mat.b3d", "fx/env.tga", "shader/" + values_.shader_base + ".vert",
                                     "shader/" + values_.shader_base + ".frag", "shader/2d.vert",
                                     "shader/campfire.frag"}))
    return 1;
  if (!Start()) return 1;
  while (!DemoEndRequested(display_)) {
    // Spins only while the clock stands exactly on the logic clock, so a pass that has just caught
    // up waits for the next millisecond. With part of a step elapsed it goes on and draws a frame
    // without a logic step.
    while (step_->Due(platform::MilliSecs()) == 0 && platform::MilliSecs() == step_->logic_clock()) {
    }
    // The number of steps is fixed before the first one runs, so time spent in the steps
    // themselves is left for the next pass.
    for (int n = step_->Due(platform::MilliSecs()); n > 0; --n) UpdateLogic();
    // Updated before RenderWorld, because the materials read this member through the bound
    // "timer".
    timer_ticks_ = platform::TimerTicks(timer_.get());
    CameraZoom(camera_, ZoomForWheel(platform::MouseZ()));
    RenderWorld();
    DrawHud();
    platform::Flip(0);
    render_counter_->Update();
  }
  platform::End();
}

void Glintwork::UpdateLogic() {
  step_->Step();
  // k is the count before this step, so the first step fades with k = 0, while DrawHud later sees
  // the raised count.
  const int k = logic_steps_++;
  float cube_alpha = 1;
  FadeAt(k, fade_, cube_alpha);
  effect_time_ += 0.005f;
  EntityAlpha(fader_, cube_alpha);

  const float mx = float(platform::MouseX()), my = float(platform::MouseY());
  // The pointer's height tilts the pivot and with it all three models: the top edge gives 180, the
  // middle 0. Its x position turns each model about its own axis, from -180 at the left edge to 0
  // in the middle.
  RotateEntity(pivot_, (1 - 2 * my / float(values_.view_height)) * 180, 0, 0, 0);
  const float yaw = mx / float(values_.view_width) * 360 - 180;
  for (const auto& m : models_) RotateEntity(m, 0, yaw, 0, 0);

  // The screenshot draws and flips frames of its own in the middle of a logic step.
  if (platform::KeyHit(13)) TakeScreenshot(0, 0);
  if (platform::KeyHit(9)) ResizeView();
  for (int key = 49; key <= 54; ++key) {
    // ApplySwitchKey returns true for key 54 alone, so the other switches never touch the sprite.
    if (platform::KeyHit(key) && ApplySwitchKey(switches_, key)) {
      if (switches_.effect == 1)
        ShowEntity(sprite_);
      else
        HideEntity(sprite_);
    }
  }
  logic_counter_->Update();
}

void Glintwork::DrawHud() {
  const int k = logic_steps_;
  subtitle_factor_ = SubtitleFactor(k);
  const std::string title = platform::Upper("Vendrel + Tarnel Shader Demo");
  const std::string subtitle = platform::Upper("PBR + Parallax Occlusion + Reflection Example by Teodric");
  const float w = float(values_.view_width), h = float(values_.view_height);

  BeginDraw2D(1);
  platform::SetScale(1, 1);
  platform::SetBlend(platform::ALPHABLEND);
  // The band and both title lines share this alpha; from k = 600 the factor is 0 and they are
  // gone.
  platform::SetAlpha(fade_ * subtitle_factor_);
  platform::SetColor(0, 0, 0);
  platform::SetHandle(0, 0);
  platform::DrawRect(0, 0.5f * h, w, 0.15f * h);

  platform::SetColor(255, 255, 255);
  // Half the text's size as handle centres the text on the point it is drawn at; the subtitle
  // needs its own, having another width.
  platform::SetHandle(float(platform::TextWidth(title) / 2), float(platform::TextHeight(" ") / 2));
  platform::DrawText(title, float(values_.view_width / 2), 0.55f * h);
  platform::SetScale(0.8f, 0.8f);
  platform::SetHandle(float(platform::TextWidth(subtitle) / 2), float(platform::TextHeight(" ") / 2));
  platform::DrawText(subtitle, float(values_.view_width / 2), 0.61f * h);

  platform::SetAlpha(fade_);
  // The handle goes back to 0 so that the list below starts at the left edge instead of being
  // centred.
  platform::SetHandle(0, 0);
  platform::SetColor(0, 255, 0);
  platform::SetScale(0.25f, 0.25f);
  const char* const labels[6] = {"1 PBR: ", "2 POM: ", "3 ENV: ", "4 EMI: ", "5 TON: ", "6 2DS: "};
  const std::string values[6] = {OnOffName(switches_.pbr),      OnOffName(switches_.parallax),
                                 OnOffName(switches_.environment), OnOffName(switches_.emission),
                                 ToneMapName(switches_.tone_map), OnOffName(switches_.effect)};
  // Rows are 20 apart, from 0 to 100, which puts the FPS line at 120 directly below them.
  for (int i = 0; i < 6; ++i) {
    platform::DrawText(labels[i], 0, float(20 * i));
    platform::DrawText(values[i], 60, float(20 * i));
  }
  platform::DrawText("FPS: " + std::to_string(render_counter_->FPS) + " (internal: " +
                         std::to_string(logic_counter_->FPS) + ", average: " +
                         std::to_string(render_counter_->averagefps) + ")",
                     0, 120);
  EndDraw2D(1);
}

// Changes canvas, engine display size and camera viewport together, so that none keeps an older
// size. It leaves values_ alone, which lets a screenshot use another size for a moment.
void Glintwork::ShowView(int width, int height) {
  platform::SetGadgetShape(display_.canvas, 0, 0, width, height);
  SetDisplaySize(width, height);
  CameraViewport(camera_, 0, 0, width, height);
}

// The frame is grabbed before the swap, overlay included: after a swap the back buffer holds
// nothing defined.
void Glintwork::TakeScreenshot(int width, int height) {
  if (width == 0 || height == 0) {
    width = values_.view_width;
    height = values_.view_height;
  }
  ShowView(width, height);
  RenderWorld();
  DrawHud();
  // Makes the canvas's graphics current again before the pixels are read from them.
  platform::SetGraphics(platform::CanvasGraphics(display_.canvas));
  std::shared_ptr<platform::Pixmap> shot = platform::GrabPixmap(0, 0, width, height);
  platform::Flip(0);

  // Goes back to the normal view size and shows one frame without the overlay; the loop's next
  // pass draws it again.
  ShowView(values_.view_width, values_.view_height);
  RenderWorld();
  platform::Flip(0);
  // The file is written after the view is restored, and a failed grab writes none. The name comes
  // from the millisecond clock.
  if (shot) platform::SavePixmapPNG(*shot, ScreenshotName(platform::MilliSecs()), 0);
}

void Glintwork::ResizeView() {
  // The new size is stored first, since the calls below and all later frames take it from values_.
  values_.view_width = platform::DesktopWidth();
  values_.view_height = platform::DesktopHeight();
  platform::SetGadgetShape(display_.window.get(), 0, 0, values_.view_width, values_.view_height);
  ShowView(values_.view_width, values_.view_height);
  platform::SetGadgetLayout(display_.canvas, 1, 1, 1, 1);
  platform::ActivateGadget(display_.canvas);
  platform::SetGraphics(platform::CanvasGraphics(display_.canvas));
  // This uniform was sent as plain numbers in Start, so it would keep the old size without this
  // call.
  SetFloat3(effect_, "iResolution", float(values_.view_width), float(values_.view_height), float(values_.view_width));
  // At the new middle the next logic step gets a pitch and yaw of about 0, so the models face
  // forward after the change.
  platform::MoveMouse(values_.view_width / 2, values_.view_height / 2);
}

}  // namespace

int main() {
  // Static storage keeps the object at one address until the program exits, as the bound member
  // addresses require.
  static Glintwork program;
  return program.Run();
}
