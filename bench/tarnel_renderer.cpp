// The scene through the engine's core: one textured cube mesh and its copies, a camera, a
// directional light, drawn by RenderWorld.
#include <GL/glew.h>

#include <cmath>

#include "bench/bench_window.h"
#include "bench/scene_renderer.h"
#include "bench/tarnel_scene.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/material/texture.h"

namespace bench {

// Builds the scene in the engine's global world and draws it from there, while the object keeps
// plain pointers to the window, camera, texture and turning cubes. Build must succeed before Draw
// or Present, which use window_ unchecked. TurnTenth alters the cubes for the next Draw, and
// Teardown clears the world and drops the pointers into it.
std::string TarnelScene::Build(const std::vector<Placement>& cubes) {
  // Static, so one window serves every TarnelScene and outlives Teardown; a failed open is not
  // tried again.
  static std::unique_ptr<platform::GLWindow> shared_window = OpenBenchWindow(0);
  window_ = shared_window.get();
  if (!window_) return "no GL window";
  window_->MakeCurrent();

  Global::width = kViewportSize;
  Global::height = kViewportSize;
  Global::GraphicsInit();

  texture_ = Texture::CreateTexture(kTextureSize, kTextureSize, 1 + 8);
  texture_->BufferToTex(CheckerPixels().data(), 0);
  Mesh* master = Mesh::CreateCube(nullptr);
  master->EntityTexture(texture_, 0, 0, 0);
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    // The master itself is the first cube. It is textured before this loop because the copies get
    // no texture call of their own.
    Mesh* cube = i == 0 ? master : static_cast<Mesh*>(master->CopyEntity(nullptr));
    const Placement& p = cubes[i];
    cube->PositionEntity(p.x, p.y, p.z, 0);
    cube->ScaleEntity(p.scale, p.scale, p.scale, 0);
    // With 25 cubes this keeps indices 0, 10 and 20.
    if (i % 10 == 0) turned_.push_back(cube);
  }

  camera_ = Camera::CreateCamera(nullptr);
  camera_->CameraClsColor(kClear[0] * 255, kClear[1] * 255, kClear[2] * 255);
  camera_->CameraRange(kNear, kFar);
  // Zoom 1 is a 90 degree view.
  camera_->CameraZoom(1.0f / std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f));
  Light::CreateLight(1, nullptr);
  return "";
}

void TarnelScene::Draw() {
  window_->PollEvents();
  Global::RenderWorld();
}

void TarnelScene::Present() {
  window_->Flip(0);
  // Blocks until GL has done the work, so a timed frame includes the drawing and not just the
  // queuing of commands.
  glFinish();
}

bool TarnelScene::TurnTenth(float yaw) {
  for (Mesh* cube : turned_) cube->RotateEntity(0, yaw, 0, 0);
  return true;
}

void TarnelScene::Teardown() {
  turned_.clear();
  Global::ClearWorld(1, 1, 1);
  if (texture_) texture_->FreeTexture();
  texture_ = nullptr;
  camera_ = nullptr;
}

std::unique_ptr<SceneRenderer> MakeTarnelRenderer() { return std::make_unique<TarnelScene>(); }

}  // namespace bench
