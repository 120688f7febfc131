// One way of drawing the benchmark scene. Each renderer has its own window and GL context, made
// current by Build; the benchmark loop calls Draw then Present once per frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_scene.h"

namespace bench {

class SceneRenderer {
 public:
  virtual ~SceneRenderer() = default;
  // Makes the scene of these cubes; an empty result means ready, else why it cannot run here.
  virtual std::string Build(const std::vector<Placement>& cubes) = 0;
  // One frame into the back buffer, window events included.
  virtual void Draw() = 0;
  // Shows the frame and waits until GL has finished it.
  virtual void Present() = 0;
  // Turns every tenth cube (the first, the eleventh...) to the given yaw in degrees before the
  // next frame; false when this renderer has no moving scene.
  virtual bool TurnTenth(float) { return false; }
  virtual void Teardown() = 0;
};

std::unique_ptr<SceneRenderer> MakeTarnelRenderer();
std::unique_ptr<SceneRenderer> MakeRawRenderer();
std::unique_ptr<SceneRenderer> MakePeerRenderer();

// Pixels of the back buffer's viewport that differ from the clear colour: the same scene covers
// about the same number in every renderer.
int CoveredPixels();

}  // namespace bench
