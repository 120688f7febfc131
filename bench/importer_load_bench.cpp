// Every model reader beside a general-purpose importer (the Debian libassimp-dev package, asked to
// triangulate only) on the same files in the same run: large grids of about a million triangles
// and small models of a few hundred, in B3D, 3DS, DirectX text, MD2 and OBJ. Each benchmark gives
// "x_importer", our load's mean time over the importer's median, and "x_file_bytes", over reading
// the file's bytes alone.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/load_files.h"
#include "bench/load_grids.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/3ds_reader.h"
#include "engine/core/readers/b3d_reader.h"
#include "engine/core/readers/md2_reader.h"
#include "engine/core/readers/reader_threads.h"
#include "engine/core/readers/x_reader.h"
#include "engine/objects/registry/module.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/readers/3ds_reader.h"
#include "engine/objects/readers/b3d_reader.h"
#include "engine/objects/readers/md2_reader.h"
#include "engine/objects/readers/obj_reader.h"
#include "tools/3ds_writer/3ds_writer.h"
#include "tools/md2_writer/md2_writer.h"

namespace bench {

namespace {

// The large grids: 1 patch of 708 x 708 cells (1002528 triangles) where one mesh may hold them,
// 4 x 4 patches of 177 x 177 (1002528) for 3DS, whose objects hold at most 65535 vertices. The
// small ones: 10 x 10 cells.
constexpr GridPatches kLargeB3D{1, 708}, kLarge3DS{4, 177}, kSmall{1, 10};
constexpr int kLargeX = 720;  // 1036800 triangles in one mesh

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// One mesh of the grid at top level, with normals and texture coordinates.
std::string grid_x(int cells) {
  const int row = cells + 1, verts = row * row, faces = 2 * cells * cells;
  std::string t = "xof 0302txt 0032\n";
  t += " Mesh {\n  " + std::to_string(verts) + ";\n";
  for (int v = 0; v < verts; ++v)
    t += "  " + std::to_string(v % row) + ".000000;0.000000;" + std::to_string(v / row) + ".000000;" +
         (v + 1 < verts ? ",\n" : ";\n");
  t += "  " + std::to_string(faces) + ";\n";
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      const int a = z * row + x;
      const bool last = z == cells - 1 && x == cells - 1;
      t += "  3;" + std::to_string(a) + "," + std::to_string(a + row) + "," + std::to_string(a + 1) + ";,\n";
      t += "  3;" + std::to_string(a + 1) + "," + std::to_string(a + row) + "," + std::to_string(a + row + 1) +
           (last ? ";;\n" : ";,\n");
    }
  t += "  MeshNormals {\n   1;\n   0.000000;1.000000;0.000000;;\n   " + std::to_string(faces) + ";\n";
  for (int f = 0; f < faces; ++f) t += std::string("   3;0,0,0;") + (f + 1 < faces ? ",\n" : ";\n");
  t += "  }\n  MeshTextureCoords {\n   " + std::to_string(verts) + ";\n";
  for (int v = 0; v < verts; ++v)
    t += "   " + number(double(v % row) / cells) + ";" + number(double(v / row) / cells) + ";" +
         (v + 1 < verts ? ",\n" : ";\n");
  t += "  }\n }\n";
  return t;
}

std::string grid_obj(int cells) {
  std::string text = "o grid\n";
  const int row = cells + 1;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x)
      text += "v " + std::to_string(x) + " 0 " + std::to_string(z) + "\nvt " + number(double(x) / cells) + " " +
              number(double(z) / cells) + "\n";
  text += "vn 0 1 0\n";
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      const int a = z * row + x + 1;
      const auto corner = [](int v) { return std::to_string(v) + "/" + std::to_string(v) + "/1"; };
      text += "f " + corner(a) + " " + corner(a + row) + " " + corner(a + 1) + "\n";
      text += "f " + corner(a + 1) + " " + corner(a + row) + " " + corner(a + row + 1) + "\n";
    }
  return text;
}

// The same grid's positions and faces alone, as many exporters write it: without normals or
// smoothing groups, so that every face is flat.
std::string grid_obj_flat(int cells) {
  std::string text = "o grid\n";
  const int row = cells + 1;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) text += "v " + std::to_string(x) + " 0 " + std::to_string(z) + "\n";
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      const int a = z * row + x + 1;
      text += "f " + std::to_string(a) + " " + std::to_string(a + row) + " " + std::to_string(a + 1) + "\n";
      text += "f " + std::to_string(a + 1) + " " + std::to_string(a + row) + " " + std::to_string(a + row + 1) + "\n";
    }
  return text;
}

// The median of imports of the file, triangulating only, in seconds: 21 of a small file, whose
// imports differ by half their time from one to the next, 5 of a large one.
double importer_seconds(const std::string& path, std::size_t bytes) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> runs;
  const int imports = bytes < (std::size_t(4) << 20) ? 21 : 5;
  for (int run = 0; run < imports; ++run) {
    Assimp::Importer importer;
    const Clock::time_point start = Clock::now();
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!scene || !scene->mRootNode) {
      std::fprintf(stderr, "importer: %s: %s\n", path.c_str(), importer.GetErrorString());
      return 0;  // no baseline: the ratio is left out
    }
    runs.push_back(seconds);
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// One model file and its baselines, made the first time a benchmark needs it.
struct Model {
  TempFolder folder{"tarnel-bench-importer"};
  std::string file;
  double bytes = 0, importer = 0;
  Model(const std::string& name, const void* data, std::size_t size) : file(folder.Path(name)) {
    WriteBytes(file, data, size);
    bytes = ReadBytesSeconds(file);
    importer = importer_seconds(file, size);
  }
  Baselines baselines() const { return {{"file_bytes", bytes}, {"importer", importer}}; }
};

template <class Make>
const Model& model(const std::string& name, Make make) {
  static const auto bytes = make();
  static const Model m(name, bytes.data(), bytes.size());
  return m;
}

const Model& b3d_large() {
  return model("grid.b3d", [] { return b3dw::Write(GridModelB3D(kLargeB3D)); });
}
const Model& b3d_small() {
  return model("small.b3d", [] { return b3dw::Write(GridModelB3D(kSmall)); });
}
const Model& m3ds_large() {
  return model("grid.3ds", [] { return m3dsw::Write(GridModel3DS(kLarge3DS)); });
}
const Model& m3ds_small() {
  return model("small.3ds", [] { return m3dsw::Write(GridModel3DS(kSmall)); });
}
const Model& x_large() {
  return model("grid.x", [] { return grid_x(kLargeX); });
}
const Model& x_small() {
  return model("small.x", [] { return grid_x(kSmall.cells); });
}
const Model& md2_sheet() {
  return model("sheet.md2", [] {
    md2w::Model m = SheetModelMD2(32, 32, 198);
    m.closed_gl_list = true;  // the importer wants the GL command list inside the file
    return md2w::Write(m);
  });
}
// One frame: the importer reads a file's first frame alone, so this is the same work on both sides.
const Model& md2_one_frame() {
  return model("one_frame.md2", [] {
    md2w::Model m = SheetModelMD2(32, 32, 1);
    m.closed_gl_list = true;
    return md2w::Write(m);
  });
}
const Model& obj_large() {
  return model("grid.obj", [] { return grid_obj(kLargeB3D.cells); });
}
const Model& obj_flat() {
  return model("flat.obj", [] { return grid_obj_flat(kLargeB3D.cells); });
}
const Model& obj_small() {
  return model("small.obj", [] { return grid_obj(kSmall.cells); });
}

void start_objects() {
  InitEngineModule();
  TGlobal3D::InitGlobals();
}

void free_core(Mesh* m) { m->FreeEntity(); }
void free_handle(const std::shared_ptr<TMesh>& m) { m->FreeEntity(); }

template <const Model& (*M)()>
void b3d_core(benchmark::State& state) {
  const Model& m = M();
  TimedLoads(state, 1, "load", m.baselines(), [&] { return LoadB3DMesh(m.file, nullptr); }, free_core);
}
template <const Model& (*M)()>
void b3d_objects(benchmark::State& state) {
  start_objects();
  const Model& m = M();
  TimedLoads(state, 1, "load", m.baselines(), [&] { return TB3D::LoadAnimB3D(m.file, nullptr); }, free_handle);
}
template <const Model& (*M)()>
void m3ds_core(benchmark::State& state) {
  const Model& m = M();
  TimedLoads(state, 1, "load", m.baselines(), [&] { return Load3DSMesh(m.file, nullptr); }, free_core);
}
template <const Model& (*M)()>
void m3ds_objects(benchmark::State& state) {
  start_objects();
  const Model& m = M();
  TimedLoads(state, 1, "load", m.baselines(), [&] { return T3DS::Load3DS(m.file, nullptr, -1); }, free_handle);
}
template <const Model& (*M)()>
void m3ds_hierarchical(benchmark::State& state) {
  start_objects();
  const Model& m = M();
  TimedLoads(state, 1, "load", m.baselines(), [&] { return T3DS2::LoadAnim3DS(m.file, nullptr, -1); }, free_handle);
}
template <const Model& (*M)()>
void x_core(benchmark::State& state) {
  const Model& m = M();
  TimedLoads(state, 1, "load", m.baselines(), [&] { return LoadXMesh(m.file, nullptr); }, free_core);
}
template <const Model& (*M)()>
void md2_core(benchmark::State& state) {
  const Model& m = M();
  TimedLoads(state, 1, "load", m.baselines(), [&] { return LoadMD2Mesh(m.file, nullptr); }, free_core);
}
template <const Model& (*M)()>
void md2_objects(benchmark::State& state) {
  start_objects();
  const Model& m = M();
  TimedLoads(state, 1, "load", m.baselines(), [&] { return TMD2::LoadMD2(m.file, nullptr); }, free_handle);
}
template <const Model& (*M)()>
void obj_objects(benchmark::State& state) {
  start_objects();
  const Model& m = M();
  TimedLoads(state, 1, "load", m.baselines(), [&] { return TOBJ::LoadOBJ(m.file, nullptr, -1); }, free_handle);
}
// A load with the large file worked on at most this many threads.
template <void (*Load)(benchmark::State&), unsigned Threads>
void on_threads(benchmark::State& state) {
  reader_threads::SetMost(Threads);
  Load(state);
  reader_threads::SetMost(0);
}

const bool registered = [] {
  RegisterLoad("importer/b3d_1m_triangles/core", b3d_core<b3d_large>);
  RegisterLoad("importer/b3d_1m_triangles/objects", b3d_objects<b3d_large>);
  RegisterLoad("importer/b3d_200_triangles/core", b3d_core<b3d_small>);
  RegisterLoad("importer/b3d_200_triangles/objects", b3d_objects<b3d_small>);
  RegisterLoad("importer/3ds_1m_triangles/core", m3ds_core<m3ds_large>);
  RegisterLoad("importer/3ds_1m_triangles/objects_static", m3ds_objects<m3ds_large>);
  RegisterLoad("importer/3ds_1m_triangles/objects_hierarchical", m3ds_hierarchical<m3ds_large>);
  RegisterLoad("importer/3ds_200_triangles/core", m3ds_core<m3ds_small>);
  RegisterLoad("importer/3ds_200_triangles/objects_static", m3ds_objects<m3ds_small>);
  RegisterLoad("importer/3ds_200_triangles/objects_hierarchical", m3ds_hierarchical<m3ds_small>);
  RegisterLoad("importer/x_1m_triangles/core", x_core<x_large>);
  RegisterLoad("importer/x_1m_triangles/core_1_thread", on_threads<x_core<x_large>, 1>);
  RegisterLoad("importer/x_1m_triangles/core_2_threads", on_threads<x_core<x_large>, 2>);
  RegisterLoad("importer/x_200_triangles/core", x_core<x_small>);
  RegisterLoad("importer/md2_198_frames_1024_vertices/core", md2_core<md2_sheet>);
  RegisterLoad("importer/md2_198_frames_1024_vertices/objects", md2_objects<md2_sheet>);
  RegisterLoad("importer/md2_1_frame_1024_vertices/core", md2_core<md2_one_frame>);
  RegisterLoad("importer/md2_1_frame_1024_vertices/objects", md2_objects<md2_one_frame>);
  RegisterLoad("importer/obj_1m_triangles/objects", obj_objects<obj_large>);
  RegisterLoad("importer/obj_1m_triangles/objects_1_thread", on_threads<obj_objects<obj_large>, 1>);
  RegisterLoad("importer/obj_1m_triangles/objects_2_threads", on_threads<obj_objects<obj_large>, 2>);
  RegisterLoad("importer/obj_1m_flat_triangles/objects", obj_objects<obj_flat>);
  RegisterLoad("importer/obj_1m_flat_triangles/objects_1_thread", on_threads<obj_objects<obj_flat>, 1>);
  RegisterLoad("importer/obj_200_triangles/objects", obj_objects<obj_small>);
  return true;
}();

}  // namespace

}  // namespace bench
