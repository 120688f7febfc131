// The load benchmarks' grid patches as a B3D model, and the baseline load of that model.
#include "bench/load_grids.h"

#include <chrono>
#include <cstdlib>

#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/b3d_reader.h"

namespace bench {

// Builds flat grids and an animated sheet in memory for the format writers, and times loads of the
// B3D grid. Both grid builders use the same corner and position helpers, so equal patches give the
// same triangles in either format. B3D indices run on from patch to patch, while 3DS indices start
// again at 0 in each object.
b3dw::Model GridModelB3D(const GridPatches& g) {
  b3dw::Model model;
  model.brushes.push_back(b3dw::Brush{});
  model.root.name = "grid";
  b3dw::Mesh mesh;
  mesh.brush = 0;
  b3dw::Triangles tris;
  tris.brush = 0;
  for (int p = 0; p < g.across * g.across; ++p) {
    // Taken before this patch's vertices go in, so it counts those of the earlier patches: with 1
    // cell a side, patch 2 starts at 8.
    const int base = int(mesh.vertices.size());
    for (int j = 0; j <= g.cells; ++j)
      for (int i = 0; i <= g.cells; ++i) {
        b3dw::Vertex v;
        v.pos[0] = GridX(g, p, i);
        v.pos[2] = GridZ(g, p, j);
        v.normal[1] = 1;
        v.uvw[0][0] = float(i) / float(g.cells);
        v.uvw[0][1] = float(j) / float(g.cells);
        mesh.vertices.push_back(v);
      }
    for (int j = 0; j < g.cells; ++j)
      for (int i = 0; i < g.cells; ++i) {
        const int a = base + GridCorner(g, i, j), row = g.cells + 1;
        // Both triangles share the edge from a + 1 to a + row and wind the same way: a lone cell
        // gives {0, 2, 1} and {1, 2, 3}.
        tris.tris.push_back({a, a + row, a + 1});
        tris.tris.push_back({a + 1, a + row, a + row + 1});
      }
  }
  mesh.surfaces.push_back(tris);
  model.root.mesh = mesh;
  return model;
}

m3dsw::Model GridModel3DS(const GridPatches& g) {
  m3dsw::Model model;
  for (int p = 0; p < g.across * g.across; ++p) {
    m3dsw::Object o;
    o.name = "patch" + std::to_string(p);
    for (int j = 0; j <= g.cells; ++j)
      for (int i = 0; i <= g.cells; ++i) {
        o.vertices.push_back({GridX(g, p, i), 0, GridZ(g, p, j)});
        o.uvs.push_back({float(i) / float(g.cells), float(j) / float(g.cells)});
      }
    for (int j = 0; j < g.cells; ++j)
      for (int i = 0; i < g.cells; ++i) {
        // No base is added, since indices are local to the object. Its vertex limit allows at most
        // 254 cells a side (255 x 255 = 65025).
        const int a = GridCorner(g, i, j), row = g.cells + 1;
        o.faces.push_back({a, a + row, a + 1});
        o.faces.push_back({a + 1, a + row, a + row + 1});
      }
    o.smoothing.assign(o.faces.size(), 1);
    model.objects.push_back(std::move(o));
  }
  return model;
}

md2w::Model SheetModelMD2(int across, int along, int frames) {
  md2w::Model m;
  m.skinwidth = 256;
  m.skinheight = 256;
  m.num_vertices = across * along;
  for (int j = 0; j < along; ++j)
    for (int i = 0; i < across; ++i) m.st.push_back({std::int16_t(i * 8), std::int16_t(j * 4)});
  for (int j = 0; j + 1 < along; ++j)
    for (int i = 0; i + 1 < across; ++i) {
      const auto a = std::uint16_t(j * across + i), b = std::uint16_t(a + 1), c = std::uint16_t(a + across),
                 d = std::uint16_t(c + 1);
      // The two index triples are equal because st holds one entry per vertex, in vertex order.
      m.tris.push_back({{a, c, b}, {a, c, b}});
      m.tris.push_back({{b, c, d}, {b, c, d}});
    }
  for (int k = 0; k < frames; ++k) {
    md2w::Frame f;
    f.scale[0] = f.scale[1] = f.scale[2] = 0.5f;
    f.name = "run" + std::to_string(k);
    // Coordinates are single bytes, so i * 8 and j * 4 fit up to 32 across and 64 along (248 and
    // 252) and wrap beyond. The height gains 1 a frame and drops to 0 after 255: where i + j is
    // 62, that happens at frame 194.
    for (int j = 0; j < along; ++j)
      for (int i = 0; i < across; ++i)
        f.verts.push_back({std::uint8_t(i * 8), std::uint8_t((i + j + k) % 256), std::uint8_t(j * 4),
                           std::uint8_t((i + j) % 162)});
    m.frames.push_back(std::move(f));
  }
  return m;
}

double B3DLoadSeconds(const GridPatches& g, const std::string& path) {
  if (!b3dw::WriteFile(b3dw::Write(GridModelB3D(g)), path)) std::abort();
  using Clock = std::chrono::steady_clock;
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    const Clock::time_point start = Clock::now();
    Mesh* m = LoadB3DMesh(path, nullptr);
    // Read before the null check and the free, so neither is timed.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!m) std::abort();
    m->FreeEntity();
    if (run == 0 || seconds < best) best = seconds;
  }
  return best;
}

}  // namespace bench
