// Scene costs without drawing: the world matrices of a 10000-entity tree refreshed after its root
// moves, and the render list built from the cube scene.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "bench/bench_main.h"
#include "bench/peer_device.h"
#include "bench/raw_gl.h"
#include "bench/scene_tree.h"
#include "bench/tarnel_scene.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/maths.h"
#include "engine/core/scene/pivot.h"

namespace bench {

namespace {

constexpr int kSceneCubes = 10000;

void world_matrices_ours(benchmark::State& state) {
  Pivot* root = Pivot::CreatePivot(nullptr);
  for (int b = 0; b < kBranches; ++b) {
    Pivot* branch = Pivot::CreatePivot(root);
    branch->PositionEntity(static_cast<float>(b), 0, 1, 0);
    branch->TurnEntity(0, static_cast<float>(b), 0, 0);
    for (int l = 0; l < kLeaves; ++l) Pivot::CreatePivot(branch)->PositionEntity(0, static_cast<float>(l), 2, 0);
  }
  float x = 0;
  for (auto _ : state) {
    x = x == 0 ? 1.0f : 0.0f;
    root->PositionEntity(x, 0, 0, 0);
    benchmark::DoNotOptimize(root->child_list.back()->child_list.back()->mat.grid[3][0]);
  }
  root->FreeEntity();
}

// The floor: parents before children in one array, each world matrix one product.
void world_matrices_raw(benchmark::State& state) {
  struct Node {
    Matrix local, world;
    int parent;
  };
  std::vector<Node> nodes;
  nodes.push_back({Matrix(), Matrix(), -1});
  for (int b = 0; b < kBranches; ++b) {
    const int branch = static_cast<int>(nodes.size());
    Node n{Matrix(), Matrix(), 0};
    n.local.SetTranslate(static_cast<float>(b), 0, -1);
    nodes.push_back(n);
    for (int l = 0; l < kLeaves; ++l) {
      Node leaf{Matrix(), Matrix(), branch};
      leaf.local.SetTranslate(0, static_cast<float>(l), -2);
      nodes.push_back(leaf);
    }
  }
  float x = 0;
  for (auto _ : state) {
    x = x == 0 ? 1.0f : 0.0f;
    nodes[0].local.SetTranslate(x, 0, 0);
    nodes[0].world.Overwrite(nodes[0].local);
    for (std::size_t i = 1; i < nodes.size(); ++i) {
      Node& n = nodes[i];
      n.world.Overwrite(n.local);
      n.world.Multiply2(nodes[static_cast<std::size_t>(n.parent)].world);
    }
    benchmark::DoNotOptimize(nodes.back().world.grid[3][0]);
  }
}

void render_list_ours(benchmark::State& state, bool half_outside) {
  TarnelScene scene;
  const std::string why = scene.Build(Layout(kSceneCubes, half_outside));
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  scene.Draw();  // the camera's frustum comes from its last update
  for (auto _ : state) {
    scene.camera()->BuildRenderList();
    benchmark::DoNotOptimize(Camera::render_list.size());
  }
  state.counters["listed"] = static_cast<double>(Camera::render_list.size());
  scene.Teardown();
}

void render_list_raw(benchmark::State& state, bool half_outside) {
  struct Sphere {
    float x, y, z, r;
  };
  std::vector<Sphere> spheres;
  for (const Placement& p : Layout(kSceneCubes, half_outside))
    spheres.push_back({p.x, p.y, -p.z, p.scale * std::sqrt(3.0f)});
  const Frustum frustum = Frustum::Of(PerspectiveMatrix());
  std::vector<const Sphere*> listed;
  for (auto _ : state) {
    listed.clear();
    for (const Sphere& s : spheres)
      if (frustum.HoldsSphere(s.x, s.y, s.z, s.r)) listed.push_back(&s);
    benchmark::DoNotOptimize(listed.data());
  }
  state.counters["listed"] = static_cast<double>(listed.size());
}

const bool registered = [] {
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
  };
  add(SceneBenchName("world_matrices", "ours"), world_matrices_ours);
  add(SceneBenchName("world_matrices", "peer"), WorldMatricesPeer);
  add(SceneBenchName("world_matrices", "raw"), world_matrices_raw);
  for (bool half : {false, true}) {
    const std::string what = half ? "render_list_half_outside" : "render_list_all_in_view";
    add(SceneBenchName(what, "ours"), [half](benchmark::State& s) { render_list_ours(s, half); });
    add(SceneBenchName(what, "raw"), [half](benchmark::State& s) { render_list_raw(s, half); });
  }
  return true;
}();

}  // namespace

}  // namespace bench
