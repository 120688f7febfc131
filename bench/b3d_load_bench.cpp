// Loading one large B3D model, about a million triangles on a grid, through each reader: the
// core's and the object layer's. The model is written by our writer into a temporary folder at
// start; each figure, in wall-clock time, is also given per triangle. The load is timed, the free
// that follows not.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_main.h"
#include "engine/core/mesh/mesh.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/readers/b3d_reader.h"
#include "engine/core/readers/b3d_reader.h"
#include "tools/b3d_writer/b3d_writer.h"

namespace bench {

namespace {

constexpr int kCells = 708;  // 708 x 708 quads: 1002528 triangles on 502681 vertices
constexpr double kTriangles = 2.0 * kCells * kCells;

b3dw::Model grid() {
  b3dw::Model model;
  model.brushes.push_back(b3dw::Brush{});
  model.root.name = "grid";
  b3dw::Mesh mesh;
  mesh.brush = 0;
  for (int z = 0; z <= kCells; ++z) {
    for (int x = 0; x <= kCells; ++x) {
      b3dw::Vertex v;
      v.pos[0] = float(x);
      v.pos[2] = float(z);
      v.normal[1] = 1;
      v.uvw[0][0] = float(x) / kCells;
      v.uvw[0][1] = float(z) / kCells;
      mesh.vertices.push_back(v);
    }
  }
  b3dw::Triangles tris;
  tris.brush = 0;
  const int row = kCells + 1;
  for (int z = 0; z < kCells; ++z) {
    for (int x = 0; x < kCells; ++x) {
      const int a = z * row + x;
      tris.tris.push_back({a, a + row, a + 1});
      tris.tris.push_back({a + 1, a + row, a + row + 1});
    }
  }
  mesh.surfaces.push_back(tris);
  model.root.mesh = mesh;
  return model;
}

// The model's file, written once; the folder goes at exit.
const std::string& model_path() {
  static const struct Folder {
    std::string dir, file;
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-bench-b3d-XXXXXX").string();
      if (!mkdtemp(pattern.data())) std::abort();
      dir = pattern;
      file = dir + "/grid.b3d";
      if (!b3dw::WriteFile(b3dw::Write(grid()), file)) std::abort();
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } folder;
  return folder.file;
}

void per_triangle(benchmark::State& state) {
  // Triangles a second, inverted: the time per triangle.
  state.counters["per_triangle"] =
      benchmark::Counter(kTriangles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void load_core(benchmark::State& state) {
  const std::string& path = model_path();
  for (auto _ : state) {
    Mesh* m = LoadB3DMesh(path, nullptr);
    if (!m) {
      state.SkipWithError("the core's reader gave no mesh");
      return;
    }
    state.PauseTiming();
    m->FreeEntity();
    state.ResumeTiming();
  }
  per_triangle(state);
}

void load_objects(benchmark::State& state) {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  const std::string& path = model_path();
  for (auto _ : state) {
    std::shared_ptr<TMesh> m = TB3D::LoadAnimB3D(path, nullptr);
    if (!m) {
      state.SkipWithError("the object layer's reader gave no mesh");
      return;
    }
    state.PauseTiming();
    m->FreeEntity();
    state.ResumeTiming();
  }
  per_triangle(state);
}

const bool registered = [] {
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
  };
  add("load/b3d_1m_triangles/core", load_core);
  add("load/b3d_1m_triangles/objects", load_objects);
  return true;
}();

}  // namespace

}  // namespace bench
