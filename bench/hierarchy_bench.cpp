// Loads that merge a model of many small parts into one mesh, and the commands that work over a
// whole hierarchy, at three sizes each four times the last: the time per part should stay the
// same. 3DS objects, OBJ vertex blocks and B3D nodes of two triangles each, loaded as one mesh
// through the object layer's readers and through the core's (LibraryMeshes(1)), and
// PositionAnimMesh over a mesh of that many child meshes beside moving each child's own vertices.
// Each load is read against reading the file's bytes, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/load_files.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/tarnel.h"
#include "tools/3ds_writer/3ds_writer.h"
#include "tools/b3d_writer/b3d_writer.h"

namespace bench {

namespace {

constexpr int kSizes[] = {2000, 8000, 32000};

// Part p is a unit square standing at (p, 0, 0).
m3dsw::Model parts_3ds(int parts) {
  m3dsw::Model model;
  for (int p = 0; p < parts; ++p) {
    m3dsw::Object o;
    o.name = "part" + std::to_string(p);
    const float x = float(p);
    o.vertices = {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}, {x + 1, 1, 0}};
    o.faces = {{0, 2, 1}, {1, 2, 3}};
    model.objects.push_back(std::move(o));
  }
  return model;
}

b3dw::Model parts_b3d(int parts) {
  b3dw::Model model;
  model.brushes.push_back(b3dw::Brush{});
  model.root.name = "parts";
  for (int p = 0; p < parts; ++p) {
    b3dw::Node node;
    node.name = "part" + std::to_string(p);
    node.position[0] = float(p);
    b3dw::Mesh mesh;
    mesh.brush = 0;
    for (int k = 0; k < 4; ++k) {
      b3dw::Vertex v;
      v.pos[0] = float(k % 2);
      v.pos[1] = float(k / 2);
      v.normal[2] = -1;
      mesh.vertices.push_back(v);
    }
    mesh.surfaces.push_back({0, {{0, 2, 1}, {1, 2, 3}}});
    node.mesh = mesh;
    model.root.children.push_back(std::move(node));
  }
  return model;
}

std::string parts_obj(int parts) {
  std::string text;
  char line[160];
  for (int p = 0; p < parts; ++p) {
    std::snprintf(line, sizeof line, "v %d 0 0\nv %d 0 0\nv %d 1 0\nv %d 1 0\nf %d %d %d\nf %d %d %d\n", p, p + 1, p,
                  p + 1, 4 * p + 1, 4 * p + 3, 4 * p + 2, 4 * p + 2, 4 * p + 3, 4 * p + 4);
    text += line;
  }
  return text;
}

// The files, written once for every size; the folder goes at exit.
struct Files {
  TempFolder folder{"tarnel-bench-parts"};
  std::map<std::string, double> bytes_seconds;
  std::string Path(const std::string& kind, int parts) const {
    return folder.Path("parts" + std::to_string(parts) + "." + kind);
  }
  Files() {
    for (int parts : kSizes) {
      const std::vector<std::uint8_t> a = m3dsw::Write(parts_3ds(parts));
      WriteBytes(Path("3ds", parts), a.data(), a.size());
      const std::vector<std::uint8_t> b = b3dw::Write(parts_b3d(parts));
      WriteBytes(Path("b3d", parts), b.data(), b.size());
      const std::string o = parts_obj(parts);
      WriteBytes(Path("obj", parts), o.data(), o.size());
      for (const char* kind : {"3ds", "b3d", "obj"}) bytes_seconds[Path(kind, parts)] = ReadBytesSeconds(Path(kind, parts));
    }
  }
};

const Files& files() {
  static const Files f;
  return f;
}

// Times f alone, once an iteration (release(result) runs untimed), giving its time to the
// benchmark; returns the mean. A load that gives nothing ends the benchmark with an error.
template <class F, class Release>
double timed(benchmark::State& state, F f, Release release) {
  using Clock = std::chrono::steady_clock;
  // One round before timing, so that the heap has grown to hold it: the first touch of fresh
  // pages would otherwise cost more than the work measured.
  if (auto result = f()) release(result);
  double total = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    auto result = f();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!result) {
      state.SkipWithError("nothing came back");
      return 0;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    release(result);
  }
  return state.iterations() > 0 ? total / double(state.iterations()) : 0;
}

void set_per_part(benchmark::State& state, double mean, int parts) {
  state.counters["us_per_part"] = mean * 1e6 / parts;
}

// loader: 0 the object layer's readers, 1 the core's.
void load_parts(benchmark::State& state, const std::string& kind, int loader, bool as_one) {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  const int parts = int(state.range(0));
  const std::string path = files().Path(kind, parts);
  LibraryMeshes(loader);
  const double mean = timed(
      state, [&] { return as_one ? LoadMesh(path) : LoadAnimMesh(path); },
      [](const std::shared_ptr<TMesh>& m) { FreeEntity(m); });
  LibraryMeshes(0);
  set_per_part(state, mean, parts);
  state.counters["x_file_bytes"] = mean / files().bytes_seconds.at(path);
}

// A mesh with parts child meshes of one two-triangle surface each.
std::shared_ptr<TMesh> mesh_of_parts(int parts, std::vector<std::shared_ptr<TMesh>>& children) {
  std::shared_ptr<TMesh> root = CreateMesh();
  for (int p = 0; p < parts; ++p) {
    std::shared_ptr<TMesh> child = CreateMesh(root);
    std::shared_ptr<TSurface> s = CreateSurface(child);
    for (int k = 0; k < 4; ++k) AddVertex(s, float(k % 2), float(k / 2), 0);
    AddTriangle(s, 0, 2, 1);
    AddTriangle(s, 1, 2, 3);
    children.push_back(child);
  }
  return root;
}

void position_anim_mesh(benchmark::State& state) {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  const int parts = int(state.range(0));
  std::vector<std::shared_ptr<TMesh>> children;
  std::shared_ptr<TMesh> root = mesh_of_parts(parts, children);
  // The floor: each child's vertices moved by its own handle.
  double floor = 0;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& child : children) PositionMesh(child, 0.001f, 0, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run == 0 || seconds < floor) floor = seconds;
  }
  const double mean = timed(
      state, [&] { return PositionAnimMesh(root, 0.001f, 0, 0) == 0; }, [](bool) {});
  set_per_part(state, mean, parts);
  if (floor > 0) state.counters["x_each_mesh"] = mean / floor;
  children.clear();
  FreeEntity(root);
}

const bool registered = [] {
  struct Load {
    const char* name;
    const char* kind;
    int loader;
    bool as_one;
  };
  const Load loads[] = {{"3ds/objects/LoadMesh", "3ds", 0, true},    {"3ds/core/LoadMesh", "3ds", 1, true},
                        {"obj/objects/LoadMesh", "obj", 0, true},    {"b3d/objects/LoadMesh", "b3d", 0, true},
                        {"b3d/core/LoadMesh", "b3d", 1, true},       {"b3d/core/LoadAnimMesh", "b3d", 1, false}};
  for (const Load& l : loads) {
    const std::string name = std::string("hierarchy/") + l.name;
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [l](benchmark::State& state) {
      load_parts(state, l.kind, l.loader, l.as_one);
    });
    for (int parts : kSizes) b->Arg(parts);
    b->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();
  }
  auto* b = benchmark::RegisterBenchmark("hierarchy/PositionAnimMesh", position_anim_mesh);
  for (int parts : kSizes) b->Arg(parts);
  b->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();
  return true;
}();

}  // namespace

}  // namespace bench
