// Two spheres of 500 to 4,000 triangles at random places, turns and sizes: every result of the
// three operations closed, its volume that of the operation on the two polyhedra (worked out by
// clipping one convex solid by the other), and the three volumes making up the inputs' volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "tests/core/special/csg_checks.h"

namespace {

// The draws come in groups, each its own test with its own seed, so that the groups run side by
// side. The sanitizer build runs fewer draws of coarser spheres: its checks cost tens of times the
// plain build's time.
constexpr int kGroups = 8;
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPlacementsAGroup = 5;
constexpr int kMaxSegments = 24;
#else
constexpr int kPlacementsAGroup = 25;
constexpr int kMaxSegments = 32;
#endif
// 2 S bands around and S from pole to pole: 4 S (S - 1) triangles, 528 to 3,968 in the plain build.
constexpr int kMinSegments = 12;

class CsgRandomSpheres : public ::testing::TestWithParam<int> {};

TEST_P(CsgRandomSpheres, EveryResultClosedWithTheVolumeOfTheOperation) {
  std::mt19937 rng(20261215 + GetParam());
  std::uniform_int_distribution<int> segments(kMinSegments, kMaxSegments);
  std::uniform_real_distribution<float> offset(-1.2f, 1.2f), angle(0, 360), size(0.6f, 1.4f);
  for (int i = 0; i < kPlacementsAGroup; ++i) {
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
    const auto ta = csgtest::world_triangles(a), tb = csgtest::world_triangles(b);
    const double va = csgtest::volume(ta), vb = csgtest::volume(tb);
    const double common = csgtest::common_volume(ta, tb);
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

INSTANTIATE_TEST_SUITE_P(Groups, CsgRandomSpheres, ::testing::Range(0, kGroups));

}  // namespace
