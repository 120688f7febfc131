// Loading one OBJ model of about 100 000 triangles on a grid, with positions, texture coordinates
// and normals, through the object layer's reader; its time per triangle is read against the B3D
// loads of the same run. The model is written as text into a temporary folder at start; the load
// is timed, the free that follows not.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/objects/tarnel.h"
#include "engine/readers/obj_reader.h"

namespace bench {

namespace {

constexpr int kCells = 224;  // 224 x 224 quads: 100352 triangles on 50625 vertices
constexpr double kTriangles = 2.0 * kCells * kCells;

std::string grid_text() {
  std::string text = "o grid\n";
  char line[96];
  const int row = kCells + 1;
  for (int z = 0; z <= kCells; ++z)
    for (int x = 0; x <= kCells; ++x) {
      std::snprintf(line, sizeof line, "v %d 0 %d\nvt %.6f %.6f\n", x, z, double(x) / kCells, double(z) / kCells);
      text += line;
    }
  text += "vn 0 1 0\n";
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      const int a = z * row + x + 1;
      std::snprintf(line, sizeof line, "f %d/%d/1 %d/%d/1 %d/%d/1\nf %d/%d/1 %d/%d/1 %d/%d/1\n", a, a, a + row, a + row,
                    a + 1, a + 1, a + 1, a + 1, a + row, a + row, a + row + 1, a + row + 1);
      text += line;
    }
  return text;
}

const std::string& model_path() {
  static const struct Folder {
    std::string dir, file;
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-bench-obj-XXXXXX").string();
      if (!mkdtemp(pattern.data())) std::abort();
      dir = pattern;
      file = dir + "/grid.obj";
      std::FILE* f = std::fopen(file.c_str(), "wb");
      const std::string text = grid_text();
      if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
      std::fclose(f);
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } folder;
  return folder.file;
}

void load_obj(benchmark::State& state) {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  const std::string& path = model_path();
  for (auto _ : state) {
    std::shared_ptr<TMesh> m = TOBJ::LoadOBJ(path, nullptr, -1);
    if (!m) {
      state.SkipWithError("the OBJ reader gave no mesh");
      return;
    }
    state.PauseTiming();
    m->FreeEntity();
    state.ResumeTiming();
  }
  state.counters["per_triangle"] =
      benchmark::Counter(kTriangles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("load/obj_100k_triangles/objects", load_obj)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0)
      ->UseRealTime();
  return true;
}();

}  // namespace

}  // namespace bench
