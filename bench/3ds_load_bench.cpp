// Loading one 3DS model of about a million triangles through each 3DS reader: the core's, the
// object layer's static and hierarchical ones. A 3DS object holds at most 65535 vertices, so the
// grid is 16 objects of 180 x 180 cells. Each load is read against reading the file's bytes alone
// and against the core's B3D reader on the same triangles, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/load_files.h"
#include "bench/load_grids.h"
#include "engine/core/mesh/mesh.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/readers/3ds_reader.h"
#include "engine/core/readers/3ds_reader.h"
#include "tools/3ds_writer/3ds_writer.h"

namespace bench {

namespace {

constexpr GridPatches kGrid{4, 180};  // 16 x 64800 = 1036800 triangles on 16 x 32761 vertices

// The model's file and the two baselines, made once; the folder goes at exit.
struct Fixture {
  TempFolder folder{"tarnel-bench-3ds"};
  std::string file = folder.Path("grid.3ds");
  double bytes_seconds = 0, b3d_seconds = 0;
  Fixture() {
    const std::vector<std::uint8_t> bytes = m3dsw::Write(GridModel3DS(kGrid));
    WriteBytes(file, bytes.data(), bytes.size());
    bytes_seconds = ReadBytesSeconds(file);
    b3d_seconds = B3DLoadSeconds(kGrid, folder.Path("grid.b3d"));
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

Baselines baselines(const Fixture& f) { return {{"file_bytes", f.bytes_seconds}, {"b3d_core", f.b3d_seconds}}; }

void load_core(benchmark::State& state) {
  const Fixture& f = fixture();
  TimedLoads(
      state, kGrid.Triangles(), "triangle", baselines(f), [&] { return Load3DSMesh(f.file, nullptr); },
      [](Mesh* m) { m->FreeEntity(); });
}

void load_static(benchmark::State& state) {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  const Fixture& f = fixture();
  TimedLoads(
      state, kGrid.Triangles(), "triangle", baselines(f), [&] { return T3DS::Load3DS(f.file, nullptr, -1); },
      [](const std::shared_ptr<TMesh>& m) { m->FreeEntity(); });
}

void load_hierarchical(benchmark::State& state) {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  const Fixture& f = fixture();
  TimedLoads(
      state, kGrid.Triangles(), "triangle", baselines(f), [&] { return T3DS2::LoadAnim3DS(f.file, nullptr, -1); },
      [](const std::shared_ptr<TMesh>& m) { m->FreeEntity(); });
}

const bool registered = [] {
  RegisterLoad("load/3ds_1m_triangles/core", load_core);
  RegisterLoad("load/3ds_1m_triangles/objects_static", load_static);
  RegisterLoad("load/3ds_1m_triangles/objects_hierarchical", load_hierarchical);
  return true;
}();

}  // namespace

}  // namespace bench
