// The benchmark scene built with the engine's core; its camera is also used by the render-list
// benchmark, which builds the list without drawing.
#pragma once

#include "bench/scene_renderer.h"

#include <vector>

class Camera;
class Mesh;
class Texture;
namespace platform {
class GLWindow;
}

namespace bench {

class TarnelScene : public SceneRenderer {
 public:
  std::string Build(const std::vector<Placement>& cubes) override;
  void Draw() override;
  void Present() override;
  void Teardown() override;
  bool TurnTenth(float yaw) override;
  Camera* camera() const { return camera_; }

 private:
  platform::GLWindow* window_ = nullptr;
  Camera* camera_ = nullptr;
  Texture* texture_ = nullptr;
  std::vector<Mesh*> turned_;  // every tenth cube
};

}  // namespace bench
