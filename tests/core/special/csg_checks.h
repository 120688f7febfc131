// Checks on the solids constructive solid geometry makes, worked out from the triangles alone:
// closure, enclosed volume and whether a point lies inside; and the inputs' shapes, analytically.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"

namespace csgtest {

using V3 = std::array<double, 3>;
using Tri = std::array<V3, 3>;

// Every triangle of every surface of the mesh, corners in the order AddTriangle was given them,
// positions as the mesh holds them (the results of the operation stand at the origin).
inline std::vector<Tri> triangles_of(const Mesh& m) {
  std::vector<Tri> out;
  for (const Surface* s : m.surf_list)
    for (int t = 0; t < s->CountTriangles(); ++t) {
      Tri tri;
      for (int k = 0; k < 3; ++k) {
        const int v = s->TriangleVertex(t, k);
        tri[std::size_t(k)] = {s->VertexX(v), s->VertexY(v), s->VertexZ(v)};
      }
      out.push_back(tri);
    }
  return out;
}

// The number of edges, after joining corners at equal positions, that are not met exactly once in
// each direction: 0 for a closed surface whose faces all turn the same way.
inline int unmatched_edges(const std::vector<Tri>& tris) {
  std::map<std::tuple<double, double, double>, int> ids;
  auto id = [&](const V3& p) {
    auto key = std::make_tuple(p[0], p[1], p[2]);
    auto it = ids.find(key);
    if (it != ids.end()) return it->second;
    const int n = int(ids.size());
    ids[key] = n;
    return n;
  };
  std::map<std::pair<int, int>, int> directed;
  for (const Tri& t : tris)
    for (int k = 0; k < 3; ++k) ++directed[{id(t[std::size_t(k)]), id(t[std::size_t((k + 1) % 3)])}];
  int bad = 0;
  for (const auto& [edge, count] : directed) {
    auto back = directed.find({edge.second, edge.first});
    if (count != 1 || back == directed.end() || back->second != 1) ++bad;
  }
  return bad;
}

// The number of edges met more often in one direction than in the other: 0 for a surface that
// encloses its solid without a gap, even where two parts of it meet along an edge.
inline int unbalanced_edges(const std::vector<Tri>& tris) {
  std::map<std::pair<V3, V3>, int> directed;
  for (const Tri& t : tris)
    for (int k = 0; k < 3; ++k) ++directed[{t[std::size_t(k)], t[std::size_t((k + 1) % 3)]}];
  int bad = 0;
  for (const auto& [edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    if (back == directed.end() || back->second != count) ++bad;
  }
  return bad;
}

// The enclosed volume by the divergence theorem; positive when the faces turn outwards.
inline double volume(const std::vector<Tri>& tris) {
  double v = 0;
  for (const Tri& t : tris) {
    const V3 &a = t[0], &b = t[1], &c = t[2];
    v += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return v / 6;
}

// A sphere of radius 1 whose triangles share their corners, so that it is closed to the last bit
// wherever it stands: `rings` bands from pole to pole and `sides` around, 2 sides (rings - 1)
// triangles, turned outwards.
inline Mesh* indexed_sphere(int sides, int rings) {
  constexpr double kPi = 3.14159265358979323846;
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  const int north = s->AddVertex(0, 1, 0, 0, 0, 0);
  for (int r = 1; r < rings; ++r) {
    const double t = kPi * r / rings;
    for (int k = 0; k < sides; ++k) {
      const double p = 2 * kPi * k / sides;
      s->AddVertex(float(std::sin(t) * std::cos(p)), float(std::cos(t)), float(std::sin(t) * std::sin(p)), 0, 0, 0);
    }
  }
  const int south = s->AddVertex(0, -1, 0, 0, 0, 0);
  auto at = [&](int r, int k) { return 1 + (r - 1) * sides + (k % sides); };
  for (int k = 0; k < sides; ++k) {
    s->AddTriangle(north, at(1, k + 1), at(1, k));
    s->AddTriangle(south, at(rings - 1, k), at(rings - 1, k + 1));
    for (int r = 1; r < rings - 1; ++r) {
      s->AddTriangle(at(r, k), at(r, k + 1), at(r + 1, k));
      s->AddTriangle(at(r, k + 1), at(r + 1, k + 1), at(r + 1, k));
    }
  }
  return m;
}

// Inside by the parity of the faces a ray from p crosses, in a direction no test shape is
// aligned with.
inline bool encloses(const std::vector<Tri>& tris, const V3& p) {
  const V3 dir = {0.5773, 0.6123, 0.5401};
  int crossings = 0;
  for (const Tri& t : tris) {
    const V3 e1 = {t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
    const V3 e2 = {t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
    const V3 pv = {dir[1] * e2[2] - dir[2] * e2[1], dir[2] * e2[0] - dir[0] * e2[2], dir[0] * e2[1] - dir[1] * e2[0]};
    const double det = e1[0] * pv[0] + e1[1] * pv[1] + e1[2] * pv[2];
    if (std::fabs(det) < 1e-12) continue;
    const V3 tv = {p[0] - t[0][0], p[1] - t[0][1], p[2] - t[0][2]};
    const double u = (tv[0] * pv[0] + tv[1] * pv[1] + tv[2] * pv[2]) / det;
    if (u < 0 || u > 1) continue;
    const V3 qv = {tv[1] * e1[2] - tv[2] * e1[1], tv[2] * e1[0] - tv[0] * e1[2], tv[0] * e1[1] - tv[1] * e1[0]};
    const double v = (dir[0] * qv[0] + dir[1] * qv[1] + dir[2] * qv[2]) / det;
    if (v < 0 || u + v > 1) continue;
    if ((e2[0] * qv[0] + e2[1] * qv[1] + e2[2] * qv[2]) / det > 0) ++crossings;
  }
  return crossings % 2 == 1;
}

enum class Shape { kBox, kSphere, kCylinder };

// One of the primitives, each spanning -1 to 1 on its axes, where it is made.
inline Mesh* primitive(Shape shape, int segments) {
  return shape == Shape::kBox      ? Mesh::CreateCube(nullptr)
         : shape == Shape::kSphere ? Mesh::CreateSphere(segments, nullptr)
                                   : Mesh::CreateCylinder(segments, 1, nullptr);
}

// The mesh's own triangles in world space, as its placement puts them.
inline std::vector<Tri> world_triangles(const Mesh* m) {
  std::vector<Tri> tris = triangles_of(*m);
  for (auto& t : tris)
    for (auto& c : t) {
      Entity::TFormPoint(float(c[0]), float(c[1]), float(c[2]), m, nullptr);
      c = {Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()};
    }
  return tris;
}

// The volume of the intersection of two convex solids, worked out independently of the operation:
// each face of one clipped by every face plane of the other, the pieces making up the boundary of
// the common part, whose volume the divergence theorem gives. A face whose corners lie within the
// other's inner ball is kept whole, one that stays outside its outer ball goes uncut.
class ConvexSolid {
 public:
  using L3 = std::array<long double, 3>;
  explicit ConvexSolid(const std::vector<Tri>& tris) {
    for (const auto& t : tris) {
      Face f;
      for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) f.p[k][c] = t[std::size_t(k)][std::size_t(c)];
      faces_.push_back(f);
      for (int c = 0; c < 3; ++c) centre_[c] += (f.p[0][c] + f.p[1][c] + f.p[2][c]) / (3.0L * tris.size());
    }
    inner_ = 1e300L;
    for (Face& f : faces_) {
      const L3 e1 = sub(f.p[1], f.p[0]), e2 = sub(f.p[2], f.p[0]);
      f.n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      const long double len = std::sqrt(dot(f.n, f.n));
      for (auto& c : f.n) c /= len;
      f.d = dot(f.n, f.p[0]);
      inner_ = std::min(inner_, f.d - dot(f.n, centre_));
      for (const L3& p : f.p) outer_ = std::max(outer_, distance(p, centre_));
    }
  }

  // Six times the volume the parts of this solid's faces inside other bound, with the origin:
  // the common part's once both solids' parts are added. Where faces of the two lie in one plane
  // and face the same way, the common part's boundary there is counted from the solid that keeps
  // its shared faces only.
  long double PartVolume(const ConvexSolid& other, bool keep_shared) const {
    long double v = 0;
    std::vector<L3> poly, next;
    for (const Face& f : faces_) {
      if (!keep_shared) {
        bool shared = false;
        for (const Face& g : other.faces_)
          shared |= dot(f.n, g.n) > 1 - 1e-12L && std::fabs(f.d - g.d) <= 1e-9L * (1 + std::fabs(f.d));
        if (shared) continue;
      }
      poly.assign(f.p, f.p + 3);
      bool inside = true, apart = true;
      for (const L3& p : poly) {
        const long double r = distance(p, other.centre_);
        inside &= r <= other.inner_;
        apart &= r > other.outer_;
      }
      if (apart) {
        // The face's smallest ball is within its corners' reach from the first corner.
        long double reach = 0;
        for (const L3& p : poly) reach = std::max(reach, distance(p, poly[0]));
        if (distance(poly[0], other.centre_) - reach > other.outer_) continue;
      }
      if (!inside)
        for (const Face& g : other.faces_) {
          bool cut = false;
          for (const L3& p : poly) cut |= dot(g.n, p) > g.d;
          if (!cut) continue;
          next.clear();
          for (std::size_t i = 0; i < poly.size(); ++i) {
            const L3& a = poly[i];
            const L3& b = poly[(i + 1) % poly.size()];
            const long double da = dot(g.n, a) - g.d, db = dot(g.n, b) - g.d;
            if (da <= 0) next.push_back(a);
            if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
              const long double t = da / (da - db);
              next.push_back({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t});
            }
          }
          poly.swap(next);
          if (poly.size() < 3) break;
        }
      for (std::size_t i = 1; i + 1 < poly.size(); ++i) v += det(poly[0], poly[i], poly[i + 1]);
    }
    return v;
  }

 private:
  struct Face {
    L3 p[3];
    L3 n;
    long double d;
  };
  static L3 sub(const L3& a, const L3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
  static long double dot(const L3& a, const L3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
  static long double distance(const L3& a, const L3& b) {
    const L3 d = sub(a, b);
    return std::sqrt(dot(d, d));
  }
  static long double det(const L3& a, const L3& b, const L3& c) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  std::vector<Face> faces_;
  L3 centre_{0, 0, 0};
  long double inner_ = 0, outer_ = 0;
};

inline double common_volume(const std::vector<Tri>& a, const std::vector<Tri>& b) {
  const ConvexSolid sa(a), sb(b);
  return double((sa.PartVolume(sb, true) + sb.PartVolume(sa, false)) / 6);
}

}  // namespace csgtest
