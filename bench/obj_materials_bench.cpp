// An OBJ model choosing among many materials of its library, at three sizes each four times the
// last: n materials and n "usemtl" lines, each followed by one triangle, the lines naming every
// material in turn or all naming the library's last one. The time per material line should stay
// the same; each load is read against reading the model's and the library's bytes, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "bench/load_files.h"
#include "engine/objects/readers/obj_reader.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/world/global3d.h"

namespace bench {

namespace {

constexpr int kSizes[] = {2000, 8000, 32000};

std::string library(int materials) {
  std::string text;
  for (int k = 0; k < materials; ++k) text += "newmtl m" + std::to_string(k) + "\nKd 0.5 0.5 0.5\n";
  return text;
}

std::string model(int materials, bool all_last, const std::string& library_name) {
  std::string text = "mtllib " + library_name + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
  for (int k = 0; k < materials; ++k)
    text += "usemtl m" + std::to_string(all_last ? materials - 1 : k) + "\nf 1 3 2\n";
  return text;
}

struct Files {
  TempFolder folder{"tarnel-bench-usemtl"};
  std::map<std::string, double> bytes_seconds;
  std::string Model(int materials, bool all_last) const {
    return folder.Path("m" + std::to_string(materials) + (all_last ? "last" : "each") + ".obj");
  }
  Files() {
    for (int n : kSizes) {
      const std::string lib = "lib" + std::to_string(n) + ".mtl";
      const std::string lib_text = library(n);
      WriteBytes(folder.Path(lib), lib_text.data(), lib_text.size());
      const double lib_seconds = ReadBytesSeconds(folder.Path(lib));
      for (bool all_last : {false, true}) {
        const std::string text = model(n, all_last, lib);
        WriteBytes(Model(n, all_last), text.data(), text.size());
        bytes_seconds[Model(n, all_last)] = ReadBytesSeconds(Model(n, all_last)) + lib_seconds;
      }
    }
  }
};

const Files& files() {
  static const Files f;
  return f;
}

void load(benchmark::State& state, bool all_last) {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  const int n = int(state.range(0));
  const std::string path = files().Model(n, all_last);
  using Clock = std::chrono::steady_clock;
  // One load before timing, so that the heap has grown to hold it.
  if (std::shared_ptr<TMesh> first = TOBJ::LoadOBJ(path, nullptr, -1)) FreeEntity(first);
  double total = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    std::shared_ptr<TMesh> m = TOBJ::LoadOBJ(path, nullptr, -1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!m) {
      state.SkipWithError("the OBJ reader gave no mesh");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    FreeEntity(m);
  }
  const double mean = total / double(state.iterations());
  state.counters["us_per_material"] = mean * 1e6 / n;
  state.counters["x_file_bytes"] = mean / files().bytes_seconds.at(path);
}

const bool registered = [] {
  for (bool all_last : {false, true}) {
    const std::string name = std::string("obj_usemtl/") + (all_last ? "all_name_the_last" : "each_in_turn");
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [all_last](benchmark::State& state) { load(state, all_last); });
    for (int n : kSizes) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();
  }
  return true;
}();

}  // namespace

}  // namespace bench
