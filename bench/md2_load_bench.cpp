// Loading one large MD2 model through each MD2 reader: 2048 vertices, 3906 triangles and 512
// frames, the most vertices and frames the format's customary limits allow. The cost lies in the
// frames, so the figure is the time per frame vertex, read against reading the file's bytes alone.
#include <benchmark/benchmark.h>

#include "bench/load_files.h"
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

// A grid of kAcross x kAlong vertices that rises and falls over the frames.
md2w::Model grid_model() {
  md2w::Model m;
  m.skinwidth = 256;
  m.skinheight = 256;
  m.num_vertices = kAcross * kAlong;
  for (int j = 0; j < kAlong; ++j)
    for (int i = 0; i < kAcross; ++i) m.st.push_back({std::int16_t(i * 8), std::int16_t(j * 4)});
  for (int j = 0; j + 1 < kAlong; ++j)
    for (int i = 0; i + 1 < kAcross; ++i) {
      const auto a = std::uint16_t(j * kAcross + i), b = std::uint16_t(a + 1), c = std::uint16_t(a + kAcross),
                 d = std::uint16_t(c + 1);
      m.tris.push_back({{a, c, b}, {a, c, b}});
      m.tris.push_back({{b, c, d}, {b, c, d}});
    }
  for (int k = 0; k < kFrames; ++k) {
    md2w::Frame f;
    f.scale[0] = f.scale[1] = f.scale[2] = 0.5f;
    f.name = "run" + std::to_string(k);
    for (int j = 0; j < kAlong; ++j)
      for (int i = 0; i < kAcross; ++i)
        f.verts.push_back({std::uint8_t(i * 8), std::uint8_t((i + j + k) % 256), std::uint8_t(j * 4),
                           std::uint8_t((i + j) % 162)});
    m.frames.push_back(std::move(f));
  }
  return m;
}

struct Fixture {
  TempFolder folder{"tarnel-bench-md2"};
  std::string file = folder.Path("grid.md2");
  double bytes_seconds = 0;
  Fixture() {
    const std::vector<std::uint8_t> bytes = md2w::Write(grid_model());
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
