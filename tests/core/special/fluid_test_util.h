// What the fluid tests read off a built isosurface: its triangles in interface coordinates with
// their normals, the enclosed volume, the pieces it falls into, and a frustum that culls nothing.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

#include "engine/core/mesh/surface.h"
#include "engine/core/special/fluid.h"

namespace fluidtest {

using Vec = std::array<double, 3>;

// Planes at distance 1 from every point: nothing is culled.
inline constexpr float kSeeAll[6][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                                        {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};

struct Soup {
  std::vector<Vec> p;  // three a triangle, interface z
  std::vector<Vec> n;  // unnormalised, interface z
  std::size_t triangles() const { return p.size() / 3; }
};

inline Soup soup_of(const Fluid& fluid) {
  Soup s;
  const Surface& surf = *fluid.surf_list.front();
  for (int v = 0; v < surf.no_verts; ++v) {
    const float* c = &surf.vert_coords[std::size_t(v) * 3];
    const float* n = &surf.vert_norm[std::size_t(v) * 3];
    s.p.push_back({c[0], c[1], -c[2]});
    s.n.push_back({n[0], n[1], -n[2]});
  }
  return s;
}

inline double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double length(const Vec& a) { return std::sqrt(dot(a, a)); }

// The volume the triangles enclose, positive when each triangle's right-hand normal, taken as GL
// takes it (z mirrored), points out.
inline double enclosed_volume(const Soup& s) {
  double v = 0;
  for (std::size_t t = 0; t < s.triangles(); ++t) {
    Vec a = s.p[3 * t], b = s.p[3 * t + 1], c = s.p[3 * t + 2];
    for (Vec* q : {&a, &b, &c}) (*q)[2] = -(*q)[2];
    v += dot(a, cross(b, c)) / 6;
  }
  return v;
}

// Pieces of the surface: triangles are joined when vertices of theirs lie within link of each
// other (closer than any gap between pieces, wider than any triangle).
inline int pieces(const Soup& s, double link) {
  std::vector<std::size_t> root(s.triangles());
  std::iota(root.begin(), root.end(), 0);
  auto find = [&](std::size_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  std::map<std::tuple<long, long, long>, std::vector<std::size_t>> cells;
  for (std::size_t v = 0; v < s.p.size(); ++v)
    cells[{std::lround(std::floor(s.p[v][0] / link)), std::lround(std::floor(s.p[v][1] / link)),
           std::lround(std::floor(s.p[v][2] / link))}]
        .push_back(v);
  for (const auto& [key, members] : cells) {
    const auto [cx, cy, cz] = key;
    for (long dx = -1; dx <= 1; ++dx)
      for (long dy = -1; dy <= 1; ++dy)
        for (long dz = -1; dz <= 1; ++dz) {
          auto it = cells.find({cx + dx, cy + dy, cz + dz});
          if (it == cells.end()) continue;
          for (std::size_t a : members)
            for (std::size_t b : it->second)
              if (length(sub(s.p[a], s.p[b])) < link) root[find(a / 3)] = find(b / 3);
        }
  }
  int n = 0;
  for (std::size_t t = 0; t < s.triangles(); ++t) n += find(t) == t;
  return n;
}

}  // namespace fluidtest
