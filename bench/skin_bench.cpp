// Skinning cost: a mesh of 100,000 vertices, each weighted to 4 bones, skinned by VertexDeform,
// against the floor of copying the same vertex positions into the posed arrays.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_main.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/animation.h"
#include "engine/core/motion/bone.h"

namespace bench {

namespace {

// Both benchmarks build their own mesh with skinned_mesh before the timed loop and free it after.
// One poses it through the bones; the other fills the same anim_surf_list arrays straight from
// surf_list. Both end in report, so their figures compare per vertex, and a static initialiser
// registers them before main runs.
constexpr int kVertices = 100000;
constexpr int kPerSurface = 50000;  // 16-bit indices: a surface holds at most 65,536 vertices
constexpr int kBones = 8;

// Two surfaces of 50,000 make up the count; kPerSurface must divide kVertices, or the mesh
// outgrows the number report divides by.
Mesh* skinned_mesh() {
  Mesh* m = Mesh::CreateMesh(nullptr);
  for (int made = 0; made < kVertices; made += kPerSurface) {
    Surface* s = m->CreateSurface();
    for (int i = 0; i < kPerSurface; ++i) s->AddVertex(float(i % 100), float(i / 100), float(i % 7));
  }
  for (int b = 0; b < kBones; ++b) {
    Bone* bone = m->CreateBone(m);
    bone->tform_mat.SetTranslate(float(b), 0.5f, -float(b));
    bone->tform_mat.grid[0][1] = 0.1f * float(b);
  }
  // Surfaces and bones are numbered from 1 here. The four weights sum to 1, and the modulo wraps
  // the bones: vertex 6 gets 7, 8, 1 and 2.
  for (int s = 1; s <= int(m->anim_surf_list.size()); ++s)
    for (int v = 0; v < kPerSurface; ++v)
      m->SkinMesh(s, v, 1 + v % kBones, 0.4f, 1 + (v + 1) % kBones, 0.3f, 1 + (v + 2) % kBones, 0.2f,
                  1 + (v + 3) % kBones, 0.1f);
  return m;
}

void report(benchmark::State& state) {
  // Inverting the rate gives seconds per vertex: an iteration of 200 microseconds comes out as 2
  // nanoseconds.
  state.counters["per_vertex"] =
      benchmark::Counter(double(kVertices), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void skin(benchmark::State& state) {
  Mesh* m = skinned_mesh();
  for (auto _ : state) {
    Animation::VertexDeform(m);
    benchmark::DoNotOptimize(m->anim_surf_list[0]->vert_coords.data());
    benchmark::ClobberMemory();
  }
  report(state);
  m->FreeEntity();
}

void copy_positions(benchmark::State& state) {
  Mesh* m = skinned_mesh();
  for (auto _ : state) {
    for (std::size_t s = 0; s < m->surf_list.size(); ++s) {
      const VertexArray& from = m->surf_list[s]->vert_coords;
      // std::copy does not grow its target, so each posed array must already be as long as its
      // source.
      std::copy(from.begin(), from.end(), m->anim_surf_list[s]->vert_coords.begin());
    }
    benchmark::DoNotOptimize(m->anim_surf_list[0]->vert_coords.data());
    benchmark::ClobberMemory();
  }
  report(state);
  m->FreeEntity();
}

const bool registered = [] {
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
  };
  add(SceneBenchName("skin_100k_vertices_4_weights", "ours"), skin);
  add(SceneBenchName("copy_100k_vertex_positions", "raw"), copy_positions);
  return true;
}();

}  // namespace

}  // namespace bench
