// Loading one large MD2 model through each MD2 reader: 2048 vertices, 3906 triangles and 512
// frames, the most vertices and frames the format's customary limits allow. The cost lies in the
// frames, so the figure is the time per frame vertex, read against reading the file's bytes alone.
#include <benchmark/benchmark.h>

#include "bench/load_files.h"
#include "bench/load_grids.h"
#include "engine/core/mesh/mesh.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/readers/md2_reader.h"
#include "engine/core/readers/md2_reader.h"
#include "tools/md2_writer/md2_writer.h"

namespace bench {

namespace {

constexpr int kAcross = 32, kAlong = 64;  // vertices of the grid: 2048
constexpr int kFrames = 512;
constexpr double kFrameVertices = double(kAcross) * kAlong * kFrames;

struct Fixture {
  TempFolder folder{"tarnel-bench-md2"};
  std::string file = folder.Path("grid.md2");
  double bytes_seconds = 0;
  Fixture() {
    const std::vector<std::uint8_t> bytes = md2w::Write(SheetModelMD2(kAcross, kAlong, kFrames));
    WriteBytes(file, bytes.data(), bytes.size());
    bytes_seconds = ReadBytesSeconds(file);
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

void load_core(benchmark::State& state) {
  const Fixture& f = fixture();
  TimedLoads(
      state, kFrameVertices, "frame_vertex", {{"file_bytes", f.bytes_seconds}},
      [&] { return LoadMD2Mesh(f.file, nullptr); }, [](Mesh* m) { m->FreeEntity(); });
}

void load_objects(benchmark::State& state) {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  const Fixture& f = fixture();
  TimedLoads(
      state, kFrameVertices, "frame_vertex", {{"file_bytes", f.bytes_seconds}},
      [&] { return TMD2::LoadMD2(f.file, nullptr); }, [](const std::shared_ptr<TMesh>& m) { m->FreeEntity(); });
}

const bool registered = [] {
  RegisterLoad("load/md2_512_frames_2048_vertices/core", load_core);
  RegisterLoad("load/md2_512_frames_2048_vertices/objects", load_objects);
  return true;
}();

}  // namespace

}  // namespace bench
