// Frame time of the cube scene drawn three ways: through the engine's core, through the peer
// engine, and by the bare-GL floor; N cubes all in view, and N with half of them behind the camera.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "bench/bench_main.h"
#include "bench/scene_renderer.h"

namespace bench {

namespace {

void run_frames(benchmark::State& state, const std::function<std::unique_ptr<SceneRenderer>()>& make, int n,
                bool half_outside, bool moving = false) {
  std::unique_ptr<SceneRenderer> renderer = make();
  const std::string why = renderer->Build(Layout(n, half_outside));
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  // The first frame fills the buffers; it is also the check that the scene is really drawn.
  renderer->Draw();
  const int covered = CoveredPixels();
  renderer->Present();
  if (covered == 0) {
    renderer->Teardown();
    state.SkipWithError("nothing was drawn");
    return;
  }
  if (moving && !renderer->TurnTenth(0)) {
    renderer->Teardown();
    state.SkipWithError("no moving scene");
    return;
  }
  float yaw = 0;
  for (auto _ : state) {
    if (moving) {
      yaw = yaw >= 359 ? 0 : yaw + 1;
      renderer->TurnTenth(yaw);
    }
    renderer->Draw();
    renderer->Present();
  }
  state.counters["covered_px"] = covered;
  renderer->Teardown();
}

const std::pair<const char*, std::unique_ptr<SceneRenderer> (*)()> kRenderers[] = {
    {"ours", &MakeTarnelRenderer},
    {"peer", &MakePeerRenderer},
    {"raw", &MakeRawRenderer},
};

}  // namespace

void OpenEveryRenderer() {
  for (const auto& entry : kRenderers) {
    std::unique_ptr<SceneRenderer> renderer = entry.second();
    if (renderer->Build(Layout(1, false)).empty()) renderer->Teardown();
  }
}

namespace {

const bool registered = [] {
  for (bool half_outside : {false, true})
    for (int n : {100, 1000, 10000})
      for (const auto& [name, make] : kRenderers) {
        const std::string bench_name =
            RenderBenchName(name, n, half_outside);
        benchmark::RegisterBenchmark(bench_name.c_str(),
                                     [make = make, n, half_outside](benchmark::State& state) {
                                       run_frames(state, make, n, half_outside);
                                     })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
      }
  // The scene all in view with a tenth of its cubes turned every frame, beside the still one.
  for (int n : {100, 1000, 10000})
    for (const auto& [name, make] : kRenderers) {
      if (std::string(name) == "peer") continue;
      const std::string bench_name = MovingBenchName(name, n);
      benchmark::RegisterBenchmark(bench_name.c_str(),
                                   [make = make, n](benchmark::State& state) { run_frames(state, make, n, false, true); })
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5);
    }
  return true;
}();

}  // namespace

}  // namespace bench
