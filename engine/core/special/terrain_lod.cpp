// The terrain's level of detail: the binary-triangle refinement around the eye point that fills
// the draw arrays, and the pieces it shares with the collision mesh.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "engine/core/render/camera.h"
#include "engine/core/special/terrain.h"

void Terrain::Corners(Point c[4]) const {
  const int s = static_cast<int>(size);
  const auto at = [&](int x, int z) {
    const float gx = static_cast<float>(x), gz = static_cast<float>(z);
    return Point{gx, HeightMap.empty() ? 0 : vsize * HeightMap[GridIndex(gx, gz)], gz};
  };
  c[0] = at(0, s);
  c[1] = at(s, s);
  c[2] = at(s, 0);
  c[3] = at(0, 0);
}

void Terrain::UpdateMaxScale() {
  const float sx = EntityScaleX(1), sy = EntityScaleY(1), sz = EntityScaleZ(1);
  float taken = sz;
  if (sx >= sy && sx >= sz)
    taken = sx;
  else if (sy >= sx && sy >= sz)
    taken = sy;
  maxscale = std::fabs(taken);
}

Terrain::Point Terrain::Midpoint(const Point& a, const Point& c) const {
  Point m{(a.x + c.x) * 0.5f, 0, (a.z + c.z) * 0.5f};
  // Each coordinate is truncated on its own, so a half-way point of an odd grid reads the
  // height of a neighbouring grid point rather than one in another row.
  m.y = HeightMap.empty() ? 0 : vsize * HeightMap[GridIndex(m.x, m.z)];
  return m;
}

void Terrain::UpdateHeightRange() {
  low_y = 0;
  high_y = 0;
  if (HeightMap.empty()) return;
  // The height scale may have changed since (it is bound by address), and may be negative.
  low_y = std::min(vsize * height_lo, vsize * height_hi);
  high_y = std::max(vsize * height_lo, vsize * height_hi);
}

Terrain::Point Terrain::BoundingCentre(const Point& m) const { return Point{m.x, (low_y + high_y) * 0.5f, m.z}; }

float Terrain::BoundingRadius(const Point& m, const Point& a, const Point& b, const Point& c) const {
  // The sphere holds the column over the triangle's ground from the lowest height to the highest:
  // the heights under the triangle, which its halves will follow, may lie far off its own plane.
  const auto d2 = [&](const Point& p) { return (p.x - m.x) * (p.x - m.x) + (p.z - m.z) * (p.z - m.z); };
  const float half = (high_y - low_y) * 0.5f;
  return std::sqrt(std::max({d2(a), d2(b), d2(c), 0.0f}) + half * half) * maxscale;
}

void Terrain::WorldCentre(const Point& m, float w[3]) const {
  const auto& g = mat.grid;
  const float sum = g[0][3] + g[1][3] + g[2][3] + g[3][3];
  const float f = sum != 0 ? 1 / sum : 1;
  for (int j = 0; j < 3; ++j) w[j] = (m.x * g[0][j] + m.y * g[1][j] + m.z * g[2][j] + g[3][j]) * f;
}

bool Terrain::Splits(int depth, const Point& m) const {
  const float d2 = (m.x - eye_x) * (m.x - eye_x) + (m.z - eye_z) * (m.z - eye_z) + (m.y - eye_y) * (m.y - eye_y);
  return static_cast<double>(level2dzsize[depth]) > static_cast<double>(d2) * 3e-9;
}

void Terrain::UpdateLOD() {
  triangleindex = 0;
  vertexindex = 0;
  vertices.clear();
  tex_coords1.clear();
  // A terrain no camera has reached, or one without heights, has nothing to refine.
  if (!eyepoint || HeightMap.empty()) return;
  TFormPoint(eyepoint->EntityX(1), eyepoint->EntityY(1), eyepoint->EntityZ(1), nullptr, this);
  eye_x = tformed_x;
  eye_y = tformed_y;
  eye_z = -tformed_z;
  Point c[4];
  Corners(c);
  UpdateMaxScale();
  UpdateHeightRange();
  draw_leaves.clear();
  draw_splits.clear();
  RefineTriangle(0, c[0], c[1], c[2]);
  RefineTriangle(0, c[2], c[3], c[0]);
  CloseCracks(draw_leaves, draw_splits);
  for (const Leaf& leaf : draw_leaves) EmitDrawTriangle(leaf.a, leaf.b, leaf.c);
}

namespace {

std::uint64_t point_key(float x, float z) {
  // + 0.0f turns -0 into 0, so that both name the same point.
  return (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(x + 0.0f)) << 32) |
         std::bit_cast<std::uint32_t>(z + 0.0f);
}

std::uint64_t midpoint_key(const Terrain::Point& p, const Terrain::Point& q) {
  return point_key((p.x + q.x) * 0.5f, (p.z + q.z) * 0.5f);
}

}  // namespace

void Terrain::CloseCracks(std::vector<Leaf>& leaves, const std::vector<Point>& splits) const {
  // A split never goes deeper than this, whatever the grid: the refinement itself stops at 20.
  constexpr int kDeepest = 24;
  std::unordered_set<std::uint64_t> points;
  for (const Leaf& l : leaves)
    for (const Point* p : {&l.a, &l.b, &l.c}) points.insert(point_key(p->x, p->z));
  for (const Point& p : splits) points.insert(point_key(p.x, p.z));
  std::vector<Leaf> next;
  for (bool split = true; split;) {
    split = false;
    next.clear();
    for (const Leaf& l : leaves) {
      const bool crack = points.count(midpoint_key(l.a, l.c)) || points.count(midpoint_key(l.a, l.b)) ||
                         points.count(midpoint_key(l.b, l.c));
      if (!crack || l.depth >= kDeepest) {
        next.push_back(l);
        continue;
      }
      // A vertex on a leg is reached through this split too: the legs become the halves' long edges.
      const Point m = Midpoint(l.a, l.c);
      points.insert(point_key(m.x, m.z));
      next.push_back({l.b, m, l.a, l.depth + 1});
      next.push_back({l.c, m, l.b, l.depth + 1});
      split = true;
    }
    leaves.swap(next);
  }
}

void Terrain::RefineTriangle(int depth, const Point& a, const Point& b, const Point& c) {
  if (depth > 19) {
    draw_leaves.push_back({a, b, c, depth});
    return;
  }
  const Point m = Midpoint(a, c);
  const float r = BoundingRadius(m, a, b, c);
  float w[3];
  WorldCentre(BoundingCentre(m), w);
  if (eyepoint)
    for (const auto& p : eyepoint->frustum)
      if (p[0] * w[0] + p[1] * w[1] + p[2] * w[2] + p[3] <= -r) return;
  if (Splits(depth, m)) {
    draw_splits.push_back(m);
    RefineTriangle(depth + 1, b, m, a);
    RefineTriangle(depth + 1, c, m, b);
    return;
  }
  draw_leaves.push_back({a, b, c, depth});
}

namespace {

// A divisor of 0 leaves the coordinate as it is rather than sending it to infinity.
float scaled(float coordinate, float divisor) { return divisor != 0 ? coordinate / divisor : coordinate; }

}  // namespace

void Terrain::EmitDrawTriangle(const Point& a, const Point& b, const Point& c) {
  for (const Point* p : {&a, &b, &c}) {
    const int k = GridIndex(p->x, p->z);
    const float* n = NormalsMap.empty() ? nullptr : &NormalsMap[3 * static_cast<std::size_t>(k)];
    const float record[8] = {p->x, p->y, p->z, n ? n[0] : 0, n ? n[1] : 1, n ? n[2] : 0,
                             scaled(p->x, u_scale0), scaled(p->z, v_scale0)};
    vertices.insert(vertices.end(), std::begin(record), std::end(record));
    tex_coords1.push_back(scaled(p->x, u_scale1));
    tex_coords1.push_back(scaled(p->z, v_scale1));
  }
  vertexindex += 3;
  triangleindex += 1;
}
