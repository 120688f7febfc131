// Triangle-triangle intersection: each triangle's interval on the line where the two planes meet,
// overlapping or not, with a two-dimensional test for triangles that share one plane.
#include "engine/core/collision/tri_tri.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/collision/collision.h"
#include "engine/core/collision/collision_maths.h"

using namespace colmath;

namespace {

constexpr double kEpsilon = 0.000001;

// The signed distances of three corners to the plane of normal n through p, each within the epsilon
// taken as 0. The epsilon is measured against the unnormalised normal only up to unit length: below
// that a tiny triangle would call points far off its plane coplanar with it.
void plane_distances(const Vector& n, const Vector& p, const Vector* c, float d[3]) {
  const float offset = -dot(n, p);
  const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
  const double eps = kEpsilon * std::min(1.0, length);
  for (int i = 0; i < 3; ++i) {
    d[i] = dot(n, c[i]) + offset;
    if (std::fabs(double(d[i])) < eps) d[i] = 0;
  }
}

std::pair<float, float> isect(float a, float b, float c, float da, float db, float dc) {
  return {a + (b - a) * da / (da - db), a + (c - a) * da / (da - dc)};
}

// The interval of a triangle on the line, from its coordinates p on the projection axis and its
// distances d to the other plane; false when all three distances are 0 (the planes are one).
bool interval(const float p[3], const float d[3], std::pair<float, float>& out) {
  if (d[0] * d[1] > 0)
    out = isect(p[2], p[0], p[1], d[2], d[0], d[1]);
  else if (d[0] * d[2] > 0)
    out = isect(p[1], p[0], p[2], d[1], d[0], d[2]);
  else if (d[1] * d[2] > 0 || d[0] != 0)
    out = isect(p[0], p[1], p[2], d[0], d[1], d[2]);
  else if (d[1] != 0)
    out = isect(p[1], p[0], p[2], d[1], d[0], d[2]);
  else if (d[2] != 0)
    out = isect(p[2], p[0], p[1], d[2], d[0], d[1]);
  else
    return false;
  if (out.first > out.second) std::swap(out.first, out.second);
  return true;
}

float coord(const Vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Whether edge (v0, v1) crosses edge (u0, u1) in the kept coordinates i0, i1.
bool edges_cross(const Vector& v0, const Vector& v1, const Vector& u0, const Vector& u1, int i0, int i1) {
  const float ax = coord(v1, i0) - coord(v0, i0), ay = coord(v1, i1) - coord(v0, i1);
  const float bx = coord(u0, i0) - coord(u1, i0), by = coord(u0, i1) - coord(u1, i1);
  const float cx = coord(v0, i0) - coord(u0, i0), cy = coord(v0, i1) - coord(u0, i1);
  const float f = ay * bx - ax * by, g = by * cx - bx * cy;
  if (!((f > 0 && g >= 0 && g <= f) || (f < 0 && g <= 0 && g >= f))) return false;
  const float e = ax * cy - ay * cx;
  return f > 0 ? (e >= 0 && e <= f) : (e <= 0 && e >= f);
}

// Whether p lies inside triangle (a, b, c) in the kept coordinates.
bool point_inside(const Vector& p, const Vector& a, const Vector& b, const Vector& c, int i0, int i1) {
  float d[3];
  const Vector* corner[3] = {&a, &b, &c};
  for (int e = 0; e < 3; ++e) {
    const Vector &s = *corner[e], &t = *corner[(e + 1) % 3];
    const float pa = coord(t, i1) - coord(s, i1), pb = -(coord(t, i0) - coord(s, i0));
    const float pc = -pa * coord(s, i0) - pb * coord(s, i1);
    d[e] = pa * coord(p, i0) + pb * coord(p, i1) + pc;
  }
  return d[0] * d[1] > 0 && d[0] * d[2] > 0;
}

}  // namespace

int IntersectCoplanarTriangles(const Vector& n, const Vector& v0, const Vector& v1, const Vector& v2, const Vector& u0,
                               const Vector& u1, const Vector& u2) {
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  int i0, i1;
  if (ax > ay) {
    if (ax > az) {
      i0 = 1;
      i1 = 2;
    } else {
      i0 = 0;
      i1 = 1;
    }
  } else if (az > ay) {
    i0 = 0;
    i1 = 1;
  } else {
    i0 = 0;
    i1 = 2;
  }
  const Vector v[3] = {v0, v1, v2}, u[3] = {u0, u1, u2};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      if (edges_cross(v[a], v[(a + 1) % 3], u[b], u[(b + 1) % 3], i0, i1)) return 1;
  if (point_inside(v0, u0, u1, u2, i0, i1)) return 1;
  return point_inside(u0, v0, v1, v2, i0, i1) ? 1 : 0;
}

int IntersectTriangles(const Vector& v0, const Vector& v1, const Vector& v2, const Vector& u0, const Vector& u1,
                       const Vector& u2) {
  const Vector v[3] = {v0, v1, v2}, u[3] = {u0, u1, u2};
  const Vector n1 = cross(sub(v1, v0), sub(v2, v0));
  float du[3];
  plane_distances(n1, v0, u, du);
  if (du[0] * du[1] > 0 && du[0] * du[2] > 0) return 0;

  const Vector n2 = cross(sub(u1, u0), sub(u2, u0));
  float dv[3];
  plane_distances(n2, u0, v, dv);
  if (dv[0] * dv[1] > 0 && dv[0] * dv[2] > 0) return 0;

  const Vector line = cross(n1, n2);
  int axis = 0;
  if (std::fabs(line.y) > std::fabs(line.x)) axis = 1;
  if (std::fabs(line.z) > std::fabs(line.x) && std::fabs(line.z) > std::fabs(line.y)) axis = 2;
  const float vp[3] = {coord(v0, axis), coord(v1, axis), coord(v2, axis)};
  const float up[3] = {coord(u0, axis), coord(u1, axis), coord(u2, axis)};

  std::pair<float, float> a, b;
  if (!interval(vp, dv, a)) return IntersectCoplanarTriangles(n1, v0, v1, v2, u0, u1, u2);
  if (!interval(up, du, b)) return IntersectCoplanarTriangles(n1, v0, v1, v2, u0, u1, u2);
  return (a.second < b.first || b.second < a.first) ? 0 : 1;
}

int IntersectTriangles(const float* a0, const float* a1, const float* a2, const float* b0, const float* b1,
                       const float* b2) {
  if (!a0 || !a1 || !a2 || !b0 || !b1 || !b2) return 0;
  auto vec = [](const float* p) { return Vector{p[0], p[1], p[2]}; };
  return IntersectTriangles(vec(a0), vec(a1), vec(a2), vec(b0), vec(b1), vec(b2));
}
