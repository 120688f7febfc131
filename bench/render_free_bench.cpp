// Freeing meshes that the last frame drew: n cubes in view drawn once through the core, then
// freed one by one, newest first (the front of the drawn list: opaque meshes draw newest first)
// and, as the floor in the same run, oldest first. At three sizes, each four times the last, the
// time per free should stay the same either way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_scene.h"
#include "bench/bench_window.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"

namespace bench {

namespace {

constexpr int kSizes[] = {2000, 8000, 32000};

// The cubes of the benchmark scene, drawn once by a camera of their own.
std::vector<Mesh*> drawn_cubes(int n) {
  std::vector<Mesh*> cubes;
  Mesh* master = Mesh::CreateCube(nullptr);
  for (const Placement& p : Layout(n, false)) {
    Mesh* cube = cubes.empty() ? master : static_cast<Mesh*>(master->CopyEntity(nullptr));
    cube->PositionEntity(p.x, p.y, p.z, 0);
    cube->ScaleEntity(p.scale, p.scale, p.scale, 0);
    cubes.push_back(cube);
  }
  Camera* camera = Camera::CreateCamera(nullptr);
  camera->CameraRange(kNear, kFar);
  Global::RenderWorld();
  return cubes;
}

// Times freeing the cubes in turn, newest first or oldest first; seconds per free.
double free_cubes(int n, bool newest_first) {
  std::vector<Mesh*> cubes = drawn_cubes(n);
  if (newest_first) std::reverse(cubes.begin(), cubes.end());
  const auto start = std::chrono::steady_clock::now();
  for (Mesh* cube : cubes) cube->FreeEntity();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Global::ClearWorld(1, 1, 1);
  return seconds / n;
}

void free_drawn(benchmark::State& state) {
  static std::unique_ptr<platform::GLWindow> window = OpenBenchWindow(0);
  if (!window) {
    state.SkipWithError("no GL window");
    return;
  }
  window->MakeCurrent();
  Global::width = kViewportSize;
  Global::height = kViewportSize;
  Global::GraphicsInit();
  const int n = int(state.range(0));
  double newest = 0, oldest = 0;
  for (auto _ : state) {
    const double per_free = free_cubes(n, true);
    state.SetIterationTime(per_free * n);
    newest += per_free;
    oldest += free_cubes(n, false);
  }
  state.counters["us_per_free"] = newest / double(state.iterations()) * 1e6;
  state.counters["us_per_free_oldest_first"] = oldest / double(state.iterations()) * 1e6;
  state.counters["x_oldest_first"] = newest / oldest;
}

const bool registered = [] {
  auto* b = benchmark::RegisterBenchmark("render/free_drawn_newest_first", free_drawn);
  for (int n : kSizes) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();
  return true;
}();

}  // namespace

}  // namespace bench
