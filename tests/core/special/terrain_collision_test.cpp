// The terrain's collision mesh around a sweep: the triangles under the sweep on the analytic
// height grid, what a far or still sweep gathers, the count it leaves, and rays into the tree.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/coltree.h"
#include "engine/core/special/terrain.h"

namespace {

// Heights of a smooth analytic hill on a 64 grid: h(x, z) = 0.5 + 0.5 sin(x / 7) cos(z / 5).
float hill(int x, int z) { return 0.5f + 0.5f * std::sin(x / 7.0f) * std::cos(z / 5.0f); }

Terrain* hill_terrain() {
  Terrain* t = Terrain::CreateTerrain(64, nullptr);
  for (int x = 0; x <= 64; ++x)
    for (int z = 0; z <= 64; ++z) t->ModifyTerrain(x, z, hill(x, z));
  return t;
}

const float* corner(const ColTree* tree, int tri, int k) {
  const TreeTriangle& t = tree->triangles[tri];
  const int v = k == 0 ? t.va : k == 1 ? t.vb : t.vc;
  return &tree->vertices[3 * static_cast<std::size_t>(v)];
}

// Whether (x, z) lies in the triangle's shadow on the ground (inclusive).
bool covers(const ColTree* tree, int tri, float x, float z) {
  const float *a = corner(tree, tri, 0), *b = corner(tree, tri, 1), *c = corner(tree, tri, 2);
  const auto side = [&](const float* p, const float* q) {
    return (q[0] - p[0]) * (z - p[2]) - (q[2] - p[2]) * (x - p[0]);
  };
  const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
  return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

TEST(TerrainCollision, AVerticalSweepGathersTheTrianglesUnderItOnTheHeightGrid) {
  Terrain* t = hill_terrain();
  struct Case { float x, z; };
  const Case cases[] = {{10.3f, -20.6f}, {0.5f, -0.5f}, {63.2f, -40.1f}, {32, -32}, {5, -60}};
  for (const auto& c : cases) {
    const float origin[3] = {c.x, 60, c.z}, dir[3] = {0, -80, 0};
    t->BuildCollisionMesh(origin, dir, 0.5f);
    const ColTree* tree = t->col_tree;
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(t->triangleindex, 0);
    EXPECT_EQ(tree->triangles.size(), static_cast<std::size_t>(t->triangleindex));
    int under = 0;
    for (int i = 0; i < t->triangleindex; ++i) {
      for (int k = 0; k < 3; ++k) {
        const float* v = corner(tree, i, k);
        // Interface z: the grid point (x, -z), at its scaled height.
        const int gx = static_cast<int>(v[0]), gz = static_cast<int>(-v[2]);
        ASSERT_EQ(v[0], gx);
        ASSERT_EQ(-v[2], gz);
        EXPECT_NEAR(v[1], 30 * hill(gx, gz), 1e-4) << gx << "," << gz;
      }
      if (covers(tree, i, c.x, c.z)) ++under;
    }
    EXPECT_GE(under, 1) << c.x << "," << c.z;
  }
  t->FreeEntity();
}

// A ray straight down meets the gathered triangles at the height TerrainY gives for the spot.
TEST(TerrainCollision, ARayDownTheSweepHitsTheSurfaceAtItsHeight) {
  Terrain* t = Terrain::CreateTerrain(32, nullptr);
  for (int x = 0; x <= 32; ++x)
    for (int z = 0; z <= 32; ++z) t->ModifyTerrain(x, z, 0.02f * x + 0.01f * z);  // a plane
  const float origin[3] = {12.25f, 40, -7.75f}, dir[3] = {0, -50, 0};
  t->BuildCollisionMesh(origin, dir, 0);
  Line line{origin[0], origin[1], origin[2], dir[0], dir[1], dir[2]};
  Transform identity;
  Collision* hit = NewCollision();
  ASSERT_EQ(t->col_tree->Collide(line, 0.01f, identity, hit), 1);
  const float expected_y = 30 * (0.02f * 12.25f + 0.01f * 7.75f);
  EXPECT_NEAR(origin[1] + hit->time * dir[1], expected_y, 0.05f);
  // The plane's own normal: slopes of 0.6 along x and 0.3 along z.
  EXPECT_NEAR(hit->ny, 1 / std::sqrt(1 + 0.36f + 0.09f), 1e-3f);
  FreeCollision(hit);
  t->FreeEntity();
}

TEST(TerrainCollision, AFarOrStillSweepGathersNothing) {
  Terrain* t = hill_terrain();
  struct Case { float origin[3], dir[3]; };
  const Case cases[] = {
      {{10000, 50, 10000}, {0, -100, 0}},  // its line passes far from the terrain
      {{10, 50, -10}, {0, 0, 0}},          // no direction
  };
  for (const auto& c : cases) {
    t->BuildCollisionMesh(c.origin, c.dir, 1);
    EXPECT_EQ(t->triangleindex, 0);
    ASSERT_NE(t->col_tree, nullptr);
    EXPECT_TRUE(t->col_tree->triangles.empty());
  }
  t->FreeEntity();
}

// Every gathered triangle lies near the line: within its column's bounding sphere, widened by the
// sweep's radius; checked by the distance of its centre from the line in double precision.
TEST(TerrainCollision, GatheredTrianglesLieNearTheLine) {
  Terrain* t = hill_terrain();
  t->PositionEntity(-5, 2, 3, 1);
  const float origin[3] = {20, 40, -25}, dir[3] = {8, -60, -4};
  const float radius = 3;
  t->BuildCollisionMesh(origin, dir, radius);
  ASSERT_GT(t->triangleindex, 0);
  const ColTree* tree = t->col_tree;
  const double len = std::sqrt(8.0 * 8 + 60.0 * 60 + 4.0 * 4);
  const double d[3] = {dir[0] / len, dir[1] / len, dir[2] / len};
  for (int i = 0; i < t->triangleindex; ++i) {
    // Corners in world space: the terrain is only moved.
    double w[3][3];
    for (int k = 0; k < 3; ++k) {
      const float* v = corner(tree, i, k);
      w[k][0] = v[0] - 5.0;
      w[k][1] = v[1] + 2.0;
      w[k][2] = v[2] + 3.0;
    }
    // The column over the triangle's ground from the lowest height to the highest (0 and 30 here,
    // near enough), doubled for the halves split off a gathered triangle to close a crack.
    double m[3], r2 = 0;
    for (int j = 0; j < 3; ++j) m[j] = (w[0][j] + w[1][j] + w[2][j]) / 3;
    m[1] = 15.0 + 2.0;
    for (int k = 0; k < 3; ++k) {
      double s = 0;
      for (int j = 0; j < 3; j += 2) s += (w[k][j] - m[j]) * (w[k][j] - m[j]);
      r2 = std::max(r2, s);
    }
    double q[3], along = 0, q2 = 0;
    for (int j = 0; j < 3; ++j) q[j] = m[j] - origin[j], along += q[j] * d[j];
    for (int j = 0; j < 3; ++j) q2 += q[j] * q[j];
    const double off_line = std::sqrt(std::max(0.0, q2 - along * along));
    EXPECT_LE(off_line, 2 * std::sqrt(r2 + 15.0 * 15.0) + radius) << i;
  }
  t->FreeEntity();
}

// On a flat terrain every corner of a triangle lies on the rim of its bounding sphere, so a line
// down through a point where the refinement split, the centre among them, only grazes the spheres
// of all the triangles around it: the gathering must keep them, whatever the rounding.
TEST(TerrainCollision, ALineDownThroughASplitPointOfAFlatTerrainGathersTheTrianglesThere) {
  Terrain* t = Terrain::CreateTerrain(256, nullptr);
  struct Case { float x, z; };
  const Case cases[] = {{128, -128}, {64, -64}, {192, -64}, {64, -192}, {128, -64}, {32, -96}, {0, -128}, {96, -100}};
  for (const Case& c : cases) {
    for (float height : {40.0f, 1000.0f}) {
      const float origin[3] = {c.x, height, c.z}, dir[3] = {0, -2 * height, 0};
      t->BuildCollisionMesh(origin, dir, 0);
      ASSERT_GT(t->triangleindex, 0) << c.x << "," << c.z << " from " << height;
      int under = 0;
      for (int i = 0; i < t->triangleindex; ++i) under += covers(t->col_tree, i, c.x, c.z);
      EXPECT_GE(under, 1) << c.x << "," << c.z << " from " << height;
      Line line{origin[0], origin[1], origin[2], dir[0], dir[1], dir[2]};
      Transform identity;
      Collision hit;
      ASSERT_EQ(t->col_tree->Collide(line, 0, identity, &hit), 1) << c.x << "," << c.z << " from " << height;
      EXPECT_NEAR(hit.time, 0.5f, 1e-5);
      EXPECT_NEAR(hit.ny, 1, 1e-5);
    }
  }
  t->FreeEntity();
}

// The height range that sizes the bounding spheres follows the heights as they change, by every
// road: ModifyTerrain up and down, copying, a new height scale, and a write straight into the
// array that UpdateNormals picks up. A level line through a spike or a pit in the middle of a
// flat terrain meets it only if the spheres reach up or down to it.
TEST(TerrainCollision, TheHeightRangeFollowsTheHeights) {
  Terrain* t = Terrain::CreateTerrain(64, nullptr);
  // Where a level line at height y from beside the terrain, along +x through the middle row, first
  // meets it; a large number when it does not.
  auto level_hit = [](Terrain* terr, float y) {
    const float origin[3] = {-10, y, -32}, dir[3] = {84, 0, 0};
    terr->BuildCollisionMesh(origin, dir, 0);
    Line line{origin[0], origin[1], origin[2], dir[0], dir[1], dir[2]};
    Transform identity;
    Collision hit;
    return terr->col_tree->Collide(line, 0, identity, &hit) ? origin[0] + hit.time * dir[0] : 1e9f;
  };
  EXPECT_EQ(level_hit(t, 45), 1e9f) << "flat: nothing stands there";
  t->ModifyTerrain(32, 32, 3);  // a spike 90 high
  const float spike_side = level_hit(t, 45);
  EXPECT_GT(spike_side, 20);
  EXPECT_LT(spike_side, 32);
  t->ModifyTerrain(32, 32, -2);  // a pit 60 deep: met on its far wall, from inside the ground
  const float far_wall = level_hit(t, -30);
  EXPECT_GT(far_wall, 32);
  EXPECT_LT(far_wall, 44);
  t->ModifyTerrain(32, 32, 3);
  Terrain* copy = static_cast<Terrain*>(t->CopyEntity(nullptr));
  EXPECT_EQ(level_hit(copy, 45), spike_side);
  copy->vsize = 60;  // twice as high
  const float higher_side = level_hit(copy, 90);
  EXPECT_GT(higher_side, 20);
  EXPECT_LT(higher_side, 32);
  copy->FreeEntity();
  t->HeightMap[static_cast<std::size_t>(t->GridIndex(32, 32))] = 5;  // 150 high, above all before
  t->UpdateNormals();
  const float top_side = level_hit(t, 120);
  EXPECT_GT(top_side, 20);
  EXPECT_LT(top_side, 32);
  t->FreeEntity();
}

TEST(TerrainCollision, TreeCheckFollowsTheMoversLineAndLeavesItsCount) {
  Terrain* t = hill_terrain();
  const Vector source{30, 50, -30}, dest{30, -10, -30}, radii{1, 2, 1};
  CollisionInfo* info = NewCollisionInfo(&dest, &source, &radii);
  t->TreeCheck(info);
  const int gathered = t->triangleindex;
  ASSERT_GT(gathered, 0);
  EXPECT_EQ(t->col_tree->triangles.size(), static_cast<std::size_t>(gathered));
  bool under = false;
  for (int i = 0; i < gathered; ++i) under = under || covers(t->col_tree, i, 30, -30);
  EXPECT_TRUE(under);
  FreeCollisionInfo(info);
  t->FreeEntity();
}

}  // namespace
