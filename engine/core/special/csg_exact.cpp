// Constructive solid geometry along the intersection curve: the two closed surfaces are cut only
// where they cross, at points named by what makes them (an edge of one mesh through a triangle of
// the other), so that both meshes' pieces share every point and every edge of the curve, and
// every decision of topology is taken by exact orientation tests on the inputs' positions put on
// an integer grid. Where the two touch rather than cross, the tests decide as if the second mesh
// were nudged a vanishing amount; inputs that are not closed are left to the plane-cutting passes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/special/csg.h"

namespace csg {

namespace {

using I3 = std::array<std::int64_t, 3>;
using i128 = __int128;

// The volume of (b - a, c - a, d - a), times 6: exact for coordinates below 2^39 in size.
i128 orient_det(const I3& a, const I3& b, const I3& c, const I3& d) {
  const std::int64_t bx = b[0] - a[0], by = b[1] - a[1], bz = b[2] - a[2];
  const std::int64_t cx = c[0] - a[0], cy = c[1] - a[1], cz = c[2] - a[2];
  const std::int64_t dx = d[0] - a[0], dy = d[1] - a[1], dz = d[2] - a[2];
  const i128 m1 = i128(cy) * dz - i128(cz) * dy;
  const i128 m2 = i128(cz) * dx - i128(cx) * dz;
  const i128 m3 = i128(cx) * dy - i128(cy) * dx;
  return i128(bx) * m1 + i128(by) * m2 + i128(bz) * m3;
}
// Its sign.
int orient(const I3& a, const I3& b, const I3& c, const I3& d) {
  const i128 det = orient_det(a, b, c, d);
  return det > 0 ? 1 : det < 0 ? -1 : 0;
}
// Contacts that are not crossings (a corner in the other's plane, an edge through the other's
// edge, faces in one plane) are decided as if the second mesh stood a little apart from where it
// is: scaled about its own middle by 1 + g e and then moved by (e^4, e^16, e^64), for a positive
// e smaller than any that would change a sign. Both meshes keep their shapes, so every decision
// is one of a real placement in which the two surfaces cross cleanly. Growing the second solid
// makes its faces that lie in the first's faces cut slightly into or past them, which is how
// a union and a subtraction treat shared faces; shrinking it does the same for an intersection.
struct Nudge {
  I3 middle;  // on the grid
  int g;      // +1 grows the second mesh, -1 shrinks it
};

// The volume of (b - a, c - a, d - a), times 6, with the points of the second mesh (moved[i])
// nudged: a polynomial in e, its factors by power in sum.
constexpr int kNudgeDegree = 3 * 64;
using NudgedVolume = std::array<i128, kNudgeDegree + 1>;
void nudged_volume(const I3* const (&p)[4], const bool (&moved)[4], const Nudge& nudge, NudgedVolume& sum) {
  constexpr int kTerms = 3;
  // Each coordinate of each point: the position, its scaling term and its move, as powers of e.
  struct Term {
    int power;
    i128 factor;
  };
  struct Poly {
    Term t[kTerms];
    int n = 0;
    void Add(int power, i128 factor) {
      if (factor == 0) return;
      for (int i = 0; i < n; ++i)
        if (t[i].power == power) {
          t[i].factor += factor;
          return;
        }
      t[n++] = {power, factor};
    }
  };
  static constexpr int kMove[3] = {4, 16, 64};
  auto coord = [&](int i, int k, int sign, Poly& out) {
    out.Add(0, sign * i128((*p[i])[std::size_t(k)]));
    if (!moved[i]) return;
    out.Add(1, sign * nudge.g * i128((*p[i])[std::size_t(k)] - nudge.middle[std::size_t(k)]));
    out.Add(kMove[k], sign);
  };
  Poly u[3][3];  // u[j][k]: coordinate k of point j + 1 minus point 0
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k) {
      coord(j + 1, k, 1, u[j][k]);
      coord(0, k, -1, u[j][k]);
    }
  sum.fill(0);
  auto product = [&](const Poly& x, const Poly& y, const Poly& z, int sign) {
    for (int i = 0; i < x.n; ++i)
      for (int j = 0; j < y.n; ++j)
        for (int k = 0; k < z.n; ++k)
          sum[std::size_t(x.t[i].power + y.t[j].power + z.t[k].power)] +=
              sign * x.t[i].factor * y.t[j].factor * z.t[k].factor;
  };
  static constexpr int kPerm[6][4] = {{0, 1, 2, 1}, {1, 2, 0, 1}, {2, 0, 1, 1},
                                      {0, 2, 1, -1}, {2, 1, 0, -1}, {1, 0, 2, -1}};
  for (const auto& q : kPerm) product(u[0][q[0]], u[1][q[1]], u[2][q[2]], q[3]);
}

// The sign of a polynomial in e for a small enough e: that of its lowest factor not zero.
int lowest_sign(const NudgedVolume& f) {
  for (const i128 c : f)
    if (c != 0) return c > 0 ? 1 : -1;
  return 0;
}

// The sign of the nudged volume. 0 only when every factor is.
int orient_nudged(const I3* const (&p)[4], const bool (&moved)[4], const Nudge& nudge) {
  NudgedVolume sum;
  nudged_volume(p, moved, nudge, sum);
  return lowest_sign(sum);
}

// A signed 256-bit integer, two's complement, enough for sums of products of two volumes.
struct I256 {
  std::uint64_t w[4] = {0, 0, 0, 0};
  void Add(const I256& o) {
    unsigned __int128 carry = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned __int128 s = (unsigned __int128)w[i] + o.w[i] + carry;
      w[i] = std::uint64_t(s);
      carry = s >> 64;
    }
  }
  // Adds x times y.
  void AddProduct(i128 x, i128 y) {
    const bool negative = (x < 0) != (y < 0);
    const unsigned __int128 a = x < 0 ? -(unsigned __int128)x : (unsigned __int128)x;
    const unsigned __int128 b = y < 0 ? -(unsigned __int128)y : (unsigned __int128)y;
    const std::uint64_t a0 = std::uint64_t(a), a1 = std::uint64_t(a >> 64);
    const std::uint64_t b0 = std::uint64_t(b), b1 = std::uint64_t(b >> 64);
    I256 p, q;
    const unsigned __int128 p00 = (unsigned __int128)a0 * b0, p11 = (unsigned __int128)a1 * b1;
    p.w[0] = std::uint64_t(p00);
    p.w[1] = std::uint64_t(p00 >> 64);
    p.w[2] = std::uint64_t(p11);
    p.w[3] = std::uint64_t(p11 >> 64);
    for (const unsigned __int128 m : {(unsigned __int128)a0 * b1, (unsigned __int128)a1 * b0}) {
      q.w[0] = 0;
      q.w[1] = std::uint64_t(m);
      q.w[2] = std::uint64_t(m >> 64);
      q.w[3] = 0;
      p.Add(q);
    }
    if (negative) {
      for (std::uint64_t& v : p.w) v = ~v;
      I256 one;
      one.w[0] = 1;
      p.Add(one);
    }
    Add(p);
  }
  int Sign() const {
    if (w[3] >> 63) return -1;
    return (w[0] | w[1] | w[2] | w[3]) != 0 ? 1 : 0;
  }
};

// The same volume, rounded, for the place of a crossing along an edge.
double orient_value(const I3& a, const I3& b, const I3& c, const I3& d) {
  return double(orient_det(a, b, c, d));
}

// One closed mesh: welded points on the grid and triangles over them.
struct Solid {
  Mesh* mesh = nullptr;
  std::vector<I3> grid;    // welded points
  std::vector<Vec> world;  // the same, in world space
  std::vector<Vec> read;   // the position each was read at
  std::vector<Vec> nudged;  // the world position in the nudged placement, for the shapes of faces
  struct Tri {
    int v[3];
    Surface* surface;
    Corner corner[3];  // as read, for texture coordinates
    Vec n;
  };
  std::vector<Tri> tris;
  TriangleList records;  // the same triangles for the tree and the rays
};

struct Grid {
  Vec origin;
  double step;
  I3 at(Vec p) const {
    return {std::int64_t(std::llround((p.x - origin.x) / step)), std::int64_t(std::llround((p.y - origin.y) / step)),
            std::int64_t(std::llround((p.z - origin.z) / step))};
  }
  Vec back(const I3& g) const {
    return {origin.x + double(g[0]) * step, origin.y + double(g[1]) * step, origin.z + double(g[2]) * step};
  }
};

std::uint64_t pair_key(int a, int b) { return std::uint64_t(std::uint32_t(a)) << 32 | std::uint32_t(b); }

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  return x ^ (x >> 33);
}

struct I3Hash {
  std::size_t operator()(const I3& g) const {
    return std::size_t(mix(std::uint64_t(g[0]) ^ mix(std::uint64_t(g[1]) ^ mix(std::uint64_t(g[2])))));
  }
};

// Reads and welds the mesh; false unless every edge is met once in each direction.
bool read_solid(Mesh& m, const Grid& grid, double weld, Solid& s) {
  s.mesh = &m;
  int triangles = 0;
  for (const Surface* surf : m.surf_list) triangles += surf->CountTriangles();
  s.tris.reserve(std::size_t(triangles));
  s.records.reserve(std::size_t(triangles));
  std::unordered_map<I3, std::vector<int>, I3Hash> ids;
  ids.reserve(std::size_t(triangles));
  std::vector<int> point_of;
  for (Surface* surf : m.surf_list) {
    point_of.assign(std::size_t(surf->CountVertices()), -1);
    for (int v = 0; v < surf->CountVertices(); ++v) {
      const Vec p{surf->VertexX(v), surf->VertexY(v), surf->VertexZ(v)};
      // Corners a transform's rounding left apart, as on the seams of a turned sphere, are one
      // point: the first filed within the weld distance.
      const I3 cell = {std::int64_t(std::floor(p.x / weld)), std::int64_t(std::floor(p.y / weld)),
                       std::int64_t(std::floor(p.z / weld))};
      int id = -1;
      for (int dx = -1; dx <= 1 && id < 0; ++dx)
        for (int dy = -1; dy <= 1 && id < 0; ++dy)
          for (int dz = -1; dz <= 1 && id < 0; ++dz) {
            const auto it = ids.find({cell[0] + dx, cell[1] + dy, cell[2] + dz});
            if (it == ids.end()) continue;
            for (int c : it->second)
              if (length(s.read[std::size_t(c)] - p) <= weld) {
                id = c;
                break;
              }
          }
      if (id < 0) {
        id = int(s.grid.size());
        s.read.push_back(p);
        s.grid.push_back(grid.at(p));
        s.world.push_back(grid.back(s.grid.back()));
        ids[cell].push_back(id);
      }
      point_of[std::size_t(v)] = id;
    }
    for (int t = 0; t < surf->CountTriangles(); ++t) {
      // A triangle naming a vertex the surface lacks is no face of a solid.
      if (!surf->TriangleWithin(t)) return false;
      Solid::Tri tri;
      tri.surface = surf;
      for (int k = 0; k < 3; ++k) {
        const int v = surf->TriangleVertex(t, k);
        const int id = point_of[std::size_t(v)];
        tri.v[k] = id;
        tri.corner[k] = {s.world[std::size_t(id)], surf->VertexU(v, 0), surf->VertexV(v, 0)};
      }
      if (tri.v[0] == tri.v[1] || tri.v[1] == tri.v[2] || tri.v[2] == tri.v[0]) return false;
      const Vec n = cross(tri.corner[1].p - tri.corner[0].p, tri.corner[2].p - tri.corner[1].p);
      const double len = length(n);
      if (!(len > 0)) return false;
      tri.n = n * (1.0 / len);
      s.tris.push_back(tri);
      CSGTriangle rec;
      rec.mesh = &m;
      rec.surface = surf;
      for (int k = 0; k < 3; ++k) rec.corner[k] = tri.corner[k];
      rec.n = tri.n;
      rec.d = -dot(rec.n, rec.corner[0].p);
      s.records.push_back(rec);
    }
  }
  std::vector<std::uint64_t> directed;
  directed.reserve(s.tris.size() * 3);
  for (const Solid::Tri& t : s.tris)
    for (int k = 0; k < 3; ++k) directed.push_back(pair_key(t.v[k], t.v[(k + 1) % 3]));
  std::sort(directed.begin(), directed.end());
  if (std::adjacent_find(directed.begin(), directed.end()) != directed.end()) return false;
  for (const std::uint64_t edge : directed)
    if (!std::binary_search(directed.begin(), directed.end(), pair_key(int(edge & 0xFFFFFFFF), int(edge >> 32))))
      return false;
  return !s.tris.empty();
}

// A point of the intersection curve: the edge (lo, hi) of one mesh through a triangle of the other.
struct CurvePoint {
  int mesh;  // 0 for an edge of the first mesh, 1 of the second
  int lo, hi, tri;
  Vec p;
  Vec nudged;           // its place in the nudged placement
  double along;         // its place from lo to hi, rounded, for the order of points on an edge
  bool touching = false;  // made where the two surfaces touch: its faces take their shapes nudged
};

struct CurveKey {
  std::size_t operator()(const std::array<int, 4>& k) const {
    return std::size_t(mix(std::uint64_t(std::uint32_t(k[1])) << 32 ^ std::uint32_t(k[2])) ^
                       mix(std::uint64_t(std::uint32_t(k[3])) << 1 ^ std::uint64_t(k[0])));
  }
};

class Crossing {
 public:
  // shape_reach: how far the nudge of the shapes moves a point at most, some times over.
  Crossing(const Solid (&s)[2], const Nudge& nudge, double shape_reach)
      : s_(s), nudge_(nudge), shape_reach_(shape_reach) {}
  std::vector<CurvePoint> points;
  // The segments of the curve on each triangle of each mesh.
  std::vector<std::vector<std::array<int, 2>>> segments[2];
  std::vector<std::uint64_t> curve_edges;

  // false only where even the nudged placement leaves a test undecided.
  bool Pair(int a, int b) {
    touching_ = false;
    const Solid::Tri& ta = s_[0].tris[std::size_t(a)];
    const Solid::Tri& tb = s_[1].tris[std::size_t(b)];
    int oa[3], ob[3];
    for (int k = 0; k < 3; ++k) {
      oa[k] = Orient({1, tb.v[0]}, {1, tb.v[1]}, {1, tb.v[2]}, {0, ta.v[k]});
      ob[k] = Orient({0, ta.v[0]}, {0, ta.v[1]}, {0, ta.v[2]}, {1, tb.v[k]});
    }
    auto apart = [](const int(&o)[3]) {
      return (o[0] > 0 && o[1] > 0 && o[2] > 0) || (o[0] < 0 && o[1] < 0 && o[2] < 0);
    };
    if (apart(oa) || apart(ob)) return true;
    for (int k = 0; k < 3; ++k)
      if (oa[k] == 0 || ob[k] == 0) return false;
    int ends[4], found = 0;
    for (int side = 0; side < 2; ++side) {
      const Solid::Tri& edge_tri = side == 0 ? ta : tb;
      const Solid::Tri& face = side == 0 ? tb : ta;
      const int(&o)[3] = side == 0 ? oa : ob;
      const int face_id = side == 0 ? b : a;
      for (int k = 0; k < 3; ++k) {
        if (o[k] == o[(k + 1) % 3]) continue;
        const int p = edge_tri.v[k], q = edge_tri.v[(k + 1) % 3];
        const int s1 = Orient({side, p}, {side, q}, {1 - side, face.v[0]}, {1 - side, face.v[1]});
        const int s2 = Orient({side, p}, {side, q}, {1 - side, face.v[1]}, {1 - side, face.v[2]});
        const int s3 = Orient({side, p}, {side, q}, {1 - side, face.v[2]}, {1 - side, face.v[0]});
        if (s1 == 0 || s2 == 0 || s3 == 0) return false;
        if (s1 != s2 || s2 != s3) continue;
        ends[found++] = Point(side, std::min(p, q), std::max(p, q), face_id, face);
      }
    }
    if (found == 0) return true;
    if (found != 2) return false;
    if (touching_) points[std::size_t(ends[0])].touching = points[std::size_t(ends[1])].touching = true;
    segments[0][std::size_t(a)].push_back({ends[0], ends[1]});
    segments[1][std::size_t(b)].push_back({ends[0], ends[1]});
    curve_edges.push_back(pair_key(std::min(ends[0], ends[1]), std::max(ends[0], ends[1])));
    return true;
  }

  // Whether the point i of the curve comes before the point j on the same edge, going from its
  // lower numbered end, in the nudged placement. Points far enough apart are ordered by their
  // rounded places; the rest, which meet or nearly meet where an edge passes through an edge or a
  // corner of the other mesh, by the exact place where the edge crosses each triangle's plane.
  bool Before(int i, int j) const {
    const CurvePoint &p = points[std::size_t(i)], &q = points[std::size_t(j)];
    if (std::fabs(p.along - q.along) > 1e-9) return p.along < q.along;
    // Along the edge from lo to hi, a point is where the volume over its triangle goes from a at
    // lo to b at hi through zero: at a / (a - b). The places of two differ by a_q b_p - a_p b_q
    // over (a_p - b_p) (a_q - b_q), where each a and b is a polynomial in the nudge and each
    // difference has the sign of its a, the two ends lying on either side of the plane.
    NudgedVolume a[2], b[2];
    const int side = p.mesh;
    const bool moved[4] = {side == 0, side == 0, side == 0, side == 1};
    for (int n = 0; n < 2; ++n) {
      const CurvePoint& c = n == 0 ? p : q;
      const Solid::Tri& face = s_[1 - side].tris[std::size_t(c.tri)];
      const I3* const at_lo[4] = {&g(1 - side, face.v[0]), &g(1 - side, face.v[1]), &g(1 - side, face.v[2]),
                                  &g(side, c.lo)};
      const I3* const at_hi[4] = {&g(1 - side, face.v[0]), &g(1 - side, face.v[1]), &g(1 - side, face.v[2]),
                                  &g(side, c.hi)};
      nudged_volume(at_lo, moved, nudge_, a[n]);
      nudged_volume(at_hi, moved, nudge_, b[n]);
    }
    // The lowest power at which a_q b_p - a_p b_q is not zero decides.
    std::array<I256, 2 * kNudgeDegree + 1> diff{};
    auto add = [&](const NudgedVolume& f, const NudgedVolume& h, int sign) {
      for (std::size_t u = 0; u < f.size(); ++u) {
        if (f[u] == 0) continue;
        for (std::size_t v = 0; v < h.size(); ++v)
          if (h[v] != 0) diff[u + v].AddProduct(sign * f[u], h[v]);
      }
    };
    add(a[1], b[0], 1);
    add(b[1], a[0], -1);
    int sign = 0;
    for (const I256& d : diff)
      if ((sign = d.Sign()) != 0) break;
    if (sign == 0) return i < j;  // one point even nudged: any order, the same each time
    return sign * lowest_sign(a[0]) * lowest_sign(a[1]) < 0;
  }

 private:
  const I3& g(int side, int v) const { return s_[side].grid[std::size_t(v)]; }

  // The orientation of four points, each (mesh, point), in the nudged placement where needed.
  struct At {
    int side, v;
  };
  int Orient(At a, At b, At c, At d) {
    const I3 &ga = g(a.side, a.v), &gb = g(b.side, b.v), &gc = g(c.side, c.v), &gd = g(d.side, d.v);
    const int plain = orient(ga, gb, gc, gd);
    if (plain != 0) return plain;
    touching_ = true;
    const I3* const p[4] = {&ga, &gb, &gc, &gd};
    const bool moved[4] = {a.side == 1, b.side == 1, c.side == 1, d.side == 1};
    return orient_nudged(p, moved, nudge_);
  }

  int Point(int side, int lo, int hi, int tri, const Solid::Tri& face) {
    const std::array<int, 4> key{side, lo, hi, tri};
    const auto [it, fresh] = ids_.emplace(key, int(points.size()));
    if (!fresh) return it->second;
    const I3 &f0 = g(1 - side, face.v[0]), &f1 = g(1 - side, face.v[1]), &f2 = g(1 - side, face.v[2]);
    const double olo = orient_value(f0, f1, f2, g(side, lo)), ohi = orient_value(f0, f1, f2, g(side, hi));
    const double t = olo / (olo - ohi);
    const Vec plo = s_[side].world[std::size_t(lo)], phi = s_[side].world[std::size_t(hi)];
    // Where the edge and the plane touch rather than cross, the nudged placement parts the
    // points that meet here, so that the faces around them keep their shapes.
    const auto& other = s_[1 - side].nudged;
    const Vec q0 = other[std::size_t(face.v[0])];
    const Vec n = cross(other[std::size_t(face.v[1])] - q0, other[std::size_t(face.v[2])] - q0);
    const Vec qlo = s_[side].nudged[std::size_t(lo)], qhi = s_[side].nudged[std::size_t(hi)];
    const double dlo = dot(n, qlo - q0), dhi = dot(n, qhi - q0);
    double tn = dlo == dhi ? t : std::clamp(dlo / (dlo - dhi), 0.0, 1.0);
    // An edge all but in the plane crosses it far from where a vanishing nudge would: the point
    // keeps its own place on the nudged edge, as near the others as the nudge moves them.
    const Vec p = plo + (phi - plo) * t;
    if (length(qlo + (qhi - qlo) * tn - p) > shape_reach_) tn = t;
    points.push_back({side, lo, hi, tri, p, qlo + (qhi - qlo) * tn, t});
    return it->second;
  }

  const Solid (&s_)[2];
  const Nudge nudge_;
  const double shape_reach_;
  bool touching_ = false;  // whether a test of the current pair needed the nudge
  std::unordered_map<std::array<int, 4>, int, CurveKey> ids_;
};

// Twice the signed area of (a, b, c) seen along the axis k of the normal.
double area2(const Vec& a, const Vec& b, const Vec& c, int k, double sign) {
  const Vec u = b - a, v = c - a;
  const double z = k == 0 ? u.y * v.z - u.z * v.y : k == 1 ? u.z * v.x - u.x * v.z : u.x * v.y - u.y * v.x;
  return z * sign;
}

// Whether two points are one in the result, whose surfaces hold single precision.
bool same_point(const Vec& p, const Vec& q) {
  return float(p.x) == float(q.x) && float(p.y) == float(q.y) && float(p.z) == float(q.z);
}

// Ear clipping of one face of a cut triangle, its corners turning as the triangle does. The
// shapes may be rough where the surfaces touch, so a cut is made only where allowed says it adds
// an edge no other piece has; false when no corner leaves one.
template <class Allowed>
bool clip_ears(std::vector<int> poly, const std::vector<Vec>& at, int k, double sign, const Allowed& allowed,
               std::vector<std::array<int, 3>>& out) {
  // The search for the next ear starts where the last was cut, and only corners that turn the
  // wrong way (or not at all) can lie inside an ear.
  std::size_t start = 0;
  while (poly.size() > 3) {
    const std::size_t n = poly.size();
    std::size_t best = n;
    double best_area = -1;
    for (std::size_t step = 0; step < n; ++step) {
      const std::size_t i = (start + step) % n;
      const int a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
      if (!allowed(a, c)) continue;
      const double ar = area2(at[std::size_t(a)], at[std::size_t(b)], at[std::size_t(c)], k, sign);
      if (best == n) best = i;  // rounding may leave no ear: any corner keeps the surface closed
      if (!(ar > 0)) continue;
      bool clear = true;
      for (std::size_t j = 0; j < n && clear; ++j) {
        const int q = poly[j];
        if (q == a || q == b || q == c) continue;
        const Vec& p = at[std::size_t(q)];
        if (area2(at[std::size_t(poly[(j + n - 1) % n])], p, at[std::size_t(poly[(j + 1) % n])], k, sign) > 0) continue;
        if (area2(at[std::size_t(a)], at[std::size_t(b)], p, k, sign) >= 0 &&
            area2(at[std::size_t(b)], at[std::size_t(c)], p, k, sign) >= 0 &&
            area2(at[std::size_t(c)], at[std::size_t(a)], p, k, sign) >= 0)
          clear = false;
      }
      if (clear) {
        best = i;
        break;
      }
      if (ar > best_area) best_area = ar, best = i;
    }
    if (best == n) return false;
    const int a = poly[(best + n - 1) % n], c = poly[(best + 1) % n];
    allowed.Cut(a, c);
    out.push_back({a, poly[best], c});
    poly.erase(poly.begin() + long(best));
    start = best == 0 ? 0 : best - 1;
  }
  if (poly.size() == 3) out.push_back({poly[0], poly[1], poly[2]});
  return true;
}

struct Piece {
  int tri;               // the triangle it lies in
  std::array<int, 3> v;  // point numbers: the mesh's points, then the curve's after them
};

// Twice its area.
double piece_area(const std::vector<Piece>& pieces, const std::vector<Vec>& at, int i) {
  const auto& v = pieces[std::size_t(i)].v;
  return length(cross(at[std::size_t(v[1])] - at[std::size_t(v[0])], at[std::size_t(v[2])] - at[std::size_t(v[0])]));
}

// The pieces of one mesh: its uncut triangles and the faces of its cut ones. false when the curve
// on a triangle is not a set of chains from edge to edge.
bool cut_mesh(const Solid& s, int side, const Crossing& x, bool strict, bool& rough, std::vector<Piece>& pieces,
              std::vector<Vec>& at) {
  const int base = int(s.world.size());
  at = s.world;
  for (const CurvePoint& p : x.points) at.push_back(p.p);
  std::vector<Vec> shape = s.nudged;
  for (const CurvePoint& p : x.points) shape.push_back(p.nudged);
  std::unordered_map<int, std::vector<int>> next;
  for (std::size_t t = 0; t < s.tris.size(); ++t) {
    const Solid::Tri& tri = s.tris[t];
    const auto& segs = x.segments[side][t];
    if (segs.empty()) {
      pieces.push_back({int(t), {tri.v[0], tri.v[1], tri.v[2]}});
      continue;
    }
    // The boundary: corners and the points on each edge, in order along it.
    std::vector<int> ring;
    for (int k = 0; k < 3; ++k) {
      const int a = tri.v[k], b = tri.v[(k + 1) % 3];
      ring.push_back(a);
      std::vector<int> on;
      for (const auto& seg : segs)
        for (int e : seg) {
          const CurvePoint& p = x.points[std::size_t(e)];
          if (p.mesh == side && p.lo == std::min(a, b) && p.hi == std::max(a, b)) on.push_back(e);
        }
      std::sort(on.begin(), on.end());
      on.erase(std::unique(on.begin(), on.end()), on.end());
      std::sort(on.begin(), on.end(), [&](int i, int j) { return a < b ? x.Before(i, j) : x.Before(j, i); });
      for (const int e : on) ring.push_back(base + e);
    }
    // Chains of segments from an edge point to an edge point.
    next.clear();
    for (const auto& seg : segs) {
      next[seg[0]].push_back(seg[1]);
      next[seg[1]].push_back(seg[0]);
    }
    std::vector<std::vector<int>> faces{ring};
    std::unordered_map<int, bool> used;
    std::size_t chained_inside = 0;  // points of the curve inside the triangle on a chain
    for (const auto& [start, links] : next) {
      const CurvePoint& sp = x.points[std::size_t(start)];
      const bool on_edge = sp.mesh == side;
      if (on_edge != (links.size() == 1)) return false;
      if (links.size() > 2) return false;
      if (!on_edge || used[start]) continue;
      std::vector<int> chain{start};
      int prev = -1, cur = start;
      while (true) {
        const auto& l = next.at(cur);
        int to = -1;
        for (int c : l)
          if (c != prev) to = c;
        if (to < 0) return false;
        chain.push_back(to);
        prev = cur;
        cur = to;
        if (next.at(cur).size() == 1) break;
        if (chain.size() > segs.size() + 1) return false;
      }
      used[start] = used[cur] = true;
      for (std::size_t c = 1; c + 1 < chain.size(); ++c) used[chain[c]] = true;
      chained_inside += chain.size() - 2;
      // Split the face holding both ends along the chain.
      const int e1 = base + chain.front(), e2 = base + chain.back();
      bool split = false;
      for (std::size_t f = 0; f < faces.size() && !split; ++f) {
        auto& face = faces[f];
        const auto i1 = std::find(face.begin(), face.end(), e1);
        const auto i2 = std::find(face.begin(), face.end(), e2);
        if (i1 == face.end()) continue;
        if (i2 == face.end()) return false;
        const std::size_t p1 = std::size_t(i1 - face.begin()), p2 = std::size_t(i2 - face.begin());
        const std::size_t n = face.size();
        std::vector<int> f1, f2;
        for (std::size_t i = p1;; i = (i + 1) % n) {
          f1.push_back(face[i]);
          if (i == p2) break;
        }
        for (std::size_t c = chain.size() - 2; c >= 1; --c) f1.push_back(base + chain[c]);
        for (std::size_t i = p2;; i = (i + 1) % n) {
          f2.push_back(face[i]);
          if (i == p1) break;
        }
        for (std::size_t c = 1; c + 1 < chain.size(); ++c) f2.push_back(base + chain[c]);
        face = std::move(f1);
        faces.push_back(std::move(f2));
        split = true;
      }
      if (!split) return false;
    }
    // Every point of the curve on the triangle's edges ends a chain.
    for (const auto& [point, links] : next)
      if (x.points[std::size_t(point)].mesh == side && !used[point]) return false;
    std::size_t on_faces = 0;
    for (const auto& f : faces)
      for (int v : f)
        if (v >= base && x.points[std::size_t(v - base)].mesh != side) ++on_faces;
    if (on_faces != 2 * chained_inside) return false;  // each on the two faces beside its chain

    const Vec& n = tri.n;
    const int k = std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z) ? 0
                  : std::fabs(n.y) >= std::fabs(n.z)                                   ? 1
                                                                                       : 2;
    const double sign = (k == 0 ? n.x : k == 1 ? n.y : n.z) > 0 ? 1 : -1;
    // Faces where the surfaces touch are shaped in the nudged placement, where the points that
    // meet stand apart; all others as they are, which no nudge can disturb.
    bool touching = false;
    for (const auto& seg : segs)
      for (int e : seg) touching |= x.points[std::size_t(e)].touching;
    const std::vector<Vec>& where = touching ? shape : at;

    // The rest of the curve is closed loops inside the triangle, as where a small solid dips into
    // a large face: each is a face of its own, and a hole in the face around it, which is joined
    // to the loop by a bridge from its nearest corner, walked once each way.
    std::vector<std::vector<int>> loops;
    for (const auto& [point, links] : next) {
      if (used[point]) continue;
      std::vector<int> loop;
      int prev = -1, cur = point;
      do {
        used[cur] = true;
        loop.push_back(base + cur);
        const auto& l = next.at(cur);
        const int to = l[0] != prev ? l[0] : l[1];
        prev = cur;
        cur = to;
        if (loop.size() > segs.size()) return false;
      } while (cur != point);
      loops.push_back(std::move(loop));
    }
    auto signed_area = [&](const std::vector<int>& poly) {
      double sum = 0;
      for (std::size_t i = 1; i + 1 < poly.size(); ++i)
        sum += area2(where[std::size_t(poly[0])], where[std::size_t(poly[i])], where[std::size_t(poly[i + 1])], k, sign);
      return sum;
    };
    // The outer loops first, so that a loop inside another finds the face the other made.
    std::sort(loops.begin(), loops.end(), [&](const std::vector<int>& p, const std::vector<int>& q) {
      return std::fabs(signed_area(p)) > std::fabs(signed_area(q));
    });
    const int u_axis = k == 0 ? 1 : 0, v_axis = k == 2 ? 1 : 2;
    auto coord = [](const Vec& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
    for (auto& loop : loops) {
      if (signed_area(loop) < 0) std::reverse(loop.begin(), loop.end());
      // The face around the loop: the one an even-odd ray from its first point leaves once.
      const Vec& q = where[std::size_t(loop[0])];
      const double qu = coord(q, u_axis), qv = coord(q, v_axis);
      std::size_t around = faces.size();
      for (std::size_t f = 0; f < faces.size() && around == faces.size(); ++f) {
        bool in = false;
        const auto& face = faces[f];
        for (std::size_t i = 0, j = face.size() - 1; i < face.size(); j = i++) {
          const Vec &a = where[std::size_t(face[i])], &b = where[std::size_t(face[j])];
          const double av = coord(a, v_axis), bv = coord(b, v_axis);
          if ((av > qv) != (bv > qv) &&
              qu < coord(a, u_axis) + (qv - av) / (bv - av) * (coord(b, u_axis) - coord(a, u_axis)))
            in = !in;
        }
        if (in) around = f;
      }
      if (around == faces.size()) return false;
      auto& face = faces[around];
      std::size_t best_f = 0, best_l = 0;
      double best = -1;
      for (std::size_t i = 0; i < face.size(); ++i)
        for (std::size_t j = 0; j < loop.size(); ++j) {
          const double d = length(where[std::size_t(face[i])] - where[std::size_t(loop[j])]);
          if (best < 0 || d < best) best = d, best_f = i, best_l = j;
        }
      std::vector<int> bridged(face.begin(), face.begin() + long(best_f) + 1);
      for (std::size_t step = 0; step <= loop.size(); ++step)
        bridged.push_back(loop[(best_l + loop.size() - step % loop.size()) % loop.size()]);
      bridged.insert(bridged.end(), face.begin() + long(best_f), face.end());
      face = std::move(bridged);
      faces.push_back(loop);
    }
    // The faces are cut into triangles by their shapes, which may be rough where the surfaces
    // touch: two cuts may then make one edge twice (rough). Where that leaves the regions
    // undecided, the whole is cut again strictly: such faces with each cut joining two points not
    // yet joined by an edge of a face or an earlier cut, nor both on one edge of the triangle,
    // where the neighbour across it has the same points, so that every edge of the pieces is
    // shared by two of them. The first, rough cut is kept where it serves: its pieces follow the
    // shapes, so that the points the result's single precision joins close up.
    struct Allowed {
      const Solid::Tri& tri;
      const Crossing& x;
      int side, base;
      bool strict = false;
      mutable std::unordered_set<std::uint64_t> edges;
      // The edges of the triangle a point lies on, as bits.
      int On(int v) const {
        if (v < base) {
          for (int e = 0; e < 3; ++e)
            if (tri.v[e] == v) return 1 << e | 1 << ((e + 2) % 3);
          return 0;
        }
        const CurvePoint& p = x.points[std::size_t(v - base)];
        if (p.mesh != side) return 0;
        for (int e = 0; e < 3; ++e)
          if (std::min(tri.v[e], tri.v[(e + 1) % 3]) == p.lo && std::max(tri.v[e], tri.v[(e + 1) % 3]) == p.hi)
            return 1 << e;
        return 0;
      }
      bool operator()(int a, int c) const {
        return !strict || ((On(a) & On(c)) == 0 && edges.count(pair_key(std::min(a, c), std::max(a, c))) == 0);
      }
      void Cut(int a, int c) const {
        if (strict) edges.insert(pair_key(std::min(a, c), std::max(a, c)));
      }
    } allowed{tri, x, side, base, false, {}};
    std::vector<std::array<int, 3>> tris;
    for (const auto& f : faces) clip_ears(f, where, k, sign, allowed, tris);
    if (touching) {
      std::vector<std::uint64_t> directed;
      for (const auto& tv : tris)
        for (std::size_t c = 0; c < 3; ++c) directed.push_back(pair_key(tv[c], tv[(c + 1) % 3]));
      std::sort(directed.begin(), directed.end());
      if (std::adjacent_find(directed.begin(), directed.end()) != directed.end()) rough = true;
      if (strict && rough) {
        allowed.strict = true;
        for (const auto& f : faces)
          for (std::size_t i = 0; i < f.size(); ++i) allowed.Cut(f[i], f[(i + 1) % f.size()]);
        tris.clear();
        for (const auto& f : faces)
          if (!clip_ears(f, where, k, sign, allowed, tris)) return false;
      }
    }
    for (const auto& tv : tris) pieces.push_back({int(t), tv});
  }
  return true;
}

// Whether the pieces, their corners joined where single precision makes them one, and those of
// flipped turned the other way, close up: every edge met as often in one direction as in the
// other, and by two pieces only, unless it is longer than apart, as where the solids touch along
// an edge. A short edge met by more is where rounding folded a piece onto its neighbours.
bool closes_up(const std::vector<KeptPiece>& pieces, const Mesh* flipped, double apart) {
  struct FloatHash {
    std::size_t operator()(const std::array<float, 3>& p) const {
      std::uint32_t b[3];
      std::memcpy(b, p.data(), sizeof b);
      return std::size_t(mix(std::uint64_t(b[0]) << 32 ^ b[1]) ^ mix(b[2]));
    }
  };
  std::unordered_map<std::array<float, 3>, int, FloatHash> ids;
  ids.reserve(pieces.size() * 2);
  std::vector<Vec> where;
  std::vector<std::uint64_t> directed;
  directed.reserve(pieces.size() * 3);
  for (const KeptPiece& k : pieces) {
    int v[3];
    for (int c = 0; c < 3; ++c) {
      const std::array<float, 3> q{float(k.corner[c].p.x), float(k.corner[c].p.y), float(k.corner[c].p.z)};
      const auto [it, fresh] = ids.emplace(q, int(ids.size()));
      if (fresh) where.push_back(k.corner[c].p);
      v[c] = it->second;
    }
    if (k.mesh == flipped) std::swap(v[1], v[2]);
    for (int c = 0; c < 3; ++c) directed.push_back(pair_key(v[c], v[(c + 1) % 3]));
  }
  std::sort(directed.begin(), directed.end());
  for (std::size_t i = 0; i < directed.size();) {
    std::size_t j = i;
    while (j < directed.size() && directed[j] == directed[i]) ++j;
    const int u = int(directed[i] >> 32), v = int(directed[i] & 0xFFFFFFFF);
    const auto back = std::equal_range(directed.begin(), directed.end(), pair_key(v, u));
    if (std::size_t(back.second - back.first) != j - i) return false;
    if (j - i > 1 && !(length(where[std::size_t(u)] - where[std::size_t(v)]) > apart)) return false;
    i = j;
  }
  return true;
}

// The texture coordinates at p inside the triangle, from its corners'.
Corner corner_at(const Solid::Tri& t, const Vec& p) {
  const Vec e1 = t.corner[1].p - t.corner[0].p, e2 = t.corner[2].p - t.corner[0].p, d = p - t.corner[0].p;
  const double d11 = dot(e1, e1), d12 = dot(e1, e2), d22 = dot(e2, e2), d1 = dot(d, e1), d2 = dot(d, e2);
  const double den = d11 * d22 - d12 * d12;
  double v = 0, w = 0;
  if (den != 0) {
    v = (d22 * d1 - d12 * d2) / den;
    w = (d11 * d2 - d12 * d1) / den;
  }
  const double u = 1 - v - w;
  return {p, u * t.corner[0].u + v * t.corner[1].u + w * t.corner[2].u,
          u * t.corner[0].v + v * t.corner[1].v + w * t.corner[2].v};
}

// The kept pieces of both meshes cut along the curve, each region on its side of the other
// solid, into out; false where a triangle's curve is not chains and loops or the regions' sides
// contradict one another. strict and rough as for cut_mesh.
bool assemble(const Solid (&s)[2], const Crossing& x, const TriangleTree& tree_a, const TriangleTree& tree_b,
              bool keep_a_inside, bool keep_b_inside, bool grow_b, const Tolerances& tol, bool strict, bool& rough,
              std::vector<KeptPiece>& out);

}  // namespace

bool CutAlongCurve(Mesh* a, Mesh* b, bool keep_a_inside, bool keep_b_inside, bool grow_b, const Tolerances& tol,
                   std::vector<KeptPiece>& kept) {
  // The grid: the box of both meshes, 2^39 steps across, fine enough to hold the inputs' single
  // precision positions to within 2^-39 of their size.
  Vec lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  for (const Mesh* m : {a, b})
    for (const Surface* s : m->surf_list)
      for (int v = 0; v < s->CountVertices(); ++v) {
        const Vec p{s->VertexX(v), s->VertexY(v), s->VertexZ(v)};
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
  const double extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  if (!(extent > 0) || !std::isfinite(extent)) return false;
  const Grid grid{lo, std::ldexp(1.0, std::ilogb(extent) + 1 - 38)};

  Solid s[2];
  if (!read_solid(*a, grid, tol.weld, s[0]) || !read_solid(*b, grid, tol.weld, s[1])) return false;

  // The nudge scales the second mesh about the mean of its points, put on a coarse grid of 2^-10
  // of the size, so that a plane through its middle (a sphere's equator in a box's face) stays
  // there rather than be parted from it by a rounding.
  Nudge nudge{{0, 0, 0}, grow_b ? 1 : -1};
  {
    i128 sum[3] = {0, 0, 0};
    for (const I3& q : s[1].grid)
      for (int k = 0; k < 3; ++k) sum[k] += q[std::size_t(k)];
    constexpr std::int64_t kCoarse = std::int64_t(1) << 28;
    for (int k = 0; k < 3; ++k) {
      const double mean = double(sum[k]) / double(s[1].grid.size());
      nudge.middle[std::size_t(k)] = std::llround(mean / double(kCoarse)) * kCoarse;
    }
  }
  // The same nudge with a small size for the shapes of the faces: the scaling by 2^-16, the moves
  // by 2^-34, 2^-40 and 2^-46 of the size, in the order the signs are decided.
  s[0].nudged = s[0].world;
  {
    const Vec middle = grid.back(nudge.middle);
    const double e = std::ldexp(double(nudge.g), -16);
    const Vec move = Vec{std::ldexp(1.0, -34), std::ldexp(1.0, -40), std::ldexp(1.0, -46)} * extent;
    for (const Vec& p : s[1].world) s[1].nudged.push_back(p + (p - middle) * e + move);
  }
  Crossing x(s, nudge, std::ldexp(extent, -13));
  x.segments[0].resize(s[0].tris.size());
  x.segments[1].resize(s[1].tris.size());
  const double pad = tol.box_pad;
  const TriangleTree tree_b(s[1].records, pad);
  std::vector<int> cand;
  for (std::size_t i = 0; i < s[0].tris.size(); ++i) {
    tree_b.Overlapping(BoxOf(s[0].records[i], pad), cand);
    for (int j : cand)
      if (!x.Pair(int(i), j)) return false;
  }

  const TriangleTree tree_a(s[0].records, pad);
  std::sort(x.curve_edges.begin(), x.curve_edges.end());
  bool rough = false;
  std::vector<KeptPiece> out;
  if (assemble(s, x, tree_a, tree_b, keep_a_inside, keep_b_inside, grow_b, tol, false, rough, out) ||
      (rough && assemble(s, x, tree_a, tree_b, keep_a_inside, keep_b_inside, grow_b, tol, true, rough, out) &&
       closes_up(out, keep_b_inside && grow_b ? b : nullptr, tol.weld))) {
    kept.insert(kept.end(), out.begin(), out.end());
    return true;
  }
  return false;
}

namespace {

bool assemble(const Solid (&s)[2], const Crossing& x, const TriangleTree& tree_a, const TriangleTree& tree_b,
              bool keep_a_inside, bool keep_b_inside, bool grow_b, const Tolerances& tol, bool strict, bool& rough,
              std::vector<KeptPiece>& out) {
  out.clear();
  for (int side = 0; side < 2; ++side) {
    std::vector<Piece> pieces;
    std::vector<Vec> at;
    if (!cut_mesh(s[side], side, x, strict, rough, pieces, at)) return false;
    // Regions: pieces joined across edges that are not on the curve.
    const int base = int(s[side].world.size());
    Regions regions(pieces.size());
    std::unordered_map<std::uint64_t, int> owner;
    owner.reserve(pieces.size() * 2);
    for (std::size_t i = 0; i < pieces.size(); ++i)
      for (int k = 0; k < 3; ++k) {
        const int u = pieces[i].v[std::size_t(k)], v = pieces[i].v[std::size_t((k + 1) % 3)];
        const std::uint64_t key = pair_key(std::min(u, v), std::max(u, v));
        if (u >= base && v >= base &&
            std::binary_search(x.curve_edges.begin(), x.curve_edges.end(),
                               pair_key(std::min(u, v) - base, std::max(u, v) - base)))
          continue;
        const auto [it, fresh] = owner.emplace(key, int(i));
        if (!fresh) regions.Join(int(i), it->second);
      }
    // Neighbouring regions across an edge of the curve lie on opposite sides of the other solid.
    // Each set of regions so joined is classified once, from its largest region, so that a
    // sliver between touching solids takes its side from its neighbours, never from a ray.
    std::vector<double> area(pieces.size(), 0);
    std::vector<int> largest(pieces.size(), -1);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const double ar = piece_area(pieces, at, int(i));
      const std::size_t r = std::size_t(regions.Find(int(i)));
      area[r] += ar;
      if (largest[r] < 0 || ar > piece_area(pieces, at, largest[r])) largest[r] = int(i);
    }
    std::vector<std::vector<int>> across(pieces.size());
    {
      std::unordered_map<std::uint64_t, int> first;
      for (std::size_t i = 0; i < pieces.size(); ++i)
        for (int k = 0; k < 3; ++k) {
          const int u = pieces[i].v[std::size_t(k)], v = pieces[i].v[std::size_t((k + 1) % 3)];
          if (u < base || v < base) continue;
          const std::uint64_t key = pair_key(std::min(u, v) - base, std::max(u, v) - base);
          if (!std::binary_search(x.curve_edges.begin(), x.curve_edges.end(), key)) continue;
          const int r = regions.Find(int(i));
          const auto [it, fresh] = first.emplace(key, r);
          if (fresh) continue;
          across[std::size_t(r)].push_back(it->second);
          across[std::size_t(it->second)].push_back(r);
        }
    }
    std::vector<int> order;
    for (std::size_t r = 0; r < pieces.size(); ++r)
      if (largest[r] >= 0) order.push_back(int(r));
    std::sort(order.begin(), order.end(), [&](int p, int q) { return area[std::size_t(p)] > area[std::size_t(q)]; });
    const RaySolid other(s[1 - side].records, side == 0 ? tree_b : tree_a);
    const bool keep_inside = side == 0 ? keep_a_inside : keep_b_inside;
    std::vector<signed char> inside(pieces.size(), -1), keeps(pieces.size(), 0);
    std::vector<int> stack;
    for (const int seed : order) {
      if (inside[std::size_t(seed)] >= 0) continue;
      const Piece& p = pieces[std::size_t(largest[std::size_t(seed)])];
      CSGTriangle probe;
      for (int k = 0; k < 3; ++k) probe.corner[k].p = at[std::size_t(p.v[std::size_t(k)])];
      probe.n = s[side].tris[std::size_t(p.tri)].n;
      // A face in one of the other's faces is where the nudge puts it: the first mesh's inside a
      // grown second solid, the second's inside the first where it moved towards it.
      switch (other.Classify(probe, tol)) {
        case Side::kInside: inside[std::size_t(seed)] = 1; break;
        case Side::kOutside: inside[std::size_t(seed)] = 0; break;
        case Side::kCoplanarSame: inside[std::size_t(seed)] = side == 0 ? grow_b : !grow_b; break;
        case Side::kCoplanarOpposite: inside[std::size_t(seed)] = grow_b; break;
      }
      stack.assign(1, seed);
      while (!stack.empty()) {
        const int r = stack.back();
        stack.pop_back();
        for (const int n : across[std::size_t(r)]) {
          const auto want = static_cast<signed char>(1 - inside[std::size_t(r)]);
          if (inside[std::size_t(n)] < 0) {
            inside[std::size_t(n)] = want;
            stack.push_back(n);
          } else if (inside[std::size_t(n)] != want) {
            return false;
          }
        }
      }
    }
    for (const int r : order) keeps[std::size_t(r)] = (inside[std::size_t(r)] == 1) == keep_inside;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (!keeps[std::size_t(regions.Find(int(i)))]) continue;
      const Solid::Tri& t = s[side].tris[std::size_t(pieces[i].tri)];
      KeptPiece k{s[side].mesh, t.surface, {}, t.n};
      for (int c = 0; c < 3; ++c) k.corner[c] = corner_at(t, at[std::size_t(pieces[i].v[std::size_t(c)])]);
      // Surfaces hold single precision: a point of the curve that rounds onto a neighbour makes
      // its piece a line, which goes; its neighbours then meet across the joined points.
      if (same_point(k.corner[0].p, k.corner[1].p) || same_point(k.corner[1].p, k.corner[2].p) ||
          same_point(k.corner[2].p, k.corner[0].p))
        continue;
      out.push_back(k);
    }
  }
  return true;
}

}  // namespace

}  // namespace csg
