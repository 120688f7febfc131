// The cost per triangle of polygonising 100 blobs around a camera close to them, against the floor
// of plain marching cubes over a uniform grid of the same density and tables.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_main.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/special/fluid.h"
#include "engine/core/special/polygoniser_tables.h"

namespace bench {

namespace {

constexpr int kBlobs = 100;
constexpr float kSeeAll[6][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};

// Ten by ten blobs of radius 0.05 one apart in a plane 4 before the camera, each a drop of about
// 0.35 in radius (their far fields add up: stronger ones would fill the whole box).
Fluid* blob_sheet(std::vector<Blob*>& blobs) {
  Fluid* fluid = Fluid::CreateFluid();
  for (int i = 0; i < kBlobs; ++i) {
    blobs.push_back(Blob::CreateBlob(fluid, 0.05f, nullptr));
    blobs.back()->PositionEntity(float(i % 10) - 4.5f, float(i / 10) - 4.5f, 4, 0);
  }
  return fluid;
}

// The blobs are entities of their own: they go with the fluid, so the next benchmark finds the
// world empty.
void free_sheet(Fluid* fluid, std::vector<Blob*>& blobs) {
  for (Blob* b : blobs) b->FreeEntity();
  fluid->FreeEntity();
}

void adaptive(benchmark::State& state) {
  std::vector<Blob*> blobs;
  Fluid* fluid = blob_sheet(blobs);
  double triangles = 0;
  for (auto _ : state) {
    fluid->BuildIsosurface(0, 0, 0, kSeeAll, 100);
    triangles += fluid->surf_list.front()->no_verts / 3;
  }
  state.counters["triangles"] = triangles / double(state.iterations());
  state.counters["per_triangle"] = benchmark::Counter(triangles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  free_sheet(fluid, blobs);
}

// The same sheet marched on a grid of cells of 0.05 over its box, each lattice value evaluated once.
void uniform(benchmark::State& state) {
  std::vector<Blob*> blobs;
  Fluid* fluid = blob_sheet(blobs);
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 0);  // makes the blobs the density's
  const float lo[3] = {-6, -6, 1}, step = 0.05f, t = 0.5f;
  const int n[3] = {240, 240, 120};
  std::vector<float> values(std::size_t(n[0] + 1) * (n[1] + 1) * (n[2] + 1));
  std::vector<float> out;
  double triangles = 0;

  for (auto _ : state) {
    auto at = [&](int i, int j, int k) -> float& {
      return values[(std::size_t(k) * (n[1] + 1) + std::size_t(j)) * (n[0] + 1) + std::size_t(i)];
    };
    for (int k = 0; k <= n[2]; ++k)
      for (int j = 0; j <= n[1]; ++j)
        for (int i = 0; i <= n[0]; ++i)
          at(i, j, k) = Fluid::BlobDensity(lo[0] + i * step, lo[1] + j * step, lo[2] + k * step);
    out.clear();
    for (int k = 0; k < n[2]; ++k)
      for (int j = 0; j < n[1]; ++j)
        for (int i = 0; i < n[0]; ++i) {
          float val[8], pos[8][3];
          int cases = 0;
          for (int c = 0; c < 8; ++c) {
            const int* s = iso_tables::kCorners[c];
            val[c] = at(i + s[0], j + s[1], k + s[2]);
            pos[c][0] = lo[0] + (i + s[0]) * step;
            pos[c][1] = lo[1] + (j + s[1]) * step;
            pos[c][2] = lo[2] + (k + s[2]) * step;
            if (val[c] < t) cases |= 1 << c;
          }
          if (cases == 0 || cases == 255) continue;
          const signed char* row = iso_tables::kTriangles[cases];
          for (int e = 0; e < 15 && row[e] >= 0; ++e) {
            const int a = iso_tables::kEdges[row[e]][0], b = iso_tables::kEdges[row[e]][1];
            const float f = (t - val[a]) / (val[b] - val[a]);
            for (int d = 0; d < 3; ++d) out.push_back(pos[a][d] + f * (pos[b][d] - pos[a][d]));
          }
        }
    triangles += double(out.size() / 9);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["triangles"] = triangles / double(state.iterations());
  state.counters["per_triangle"] = benchmark::Counter(triangles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  free_sheet(fluid, blobs);
}

const bool registered = [] {
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->MinTime(0.5);
  };
  add(SceneBenchName("fluid_100_blobs", "ours"), adaptive);
  add(SceneBenchName("fluid_100_blobs_uniform", "raw"), uniform);
  return true;
}();

}  // namespace

}  // namespace bench
