// Two spheres of 1,000 to 10,000 triangles at random places, turns and sizes: every result of the
// three operations closed, its volume that of the operation on the two polyhedra (worked out by
// clipping one convex solid by the other), and the three volumes making up the inputs' volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "tests/core/special/csg_checks.h"

namespace {

// The sanitizer build runs the same draws, fewer of them, and with coarser spheres: its checks
// cost tens of times the plain build's time.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPlacements = 40;
constexpr int kMaxSegments = 34;
#else
constexpr int kPlacements = 200;
constexpr int kMaxSegments = 50;  // 1,088 to 9,800 triangles
#endif
constexpr int kMinSegments = 17;  // 2 S bands around and S from pole to pole: 4 S (S - 1) triangles

std::vector<csgtest::Tri> world_triangles(Mesh* m) {
  std::vector<csgtest::Tri> tris = csgtest::triangles_of(*m);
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
  explicit ConvexSolid(const std::vector<csgtest::Tri>& tris) {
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

  // Twice three times the volume the parts of this solid's faces inside other bound, with the
  // origin: half of the whole once both solids' parts are added.
  long double PartVolume(const ConvexSolid& other) const {
    long double v = 0;
    std::vector<L3> poly, next;
    for (const Face& f : faces_) {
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

double common_volume(const std::vector<csgtest::Tri>& a, const std::vector<csgtest::Tri>& b) {
  const ConvexSolid sa(a), sb(b);
  return double((sa.PartVolume(sb) + sb.PartVolume(sa)) / 6);
}

TEST(CsgRandomSpheres, EveryResultClosedWithTheVolumeOfTheOperation) {
  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> segments(kMinSegments, kMaxSegments);
  std::uniform_real_distribution<float> offset(-1.2f, 1.2f), angle(0, 360), size(0.6f, 1.4f);
  for (int i = 0; i < kPlacements; ++i) {
    SCOPED_TRACE(i);
    // Spheres whose corners are shared, so that the inputs are closed and their volumes exact.
    const int sa = segments(rng), sb = segments(rng);
    Mesh* a = csgtest::indexed_sphere(2 * sa, sa);
    Mesh* b = csgtest::indexed_sphere(2 * sb, sb);
    for (Mesh* m : {a, b}) {
      m->PositionEntity(offset(rng), offset(rng), offset(rng), 0);
      m->RotateEntity(angle(rng), angle(rng), angle(rng), 0);
      const float s = size(rng);
      m->ScaleEntity(s, s, s, 0);
    }
    const auto ta = world_triangles(a), tb = world_triangles(b);
    const double va = csgtest::volume(ta), vb = csgtest::volume(tb);
    const double common = common_volume(ta, tb);
    const double want[3] = {va - common, va + vb - common, common};
    // Single precision corners leave the spheres convex only to about 3e-7 of their size, so the
    // clipping is as exact as that: a result much smaller than the spheres is held to 1e-6 of the
    // smaller sphere's volume.
    const double scale = std::min(va, vb);
    double got[3];
    for (int method = 0; method < 3; ++method) {
      Mesh* r = a->MeshCSG(b, method);
      ASSERT_NE(r, nullptr);
      const auto tris = csgtest::triangles_of(*r);
      EXPECT_EQ(csgtest::unmatched_edges(tris), 0) << "method " << method;
      got[method] = csgtest::volume(tris);
      EXPECT_NEAR(got[method], want[method], 1e-6 * std::max(want[method], scale)) << "method " << method;
      r->FreeEntity();
    }
    // A minus B and A and B make up A; A or B and A and B make up A and B.
    EXPECT_NEAR(got[0] + got[2], va, 1e-6 * va);
    EXPECT_NEAR(got[1] + got[2], va + vb, 1e-6 * (va + vb));
    EXPECT_GE(got[2], -1e-9 * va);
    a->FreeEntity();
    b->FreeEntity();
    if (HasFailure()) break;
  }
}

}  // namespace
