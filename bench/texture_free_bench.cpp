// Freeing textures through the program's commands: n cubes each given a texture of its own, then
// every texture freed, at three sizes, each four times the last; and, as the floor in the same run,
// as many textures freed that no brush holds, in a world without cubes. The time per free should
// stay the same at every size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_window.h"
#include "engine/objects/registry/module.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/world/global3d.h"

namespace bench {

namespace {

constexpr int kSizes[] = {1000, 4000, 16000};

// Seconds per free of n textures, each held by a cube of its own when textured.
double free_textures(int n, bool textured) {
  std::vector<Ent> cubes;
  std::vector<Tex> textures;
  cubes.reserve(n);
  textures.reserve(n);
  for (int i = 0; i < n; ++i) {
    textures.push_back(CreateTexture(4, 4));
    if (!textured) continue;
    cubes.push_back(CreateCube());
    EntityTexture(cubes.back(), textures.back());
  }
  const auto start = std::chrono::steady_clock::now();
  for (const Tex& t : textures) FreeTexture(t);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const Ent& c : cubes) FreeEntity(c);
  return seconds / n;
}

void free_held_textures(benchmark::State& state) {
  static std::unique_ptr<platform::GLWindow> window = OpenBenchWindow(0);
  if (!window) {
    state.SkipWithError("no GL window");
    return;
  }
  window->MakeCurrent();
  InitEngineModule();
  TGlobal3D::InitGlobals();
  const int n = int(state.range(0));
  // One round before timing, so that the heap has grown to hold it.
  free_textures(n, true);
  double held = 0, unheld = 0;
  for (auto _ : state) {
    const double per_free = free_textures(n, true);
    state.SetIterationTime(per_free * n);
    held += per_free;
    unheld += free_textures(n, false);
  }
  state.counters["us_per_free"] = held / double(state.iterations()) * 1e6;
  state.counters["us_per_free_unheld"] = unheld / double(state.iterations()) * 1e6;
  state.counters["x_unheld"] = held / unheld;
}

const bool registered = [] {
  auto* b = benchmark::RegisterBenchmark("objects/free_texture_held_by_cube", free_held_textures);
  for (int n : kSizes) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();
  return true;
}();

}  // namespace

}  // namespace bench
