// Small files that ask for far more than their bytes hold, each beside a real model of about its
// size, through the core's readers and the object layer's: B3D files of many one-triangle groups
// over one vertex list of 262, the brush changing every chunk (with and without an ANIM chunk),
// beside a grid mesh (animated alike); MD2 files whose triangle and texture-coordinate tables lie
// over their frames, beside an animated sheet. Each load is timed alone. "bytes" is what the load
// leaves held in the heap (the C library's count of bytes in use less the core's idle kept blocks,
// after the load less before it), "file" the file's size, "made" 1 when the reader gave a model;
// "x_real_bytes" and "x_real_time" are the load's bytes and time over the real file's, measured in
// the same run.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/load_files.h"
#include "bench/load_grids.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/b3d_reader.h"
#include "engine/core/readers/md2_reader.h"
#include "engine/core/scene/kept_blocks.h"
#include "engine/objects/readers/b3d_reader.h"
#include "engine/objects/readers/md2_reader.h"
#include "engine/objects/tarnel.h"
#include "tools/b3d_writer/b3d_writer.h"
#include "tools/md2_writer/md2_writer.h"

namespace bench {

namespace {

constexpr int kListVertices = 262;

// Bytes the heap holds in use (the arenas' and the separately mapped blocks'), less what the core's
// kept blocks hold idle: what objects hold, whether their blocks were kept from before or new.
double heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks) + double(m.hblkhd) - double(kept_blocks::IdleBytes());
}

// Loads a file; gives what frees the model, or nothing when the reader gave none.
using Load = std::function<std::function<void()>(const std::string&)>;

struct Sample {
  double seconds = 0, bytes = 0;
  bool made = false;
};

Sample load_once(const Load& load, const std::string& path) {
  using Clock = std::chrono::steady_clock;
  Sample s;
  const double before = heap_in_use();
  const Clock::time_point start = Clock::now();
  const std::function<void()> release = load(path);
  s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  s.bytes = heap_in_use() - before;
  s.made = bool(release);
  if (release) release();
  return s;
}

template <class Made>
std::function<void()> freer(const Made& m) {
  if (!m) return {};
  return [m] { m->FreeEntity(); };
}

void start_objects() {
  static const bool started = [] {
    InitEngineModule();
    TGlobal3D::InitGlobals();
    return true;
  }();
  (void)started;
}

const Load kB3DCore = [](const std::string& p) { return freer(LoadB3DMesh(p, nullptr)); };
const Load kB3DObjects = [](const std::string& p) {
  start_objects();
  return freer(TB3D::LoadAnimB3D(p, nullptr));
};
const Load kMD2Core = [](const std::string& p) { return freer(LoadMD2Mesh(p, nullptr)); };
const Load kMD2Objects = [](const std::string& p) {
  start_objects();
  return freer(TMD2::LoadMD2(p, nullptr));
};

// groups one-triangle TRIS chunks over one list, the brushes 0 and 1 in turn.
b3dw::Model b3d_groups(int groups, bool anim) {
  b3dw::Model model;
  model.brushes.resize(2);
  model.brushes[1].rgba[0] = 0.5f;
  model.root.name = "groups";
  b3dw::Mesh mesh;
  for (int v = 0; v < kListVertices; ++v) {
    b3dw::Vertex vertex;
    vertex.pos[0] = float(v);
    vertex.normal[1] = 1;
    mesh.vertices.push_back(vertex);
  }
  for (int g = 0; g < groups; ++g) {
    b3dw::Triangles t;
    t.brush = g % 2;
    t.tris.push_back({0, kListVertices / 2, kListVertices - 1});
    mesh.surfaces.push_back(t);
  }
  model.root.mesh = mesh;
  if (anim) model.root.anim = b3dw::Anim{0, 10, 30};
  return model;
}

// The grid mesh whose file is the smallest at least size bytes.
std::vector<std::uint8_t> b3d_grid_of_size(std::size_t size, bool anim) {
  for (int cells = std::max(1, int(std::sqrt(double(size) / 56.0)) - 2);; ++cells) {
    b3dw::Model model = GridModelB3D(GridPatches{1, cells});
    if (anim) model.root.anim = b3dw::Anim{0, 10, 30};
    std::vector<std::uint8_t> bytes = b3dw::Write(model);
    if (bytes.size() >= size) return bytes;
  }
}

// The sheet of 10 x 10 vertices with enough frames that its file is at least size bytes.
std::vector<std::uint8_t> md2_sheet_of_size(std::size_t size) {
  const std::size_t fixed = md2w::Write(SheetModelMD2(10, 10, 0)).size(), frame = 40 + 4 * 100;
  const std::size_t frames = size > fixed ? (size - fixed + frame - 1) / frame : 1;
  return md2w::Write(SheetModelMD2(10, 10, int(std::max<std::size_t>(frames, 1))));
}

// A bad file and the real one beside it, written once into a folder that goes at exit.
struct FilePair {
  std::string bad, real;
  double bad_size = 0;
};

const FilePair& files(const std::string& kind, int n) {
  static TempFolder folder("tarnel-bench-small-files");
  static std::map<std::string, FilePair> written;
  const std::string key = kind + std::to_string(n);
  auto it = written.find(key);
  if (it != written.end()) return it->second;
  std::vector<std::uint8_t> bad, real;
  if (kind == "md2") {
    bad = md2w::OverlappingTables(n);
    real = md2_sheet_of_size(bad.size());
  } else {
    const bool anim = kind == "b3d_anim";
    bad = b3dw::Write(b3d_groups(n, anim));
    real = b3d_grid_of_size(bad.size(), anim);
  }
  const std::string ending = kind == "md2" ? ".md2" : ".b3d";
  FilePair f{folder.Path(key + "_bad" + ending), folder.Path(key + "_real" + ending), double(bad.size())};
  WriteBytes(f.bad, bad.data(), bad.size());
  WriteBytes(f.real, real.data(), real.size());
  return written.emplace(key, f).first->second;
}

void run(benchmark::State& state, const std::string& kind, int n, const Load& load) {
  const FilePair& f = files(kind, n);
  // The real file's figures: the fastest of three loads after a first has warmed what loads share.
  load_once(load, f.real);
  Sample real = load_once(load, f.real);
  for (int i = 0; i < 2; ++i) {
    const Sample again = load_once(load, f.real);
    if (again.seconds < real.seconds) real = again;
  }
  Sample bad;
  for (auto _ : state) {
    bad = load_once(load, f.bad);
    state.SetIterationTime(bad.seconds);
  }
  state.counters["bytes"] = bad.bytes;
  state.counters["file"] = f.bad_size;
  state.counters["made"] = bad.made ? 1 : 0;
  state.counters["real_bytes"] = real.bytes;
  state.counters["x_real_bytes"] = real.bytes > 0 ? bad.bytes / real.bytes : 0;
  state.counters["x_real_time"] = real.seconds > 0 ? bad.seconds / real.seconds : 0;
}

const bool registered = [] {
  const struct {
    const char* kind;
    std::vector<int> sizes;
    Load core, objects;
  } kinds[] = {
      {"b3d", {2500, 10000, 40000}, kB3DCore, kB3DObjects},
      {"b3d_anim", {2500, 10000, 40000}, kB3DCore, kB3DObjects},
      {"md2", {85, 338, 1352}, kMD2Core, kMD2Objects},
  };
  for (const auto& k : kinds) {
    for (const int n : k.sizes) {
      for (const auto& [who, load] : {std::pair{"core", k.core}, std::pair{"objects", k.objects}}) {
        const std::string name = std::string("small_files/") + k.kind + "/" + std::to_string(n) + "/" + who;
        const std::string kind = k.kind;
        const Load l = load;
        benchmark::RegisterBenchmark(name.c_str(), [kind, n, l](benchmark::State& s) { run(s, kind, n, l); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseManualTime();
      }
    }
  }
  return true;
}();

}  // namespace

}  // namespace bench
