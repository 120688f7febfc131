// Collision cost: 1,000 spheres moved with sliding over a bumpy ground of 100,000 triangles through
// its collision tree, per world update; against the tree query alone, and against testing every
// triangle of a 1,000-triangle patch of the same ground without a tree.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/coltree.h"

namespace bench {

namespace {

// Times sphere moves against a generated ground in three ways: full sliding response through the
// tree, one tree query per sphere, and a test of every triangle. Each benchmark builds its ground
// and spheres before the timed loop and frees them after it. All three move the same number of
// spheres, so their times per sphere can be compared.
constexpr int kSpheres = 1000;

// A grid of nx by nz cells of 0.4 units, two triangles each, facing up.
MeshInfo* ground(int nx, int nz) {
  MeshInfo* info = NewMeshInfo();
  auto height = [](float x, float z) { return 0.5f * std::sin(x * 0.3f) * std::cos(z * 0.2f); };
  for (int j = 0; j <= nz; ++j)
    for (int i = 0; i <= nx; ++i) {
      // Centres the grid on the origin: 250 cells of 0.4 run from -50 to 50. Vertices go in row by
      // row, nx + 1 to a row, and the triangle indices below depend on that order.
      const float x = (float(i) - nx / 2.0f) * 0.4f, z = (float(j) - nz / 2.0f) * 0.4f;
      info->AddVertex(x, height(x, z), z);
    }
  int t = 0;
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) {
      // Corners of one cell: with nx = 250 the first has a = 0, b = 1, c = 251, d = 252, split
      // along a-d into 0, 251, 252 and 0, 252, 1.
      const auto a = std::uint32_t(j * (nx + 1) + i), b = a + 1, c = a + std::uint32_t(nx + 1), d = c + 1;
      info->AddTriangle(t++, a, c, d, 1);
      info->AddTriangle(t++, a, d, b, 1);
    }
  return info;
}

struct Mover {
  Vector from, to;
};

// Spheres of radius 0.5 just above the ground, each falling and drifting by about a third of a unit.
std::vector<Mover> movers(float half_x, float half_z) {
  // The fixed seed gives the sliding and query benchmarks identical spheres, and the same ones in
  // each run.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> x(-half_x, half_x), z(-half_z, half_z), step(-0.3f, 0.3f);
  std::vector<Mover> out;
  for (int s = 0; s < kSpheres; ++s) {
    // The ground peaks at 0.5 at most, so a sphere of radius 0.5 starts at least 0.1 clear of it.
    // The fall of 0.4 takes its underside from 0.6 to 0.2, so only higher ground is hit.
    const Vector from{x(rng), 1.1f, z(rng)};
    out.push_back({from, {from.x + step(rng), from.y - 0.4f, from.z + step(rng)}});
  }
  return out;
}

void report(benchmark::State& state) {
  // The inverted rate is time per sphere: an iteration of 1 ms shows as 1 microsecond.
  state.counters["per_sphere"] =
      benchmark::Counter(double(kSpheres), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Must match the 0.5 passed to the other two tests, or the rows would measure different spheres.
const Vector kRadii{0.5f, 0.5f, 0.5f};

void collide_spheres(benchmark::State& state) {
  MeshInfo* info = ground(250, 200);  // 100,000 triangles
  ColTree* tree = CreateColTree(info);
  FreeMeshInfo(info);
  // The ground reaches 50 by 40 from its centre, so the margin of 2 keeps spheres above it even
  // after drifting 0.3.
  const std::vector<Mover> ms = movers(48, 38);
  int finished = 0;
  for (auto _ : state) {
    for (const Mover& m : ms) {
      CollisionInfo* move = NewCollisionInfo(&m.to, &m.from, &kRadii);
      // Each pass tests the move as the last response left it, with a fresh hit record. It ends
      // when nothing is hit or the response asks for no further pass.
      for (;;) {
        Collision hit;
        if (!move->HitTest(&hit, Transform{}, tree, 2) || !move->Respond(&hit, 2)) break;
      }
      finished += move->Finish();
      FreeCollisionInfo(move);
    }
    benchmark::DoNotOptimize(finished);
  }
  state.counters["hit_share"] = double(finished) / double(state.iterations()) / kSpheres;
  report(state);
  FreeColTree(tree);
}

void tree_query(benchmark::State& state) {
  MeshInfo* info = ground(250, 200);
  ColTree* tree = CreateColTree(info);
  FreeMeshInfo(info);
  const std::vector<Mover> ms = movers(48, 38);
  for (auto _ : state) {
    // The minimum over all spheres, handed to DoNotOptimize, keeps the queries from being
    // optimised away.
    float earliest = 1;
    for (const Mover& m : ms) {
      // A start point followed by a displacement, not an end point.
      const Line line{m.from.x, m.from.y, m.from.z, m.to.x - m.from.x, m.to.y - m.from.y, m.to.z - m.from.z};
      Collision hit;
      tree->Collide(line, 0.5f, Transform{}, &hit);
      earliest = std::min(earliest, hit.time);
    }
    benchmark::DoNotOptimize(earliest);
  }
  report(state);
  FreeColTree(tree);
}

void brute_force(benchmark::State& state) {
  MeshInfo* info = ground(25, 20);  // 1,000 triangles
  const std::vector<Mover> ms = movers(4.8f, 3.8f);
  for (auto _ : state) {
    float earliest = 1;
    for (const Mover& m : ms) {
      const Line line{m.from.x, m.from.y, m.from.z, m.to.x - m.from.x, m.to.y - m.from.y, m.to.z - m.from.z};
      // One record serves all of a sphere's triangles, so it must be declared outside the triangle
      // loop.
      Collision hit;
      for (const TreeTriangle& t : info->triangles) {
        auto corner = [&](int v) {
          // Vertices are packed three floats each, so vertex 10 starts at float 30.
          const float* p = &info->vertices[std::size_t(v) * 3];
          return Vector{p[0], p[1], p[2]};
        };
        hit.TriangleCollide(line, 0.5f, corner(t.va), corner(t.vb), corner(t.vc));
      }
      earliest = std::min(earliest, hit.time);
    }
    benchmark::DoNotOptimize(earliest);
  }
  report(state);
  FreeMeshInfo(info);
}

// Runs during static initialisation, so the rows exist before main runs the benchmarks. The names
// must match those the results table looks up, or its cells show a dash.
const bool registered = [] {
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
  };
  add(SceneBenchName("collide_1000_spheres_100k_tris", "ours"), collide_spheres);
  add(SceneBenchName("collide_tree_query_100k_tris", "ours"), tree_query);
  add(SceneBenchName("collide_every_triangle_1k_tris", "raw"), brute_force);
  return true;
}();

}  // namespace

}  // namespace bench
