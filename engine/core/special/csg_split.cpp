// Constructive solid geometry: reading a mesh's triangles into records and cutting the records of
// one mesh along the planes of the other's until no piece crosses a triangle of the other.
#include <algorithm>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/special/csg.h"

namespace csg {

namespace {

// Far more pairs of passes than any input has needed; only a guard against a count that never
// settles.
constexpr int kMaxPassPairs = 64;

double length_sq(Vec a) { return dot(a, a); }

// Rounding to a fine power-of-two grid puts a vertex that a transform left a rounding error off a
// plane (a sphere's meridian on a box face) back on it, where the cut is exact.
double snapped(double v, double step) { return std::round(v / step) * step; }

Corner lerp(const Corner& s, const Corner& e, double t) {
  return {s.p + (e.p - s.p) * t, s.u + (e.u - s.u) * t, s.v + (e.v - s.v) * t};
}

// The stretch of the line dir along which triangle t lies in the plane (n, d): false when t stays
// clear of the plane by more than eps.
bool span_on_plane(const CSGTriangle& t, Vec n, double d, Vec dir, double eps, double& lo, double& hi) {
  double dist[3];
  for (int k = 0; k < 3; ++k) dist[k] = dot(n, t.corner[k].p) + d;
  bool any = false;
  auto take = [&](Vec p) {
    const double s = dot(p, dir);
    if (!any) lo = hi = s, any = true;
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  };
  for (int k = 0; k < 3; ++k) {
    const Vec& a = t.corner[k].p;
    const Vec& b = t.corner[(k + 1) % 3].p;
    const double da = dist[k], db = dist[(k + 1) % 3];
    if (std::fabs(da) <= eps) take(a);
    if ((da < -eps && db > eps) || (da > eps && db < -eps)) take(a + (b - a) * (da / (da - db)));
  }
  return any;
}

}  // namespace

// Two triangles meet when the stretches along which each lies in the other's plane overlap. Faces
// in one plane are never cut by each other, so they count as apart.
bool TrianglesMeet(const CSGTriangle& p, const CSGTriangle& r, const Tolerances& tol) {
  const Vec dir = cross(p.n, r.n);
  const double len = length(dir);
  if (!(len > 1e-9)) return false;
  const Vec unit = dir * (1.0 / len);
  double p_lo, p_hi, r_lo, r_hi;
  if (!span_on_plane(p, r.n, r.d, unit, tol.crossing, p_lo, p_hi)) return false;
  if (!span_on_plane(r, p.n, p.d, unit, tol.crossing, r_lo, r_hi)) return false;
  return p_lo <= r_hi + tol.box_pad && r_lo <= p_hi + tol.box_pad;
}

Tolerances Tolerances::ForSize(double size) {
  if (!(size > 0) || !std::isfinite(size)) size = 1;
  Tolerances t{};
  t.min_height = 1e-6 * size;
  t.min_side_sq = t.min_height * t.min_height;
  t.crossing = 1e-7 * size;
  t.box_pad = 1e-5 * size;
  t.coplanar = 1e-5 * size;
  t.weld = 1e-5 * size;
  t.snap = std::ldexp(1.0, std::ilogb(size) - 20);
  return t;
}

// The cross-product form rather than Heron's: the same height, without the square root of a
// rounded-negative radicand that makes a near-collinear triangle's height NaN.
double TriangleHeight(Vec p0, Vec p1, Vec p2) {
  const double base = length(p1 - p0);
  if (!(base > 0)) return 0;
  return length(cross(p1 - p0, p2 - p0)) / base;
}

bool NewCSGPiece(TriangleList& list, const Tolerances& tol, const Mesh* mesh, Surface* surface, const Corner& c0,
                 const Corner& c1, const Corner& c2, int mark) {
  const double h = TriangleHeight(c0.p, c1.p, c2.p);
  if (!(h >= tol.min_height)) return false;  // NaN corners are refused too
  if (length_sq(c1.p - c0.p) < tol.min_side_sq || length_sq(c2.p - c1.p) < tol.min_side_sq ||
      length_sq(c0.p - c2.p) < tol.min_side_sq)
    return false;
  const Vec n = cross(c1.p - c0.p, c2.p - c1.p);
  const double len = length(n);
  if (!(len > 0)) return false;
  CSGTriangle t;
  t.mesh = mesh;
  t.surface = surface;
  t.corner[0] = c0;
  t.corner[1] = c1;
  t.corner[2] = c2;
  t.n = n * (1.0 / len);
  t.d = -dot(t.n, c0.p);
  t.pass_mark = mark;
  list.push_back(t);
  return true;
}

void AddCSGTriangles(TriangleList& list, const Tolerances& tol, const Mesh& mesh) {
  for (Surface* s : mesh.surf_list) {
    for (int tri = 0; tri < s->CountTriangles(); ++tri) {
      if (!s->TriangleWithin(tri)) continue;  // it names a vertex the surface lacks
      Corner c[3];
      for (int k = 0; k < 3; ++k) {
        const int v = s->TriangleVertex(tri, k);
        c[k].p = {snapped(s->VertexX(v), tol.snap), snapped(s->VertexY(v), tol.snap), snapped(s->VertexZ(v), tol.snap)};
        c[k].u = s->VertexU(v, 0);
        c[k].v = s->VertexV(v, 0);
      }
      NewCSGPiece(list, tol, &mesh, s, c[0], c[1], c[2], 0);
    }
  }
}

// Padded on every side rather than widened from the minimum, so that a flat triangle's box is
// not moved off its own plane.
bool BoxesOverlap(const CSGTriangle& a, const CSGTriangle& b, double pad) {
  return BoxOf(a, pad).Overlaps(BoxOf(b, pad));
}

bool Split(const CSGTriangle& p, const CSGTriangle& r, bool create, int mark, TriangleList& list,
           const Tolerances& tol) {
  bool crosses[3] = {false, false, false};
  Corner at[3];
  for (int k = 0; k < 3; ++k) {
    const Corner& s = p.corner[k];
    const Corner& e = p.corner[(k + 1) % 3];
    const double den = dot(r.n, e.p - s.p);
    if (std::fabs(den) < tol.crossing) continue;
    const double t = -(dot(r.n, s.p) + r.d) / den;
    if (t < 0 || t > 1) continue;
    crosses[k] = true;
    at[k] = lerp(s, e, t);
  }
  if (!crosses[0] && !crosses[1] && !crosses[2]) return false;
  if (!create) return true;

  const Corner &p0 = p.corner[0], &p1 = p.corner[1], &p2 = p.corner[2];
  const Corner &i0 = at[0], &i1 = at[1], &i2 = at[2];
  auto piece = [&](const Corner& a, const Corner& b, const Corner& c) {
    NewCSGPiece(list, tol, p.mesh, p.surface, a, b, c, mark);
  };
  auto edges01 = [&] { piece(p0, i0, i1); piece(p0, i1, p2); piece(i0, p1, i1); };
  auto edges12 = [&] { piece(p0, p1, i2); piece(i2, p1, i1); piece(i2, i1, p2); };
  auto edges02 = [&] { piece(p0, i0, i2); piece(i0, p1, i2); piece(i2, p1, p2); };

  if (crosses[0] && crosses[1] && crosses[2]) {
    // The plane runs through a corner: cut as for the two edges away from the nearest corner.
    const double d0 = std::min(length(p0.p - i0.p), length(p0.p - i1.p));
    const double d1 = std::min(length(p1.p - i1.p), length(p1.p - i2.p));
    const double d2 = std::min(length(p2.p - i2.p), length(p2.p - i0.p));
    if (d2 > d0 && d2 > d1)
      edges12();
    else if (d0 >= d1 && d0 >= d2)
      edges02();
    else
      edges01();
  } else if (crosses[0] && crosses[1]) {
    edges01();
  } else if (crosses[1] && crosses[2]) {
    edges12();
  } else if (crosses[0] && crosses[2]) {
    edges02();
  } else if (crosses[0]) {
    piece(p0, i0, p2); piece(i0, p1, p2);
  } else if (crosses[1]) {
    piece(p1, i1, p0); piece(i1, p2, p0);
  } else {
    piece(p2, i2, p1); piece(i2, p0, p1);
  }
  return true;
}

void SplitByCutters(const CSGTriangle& t, const TriangleList& others, const std::vector<int>& cutters,
                    const Tolerances& tol, TriangleList& out) {
  // Every piece lies inside its triangle, so a record whose box misses the triangle's cuts none
  // of its pieces: only the triangle's own cutters take part, numbered in their order.
  TriangleList pieces{t}, next;
  auto pass = [&] {
    for (CSGTriangle& p : pieces) p.pass_mark = 0;
    for (std::size_t c = 0; c < cutters.size(); ++c) {
      const CSGTriangle& r = others[std::size_t(cutters[c])];
      const int mark = int(c) + 1;
      next.clear();
      for (const CSGTriangle& p : pieces) {
        if (p.pass_mark >= mark || !BoxesOverlap(p, r, tol.box_pad) || !Split(p, r, false, mark, next, tol) ||
            !Split(r, p, false, mark, next, tol) || !TrianglesMeet(p, r, tol)) {
          next.push_back(p);
          continue;
        }
        Split(p, r, true, mark, next, tol);
      }
      pieces.swap(next);
    }
  };
  for (int pair = 0; pair < kMaxPassPairs; ++pair) {
    const std::size_t before = pieces.size();
    pass();
    pass();
    if (pieces.size() == before) break;
  }
  out.insert(out.end(), pieces.begin(), pieces.end());
}

}  // namespace csg
