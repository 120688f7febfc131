// Loads whose cost is the handles they make: an OBJ of 16000 vertex blocks (each block a mesh of
// its own), a 3DS of 8000 material groups (a mesh, a surface and a brush each) and a B3D of 20000 brushes,
// through the object layer's readers. Each is read against the core's reader on the same file (for
// the OBJ, which the core has no reader for, reading the file's bytes) and against making and
// freeing as many handles of those kinds through the program's commands, both measured in the same
// run; x_goal is the load over the core's time plus twice the handles' time. The files are written
// at start into a temporary folder; the load is timed, the free that follows not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/load_files.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/3ds_reader.h"
#include "engine/core/readers/b3d_reader.h"
#include "engine/objects/readers/3ds_reader.h"
#include "engine/objects/readers/b3d_reader.h"
#include "engine/objects/readers/obj_reader.h"
#include "engine/objects/tarnel.h"
#include "tools/3ds_writer/3ds_writer.h"
#include "tools/b3d_writer/b3d_writer.h"

namespace bench {

namespace {

constexpr int kObjBlocks = 16000;
constexpr int kGroups = 8000;
constexpr int kBrushes = 20000;

void start_object_layer() {
  InitEngineModule();
  TGlobal3D::InitGlobals();
}

double best_seconds(const std::function<void()>& work) {
  using Clock = std::chrono::steady_clock;
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    const Clock::time_point start = Clock::now();
    work();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (run == 0 || seconds < best) best = seconds;
  }
  return best;
}

// One block: a vertex line, then a face line, so the next vertex line starts a new block.
std::string obj_blocks() {
  std::string text;
  text.reserve(12 * kObjBlocks);
  for (int i = 0; i < kObjBlocks; ++i) text += "v 0 0 0\nf 1\n";
  return text;
}

// One object of one triangle a group, each group painted by a material of its own.
m3dsw::Model groups_3ds() {
  m3dsw::Model model;
  m3dsw::Object object;
  object.name = "groups";
  for (int i = 0; i < kGroups; ++i) {
    const std::string name = "m" + std::to_string(i);
    m3dsw::Material material;
    material.name = name;
    material.diffuse_byte = std::array<std::uint8_t, 3>{std::uint8_t(i), 128, 255};
    model.materials.push_back(material);
    const float x = float(i);
    object.vertices.push_back({x, 0, 0});
    object.vertices.push_back({x + 1, 0, 0});
    object.vertices.push_back({x, 1, 0});
    object.faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    object.groups.push_back(m3dsw::Group{name, {i}});
  }
  model.objects.push_back(object);
  return model;
}

// Many brushes, and one triangle painted by the first.
b3dw::Model brushes_b3d() {
  b3dw::Model model;
  for (int i = 0; i < kBrushes; ++i) {
    b3dw::Brush brush;
    brush.name = "b" + std::to_string(i);
    brush.rgba[0] = float(i % 256) / 255;
    model.brushes.push_back(brush);
  }
  model.root.name = "brushes";
  b3dw::Mesh mesh;
  mesh.brush = 0;
  for (int i = 0; i < 3; ++i) {
    b3dw::Vertex v;
    v.pos[0] = float(i == 1);
    v.pos[1] = float(i == 2);
    mesh.vertices.push_back(v);
  }
  b3dw::Triangles tris;
  tris.brush = 0;
  tris.tris.push_back({0, 1, 2});
  mesh.surfaces.push_back(tris);
  model.root.mesh = mesh;
  return model;
}

// Making and freeing n handles of the kinds a load makes.
void make_meshes(int n) {
  std::vector<std::shared_ptr<TMesh>> made;
  made.reserve(n);
  for (int i = 0; i < n; ++i) made.push_back(CreateMesh());
  for (const auto& m : made) FreeEntity(m);
}

// A material group of the 3DS load: a mesh of its own under the model's, and its surface painted by
// the group's brush.
void make_group_meshes(int n) {
  auto mesh = CreateMesh();
  std::vector<std::shared_ptr<TBrush>> brushes;
  brushes.reserve(n);
  for (int i = 0; i < n; ++i) {
    brushes.push_back(CreateBrush(i % 256, 128, 255));
    CreateSurface(CreateMesh(mesh), brushes.back());
  }
  FreeEntity(mesh);
  for (auto it = brushes.rbegin(); it != brushes.rend(); ++it) FreeBrush(*it);
}

void make_brushes(int n) {
  std::vector<std::shared_ptr<TBrush>> made;
  made.reserve(n);
  for (int i = 0; i < n; ++i) made.push_back(CreateBrush());
  for (auto it = made.rbegin(); it != made.rend(); ++it) FreeBrush(*it);
}

struct Files {
  TempFolder folder{"tarnel-bench-handle-loads"};
  std::string obj = folder.Path("blocks.obj"), three_ds = folder.Path("groups.3ds"), b3d = folder.Path("brushes.b3d");
  Files() {
    const std::string text = obj_blocks();
    WriteBytes(obj, text.data(), text.size());
    const std::vector<std::uint8_t> groups = m3dsw::Write(groups_3ds());
    WriteBytes(three_ds, groups.data(), groups.size());
    if (!b3dw::WriteFile(b3dw::Write(brushes_b3d()), b3d)) std::abort();
  }
};

const Files& files() {
  static const Files f;
  return f;
}

// The core's (or the bytes') time and the handles' time, measured once for each file.
Baselines baselines_of(double core, const char* core_name, double handles) {
  return {{core_name, core}, {"handles", handles}, {"goal", core + 2 * handles}};
}

void load_obj(benchmark::State& state) {
  start_object_layer();
  const std::string& path = files().obj;
  static const double bytes = ReadBytesSeconds(path);
  static const double handles = best_seconds([] { make_meshes(kObjBlocks); });
  TimedLoads(
      state, kObjBlocks, "block", baselines_of(bytes, "file_bytes", handles),
      [&] { return TOBJ::LoadOBJ(path, nullptr, -1); }, [](const std::shared_ptr<TMesh>& m) { m->FreeEntity(); });
}

// A load read against the core reader's load of the same file; each instantiation keeps its own
// baselines, measured at its first run.
template <class CoreLoad, class MakeHandles, class Load>
void core_compared_load(benchmark::State& state, const std::string& path, int units, const char* unit,
                        CoreLoad core_load, MakeHandles make_handles, Load load) {
  start_object_layer();
  static const double core = best_seconds([&] {
    if (Mesh* m = core_load(path)) m->FreeEntity();
  });
  static const double handles = best_seconds([&] { make_handles(units); });
  TimedLoads(
      state, units, unit, baselines_of(core, "core", handles), [&] { return load(path); },
      [](const std::shared_ptr<TMesh>& m) { m->FreeEntity(); });
}

void load_3ds(benchmark::State& state) {
  core_compared_load(
      state, files().three_ds, kGroups, "group", [](const std::string& p) { return Load3DSMesh(p, nullptr); },
      make_group_meshes, [](const std::string& p) { return T3DS::Load3DS(p, nullptr, -1); });
}

void load_b3d(benchmark::State& state) {
  core_compared_load(
      state, files().b3d, kBrushes, "brush", [](const std::string& p) { return LoadB3DMesh(p, nullptr); }, make_brushes,
      [](const std::string& p) { return TB3D::LoadAnimB3D(p, nullptr); });
}

const bool registered = [] {
  RegisterLoad("load/handles/obj_16000_vertex_blocks", load_obj);
  RegisterLoad("load/handles/3ds_8000_material_groups", load_3ds);
  RegisterLoad("load/handles/b3d_20000_brushes", load_b3d);
  return true;
}();

}  // namespace

}  // namespace bench
