// The marching-cubes tables of the isosurface polygoniser. Corner k of a cube and the two corners
// of edge k are numbered as kCorners and kEdges give them; a case's bit k is set when corner k lies
// below the threshold.
#pragma once

#include <array>

namespace iso_tables {

// Corner k as (x, y, z) sides, 0 low and 1 high.
inline constexpr int kCorners[8][3] = {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}};
// Edge k from its first corner to its second.
inline constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {4, 0}, {5, 1}, {6, 2}, {7, 3}};

// Per case, the edges whose two corners lie on different sides of the threshold.
constexpr std::array<int, 256> make_edge_masks() {
  std::array<int, 256> masks{};
  for (int c = 0; c < 256; ++c)
    for (int e = 0; e < 12; ++e)
      if (((c >> kEdges[e][0]) & 1) != ((c >> kEdges[e][1]) & 1)) masks[c] |= 1 << e;
  return masks;
}
inline constexpr std::array<int, 256> kEdgeMasks = make_edge_masks();

// Per case up to five triangles as edge triples, in drawing order, ended by -1.
extern const signed char kTriangles[256][16];

}  // namespace iso_tables
