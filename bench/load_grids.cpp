// The load benchmarks' grid patches as a B3D model, and the baseline load of that model.
#include "bench/load_grids.h"

#include <chrono>
#include <cstdlib>

#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/b3d_reader.h"

namespace bench {

b3dw::Model GridModelB3D(const GridPatches& g) {
  b3dw::Model model;
  model.brushes.push_back(b3dw::Brush{});
  model.root.name = "grid";
  b3dw::Mesh mesh;
  mesh.brush = 0;
  b3dw::Triangles tris;
  tris.brush = 0;
  for (int p = 0; p < g.across * g.across; ++p) {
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
        tris.tris.push_back({a, a + row, a + 1});
        tris.tris.push_back({a + 1, a + row, a + row + 1});
      }
  }
  mesh.surfaces.push_back(tris);
  model.root.mesh = mesh;
  return model;
}

double B3DLoadSeconds(const GridPatches& g, const std::string& path) {
  if (!b3dw::WriteFile(b3dw::Write(GridModelB3D(g)), path)) std::abort();
  using Clock = std::chrono::steady_clock;
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    const Clock::time_point start = Clock::now();
    Mesh* m = LoadB3DMesh(path, nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!m) std::abort();
    m->FreeEntity();
    if (run == 0 || seconds < best) best = seconds;
  }
  return best;
}

}  // namespace bench
