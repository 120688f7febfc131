// The swept-sphere tests against references worked out here in double precision: closed-form
// sphere contact, and the first time a moving sphere comes within its radius of a triangle or a
// box, found by searching the (convex) distance along the sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/collision/collision_core.h"
#include "tests/core/collision/collision_test_support.h"

namespace {

using coltest::D3;
using coltest::d3;
using coltest::vec;

Line line_of(D3 o, D3 d) {
  return Line{float(o.x), float(o.y), float(o.z), float(d.x), float(d.y), float(d.z)};
}

D3 closest_on_triangle(D3 p, D3 a, D3 b, D3 c) {
  const D3 ab = b - a, ac = c - a, ap = p - a;
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const D3 bp = p - b;
  const double d3v = dot(ab, bp), d4 = dot(ac, bp);
  if (d3v >= 0 && d4 <= d3v) return b;
  const double vc = d1 * d4 - d3v * d2;
  if (vc <= 0 && d1 >= 0 && d3v <= 0) return a + ab * (d1 / (d1 - d3v));
  const D3 cp = p - c;
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const double va = d3v * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3v) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3v) / ((d4 - d3v) + (d5 - d6)));
  const double denom = 1 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

D3 closest_on_segment(D3 p, D3 a, D3 b) {
  const D3 ab = b - a;
  return a + ab * std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
}

struct Contact {
  bool skip = false;  // too close to tangent for either side to be sure
  bool hit = false;
  double t = 0;
  D3 n;
};

// The first time in [0, 1] at which the centre o + t d comes within r of the shape whose closest
// point is given; the distance is convex in t, so a ternary search finds its minimum and a
// bisection the first crossing before it.
Contact first_contact(D3 o, D3 d, double r, const std::function<D3(D3)>& closest) {
  auto dist = [&](double t) {
    const D3 c = o + d * t;
    return length(c - closest(c));
  };
  double lo = 0, hi = 1;
  for (int i = 0; i < 200; ++i) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    (dist(m1) < dist(m2) ? hi : lo) = (dist(m1) < dist(m2) ? m2 : m1);
  }
  const double tmin = (lo + hi) / 2, fmin = dist(tmin);
  Contact out;
  if (std::fabs(fmin - r) < 1e-3) {
    out.skip = true;
    return out;
  }
  if (fmin > r) return out;
  lo = 0;
  hi = tmin;
  for (int i = 0; i < 200; ++i) {
    const double m = (lo + hi) / 2;
    (dist(m) > r ? lo : hi) = m;
  }
  out.hit = true;
  out.t = (lo + hi) / 2;
  const D3 c = o + d * out.t;
  const D3 to = c - closest(c);
  out.n = to * (1 / length(to));
  return out;
}

D3 random_point(std::mt19937& rng, double half) {
  std::uniform_real_distribution<double> u(-half, half);
  return {u(rng), u(rng), u(rng)};
}

struct Tolerance {
  double t = 1e-4, n = 1e-3;
};

// How far the float sweep's distances may be off in a case whose coordinates reach `size`: a
// contact's quadratic takes the radius's square from squared distances of that size, so what is
// left of a distance near the radius is good only to about eps size^2 / r.
double distance_rounding(double size, double r) { return 8 * std::numeric_limits<float>::epsilon() * size * size / r; }

// What a float sweep of radius r > 0 can be held to at the reference contact, given the closest
// point of every feature of the shape (face, edge, corner) at that moment. The time is good to the
// rounding over the speed of approach. The normal is that of the nearest feature; but where a
// further feature (an edge beside a face, a corner at the end of an edge) comes within the rounding
// of the radius, which of them is touched first is below float resolution, and the normal of
// either may come out: the tolerance widens to the angle between them.
Tolerance contact_tolerance(const Contact& want, D3 o, D3 d, double r, double size,
                            const std::function<std::vector<D3>(D3)>& features) {
  Tolerance tol;
  const double rounding = distance_rounding(size, r), approach = -dot(d, want.n);
  tol.t += rounding / approach;
  const D3 c = o + d * want.t;
  for (const D3& p : features(c)) {
    const double gap = length(c - p);
    if (gap > r + rounding) continue;
    const D3 apart = (c - p) * (1 / gap) - want.n;
    tol.n = std::max(tol.n, 1e-3 + std::max({std::fabs(apart.x), std::fabs(apart.y), std::fabs(apart.z)}));
  }
  return tol;
}

double size_of(std::initializer_list<D3> points) {
  double m = 0;
  for (const D3& p : points) m = std::max(m, length(p));
  return m;
}

void expect_contact(const Collision& hit, int accepted, const Contact& want, const Tolerance& tol, const char* what,
                    int n) {
  ASSERT_EQ(accepted, want.hit ? 1 : 0) << what << " case " << n;
  if (!want.hit) {
    EXPECT_EQ(hit.time, 1) << what << " case " << n;
    return;
  }
  EXPECT_NEAR(hit.time, want.t, tol.t) << what << " case " << n;
  EXPECT_NEAR(hit.nx, want.n.x, tol.n) << what << " case " << n;
  EXPECT_NEAR(hit.ny, want.n.y, tol.n) << what << " case " << n;
  EXPECT_NEAR(hit.nz, want.n.z, tol.n) << what << " case " << n;
}

struct SphereCase {
  const char* name;
  D3 o, d;
  double r, other;
  bool hit;
};

const SphereCase kSpheres[] = {
    {"head-on", {5, 0, 0}, {-8, 0, 0}, 0.5, 1.0, true},
    {"off-centre", {5, 1.2, 0.3}, {-8, 0, 0}, 0.5, 1.0, true},
    {"grazing", {5, 1.4999, 0}, {-8, 0, 0}, 0.5, 1.0, true},
    {"miss", {5, 1.6, 0}, {-8, 0, 0}, 0.5, 1.0, false},
    {"moving away", {5, 0, 0}, {8, 0, 0}, 0.5, 1.0, false},
    {"too short", {5, 0, 0}, {-3, 0, 0}, 0.5, 1.0, false},
    {"no direction", {5, 0, 0}, {0, 0, 0}, 0.5, 1.0, false},
    {"starts 0.0005 inside", {1.4995, 0, 0}, {-1, 0, 0}, 0.5, 1.0, true},
    {"starts 0.01 inside", {1.49, 0, 0}, {-1, 0, 0}, 0.5, 1.0, false},
    {"point against point", {5, 0, 0}, {-8, 0, 0}, 0.0, 0.0, false},
};

TEST(SweepSphere, MatchesTheClosedFormContact) {
  coltest::KeepResults keep;
  for (const SphereCase& c : kSpheres) {
    Collision hit;
    const int got = hit.SphereCollide(line_of(c.o, c.d), float(c.r), Vector{0, 0, 0}, float(c.other));
    ASSERT_EQ(got, c.hit ? 1 : 0) << c.name;
    if (!c.hit) {
      EXPECT_EQ(hit.time, 1) << c.name;
      continue;
    }
    // |o + t d| = r + R, the smaller root.
    const double a = dot(c.d, c.d), b = 2 * dot(c.d, c.o), k = dot(c.o, c.o) - (c.r + c.other) * (c.r + c.other);
    const double t = (-b - std::sqrt(b * b - 4 * a * k)) / (2 * a);
    const D3 n = (c.o + c.d * t) * (1 / (c.r + c.other));
    EXPECT_NEAR(hit.time, t, 1e-5) << c.name;
    EXPECT_NEAR(hit.nx, n.x, 1e-4) << c.name;
    EXPECT_NEAR(hit.ny, n.y, 1e-4) << c.name;
    EXPECT_NEAR(hit.nz, n.z, 1e-4) << c.name;
  }
}

struct AcceptCase {
  const char* name;
  float held, t;
  Vector n;
  bool accepted;
};

// The sweep moves down by 1: n . d = -ny.
const AcceptCase kAccepts[] = {
    {"ahead, against the normal", 1, 0.5f, {0, 1, 0}, true},
    {"as late as the hit held", 0.5f, 0.5f, {0, 1, 0}, true},
    {"later than the hit held", 0.5f, 0.6f, {0, 1, 0}, false},
    {"0.0009 behind", 1, -0.0009f, {0, 1, 0}, true},
    {"0.0011 behind", 1, -0.0011f, {0, 1, 0}, false},
    {"along the plane", 1, 0.5f, {1, 0, 0}, false},
    {"with the normal", 1, 0.5f, {0, -1, 0}, false},
    {"time not a number", 1, std::numeric_limits<float>::quiet_NaN(), {0, 1, 0}, false},
    {"normal not a number", 1, 0.5f, {0, std::numeric_limits<float>::quiet_NaN(), 0}, false},
};

TEST(SweepAccept, TakesOnlyEarlierHitsAgainstTheNormal) {
  const Line down{0, 0, 0, 0, -1, 0};
  for (const AcceptCase& c : kAccepts) {
    Collision hit;
    hit.time = c.held;
    hit.surface = 4;
    hit.triangle = 7;
    ASSERT_EQ(hit.Accept(down, c.t, c.n), c.accepted ? 1 : 0) << c.name;
    if (c.accepted) {
      EXPECT_EQ(hit.time, c.t) << c.name;
      EXPECT_EQ(hit.ny, c.n.y) << c.name;
      EXPECT_EQ(hit.surface, 0) << c.name;  // no triangle of an earlier hit stays with this one
      EXPECT_EQ(hit.triangle, 0) << c.name;
    } else {
      EXPECT_EQ(hit.time, c.held) << c.name;
      EXPECT_EQ(hit.surface, 4) << c.name;
    }
  }
}

TEST(SweepTriangle, FirstContactMatchesTheDistanceReference) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> unit(0, 1);
  int hits = 0, misses = 0, edge_or_corner = 0;
  for (int n = 0; n < 10000; ++n) {
    const D3 a = random_point(rng, 1), b = random_point(rng, 1), c = random_point(rng, 1);
    const D3 cr = cross(b - a, c - a);
    if (length(cr) < 0.2) continue;  // a usable area
    const D3 fn = cr * (1 / length(cr));
    const double r = n % 5 == 0 ? 0 : 0.05 + 0.5 * unit(rng);
    const D3 o = random_point(rng, 3);
    if (dot(fn, o - a) <= 0) continue;  // starts in front
    auto closest = [&](D3 p) { return closest_on_triangle(p, a, b, c); };
    if (length(o - closest(o)) < r + 0.01) continue;
    const D3 aim = (a + b + c) * (1.0 / 3) + random_point(rng, 1.5);
    const D3 d = (aim - o) * (0.8 + 1.2 * unit(rng));

    Collision hit;
    const int got = hit.TriangleCollide(line_of(o, d), float(r), vec(a), vec(b), vec(c));
    if (dot(fn, d) >= 0) {  // a back face is never hit
      EXPECT_EQ(got, 0) << "case " << n;
      continue;
    }
    Contact want;
    Tolerance tol;
    if (r == 0) {
      // A point meets the face only: where the line crosses the plane, inside the triangle.
      const double t = dot(fn, a - o) / dot(fn, d);
      const D3 p = o + d * t;
      const double bary_slack = length(p - closest(p));
      const double edge_gap = std::min({length(cross(b - a, p - a)) / length(b - a),
                                        length(cross(c - b, p - b)) / length(c - b),
                                        length(cross(a - c, p - c)) / length(a - c)});
      if (std::fabs(t - 1) < 1e-4 || edge_gap < 1e-4) continue;
      want.hit = t <= 1 && bary_slack < 1e-12;
      want.t = t;
      want.n = fn;
    } else {
      want = first_contact(o, d, r, closest);
      if (want.skip || (want.hit && want.t > 1 - 1e-4)) continue;
      if (want.hit && std::fabs(dot(want.n, fn) - 1) > 1e-6) ++edge_or_corner;
      if (want.hit) {
        auto features = [&](D3 p) {
          std::vector<D3> out{closest_on_segment(p, a, b), closest_on_segment(p, b, c), closest_on_segment(p, c, a)};
          const D3 on_plane = p - fn * dot(fn, p - a);
          if (length(on_plane - closest(on_plane)) < 1e-12) out.push_back(on_plane);
          return out;
        };
        tol = contact_tolerance(want, o, d, r, size_of({o, o + d, a, b, c}), features);
      }
    }
    expect_contact(hit, got, want, tol, "triangle", n);
    (want.hit ? hits : misses) += 1;
    if (::testing::Test::HasFailure()) return;
  }
  // The seeded cases must reach every part of the test, not only the easy misses.
  EXPECT_GT(hits, 400);
  EXPECT_GT(misses, 200);
  EXPECT_GT(edge_or_corner, 100);
}

// An orthonormal turn from a random unit quaternion.
Matrix3 random_rotation(std::mt19937& rng) {
  std::normal_distribution<double> g(0, 1);
  double w = g(rng), x = g(rng), y = g(rng), z = g(rng);
  const double s = 1 / std::sqrt(w * w + x * x + y * y + z * z);
  w *= s, x *= s, y *= s, z *= s;
  Matrix3 m;
  m.i = vec({1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)});
  m.j = vec({2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)});
  m.k = vec({2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)});
  return m;
}

TEST(SweepBox, FirstContactMatchesTheDistanceReference) {
  coltest::KeepResults keep;
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> unit(0, 1);
  int hits = 0, misses = 0;
  for (int n = 0; n < 3000; ++n) {
    Transform tf;
    tf.m = random_rotation(rng);
    tf.pos = vec(random_point(rng, 1));
    const D3 lo{-0.2 - unit(rng), -0.2 - unit(rng), -0.2 - unit(rng)};
    const D3 hi{0.2 + unit(rng), 0.2 + unit(rng), 0.2 + unit(rng)};
    const D3 i = d3(tf.m.i), j = d3(tf.m.j), k = d3(tf.m.k), pos = d3(tf.pos);
    auto closest = [&](D3 p) {
      const D3 w = p - pos;
      const D3 l{std::clamp(dot(w, i), lo.x, hi.x), std::clamp(dot(w, j), lo.y, hi.y), std::clamp(dot(w, k), lo.z, hi.z)};
      return pos + i * l.x + j * l.y + k * l.z;
    };
    const double r = n % 5 == 0 ? 0 : 0.05 + 0.5 * unit(rng);
    const D3 o = random_point(rng, 4);
    if (length(o - closest(o)) < r + 0.01) continue;
    const D3 d = (pos + random_point(rng, 2) - o) * (0.8 + 1.2 * unit(rng));

    Contact want;
    Tolerance tol;
    if (r == 0) {
      // The slabs in box space: the entry is the latest of the three entries.
      const D3 w = o - pos, ol{dot(w, i), dot(w, j), dot(w, k)}, dl{dot(d, i), dot(d, j), dot(d, k)};
      const double os[3] = {ol.x, ol.y, ol.z}, ds[3] = {dl.x, dl.y, dl.z};
      const double los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
      double enter = -1e300, leave = 1e300, second = -1e300;
      int axis = -1;
      bool never = false;
      for (int e = 0; e < 3; ++e) {
        if (std::fabs(ds[e]) < 1e-12) {
          never = never || os[e] < los[e] || os[e] > his[e];
          continue;
        }
        double t0 = (los[e] - os[e]) / ds[e], t1 = (his[e] - os[e]) / ds[e];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
          second = enter;
          enter = t0;
          axis = e;
        } else {
          second = std::max(second, t0);
        }
        leave = std::min(leave, t1);
      }
      if (never || axis < 0) continue;
      if (enter - second < 1e-4 || std::fabs(enter - leave) < 1e-4 || std::fabs(enter - 1) < 1e-4) continue;
      want.hit = enter <= leave && enter >= 0 && enter <= 1;
      want.t = enter;
      const D3 axes[3] = {i, j, k};
      want.n = axes[axis] * (ds[axis] > 0 ? -1.0 : 1.0);
    } else {
      want = first_contact(o, d, r, closest);
      if (want.skip || (want.hit && want.t > 1 - 1e-4)) continue;
      if (want.hit) {
        // Each face, edge and corner: every axis either held at one of its bounds or left free
        // within them.
        auto features = [&](D3 p) {
          const D3 w = p - pos;
          const double l[3] = {dot(w, i), dot(w, j), dot(w, k)}, los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
          std::vector<D3> out;
          for (int code = 0; code < 27; ++code) {
            double f[3];
            int held = 0;
            for (int e = 0, rest = code; e < 3; ++e, rest /= 3) {
              const int how = rest % 3;
              f[e] = how == 0 ? std::clamp(l[e], los[e], his[e]) : how == 1 ? los[e] : his[e];
              held += how != 0;
            }
            if (held > 0) out.push_back(pos + i * f[0] + j * f[1] + k * f[2]);
          }
          return out;
        };
        const D3 extent{std::max(-lo.x, hi.x), std::max(-lo.y, hi.y), std::max(-lo.z, hi.z)};
        tol = contact_tolerance(want, o, d, r, size_of({o, o + d, pos}) + length(extent), features);
      }
    }

    CollisionInfo* info = NewCollisionInfo(nullptr, nullptr, nullptr);
    info->SetTarget(1, float(lo.x), float(lo.y), float(lo.z), float(hi.x), float(hi.y), float(hi.z));
    Collision hit;
    const int got = CollideByMethod(line_of(o, d), float(r), tf, nullptr, 3, &hit, info);
    FreeCollisionInfo(info);
    expect_contact(hit, got, want, tol, "box", n);
    (want.hit ? hits : misses) += 1;
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(hits, 400);
  EXPECT_GT(misses, 200);
}

TEST(SweepBox, AFaceLaterThanTheHitHeldLeavesIt) {
  // One record over two boxes on the line: the nearer box's hit is kept when the farther is tried.
  CollisionInfo* info = NewCollisionInfo(nullptr, nullptr, nullptr);
  info->SetTarget(1, -0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
  const Line line{-5, 0, 0, 10, 0, 0};
  Transform near_box, far_box;
  near_box.pos = Vector{-2, 0, 0};
  far_box.pos = Vector{2, 0, 0};
  Collision hit;
  ASSERT_EQ(CollideByMethod(line, 0.25f, near_box, nullptr, 3, &hit, info), 1);
  EXPECT_NEAR(hit.time, (5 - 2 - 0.5 - 0.25) / 10, 1e-6);  // touches x = -2.5 at radius 0.25
  EXPECT_EQ(CollideByMethod(line, 0.25f, far_box, nullptr, 3, &hit, info), 0);
  EXPECT_NEAR(hit.time, 0.225, 1e-6);
  EXPECT_FLOAT_EQ(hit.nx, -1);
  FreeCollisionInfo(info);
}

TEST(SweepBox, ARotatedBoxTurnsTheNormalBack) {
  // A unit box turned 90 degrees about y: its local +x face points along world -z.
  CollisionInfo* info = NewCollisionInfo(nullptr, nullptr, nullptr);
  info->SetTarget(1, -1, -1, -1, 1, 1, 1);
  Transform tf;
  tf.m.i = Vector{0, 0, -1};
  tf.m.j = Vector{0, 1, 0};
  tf.m.k = Vector{1, 0, 0};
  tf.pos = Vector{0, 0, 0};
  Collision hit;
  ASSERT_EQ(CollideByMethod(Line{0, 0, -5, 0, 0, 10}, 0, tf, nullptr, 3, &hit, info), 1);
  EXPECT_NEAR(hit.time, 0.4, 1e-6);
  EXPECT_NEAR(hit.nx, 0, 1e-6);
  EXPECT_NEAR(hit.nz, -1, 1e-6);
  FreeCollisionInfo(info);
}

TEST(SweepTriangle, RadiusZeroMeetsOnlyTheFace) {
  const Vector a{0, 0, 0}, b{0, 0, 1}, c{1, 0, 0};  // normal +y
  Collision hit;
  // Just outside the edge from a to b: a sphere of radius 0.1 touches the edge, a point does not.
  const Line past_edge{-0.05f, 1, 0.5f, 0, -2, 0};
  EXPECT_EQ(hit.TriangleCollide(past_edge, 0, a, b, c), 0);
  ASSERT_EQ(hit.TriangleCollide(past_edge, 0.1f, a, b, c), 1);
  EXPECT_NEAR(hit.time, (1 - std::sqrt(0.1 * 0.1 - 0.05 * 0.05)) / 2, 1e-5);
  Collision face;
  ASSERT_EQ(face.TriangleCollide(Line{0.25f, 1, 0.25f, 0, -2, 0}, 0, a, b, c), 1);
  EXPECT_NEAR(face.time, 0.5, 1e-6);
  EXPECT_NEAR(face.ny, 1, 1e-6);
}

struct DegenerateCase {
  const char* name;
  Vector a, b, c;
};

const DegenerateCase kDegenerate[] = {
    {"one point", {1, 0, 1}, {1, 0, 1}, {1, 0, 1}},
    {"two corners alike", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
    {"a line", {0, 0, 0}, {0.5f, 0, 0.5f}, {1, 0, 1}},
    {"a corner not finite", {0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}, {0, 0, 1}},
};

TEST(SweepTriangle, DegenerateTrianglesAreNeverHit) {
  for (const DegenerateCase& c : kDegenerate) {
    for (float r : {0.0f, 0.5f}) {
      Collision hit;
      EXPECT_EQ(hit.TriangleCollide(Line{0.5f, 2, 0.5f, 0, -4, 0}, r, c.a, c.b, c.c), 0) << c.name << " r " << r;
      EXPECT_EQ(hit.time, 1) << c.name;
      EXPECT_FALSE(std::isnan(hit.nx) || std::isnan(hit.ny) || std::isnan(hit.nz)) << c.name;
    }
  }
}

TEST(SweepBox, AFlatBoxIsHitOnItsTwoFaces) {
  // A box of no height: the degenerate side faces give no normal and no NaN.
  CollisionInfo* info = NewCollisionInfo(nullptr, nullptr, nullptr);
  info->SetTarget(1, -1, 0, -1, 1, 0, 1);
  Collision hit;
  ASSERT_EQ(CollideByMethod(Line{0, 2, 0, 0, -4, 0}, 0.5f, Transform{}, nullptr, 3, &hit, info), 1);
  EXPECT_NEAR(hit.time, 1.5 / 4, 1e-6);
  EXPECT_NEAR(hit.ny, 1, 1e-6);
  FreeCollisionInfo(info);
}

}  // namespace
