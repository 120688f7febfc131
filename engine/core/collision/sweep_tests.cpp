// The swept-sphere tests of one hit record: against a sphere, a triangle (face, edges, corners)
// and a box, and the acceptance rule that closes each of them.
//
// Every rejection is written as "accept only when", so that a NaN from degenerate input is
// rejected instead of passing every "reject when" comparison.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/collision_maths.h"

using namespace colmath;

namespace {

constexpr float kBehind = 0.001f;  // how far behind a plane a sweep may start and still be hit
// How far outside an edge, relative to the size of the coordinates involved, a point still counts
// as on it: a point on an edge or corner that triangles share must fall inside at least one of
// them, however the rounding of each went.
constexpr float kEdgeRounding = 4e-6f;

// The smaller root of a t^2 + b t + c = 0; false without a real root or with a = 0.
bool smaller_root(float a, float b, float c, float& t) {
  if (!(a > 0)) return false;
  const float d = b * b - 4 * a * c;
  if (!(d >= 0)) return false;
  t = (-b - std::sqrt(d)) / (2 * a);
  return std::isfinite(t);
}

// The unit normal of the plane through three corners, or zero for a triangle too thin to have a
// reliable one (its cross product vanishes against its edge lengths).
Vector face_normal(const Vector& p0, const Vector& p1, const Vector& p2) {
  const Vector e1 = sub(p1, p0), e2 = sub(p2, p0);
  const Vector c = cross(e1, e2);
  const double cc = double(c.x) * c.x + double(c.y) * c.y + double(c.z) * c.z;
  const double ee = double(dot(e1, e1)) * double(dot(e2, e2));
  if (!(cc > 1e-12 * ee)) return {0, 0, 0};
  return normalised(c);
}

// The inward normal of the plane standing on the edge from a to b, parallel to n.
Vector edge_plane_normal(const Vector& a, const Vector& b, const Vector& n) {
  return normalised(cross(sub(add(a, n), b), n));
}

float magnitude(const Vector& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// Whether p lies on the inner side of the plane standing on the edge from a, with normal en (which
// is at right angles to the face normal, so the plane also passes through a): within slack of it
// counts.
bool inside_edge(const Vector& a, const Vector& en, const Vector& p, float slack) {
  return dot(en, sub(p, a)) >= -slack;
}

// The slack of the edge tests of a face with the given corners, met at p by the line.
float edge_slack(const Line& line, const Vector& p, std::initializer_list<Vector> corners) {
  float m = std::max({magnitude(p), magnitude(origin(line)), magnitude(at(line, 1))});
  for (const Vector& c : corners) m = std::max(m, magnitude(c));
  return kEdgeRounding * m;
}

}  // namespace

int Collision::Accept(const Line& line, float t, const Vector& n) {
  const float nd = dot(n, direction(line));
  if (!(t <= time)) return 0;
  if (!(nd < 0)) return 0;
  if (!(-t * nd >= -kBehind)) return 0;
  time = t;
  nx = n.x;
  ny = n.y;
  nz = n.z;
  // A tree sets these after a triangle hit; any other hit must not keep an earlier triangle's.
  surface = 0;
  triangle = 0;
  return 1;
}

int Collision::SphereCollide(const Line& line, float radius, const Vector& centre, float other_radius) {
  const Vector d = direction(line), e = sub(origin(line), centre);
  const float reach = radius + other_radius;
  float t;
  if (!smaller_root(dot(d, d), 2 * dot(d, e), dot(e, e) - reach * reach, t)) return 0;
  return Accept(line, t, normalised(sub(at(line, t), centre)));
}

int Collision::EdgeTest(const Vector& p0, const Vector& p1, const Vector& pn, const Vector& en, const Line& line,
                        float radius) {
  const Vector u = normalised(sub(p1, p0));
  const Vector w = sub(origin(line), p0), d = direction(line);
  const float k0 = dot(w, en), h0 = dot(w, u), m0 = dot(w, pn);
  const float kd = dot(d, en), hd = dot(d, u), md = dot(d, pn);

  float t;
  if (!smaller_root(kd * kd + md * md, 2 * (kd * k0 + md * m0), k0 * k0 + m0 * m0 - radius * radius, t)) return 0;
  if (!(t <= time)) return 0;
  const Vector edge = sub(p1, p0);
  const float h = h0 + hd * t;
  if (!(h <= std::sqrt(dot(edge, edge)))) return 0;  // the end corner belongs to the next edge

  Vector n;
  if (h >= 0) {
    n = add(mul(en, k0 + kd * t), mul(pn, m0 + md * t));
  } else {
    if (!smaller_root(kd * kd + hd * hd + md * md, 2 * (hd * h0 + kd * k0 + md * m0),
                      h0 * h0 + k0 * k0 + m0 * m0 - radius * radius, t))
      return 0;
    if (!(t <= time)) return 0;
    n = add(add(mul(en, k0 + kd * t), mul(u, h0 + hd * t)), mul(pn, m0 + md * t));
  }
  return Accept(line, t, normalised(n));
}

int Collision::TriangleCollide(const Line& line, float radius, const Vector& p0, const Vector& p1, const Vector& p2) {
  const Vector n = face_normal(p0, p1, p2);
  const float nd = dot(n, direction(line));
  if (!(nd < 0)) return 0;  // also a degenerate triangle, whose normal is zero
  const float t = (dot(n, p0) + radius - dot(n, origin(line))) / nd;
  if (!(t <= time)) return 0;

  const Vector e0 = edge_plane_normal(p0, p1, n), e1 = edge_plane_normal(p1, p2, n), e2 = edge_plane_normal(p2, p0, n);
  const Vector p = at(line, t);
  const float slack = edge_slack(line, p, {p0, p1, p2});
  if (inside_edge(p0, e0, p, slack) && inside_edge(p1, e1, p, slack) && inside_edge(p2, e2, p, slack)) {
    if (!(-t * nd >= -kBehind)) return 0;
    return Accept(line, t, n);
  }
  if (!(radius > 0)) return 0;
  int hit = EdgeTest(p0, p1, n, e0, line, radius);
  hit |= EdgeTest(p1, p2, n, e1, line, radius);
  hit |= EdgeTest(p2, p0, n, e2, line, radius);
  return hit;
}

int Collision::BoxCollide(const Line& line, float radius, const Vector& lo, const Vector& hi) {
  static constexpr int kFaces[6][4] = {{2, 3, 1, 0}, {3, 7, 5, 1}, {7, 6, 4, 5},
                                       {6, 2, 0, 4}, {6, 7, 3, 2}, {0, 1, 5, 4}};
  auto corner = [&](int c) -> Vector {
    return {(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z};
  };
  int hit = 0;
  for (const auto& face : kFaces) {
    const Vector p[4] = {corner(face[0]), corner(face[1]), corner(face[2]), corner(face[3])};
    const Vector n = normalised(cross(sub(p[1], p[0]), sub(p[2], p[0])));
    const float nd = dot(n, direction(line));
    if (!(nd < 0)) continue;
    const float t = (dot(n, p[0]) + radius - dot(n, origin(line))) / nd;
    // A face reached later than the hit held cannot be touched earlier; the other faces still
    // count, and a face accepted before stays reported.
    if (!(t <= time)) continue;

    Vector en[4];
    bool inside = true;
    const Vector q = at(line, t);
    const float slack = edge_slack(line, q, {p[0], p[1], p[2], p[3]});
    for (int e = 0; e < 4; ++e) {
      en[e] = edge_plane_normal(p[e], p[(e + 1) % 4], n);
      if (!inside_edge(p[e], en[e], q, slack)) inside = false;
    }
    if (inside) {
      if (-t * nd >= -kBehind) hit |= Accept(line, t, n);
    } else if (radius > 0) {
      for (int e = 0; e < 4; ++e) hit |= EdgeTest(p[e], p[(e + 1) % 4], n, en[e], line, radius);
    }
  }
  return hit;
}
