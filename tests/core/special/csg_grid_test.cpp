// Pairs of boxes, spheres and cylinders placed and sized on a quarter-unit grid, so that corners
// fall exactly on the other solid's faces, edges and corners: every result of the three
// operations closed, made along the intersection curve rather than by the plane-cutting passes,
// and its volume that of the operation on the two polyhedra (boxes worked out by hand, every pair
// of these convex solids by clipping one by the other).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/special/csg.h"
#include "tests/core/special/csg_checks.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kPairs = 60;
#else
constexpr int kPairs = 400;
#endif
constexpr int kSegments = 12;

using csgtest::Shape;

struct Placed {
  Shape shape;
  float x, y, z;     // the centre, on the quarter-unit grid
  float sx, sy, sz;  // half the size on each axis, likewise
};

Mesh* make(const Placed& p) {
  Mesh* m = csgtest::primitive(p.shape, kSegments);
  m->PositionEntity(p.x, p.y, p.z, 0);
  m->ScaleEntity(p.sx, p.sy, p.sz, 0);
  return m;
}

std::string describe(const Placed& p) {
  static const char* const kNames[] = {"box", "sphere", "cylinder"};
  std::ostringstream o;
  o << kNames[int(p.shape)] << " at (" << p.x << ", " << p.y << ", " << p.z << ") half-size (" << p.sx << ", "
    << p.sy << ", " << p.sz << ")";
  return o.str();
}

// The common volume of two boxes, from their overlap on each axis.
double box_overlap(const Placed& a, const Placed& b) {
  auto overlap = [](float ca, float ha, float cb, float hb) {
    return std::max(0.0, double(std::min(ca + ha, cb + hb)) - double(std::max(ca - ha, cb - hb)));
  };
  return overlap(a.x, a.sx, b.x, b.sx) * overlap(a.y, a.sy, b.y, b.sy) * overlap(a.z, a.sz, b.z, b.sz);
}

TEST(CsgGridPairs, EveryResultClosedOnTheCurveWithTheVolumeOfTheOperation) {
  std::mt19937 rng(40119);
  std::uniform_int_distribution<int> shape(0, 2), place(-4, 4), half(2, 6);
  auto draw = [&] {
    const Shape s = Shape(shape(rng));
    const float x = 0.25f * float(place(rng)), y = 0.25f * float(place(rng)), z = 0.25f * float(place(rng));
    // Spheres and cylinders round about their axis, so that the grid meets their flat parts.
    const float sx = 0.25f * float(half(rng)), sy = 0.25f * float(half(rng));
    const float sz = s == Shape::kBox ? 0.25f * float(half(rng)) : sx;
    return Placed{s, x, y, z, sx, sy, sz};
  };
  const unsigned fallbacks_before = csg::PlaneCutFallbacks();
  for (int i = 0; i < kPairs; ++i) {
    const Placed pa = draw(), pb = draw();
    SCOPED_TRACE(::testing::Message() << "pair " << i << ": " << describe(pa) << " and " << describe(pb));
    Mesh* a = make(pa);
    Mesh* b = make(pb);
    const auto ta = csgtest::world_triangles(a), tb = csgtest::world_triangles(b);
    const double va = csgtest::volume(ta), vb = csgtest::volume(tb);
    const double common = csgtest::common_volume(ta, tb);
    if (pa.shape == Shape::kBox && pb.shape == Shape::kBox) {
      EXPECT_NEAR(va, 8.0 * pa.sx * pa.sy * pa.sz, 1e-6 * va);
      EXPECT_NEAR(common, box_overlap(pa, pb), 1e-6 * std::max(va, vb));
    }
    const double want[3] = {va - common, va + vb - common, common};
    const double scale = std::min(va, vb);
    for (int method = 0; method < 3; ++method) {
      const unsigned before = csg::PlaneCutFallbacks();
      Mesh* r = a->MeshCSG(b, method);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(csg::PlaneCutFallbacks(), before) << "method " << method << " left to the plane cuts";
      const auto tris = csgtest::triangles_of(*r);
      // Solids that touch along an edge or at a corner make results whose parts meet there: closed
      // in that every edge is met as often in one direction as in the other.
      EXPECT_EQ(csgtest::unbalanced_edges(tris), 0) << "method " << method;
      EXPECT_NEAR(csgtest::volume(tris), want[method], 1e-6 * std::max(want[method], scale)) << "method " << method;
      r->FreeEntity();
    }
    a->FreeEntity();
    b->FreeEntity();
  }
  EXPECT_EQ(csg::PlaneCutFallbacks(), fallbacks_before);
}

}  // namespace
