// Constructive solid geometry cost: the union of two overlapping spheres of 10,200 triangles each,
// against the floor of copying the two meshes.
#include <benchmark/benchmark.h>

#include "bench/bench_main.h"
#include "engine/core/mesh/mesh.h"

namespace bench {

namespace {

constexpr int kSegments = 51;  // 4 S (S - 1) = 10,200 triangles a sphere

void with_spheres(benchmark::State& state, Mesh* (*op)(Mesh*, Mesh*)) {
  Mesh* a = Mesh::CreateSphere(kSegments, nullptr);
  Mesh* b = Mesh::CreateSphere(kSegments, nullptr);
  b->PositionEntity(0.7f, 0.3f, 0.2f, 0);
  for (auto _ : state) {
    Mesh* r = op(a, b);
    benchmark::DoNotOptimize(r);
    r->FreeEntity();
  }
  a->FreeEntity();
  b->FreeEntity();
}

void csg_union(benchmark::State& state) {
  with_spheres(state, [](Mesh* a, Mesh* b) { return a->MeshCSG(b, 1); });
}

void copy_both(benchmark::State& state) {
  with_spheres(state, [](Mesh* a, Mesh* b) {
    Mesh* r = Mesh::CopyMesh(a, nullptr);
    Mesh* c = Mesh::CopyMesh(b, nullptr);
    c->AddMesh(r);
    c->FreeEntity();
    return r;
  });
}

const bool registered = [] {
  benchmark::RegisterBenchmark(SceneBenchName("csg_union_two_10k_spheres", "ours").c_str(), csg_union)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark(SceneBenchName("copy_two_10k_spheres", "raw").c_str(), copy_both)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.3);
  return true;
}();

}  // namespace

}  // namespace bench
