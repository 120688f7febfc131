// The terrain's level of detail without drawing: triangle counts against the eye's distance,
// culling, the depth limit, vertices on the heightfield and no T-junction in the triangulation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

#include "engine/core/render/camera.h"
#include "engine/core/special/terrain.h"
#include "tests/support/gl_context.h"

namespace {

class TerrainLodTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    cam = Camera::CreateCamera(nullptr);
    // A frustum every point is inside: the refinement alone decides.
    for (auto& p : cam->frustum) p[0] = p[1] = p[2] = 0, p[3] = 1;
  }
  void TearDown() override {
    cam->FreeEntity();
    Terrain::Roam_Detail = saved_detail;
  }
  // The eye above grid point (gx, gz) at height h.
  void eye_at(Terrain* t, float gx, float h, float gz) {
    cam->PositionEntity(gx, h, -gz, 1);
    t->eyepoint = cam;
    t->UpdateLOD();
  }
  Camera* cam = nullptr;
  float saved_detail = Terrain::Roam_Detail;
};

const float* vertex(const Terrain* t, int i) { return &t->vertices[8 * static_cast<std::size_t>(i)]; }

// A flat 256 grid with the eye above its centre: the roots split below a height of
// sqrt(0.05 / 3e-9) = 4082; their four halves, whose long edges' midpoints lie 128 away
// sideways, below sqrt(0.025 / 3e-9 - 128^2) = 2884; the next eight below
// sqrt(0.0125 / 3e-9 - 2 * 64^2) = 2039.
TEST_F(TerrainLodTest, TrianglesMultiplyAsTheEyeComesNearer) {
  Terrain* t = Terrain::CreateTerrain(256, nullptr);
  struct Case { float height; int triangles; };
  const Case cases[] = {{100000, 2}, {5000, 2}, {4100, 2}, {4000, 4}, {3000, 4}, {2800, 8}, {2100, 8}};
  for (const auto& c : cases) {
    eye_at(t, 128, c.height, 128);
    EXPECT_EQ(t->triangleindex, c.triangles) << c.height;
    EXPECT_EQ(t->vertexindex, 3 * c.triangles) << c.height;
    EXPECT_EQ(t->vertices.size(), 24u * c.triangles) << c.height;
    EXPECT_EQ(t->tex_coords1.size(), 6u * c.triangles) << c.height;
  }
  int before = 0;
  for (float h : {2000.0f, 1000.0f, 300.0f, 50.0f, 0.0f}) {
    eye_at(t, 128, h, 128);
    EXPECT_GT(t->triangleindex, before) << h;
    before = t->triangleindex;
  }
  t->FreeEntity();
}

TEST_F(TerrainLodTest, TrianglesNearTheEyeAreSmallerThanFarOnes) {
  Terrain* t = Terrain::CreateTerrain(256, nullptr);
  eye_at(t, 10, 5, 10);
  double near_area = 1e9, far_area = 0;
  for (int i = 0; i < t->vertexindex; i += 3) {
    const float *a = vertex(t, i), *b = vertex(t, i + 1), *c = vertex(t, i + 2);
    const double area = std::fabs((b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2])) / 2;
    const double cx = (a[0] + b[0] + c[0]) / 3, cz = (a[2] + b[2] + c[2]) / 3;
    const double d = std::hypot(cx - 10, cz - 10);
    if (d < 20) near_area = std::min(near_area, area);
    if (d > 200) far_area = std::max(far_area, area);
  }
  EXPECT_LT(near_area * 16, far_area);
  t->FreeEntity();
}

TEST_F(TerrainLodTest, ATerrainOutsideTheFrustumGivesNoTriangles) {
  Terrain* t = Terrain::CreateTerrain(64, nullptr);
  cam->frustum[2][3] = -1e6f;  // one plane nothing is inside of
  eye_at(t, 32, 10, 32);
  EXPECT_EQ(t->triangleindex, 0);
  EXPECT_EQ(t->vertexindex, 0);
  t->FreeEntity();
}

TEST_F(TerrainLodTest, WithoutAnEyePointNothingIsRefined) {
  Terrain* t = Terrain::CreateTerrain(64, nullptr);
  t->UpdateLOD();
  EXPECT_EQ(t->triangleindex, 0);
  eye_at(t, 32, 10, 32);
  ASSERT_GT(t->triangleindex, 0);
  cam->FreeEntity();  // the terrain lets go of its freed eye
  EXPECT_EQ(t->eyepoint, nullptr);
  t->UpdateLOD();
  EXPECT_EQ(t->triangleindex, 0);
  cam = Camera::CreateCamera(nullptr);
  t->FreeEntity();
}

// Legs halve every second depth from 128 at depth 0; depth 12 has legs of 2 and no threshold.
TEST_F(TerrainLodTest, A128GridStopsAtDepth12HoweverNearTheEye) {
  Terrain* t = Terrain::CreateTerrain(128, nullptr);
  eye_at(t, 64, 0, 64);
  float shortest = 1e9f;
  for (int i = 0; i < t->vertexindex; i += 3)
    for (int e = 0; e < 3; ++e) {
      const float *p = vertex(t, i + e), *q = vertex(t, i + (e + 1) % 3);
      shortest = std::min(shortest, std::hypot(p[0] - q[0], p[2] - q[2]));
    }
  EXPECT_FLOAT_EQ(shortest, 2);
  t->FreeEntity();
}

// Random heights: every vertex is a grid point at its scaled height with that point's normal and
// texture coordinates divided by the divisors; and no vertex lies in the middle of another
// triangle's edge, which is where the bisection's cracks would open.
TEST_F(TerrainLodTest, VerticesLieOnTheHeightfieldWithoutTJunctions) {
  Terrain* t = Terrain::CreateTerrain(128, nullptr);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> height(0, 1);
  for (int x = 0; x <= 128; ++x)
    for (int z = 0; z <= 128; ++z) t->ModifyTerrain(x, z, height(rng));
  t->UpdateNormals();
  t->TerrainScaleTexCoords(4, 8, 0);
  t->TerrainScaleTexCoords(2, 0.5f, 1);
  for (float detail : {4.0f, 100.0f, 2000.0f}) {
    t->TerrainDetail(detail);
    eye_at(t, 40, 20, 70);
    ASSERT_GT(t->triangleindex, 100) << detail;
    std::set<std::pair<float, float>> points;
    for (int i = 0; i < t->vertexindex; ++i) {
      const float* v = vertex(t, i);
      const int x = static_cast<int>(v[0]), z = static_cast<int>(v[2]);
      ASSERT_EQ(v[0], x);
      ASSERT_EQ(v[2], z);
      EXPECT_FLOAT_EQ(v[1], 30 * t->TerrainHeight(x, z));
      const float* n = &t->NormalsMap[3 * (x * 129 + z)];
      EXPECT_EQ(v[3], n[0]);
      EXPECT_EQ(v[4], n[1]);
      EXPECT_EQ(v[5], n[2]);
      EXPECT_FLOAT_EQ(v[6], x / 4.0f);
      EXPECT_FLOAT_EQ(v[7], z / 8.0f);
      EXPECT_FLOAT_EQ(t->tex_coords1[2 * i], x / 2.0f);
      EXPECT_FLOAT_EQ(t->tex_coords1[2 * i + 1], z / 0.5f);
      points.insert({v[0], v[2]});
    }
    int t_junctions = 0;
    for (int i = 0; i < t->vertexindex; i += 3)
      for (int e = 0; e < 3; ++e) {
        const float *p = vertex(t, i + e), *q = vertex(t, i + (e + 1) % 3);
        if (points.count({(p[0] + q[0]) / 2, (p[2] + q[2]) / 2})) ++t_junctions;
      }
    EXPECT_EQ(t_junctions, 0) << "detail " << detail;
  }
  t->FreeEntity();
}

}  // namespace
