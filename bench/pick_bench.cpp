// The cost of 10,000 line picks straight down into a 100,352-triangle grid mesh, against the same
// picks into a two-triangle mesh: the ratio is what the collision tree leaves of the size. And
// picks from a thousand radii off onto the two largest geospheres, too slow to make for a test:
// each must find the surface.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "engine/core/collision/pick.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/scene/entity.h"
#include "engine/core/special/geosphere.h"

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
  StartFromAnEmptyWorld();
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

// Picks straight down from a thousand radii off, on the pole and beside it, onto a geosphere of
// that grid; a miss or a point off the surface fails the run.
void far_geosphere_picks(benchmark::State& state, int grid) {
  Geosphere* geo = Geosphere::CreateGeosphere(grid, nullptr);
  geo->EntityPickMode(2, 1);
  const float radius = static_cast<float>(grid / 2);
  const float starts[] = {1.5f, 100, 1000};
  std::int64_t picks = 0;
  for (auto _ : state) {
    for (const float off : {0.0f, 0.05f, 0.3f}) {
      const float x = off * radius, z = 0.6f * off * radius;
      const float sphere = std::sqrt(radius * radius - x * x - z * z);
      for (const float start : starts) {
        const float y = start * radius;
        ++picks;
        if (!Pick::LinePick(x, y, z, 0, -y, 0, 0) || std::fabs(Pick::picked_y - sphere) > 1e-3f * radius + 1e-6f * y) {
          state.SkipWithError("a far pick missed the geosphere's surface");
          geo->FreeEntity();
          return;
        }
      }
    }
  }
  state.counters["us_per_pick"] = benchmark::Counter(double(picks) / double(state.iterations()) * 1e-6,
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  geo->FreeEntity();
}

const bool registered = [] {
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->MinTime(0.3);
  };
  add(SceneBenchName("line_picks_100k_triangles", "ours"), [](benchmark::State& s) { picks_into(s, 224); });
  add(SceneBenchName("line_picks_2_triangles", "ours"), [](benchmark::State& s) { picks_into(s, 1); });
  for (const int grid : {2048, 4096})
    add(SceneBenchName("far_picks_geosphere_" + std::to_string(grid), "ours"),
        [grid](benchmark::State& s) { far_geosphere_picks(s, grid); });
  return true;
}();

}  // namespace

}  // namespace bench
