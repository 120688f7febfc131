// Collision trees: their answers against testing every triangle, their structure (leaves, boxes,
// splits and their order), vertex numbering past 16 bits and bad vertex numbers, and tree
// against tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/coltree.h"
#include "tests/core/collision/collision_test_support.h"

namespace {

std::vector<float> random_soup(std::mt19937& rng, int count, float spread, float size) {
  std::uniform_real_distribution<float> where(-spread, spread), off(-size, size);
  std::vector<float> corners;
  for (int t = 0; t < count; ++t) {
    const float c[3] = {where(rng), where(rng), where(rng)};
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) corners.push_back(c[a] + off(rng));
  }
  return corners;
}

// One surface number and index per triangle, so that the tree's answer names the triangle.
ColTree* tree_of(const std::vector<float>& corners) {
  MeshInfo* info = NewMeshInfo();
  const int n = int(corners.size() / 9);
  for (int t = 0; t < n; ++t) {
    for (int k = 0; k < 3; ++k) info->AddVertex(corners[t * 9 + k * 3], corners[t * 9 + k * 3 + 1], corners[t * 9 + k * 3 + 2]);
    info->AddTriangle(t / 3, std::uint32_t(t * 3), std::uint32_t(t * 3 + 1), std::uint32_t(t * 3 + 2), 1 + t % 3);
  }
  ColTree* tree = CreateColTree(info);
  FreeMeshInfo(info);
  return tree;
}

Vector mapped(const Transform& t, float x, float y, float z) {
  return {x * t.m.i.x + y * t.m.j.x + z * t.m.k.x + t.pos.x, x * t.m.i.y + y * t.m.j.y + z * t.m.k.y + t.pos.y,
          x * t.m.i.z + y * t.m.j.z + z * t.m.k.z + t.pos.z};
}

Transform turned(float scale) {
  // 40 degrees about a tilted axis, scaled, moved.
  const double a = 0.6981317, c = std::cos(a), s = std::sin(a);
  const double ax = 0.48, ay = 0.6, az = 0.64;  // unit length
  auto row = [&](double x, double y, double z) { return Vector{float(x * scale), float(y * scale), float(z * scale)}; };
  Transform t;
  t.m.i = row(c + ax * ax * (1 - c), ax * ay * (1 - c) + az * s, ax * az * (1 - c) - ay * s);
  t.m.j = row(ay * ax * (1 - c) - az * s, c + ay * ay * (1 - c), ay * az * (1 - c) + ax * s);
  t.m.k = row(az * ax * (1 - c) + ay * s, az * ay * (1 - c) - ax * s, c + az * az * (1 - c));
  t.pos = Vector{1.5f, -2, 0.75f};
  return t;
}

TEST(ColTree, AnswersAsTestingEveryTriangle) {
  coltest::KeepResults keep;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> where(-7, 7), unit(0, 1);
  int compared_hits = 0;
  for (int count : {17, 100, 2000}) {
    const std::vector<float> corners = random_soup(rng, count, 5, count > 100 ? 0.6f : 2.0f);
    ColTree* tree = tree_of(corners);
    Transform scaled;
    scaled.m.i = Vector{2, 0, 0};
    scaled.m.j = Vector{0, 2, 0};
    scaled.m.k = Vector{0, 0, 2};
    for (const Transform& tf : {Transform{}, turned(1), scaled, turned(0.5f)}) {
      for (int s = 0; s < 300; ++s) {
        const float r = s % 3 == 0 ? 0 : 0.3f * unit(rng);
        const Line line{where(rng), where(rng), where(rng), where(rng) * 2, where(rng) * 2, where(rng) * 2};
        // Every triangle on its own, then the earliest as one record keeps it.
        std::vector<std::pair<float, int>> times;
        Collision brute;
        for (int t = 0; t < count; ++t) {
          const float* p = &corners[std::size_t(t) * 9];
          const Vector a = mapped(tf, p[0], p[1], p[2]), b = mapped(tf, p[3], p[4], p[5]), c = mapped(tf, p[6], p[7], p[8]);
          Collision alone;
          if (alone.TriangleCollide(line, r, a, b, c)) times.push_back({alone.time, t});
          if (brute.TriangleCollide(line, r, a, b, c)) {
            brute.surface = 1 + t % 3;
            brute.triangle = t / 3;
          }
        }
        std::sort(times.begin(), times.end());
        if (times.size() > 1 && times[1].first - times[0].first < 1e-5f) continue;  // a near tie
        Collision hit;
        const int got = tree->Collide(line, r, tf, &hit);
        ASSERT_EQ(got, times.empty() ? 0 : 1) << count << " sweep " << s;
        EXPECT_EQ(hit.time, brute.time) << count << " sweep " << s;
        EXPECT_EQ(hit.nx, brute.nx);
        EXPECT_EQ(hit.surface, brute.surface) << count << " sweep " << s;
        EXPECT_EQ(hit.triangle, brute.triangle) << count << " sweep " << s;
        if (got) ++compared_hits;
        if (::testing::Test::HasFailure()) {
          FreeColTree(tree);
          return;
        }
      }
    }
    FreeColTree(tree);
  }
  EXPECT_GT(compared_hits, 500);
}

void check_node(const ColTree& tree, const ColTreeNode* node, std::vector<const ColTreeNode*>& leaves,
                std::vector<int>& seen) {
  const bool leaf = !node->first && !node->second;
  if (leaf) {
    EXPECT_GE(node->triangles.size(), 1u);
    EXPECT_LE(node->triangles.size(), 16u);
    leaves.push_back(node);
  } else {
    ASSERT_TRUE(node->first && node->second);
    EXPECT_TRUE(node->triangles.empty());
  }
  auto inside = [&](const float* p) {
    for (int a = 0; a < 3; ++a)
      if (p[a] < node->box[a] || p[a] > node->box[a + 3]) return false;
    return true;
  };
  for (int t : node->triangles) {
    seen.push_back(t);
    const TreeTriangle& tri = tree.triangles[std::size_t(t)];
    for (int v : {tri.va, tri.vb, tri.vc}) EXPECT_TRUE(inside(&tree.vertices[std::size_t(v) * 3]));
  }
  for (const ColTreeNode* child : {node->first.get(), node->second.get()}) {
    if (!child) continue;
    EXPECT_TRUE(inside(child->box) && inside(child->box + 3));
    check_node(tree, child, leaves, seen);
  }
}

TEST(ColTree, EveryTriangleLiesInOneLeafInsideEveryBoxAbove) {
  std::mt19937 rng(11);
  ColTree* tree = tree_of(random_soup(rng, 2000, 5, 0.5f));
  std::vector<const ColTreeNode*> leaves;
  std::vector<int> seen;
  check_node(*tree, tree->root.get(), leaves, seen);
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen.size(), 2000u);
  for (int t = 0; t < 2000; ++t) ASSERT_EQ(seen[std::size_t(t)], t);
  // The leaves are listed as a depth-first walk, first child first, meets them.
  ASSERT_EQ(leaves.size(), tree->leaves.size());
  for (std::size_t l = 0; l < leaves.size(); ++l) EXPECT_EQ(leaves[l], tree->leaves[l]);
  FreeColTree(tree);
}

// count triangles, the first at the box's minimum corner and the last at its maximum, the others
// with centres spread between.
std::vector<float> triangles_spanning(float ex, float ey, float ez, int count, std::mt19937& rng) {
  std::uniform_real_distribution<float> u(0.1f, 0.9f);
  std::vector<float> corners;
  for (int t = 0; t < count; ++t) {
    float c[3] = {u(rng) * ex, u(rng) * ey, u(rng) * ez};
    if (t == 0) c[0] = c[1] = c[2] = 0;
    if (t == count - 1) c[0] = ex, c[1] = ey, c[2] = ez;
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) corners.push_back(c[a]);
  }
  return corners;
}

std::set<int> leaf_set(const ColTreeNode* node) { return {node->triangles.begin(), node->triangles.end()}; }

struct SplitCase {
  float ex, ey, ez;
  int axis;
};

const SplitCase kSplits[] = {
    {1, 1, 1, 1},  // all equal: y
    {2, 1, 2, 2},  // x and z equal above y: z
    {1, 2, 2, 1},  // y and z equal above x: y
    {2, 2, 1, 1},  // x and y equal above z: y
    {2, 1, 1, 0},  {1, 2, 1, 1}, {1, 1, 2, 2},
};

TEST(ColTree, SeventeenTrianglesSplitInHalvesAlongTheLongestAxis) {
  std::mt19937 rng(3);
  for (const SplitCase& c : kSplits) {
    const std::vector<float> corners = triangles_spanning(c.ex, c.ey, c.ez, 17, rng);
    ColTree* tree = tree_of(corners);
    ASSERT_TRUE(tree->root->first && tree->root->second);
    std::vector<int> order(17);
    for (int t = 0; t < 17; ++t) order[std::size_t(t)] = t;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return corners[std::size_t(a) * 9 + std::size_t(c.axis)] < corners[std::size_t(b) * 9 + std::size_t(c.axis)];
    });
    EXPECT_EQ(leaf_set(tree->root->first.get()), std::set<int>(order.begin(), order.begin() + 8)) << c.ex << c.ey << c.ez;
    EXPECT_EQ(leaf_set(tree->root->second.get()), std::set<int>(order.begin() + 8, order.end())) << c.ex << c.ey << c.ez;
    FreeColTree(tree);
  }
}

TEST(ColTree, SixteenTrianglesMakeOneLeafAndEqualCentresKeepTheirOrder) {
  std::vector<float> same;
  for (int t = 0; t < 17; ++t) same.insert(same.end(), {0, 0, 0, 1, 0, 0, 0, 1, 0});
  ColTree* one = tree_of(std::vector<float>(same.begin(), same.begin() + 16 * 9));
  EXPECT_FALSE(one->root->first);
  EXPECT_EQ(one->root->triangles.size(), 16u);
  ASSERT_EQ(one->leaves.size(), 1u);
  FreeColTree(one);

  ColTree* two = tree_of(same);
  ASSERT_TRUE(two->root->first && two->root->second);
  EXPECT_EQ(two->root->first->triangles, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(two->root->second->triangles, (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15, 16}));
  FreeColTree(two);
}

TEST(ColTree, AnEmptySetIsOneEmptyLeafThatNothingHits) {
  MeshInfo* info = NewMeshInfo();
  ColTree* tree = CreateColTree(info);
  FreeMeshInfo(info);
  ASSERT_TRUE(tree->root);
  EXPECT_TRUE(tree->root->triangles.empty());
  EXPECT_EQ(tree->leaves.size(), 1u);
  Collision hit;
  EXPECT_EQ(tree->Collide(Line{0, 5, 0, 0, -10, 0}, 1, Transform{}, &hit), 0);
  FreeColTree(tree);
  EXPECT_EQ(CreateColTree(nullptr), nullptr);
  ColTree rootless;
  EXPECT_EQ(rootless.Collide(Line{0, 5, 0, 0, -10, 0}, 1, Transform{}, &hit), 0);
}

TEST(ColTree, AScaledTreeIsHitAtTheScaledPlace) {
  // A floor at y = 1 in tree space, under a transform that doubles it: the floor is at y = 2.
  ColTree* tree = tree_of({-1, 1, -1, -1, 1, 1, 1, 1, 1});
  Transform twice;
  twice.m.i = Vector{2, 0, 0};
  twice.m.j = Vector{0, 2, 0};
  twice.m.k = Vector{0, 0, 2};
  Collision hit;
  ASSERT_EQ(tree->Collide(Line{-1, 6, 1, 0, -8, 0}, 0.5f, twice, &hit), 1);
  EXPECT_NEAR(hit.time, (6 - 2 - 0.5) / 8, 1e-6);
  // Beside the doubled floor but over the floor as it is unscaled: no hit.
  Collision beside;
  EXPECT_EQ(tree->Collide(Line{3, 6, 1.5f, 0, -8, 0}, 0, Transform{}, &beside), 0);
  EXPECT_EQ(tree->Collide(Line{3, 6, 3, 0, -8, 0}, 0, twice, &beside), 0);
  FreeColTree(tree);
}

// A tree whose only real triangle uses the given vertex numbers, the other vertices far away.
TEST(ColTree, VertexNumbersPast32767AndPast65535AddressTheirVertices) {
  for (std::uint32_t last : {40000u, 70000u}) {
    MeshInfo* info = NewMeshInfo();
    std::vector<float> verts(std::size_t(last + 1) * 3, 100.0f);
    const std::uint32_t a = last, b = last - 1, c = 32768;
    const float ta[3] = {0, 0, 0}, tb[3] = {0, 0, 1}, tc[3] = {1, 0, 0};  // normal +y
    for (int k = 0; k < 3; ++k) {
      verts[a * 3 + std::uint32_t(k)] = ta[k];
      verts[b * 3 + std::uint32_t(k)] = tb[k];
      verts[c * 3 + std::uint32_t(k)] = tc[k];
    }
    if (last < 65536) {
      const std::uint16_t tri[3] = {std::uint16_t(a), std::uint16_t(b), std::uint16_t(c)};
      info->AddSurface(1, int(last + 1), tri, verts.data(), 5);
    } else {
      for (std::size_t v = 0; v < verts.size(); v += 3) info->AddVertex(verts[v], verts[v + 1], verts[v + 2]);
      info->AddTriangle(0, a, b, c, 5);
    }
    ColTree* tree = CreateColTree(info);
    FreeMeshInfo(info);
    Collision hit;
    ASSERT_EQ(tree->Collide(Line{0.2f, 1, 0.2f, 0, -2, 0}, 0, Transform{}, &hit), 1) << last;
    EXPECT_NEAR(hit.time, 0.5, 1e-6);
    EXPECT_EQ(hit.surface, 5);
    FreeColTree(tree);
  }
}

TEST(ColTree, TrianglesWithBadCornersAreKeptOutOfTheLeaves) {
  MeshInfo* info = NewMeshInfo();
  for (float p : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f}) info->vertices.push_back(p);
  info->AddVertex(std::numeric_limits<float>::quiet_NaN(), 0, 0);
  info->AddTriangle(0, 0, 1, 2, 1);  // a good one
  info->AddTriangle(1, 0, 1, 4, 1);  // a vertex number past the list
  info->AddTriangle(2, 0, 3, 2, 1);  // a corner that is not a number
  ColTree* tree = CreateColTree(info);
  FreeMeshInfo(info);
  EXPECT_EQ(tree->triangles.size(), 3u);
  EXPECT_EQ(tree->root->triangles, std::vector<int>{0});
  Collision hit;
  ASSERT_EQ(tree->Collide(Line{0.2f, 1, 0.2f, 0, -2, 0}, 0.1f, Transform{}, &hit), 1);
  EXPECT_EQ(hit.triangle, 0);
  FreeColTree(tree);
}

// A line of no radius along a triangle's edge, the edge a rounding error beside it: the line's box
// has no thickness there, and the edge's side is decided by rounding; within rounding the line
// meets the triangle, as it meets the neighbour that would share that edge. Well off the edge it
// does not.
TEST(ColTree, ALineWithinRoundingOfAnEdgeMeetsTheTriangle) {
  struct Case {
    float off;  // how far the edge lies from the line, away from the triangle's inside
    bool hit;
  };
  for (const Case c : {Case{1e-16f, true}, Case{1e-7f, true}, Case{-1e-7f, true}, Case{1e-3f, false}}) {
    ColTree* tree = tree_of({c.off, 0, 0, c.off, 0, 1, 1, 0, 0});  // normal +y
    for (float top : {1.0f, 100.0f}) {
      Collision hit;
      EXPECT_EQ(tree->Collide(Line{0, top, 0.5f, 0, -2 * top, 0}, 0, Transform{}, &hit), c.hit ? 1 : 0)
          << c.off << " from " << top;
      if (c.hit) {
        EXPECT_NEAR(hit.time, 0.5, 1e-6);
      }
    }
    FreeColTree(tree);
  }
}

TEST(ColTree, AFlattenedTransformHitsNothing) {
  ColTree* tree = tree_of({-1, 0, -1, -1, 0, 1, 1, 0, 1});
  Transform flat;
  flat.m.j = Vector{0, 0, 0};
  Collision hit;
  EXPECT_EQ(tree->Collide(Line{0, 1, 0, 0, -2, 0}, 0.5f, flat, &hit), 0);
  EXPECT_EQ(hit.time, 1);
  FreeColTree(tree);
}

struct CrossCase {
  const char* name;
  Vector move;  // of the first tree into the second's space
  int crosses;
};

const CrossCase kCrosses[] = {
    {"piercing", {0, 0, 0}, 1},
    {"moved apart", {5, 0, 0}, 0},
    {"moved along the other's plane, still piercing", {0, 0, 0.3f}, 1},
    {"moved above", {0, 2, 0}, 0},
};

TEST(ColTree, TreesCrossWhereTheirTrianglesDo) {
  // A floor triangle, and an upright one through its middle.
  ColTree* floor = tree_of({-1, 0, -1, -1, 0, 1, 1, 0, 1});
  ColTree* upright = tree_of({-0.5f, -1, 0.2f, 0.5f, -1, 0.2f, 0, 1, 0.2f});
  for (const CrossCase& c : kCrosses) {
    Transform t;
    t.pos = c.move;
    EXPECT_EQ(upright->Intersects(floor, t), c.crosses) << c.name;
    EXPECT_EQ(floor->Intersects(upright, Transform{.m = {}, .pos = {-c.move.x, -c.move.y, -c.move.z}}), c.crosses)
        << c.name;
  }
  EXPECT_EQ(floor->Intersects(nullptr, Transform{}), 0);
  FreeColTree(upright);
  FreeColTree(floor);
}

}  // namespace
