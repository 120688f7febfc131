// The isosurface polygoniser against surfaces known in closed form: the marching-cubes tables, the
// face values where cube sizes meet, single and paired blobs, a callback and a field grid, the
// refinement towards the camera, and input it must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/mesh/surface.h"
#include "engine/core/special/fluid.h"
#include "engine/core/special/polygoniser_tables.h"
#include "tests/core/special/fluid_test_util.h"

namespace {

using fluidtest::kSeeAll;
using fluidtest::Vec;

// The corners of a triangle edge of a case: one below the threshold and one not.
TEST(PolygoniserTables, EveryCaseCutsExactlyTheEdgesThatCrossAndClosesInsideTheCube) {
  using namespace iso_tables;
  EXPECT_EQ(kEdgeMasks[0], 0x0);
  EXPECT_EQ(kEdgeMasks[1], 0x109);
  EXPECT_EQ(kEdgeMasks[2], 0x203);
  EXPECT_EQ(kEdgeMasks[3], 0x30a);
  EXPECT_EQ(kEdgeMasks[4], 0x406);
  const std::vector<int> row1 = {0, 8, 3}, row3 = {1, 8, 3, 9, 8, 1};
  EXPECT_EQ(std::vector<int>(kTriangles[1], kTriangles[1] + 3), row1);
  EXPECT_EQ(std::vector<int>(kTriangles[3], kTriangles[3] + 6), row3);

  // The cube's faces as their four edges.
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 4, 8, 9}, {2, 6, 10, 11}, {1, 5, 9, 10}, {3, 7, 8, 11}};
  for (int c = 0; c < 256; ++c) {
    int n = 0, used = 0;
    while (n < 16 && kTriangles[c][n] >= 0) used |= 1 << kTriangles[c][n++];
    ASSERT_LT(n, 16) << "case " << c << " is not ended";
    EXPECT_EQ(n % 3, 0) << "case " << c;
    EXPECT_EQ(used, kEdgeMasks[c]) << "case " << c;
    for (int e = 0; e < 12; ++e) {
      const bool below0 = (c >> kEdges[e][0]) & 1, below1 = (c >> kEdges[e][1]) & 1;
      EXPECT_EQ(bool(kEdgeMasks[c] & (1 << e)), below0 != below1) << "case " << c << " edge " << e;
    }
    // Every side of a triangle is shared by two triangles, unless it lies in a face of the cube.
    int count[12][12] = {};
    for (int t = 0; t < n; t += 3)
      for (int k = 0; k < 3; ++k) {
        const int a = kTriangles[c][t + k], b = kTriangles[c][t + (k + 1) % 3];
        ++count[std::min(a, b)][std::max(a, b)];
      }
    for (int a = 0; a < 12; ++a)
      for (int b = a + 1; b < 12; ++b) {
        EXPECT_LE(count[a][b], 2) << "case " << c;
        if (count[a][b] != 1) continue;
        bool on_face = false;
        for (const auto& f : faces)
          on_face = on_face || (std::count(f, f + 4, a) && std::count(f, f + 4, b));
        EXPECT_TRUE(on_face) << "case " << c << " leaves edges " << a << "-" << b << " open";
      }
  }
}

TEST(PolygoniserFaceValue, EachSignPatternByItsFormula) {
  struct Case {
    float a, b, c, d, want;
  };
  // Worked by hand with threshold 0.5.
  const Case cases[] = {
      {0, 0.2f, 0.1f, 0.3f, 0.15f},       // all below: the mean
      {1, 0.6f, 0.8f, 0.6f, 0.75f},       // all above: the mean
      {0, 1, 0, 1, 0.5f},                 // split across a-b and c-d, s = 1
      {0, 1, 1, 1, 1},                    // lone a, t1 = t2 = 0.5
      {1, 0, 0, 0, 0},                    // lone a above
      {0, 1, 0, 0, 0},                    // lone b
      {0, 1, 0.25f, 0.25f, 0.125f},       // lone b, t1 = 0.5, t2 = 2/3
      {0, 0, 1, 0, 0},                    // lone c
      {0, 0, 0, 1, 0},                    // lone d
      {1, 1, 1, 0, 1},                    // lone d below
      {0, 0, 1, 1, 0.5f},                 // split across a-c and b-d, s = 1
      {0, 0.2f, 1, 1, 0.5571429f},        // the same split with s = 0.875: m = 0.1
      {0.5f, 0, 0, 0, 0.125f},            // a corner on the threshold: the mean
  };
  for (const Case& k : cases)
    EXPECT_NEAR(Fluid::FaceValue(k.a, k.b, k.c, k.d, 0.5f), k.want, 1e-5)
        << k.a << " " << k.b << " " << k.c << " " << k.d;
}

class PolygoniserTest : public ::testing::Test {
 protected:
  void SetUp() override { fluid = Fluid::CreateFluid(); }
  Fluid* fluid = nullptr;
};

TEST_F(PolygoniserTest, ACubeOnOneSideOfTheThresholdGivesNothingAndAValueOnItCountsAsNotBelow) {
  IsoCube cube;
  cube.u = 1;
  std::fill(std::begin(cube.c), std::end(cube.c), 0.2f);
  fluid->MarchCube(cube);
  EXPECT_EQ(fluid->surf_list.front()->no_verts, 0);
  std::fill(std::begin(cube.c), std::end(cube.c), 0.5f);  // exactly the threshold
  fluid->MarchCube(cube);
  EXPECT_EQ(fluid->surf_list.front()->no_verts, 0);

  // One corner below, the others on the threshold: one triangle, whose corners sit on the three
  // corners next to the low one.
  cube.c[0] = 0;  // the low-low-low corner
  fluid->MarchCube(cube);
  const fluidtest::Soup s = fluidtest::soup_of(*fluid);
  ASSERT_EQ(s.triangles(), 1u);
  for (const Vec& p : s.p) {
    const int high = (p[0] > 0) + (p[1] > 0) + (p[2] > 0);
    EXPECT_EQ(high, 1);
    EXPECT_NEAR(std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]), 3, 1e-6);
  }
}

TEST_F(PolygoniserTest, FlatShadingGivesATrianglesVerticesOneOutwardNormal) {
  Blob* blob = Blob::CreateBlob(fluid, 2, nullptr);
  blob->PositionEntity(0, 0, 6, 0);
  fluid->EntityFX(4, 0);
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 50);
  const fluidtest::Soup s = fluidtest::soup_of(*fluid);
  ASSERT_GT(s.triangles(), 100u);
  for (std::size_t t = 0; t < s.triangles(); ++t) {
    EXPECT_EQ(s.n[3 * t], s.n[3 * t + 1]);
    EXPECT_EQ(s.n[3 * t], s.n[3 * t + 2]);
    const Vec mid = {(s.p[3 * t][0] + s.p[3 * t + 1][0] + s.p[3 * t + 2][0]) / 3,
                     (s.p[3 * t][1] + s.p[3 * t + 1][1] + s.p[3 * t + 2][1]) / 3,
                     (s.p[3 * t][2] + s.p[3 * t + 1][2] + s.p[3 * t + 2][2]) / 3 - 6};
    EXPECT_GE(fluidtest::dot(s.n[3 * t], mid), 0) << "triangle " << t;
  }
}

// Radius 2, threshold 0.5: the surface lies at sqrt(2 / 0.5) = 2 from the blob.
TEST_F(PolygoniserTest, ASingleBlobGivesAClosedSphereOfTheThresholdRadiusWithOutwardNormals) {
  Blob* blob = Blob::CreateBlob(fluid, 2, nullptr);
  const Vec centre = {1, -2, 7};
  blob->PositionEntity(float(centre[0]), float(centre[1]), float(centre[2]), 0);
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 100);
  const fluidtest::Soup s = fluidtest::soup_of(*fluid);
  ASSERT_GT(s.triangles(), 200u);

  for (std::size_t v = 0; v < s.p.size(); ++v) {
    const Vec r = fluidtest::sub(s.p[v], centre);
    // A vertex lies on a cube edge that crosses the surface, the cells here being below 0.5.
    EXPECT_NEAR(fluidtest::length(r), 2.0, 0.15) << "vertex " << v;
    EXPECT_GT(fluidtest::dot(s.n[v], r), 0.9 * fluidtest::length(s.n[v]) * fluidtest::length(r)) << "vertex " << v;
  }
  EXPECT_NEAR(fluidtest::enclosed_volume(s), 4.0 / 3.0 * std::numbers::pi * 8, 0.04 * 33.51);
  EXPECT_EQ(fluidtest::pieces(s, 1e-3), 1);
}

TEST_F(PolygoniserTest, TwoBlobsMeltIntoOneWhenCloseAndStayTwoWhenApart) {
  struct Case {
    float apart;
    int pieces;
  };
  // Radius 1 and threshold 0.5: alone each reaches 1.414; 3 apart the midpoint holds 2 / 2.25.
  for (const Case& k : {Case{3, 1}, Case{6, 2}}) {
    Fluid* f = Fluid::CreateFluid();
    Blob::CreateBlob(f, 1, nullptr)->PositionEntity(-k.apart / 2, 0, 6, 0);
    Blob::CreateBlob(f, 1, nullptr)->PositionEntity(k.apart / 2, 0, 6, 0);
    f->BuildIsosurface(0, 0, 0, kSeeAll, 100);
    const fluidtest::Soup s = fluidtest::soup_of(*f);
    ASSERT_GT(s.triangles(), 100u);
    EXPECT_EQ(fluidtest::pieces(s, 1e-3), k.pieces) << k.apart << " apart";
    if (k.pieces == 1) {
      // Melted: some of the surface passes between the two centres' spheres.
      const bool bridged = std::any_of(s.p.begin(), s.p.end(), [](const Vec& p) { return std::fabs(p[0]) < 0.2; });
      EXPECT_TRUE(bridged);
    }
    f->FreeEntity();
  }
}

float ellipsoid(float x, float y, float z) {
  const float dz = z - 10;
  return 1 - (x / 3) * (x / 3) - (y / 2) * (y / 2) - (dz / 1.5f) * (dz / 1.5f);
}

TEST_F(PolygoniserTest, ACallbackGivesTheSurfaceItDescribes) {
  fluid->FluidFunction(&ellipsoid);
  fluid->threshold = 0;
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 100);
  const fluidtest::Soup s = fluidtest::soup_of(*fluid);
  ASSERT_GT(s.triangles(), 100u);
  float lo_x = 0, hi_x = 0;
  for (const Vec& p : s.p) {
    const double q = std::sqrt(std::pow(p[0] / 3, 2) + std::pow(p[1] / 2, 2) + std::pow((p[2] - 10) / 1.5, 2));
    EXPECT_NEAR(q, 1.0, 0.06);
    lo_x = std::min(lo_x, float(p[0]));
    hi_x = std::max(hi_x, float(p[0]));
  }
  EXPECT_NEAR(lo_x, -3, 0.1);
  EXPECT_NEAR(hi_x, 3, 0.1);
  EXPECT_EQ(fluidtest::pieces(s, 1e-3), 1);
}

TEST_F(PolygoniserTest, AFieldGridGivesTheSurfaceItHoldsWhereTheFluidPlacesIt) {
  // A distance field: 3 minus the distance from local (3.5, 3.5, 3.5); threshold 1 gives radius 2.
  const int n = 8;
  std::vector<float> grid(n * n * n);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        grid[i + n * j + n * n * k] = 3 - float(std::sqrt((i - 3.5) * (i - 3.5) + (j - 3.5) * (j - 3.5) +
                                                          (k - 3.5) * (k - 3.5)));
  fluid->FluidArray(grid.data(), n, n, n);
  fluid->threshold = 1;
  fluid->PositionEntity(10, 0, 5, 0);
  fluid->BuildIsosurface(13.5f, 3.5f, 2, kSeeAll, 100);
  const fluidtest::Soup s = fluidtest::soup_of(*fluid);
  ASSERT_GT(s.triangles(), 50u);
  const Vec centre = {13.5, 3.5, 8.5};
  // Trilinear samples of a distance on a grid of spacing 1 run up to 0.15 inside between points.
  for (const Vec& p : s.p) EXPECT_NEAR(fluidtest::length(fluidtest::sub(p, centre)), 2.0, 0.2);
  // The volume where the sampled field reaches the threshold, counted on a fine grid.
  double inside = 0;
  const double step = 0.05;
  for (double x = 11; x < 16; x += step)
    for (double y = 1; y < 6; y += step)
      for (double z = 6; z < 11; z += step)
        inside += Fluid::ArrayDensity(float(x), float(y), float(z)) >= 1 ? step * step * step : 0;
  EXPECT_NEAR(fluidtest::enclosed_volume(s), inside, 0.04 * inside);
}

// Every leaf is smaller than a 27th of the Manhattan distance of the points in it, so edges
// shorten towards the camera; from farther away the same blob takes fewer triangles.
TEST_F(PolygoniserTest, CubesRefineTowardsTheCamera) {
  Blob::CreateBlob(fluid, 2, nullptr);  // surface radius 2 around the origin
  std::size_t triangles[2] = {};
  const float distances[2] = {6, 24};
  for (int d = 0; d < 2; ++d) {
    const float cz = -distances[d];
    fluid->BuildIsosurface(0, 0, cz, kSeeAll, 100);
    const fluidtest::Soup s = fluidtest::soup_of(*fluid);
    triangles[d] = s.triangles();
    double near_edges = 0, far_edges = 0;
    int near_count = 0, far_count = 0;
    for (std::size_t t = 0; t < s.triangles(); ++t)
      for (int k = 0; k < 3; ++k) {
        const Vec& a = s.p[3 * t + k];
        const Vec& b = s.p[3 * t + (k + 1) % 3];
        const double m = std::max(std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2] - cz),
                                  std::fabs(b[0]) + std::fabs(b[1]) + std::fabs(b[2] - cz));
        const double len = fluidtest::length(fluidtest::sub(a, b));
        EXPECT_LE(len, 2 * std::sqrt(3.0) * m / 27 + 1e-4);
        if (a[2] < -1) {
          near_edges += len;
          ++near_count;
        } else if (a[2] > 1) {
          far_edges += len;
          ++far_count;
        }
      }
    if (d > 0) continue;
    // Close by, the far side of the blob lies twice as far as the near side.
    ASSERT_GT(near_count, 0);
    ASSERT_GT(far_count, 0);
    EXPECT_LT(near_edges / near_count, 0.75 * far_edges / far_count);
  }
  EXPECT_GT(triangles[0], 4 * triangles[1]);
}

TEST_F(PolygoniserTest, ADeepWalkStaysInsideTheCachesAndGivesOnlyFiniteVertices) {
  Blob* blob = Blob::CreateBlob(fluid, 2, nullptr);
  blob->PositionEntity(0, 0, 0.001f, 0);  // a blob centre next to the camera
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 100000);
  const fluidtest::Soup s = fluidtest::soup_of(*fluid);
  EXPECT_GT(s.triangles(), 0u);
  for (const Vec& p : s.p)
    for (double c : p) EXPECT_TRUE(std::isfinite(c) && std::fabs(c) <= 100000);
  // A camera exactly on the blob: a large but finite density there.
  blob->PositionEntity(0, 0, 0, 0);
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 100);
  for (const Vec& p : fluidtest::soup_of(*fluid).p)
    for (double c : p) EXPECT_TRUE(std::isfinite(c));
}

TEST_F(PolygoniserTest, ThresholdsAndRangesWithNoSurfaceDrawNothing) {
  Blob::CreateBlob(fluid, 2, nullptr)->PositionEntity(0, 0, 6, 0);
  struct Case {
    float threshold, far;
  };
  // Blob densities are never below 0: a threshold at or below it has no surface; a cube of no
  // size has nothing in it.
  for (const Case& k : {Case{0, 100}, Case{-1, 100}, Case{0.5f, 0}, Case{0.5f, -5}, Case{NAN, 100}}) {
    fluid->threshold = k.threshold;
    fluid->BuildIsosurface(0, 0, 0, kSeeAll, k.far);
    EXPECT_EQ(fluid->surf_list.front()->no_verts, 0) << k.threshold << " " << k.far;
  }
  fluid->threshold = 0.5f;
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 100);
  EXPECT_GT(fluid->surf_list.front()->no_verts, 0);
}

// The density's calls stand for the walk's work; past any bound a walk could need, the density
// stops it.
struct Runaway {};
long long g_density_calls = 0, g_density_limit = 0;
float counted_density(float x, float, float) {
  if (++g_density_calls > g_density_limit) throw Runaway{};
  return x > 0 ? 1.0f : 0.0f;
}

long long walk_cost(Fluid* fluid, float cx, float cy, float cz, float far) {
  g_density_calls = 0;
  try {
    fluid->BuildIsosurface(cx, cy, cz, kSeeAll, far);
  } catch (const Runaway&) {
    return -1;
  }
  return g_density_calls;
}

// The walk's cubes are ratios of the far range around the camera, so a camera anywhere costs what
// one at the origin does, or less where its coordinates cannot tell a cube's halves apart (they
// stop dividing there instead of dividing into copies of themselves).
TEST_F(PolygoniserTest, ACameraFarOutCostsNoMoreThanOneAtTheOrigin) {
  fluid->FluidFunction(&counted_density);
  g_density_limit = 1LL << 40;
  const long long at_origin = walk_cost(fluid, 0, 0, 0, 100);
  ASSERT_GT(at_origin, 0);
  g_density_limit = 50 * at_origin;
  const struct {
    float cx, cy, cz, far;
  } cases[] = {{-2.79e30f, 0, 0, 100}, {-2.79e30f, 0, 0, 1e26f}, {1e8f, 0, 0, 100},
               {3e7f, -4e7f, 1e9f, 1000}, {5e12f, 5e12f, 5e12f, 1e6f}, {-1e38f, 1e38f, 0, 3e38f}};
  for (const auto& k : cases) {
    const long long cost = walk_cost(fluid, k.cx, k.cy, k.cz, k.far);
    EXPECT_NE(cost, -1) << "camera " << k.cx << "," << k.cy << "," << k.cz << " far " << k.far << ": no end";
    EXPECT_LE(cost, 2 * at_origin) << cost << " against " << at_origin << ", camera " << k.cx << "," << k.cy << "," << k.cz << " far " << k.far;
  }
  for (const Vec& p : fluidtest::soup_of(*fluid).p)
    for (double c : p) EXPECT_TRUE(std::isfinite(c));
  fluid->FreeEntity();
  fluid = nullptr;
}

}  // namespace
