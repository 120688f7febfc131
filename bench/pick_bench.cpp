// The cost of 10,000 line picks straight down into a 100,352-triangle grid mesh, against the same
// picks into a two-triangle mesh: the ratio is what the collision tree leaves of the size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "engine/core/collision/pick.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/scene/entity.h"

namespace bench {

namespace {

constexpr int kPicks = 10000;
constexpr float kSize = 100;

// A cells x cells grid of squares over [-kSize/2, kSize/2] in x and z at y = 0, facing up, with
// its y rippled so that the tree's boxes have some height.
Mesh* grid_mesh(int cells) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  const float step = kSize / float(cells);
  for (int i = 0; i <= cells; ++i)
    for (int j = 0; j <= cells; ++j)
      s->AddVertex(-kSize / 2 + float(j) * step, 0.1f * float((i * 7 + j * 3) % 5), -kSize / 2 + float(i) * step);
  const int row = cells + 1;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      const int a = i * row + j, b = a + row, c = b + 1, d = a + 1;
      s->AddTriangle(a, b, c);
      s->AddTriangle(a, c, d);
    }
  m->EntityPickMode(2, 1);
  m->TreeCheck();  // built once, outside the timing
  return m;
}

void picks_into(benchmark::State& state, int cells) {
  if (!Entity::entity_list.empty()) {
    state.SkipWithError("the world holds entities of its own");
    return;
  }
  Mesh* m = grid_mesh(cells);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> place(-kSize / 2 * 0.99f, kSize / 2 * 0.99f);
  std::vector<float> xz(2 * kPicks);
  for (float& v : xz) v = place(rng);
  std::int64_t hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPicks; ++i)
      if (Pick::LinePick(xz[2 * i], 10, xz[2 * i + 1], 0, -20, 0, 0)) ++hits;
    benchmark::DoNotOptimize(hits);
  }
  state.counters["triangles"] = static_cast<double>(2 * cells * cells);
  state.counters["hit_share"] = double(hits) / double(state.iterations() * kPicks);
  state.counters["us_per_pick"] =
      benchmark::Counter(double(kPicks) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  m->FreeEntity();
}

const bool registered = [] {
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->MinTime(0.3);
  };
  add(SceneBenchName("line_picks_100k_triangles", "ours"), [](benchmark::State& s) { picks_into(s, 224); });
  add(SceneBenchName("line_picks_2_triangles", "ours"), [](benchmark::State& s) { picks_into(s, 1); });
  return true;
}();

}  // namespace

}  // namespace bench
