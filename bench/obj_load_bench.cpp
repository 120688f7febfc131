// Loading OBJ models of about 100 000 and about a million triangles on a grid, with positions,
// texture coordinates and normals, through the object layer's reader; the smaller one's time per
// triangle is read against the B3D loads of the same run, the larger one's against reading the
// file's bytes alone and the core's B3D reader on the same grid. The models are written as text
// into temporary folders at start; the load is timed, the free that follows not.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/load_files.h"
#include "bench/load_grids.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/readers/obj_reader.h"

namespace bench {

namespace {

constexpr int kCells = 224;  // 224 x 224 quads: 100352 triangles on 50625 vertices
constexpr double kTriangles = 2.0 * kCells * kCells;

std::string grid_text(int cells) {
  std::string text = "o grid\n";
  char line[192];
  const int row = cells + 1;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      std::snprintf(line, sizeof line, "v %d 0 %d\nvt %.6f %.6f\n", x, z, double(x) / cells, double(z) / cells);
      text += line;
    }
  text += "vn 0 1 0\n";
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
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
      const std::string text = grid_text(kCells);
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

constexpr GridPatches kLargeGrid{1, 708};  // 1002528 triangles on 502681 vertices, the B3D bench's grid

// The large model's file and its two baselines, made once; the folder goes at exit.
struct LargeFixture {
  TempFolder folder{"tarnel-bench-obj-large"};
  std::string file = folder.Path("grid.obj");
  double bytes_seconds = 0, b3d_seconds = 0;
  LargeFixture() {
    const std::string text = grid_text(kLargeGrid.cells);
    WriteBytes(file, text.data(), text.size());
    bytes_seconds = ReadBytesSeconds(file);
    b3d_seconds = B3DLoadSeconds(kLargeGrid, folder.Path("grid.b3d"));
  }
};

void load_obj_large(benchmark::State& state) {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  static const LargeFixture f;
  TimedLoads(
      state, kLargeGrid.Triangles(), "triangle", {{"file_bytes", f.bytes_seconds}, {"b3d_core", f.b3d_seconds}},
      [&] { return TOBJ::LoadOBJ(f.file, nullptr, -1); }, [](const std::shared_ptr<TMesh>& m) { m->FreeEntity(); });
}

const bool registered = [] {
  benchmark::RegisterBenchmark("load/obj_100k_triangles/objects", load_obj)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0)
      ->UseRealTime();
  RegisterLoad("load/obj_1m_triangles/objects", load_obj_large);
  return true;
}();

}  // namespace

}  // namespace bench
