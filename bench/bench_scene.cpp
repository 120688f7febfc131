// The benchmark scene's data; the cube is read off the engine's own cube so that every renderer
// draws the same vertices.
#include "bench/bench_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"

namespace bench {

// Supplies the scene data that the renderers draw from: the cube, the checker texture and the cube
// placements. The cube and texture are built on the first call and kept in static storage, so the
// returned references stay valid and later calls cost nothing. Layout keeps nothing and computes a
// new vector on each call.
const CubeData& Cube() {
  static const CubeData data = [] {
    CubeData d;
    Mesh* mesh = Mesh::CreateCube(nullptr);
    const Surface* s = mesh->surf_list.front();
    for (int i = 0; i < s->no_verts; ++i)
      d.vertices.push_back({s->VertexX(i), s->VertexY(i), s->VertexZ(i), s->VertexNX(i), s->VertexNY(i),
                            s->VertexNZ(i), s->VertexU(i, 0), s->VertexV(i, 0)});
    for (int t = 0; t < s->no_tris; ++t)
      for (int corner = 0; corner < 3; ++corner)
        d.indices.push_back(static_cast<std::uint16_t>(s->TriangleVertex(t, corner)));
    // The surface belongs to this mesh, so every vertex and index must be copied out before it is
    // freed.
    mesh->FreeEntity();
    return d;
  }();
  return data;
}

const std::vector<unsigned char>& CheckerPixels() {
  static const std::vector<unsigned char> pixels = [] {
    std::vector<unsigned char> p(kTextureSize * kTextureSize * 4);
    for (int y = 0; y < kTextureSize; ++y)
      for (int x = 0; x < kTextureSize; ++x) {
        // Squares are 8 pixels wide: at y = 0, x = 7 gives 0 and is light, x = 8 gives 1 and is
        // dark.
        const bool light = ((x / 8) + (y / 8)) % 2 == 0;
        unsigned char* px = &p[(y * kTextureSize + x) * 4];
        px[0] = 255;
        px[1] = light ? 255 : 140;
        px[2] = light ? 255 : 0;
        px[3] = 255;
      }
    return p;
  }();
  return pixels;
}

std::vector<Placement> Layout(int n, bool half_outside) {
  std::vector<Placement> out;
  // Rounding up makes room for every cube: 1000 gives 32 columns, with 8 cubes in the last row. At
  // least 2 keeps the division by side - 1 below from being by zero.
  const int side = std::max(2, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
  // The grid spans 90% of the view at kDistance; each cube takes 30% of its cell.
  const float span = 0.9f * kDistance;
  const float step = 2 * span / static_cast<float>(side - 1);
  for (int i = 0; i < n; ++i) {
    const float x = -span + step * static_cast<float>(i % side);
    const float y = span - step * static_cast<float>(i / side);
    const bool outside = half_outside && (i % 2 == 1);
    out.push_back({x, y, outside ? -kDistance : kDistance, 0.3f * step});
  }
  return out;
}

}  // namespace bench
