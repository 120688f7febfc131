// What a copy of a skinned, keyframed model holds: 300 copies of a model of 47 bones, 1,479
// vertices and 400 frames made through the program's commands, the heap's growth per copy beside
// the floor of what a copy must hold of its own (its mesh and bone records and the vertex
// positions it poses), what a copy takes once every copy is animated (mb_animated, as a program
// sees it), and the time a copy takes. One round: a second would find the memory the
// first round's frees keep for the next objects and count less than a program's first crowd.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/motion/bone.h"
#include "engine/objects/registry/module.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/world/global3d.h"
#include "platform/system.h"
#include "tools/b3d_writer/b3d_writer.h"

namespace bench {

namespace {

constexpr int kVertices = 1479, kBones = 47, kFrames = 400, kCopies = 300;

std::size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// One surface whose vertices are shared out among a chain of bones, each keyed at every frame.
b3dw::Model skinned_model() {
  b3dw::Model model;
  model.root.name = "figure";
  b3dw::Mesh mesh;
  for (int i = 0; i < kVertices; ++i) {
    b3dw::Vertex v;
    v.pos[0] = float(i % 37);
    v.pos[1] = float(i / 37);
    v.pos[2] = float(i % 5);
    v.normal[1] = 1;
    mesh.vertices.push_back(v);
  }
  b3dw::Triangles tris;
  for (int i = 0; i + 2 < kVertices; i += 3) tris.tris.push_back({i, i + 1, i + 2});
  mesh.surfaces.push_back(tris);
  model.root.mesh = mesh;
  model.root.anim = b3dw::Anim{0, kFrames, 30};
  b3dw::Node* parent = &model.root;
  for (int b = 0; b < kBones; ++b) {
    b3dw::Node bone;
    bone.name = "bone" + std::to_string(b);
    bone.bone = true;
    bone.position[1] = 1;
    for (int v = b; v < kVertices; v += kBones) bone.weights.push_back({v, 1.0f});
    b3dw::Keys keys;
    keys.flags = 5;
    for (int f = 0; f < kFrames; ++f) {
      b3dw::Key key;
      key.frame = f + 1;
      key.pos[1] = 1;
      key.rot[0] = std::cos(0.01f * float(f));
      key.rot[2] = std::sin(0.01f * float(f));
      keys.keys.push_back(key);
    }
    bone.keys.push_back(keys);
    parent->children.push_back(bone);
    parent = &parent->children.back();
  }
  return model;
}

void copies_of_a_skinned_model(benchmark::State& state) {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  const std::string file = "/tmp/tarnel_bench_skinned_" + std::to_string(::getpid()) + ".b3d";
  if (!b3dw::WriteFile(b3dw::Write(skinned_model()), file)) {
    state.SkipWithError("cannot write the model");
    return;
  }
  std::shared_ptr<TMesh> source = LoadAnimMesh(file);
  std::remove(file.c_str());
  if (!source) {
    state.SkipWithError("the model did not load");
    return;
  }
  double bytes = 0, animated = 0, seconds = 0;
  for (auto _ : state) {
    std::vector<Ent> copies;
    copies.reserve(kCopies);
    const std::size_t before = heap_in_use();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCopies; ++i) copies.push_back(CopyEntity(source));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes += double(heap_in_use() - before) / kCopies;
    seconds += took / kCopies;
    state.SetIterationTime(took);
    for (auto& c : copies) Animate(c, 1, 1.0f);
    UpdateWorld();
    // What a program sees a copy take once every copy is posed on its own.
    animated += double(platform::MemoryInUse() - std::int64_t(before)) / kCopies;
    for (auto& c : copies) FreeEntity(c);
  }
  const double floor = double(sizeof(Mesh) + kBones * sizeof(Bone) + std::size_t(kVertices) * 3 * sizeof(float));
  state.counters["kb_per_copy"] = bytes / double(state.iterations()) / 1024;
  state.counters["kb_floor"] = floor / 1024;
  state.counters["x_floor"] = bytes / double(state.iterations()) / floor;
  state.counters["mb_animated"] = animated / double(state.iterations()) / (1024 * 1024);
  state.counters["us_per_copy"] = seconds / double(state.iterations()) * 1e6;
  FreeEntity(source);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("objects/copy_skinned_model_47_bones_400_frames", copies_of_a_skinned_model)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseManualTime();
  return true;
}();

}  // namespace

}  // namespace bench
