// Triangle-triangle intersection against an exact reference on integer corners (orientation
// signs of edges against triangles), a table of touching, crossing and coplanar pairs, and meshes
// that do or do not meet.
#include <gtest/gtest.h>

#include <random>

#include "engine/core/collision/collision.h"
#include "engine/core/collision/tri_tri.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/entity.h"
#include "tests/core/collision/collision_test_support.h"

namespace {

using coltest::D3;

// The sign of the volume of (a, b, c, d); exact for small integer corners.
int orient(D3 a, D3 b, D3 c, D3 d) {
  const double v = dot(cross(b - a, c - a), d - a);
  return (v > 0) - (v < 0);
}

struct Verdict {
  bool meet = false;
  bool boundary = false;  // only touching, or a sign of 0 the division form may round either way
};

// Whether segment (p, q) crosses triangle (a, b, c) that is not in one plane with it.
void segment_through(D3 p, D3 q, D3 a, D3 b, D3 c, Verdict& v) {
  const int sp = orient(a, b, c, p), sq = orient(a, b, c, q);
  if (sp * sq > 0) return;
  if (sp == 0 || sq == 0) {
    v.boundary = true;
    return;
  }
  const int s1 = orient(p, q, a, b), s2 = orient(p, q, b, c), s3 = orient(p, q, c, a);
  if (s1 == 0 || s2 == 0 || s3 == 0) {
    if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) v.boundary = true;
    return;
  }
  if (s1 == s2 && s2 == s3) v.meet = true;
}

int orient2(const double* a, const double* b, const double* c) {
  const double v = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  return (v > 0) - (v < 0);
}

// Two triangles of the plane z = 0: crossing edges or one inside the other.
Verdict planar(const double t[3][2], const double u[3][2]) {
  Verdict v;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double *a = t[i], *b = t[(i + 1) % 3], *c = u[j], *d = u[(j + 1) % 3];
      const int o1 = orient2(a, b, c), o2 = orient2(a, b, d), o3 = orient2(c, d, a), o4 = orient2(c, d, b);
      if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) {
        v.boundary = true;
        continue;
      }
      if (o1 != o2 && o3 != o4) v.meet = true;
    }
  auto inside = [](const double* p, const double tri[3][2]) {
    const int a = orient2(tri[0], tri[1], p), b = orient2(tri[1], tri[2], p), c = orient2(tri[2], tri[0], p);
    return a != 0 && a == b && b == c;
  };
  if (inside(t[0], u) || inside(u[0], t)) v.meet = true;
  return v;
}

using coltest::vec;

TEST(TriTri, MatchesTheExactReferenceOnIntegerCorners) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> coord(-8, 8);
  auto point = [&] { return D3{double(coord(rng)), double(coord(rng)), double(coord(rng))}; };
  int meet = 0, apart = 0;
  for (int n = 0; n < 20000; ++n) {
    const D3 v[3] = {point(), point(), point()}, u[3] = {point(), point(), point()};
    if (length(cross(v[1] - v[0], v[2] - v[0])) == 0 || length(cross(u[1] - u[0], u[2] - u[0])) == 0) continue;
    Verdict want;
    bool coplanar = true;
    for (const D3& p : u) coplanar = coplanar && orient(v[0], v[1], v[2], p) == 0;
    if (coplanar) continue;  // the plane cases below
    for (int e = 0; e < 3; ++e) {
      segment_through(v[e], v[(e + 1) % 3], u[0], u[1], u[2], want);
      segment_through(u[e], u[(e + 1) % 3], v[0], v[1], v[2], want);
    }
    if (want.boundary) continue;
    const int got = IntersectTriangles(vec(v[0]), vec(v[1]), vec(v[2]), vec(u[0]), vec(u[1]), vec(u[2]));
    ASSERT_EQ(got, want.meet ? 1 : 0) << "case " << n;
    ASSERT_EQ(IntersectTriangles(vec(u[0]), vec(u[1]), vec(u[2]), vec(v[0]), vec(v[1]), vec(v[2])), got) << n;
    (want.meet ? meet : apart) += 1;
  }
  EXPECT_GT(meet, 1000);
  EXPECT_GT(apart, 1000);
}

TEST(TriTri, CoplanarPairsMatchThePlaneReference) {
  // Both triangles in one tilted plane spanned by two integer directions.
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> coord(-6, 6);
  const D3 e1{1, 0, 2}, e2{0, 1, -1}, base{1, -2, 3};
  int meet = 0, apart = 0;
  for (int n = 0; n < 5000; ++n) {
    double t[3][2], u[3][2];
    for (auto* tri : {t, u})
      for (int k = 0; k < 3; ++k) tri[k][0] = coord(rng), tri[k][1] = coord(rng);
    if (orient2(t[0], t[1], t[2]) == 0 || orient2(u[0], u[1], u[2]) == 0) continue;
    const Verdict want = planar(t, u);
    if (want.boundary) continue;
    auto at = [&](const double* p) { return vec(base + e1 * p[0] + e2 * p[1]); };
    ASSERT_EQ(IntersectTriangles(at(t[0]), at(t[1]), at(t[2]), at(u[0]), at(u[1]), at(u[2])), want.meet ? 1 : 0)
        << "case " << n;
    (want.meet ? meet : apart) += 1;
  }
  EXPECT_GT(meet, 300);
  EXPECT_GT(apart, 300);
}

struct PairCase {
  const char* name;
  Vector v0, v1, v2, u0, u1, u2;
  int meet;
};

const PairCase kPairs[] = {
    {"one corner shared", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, -2, 1}, {-2, 0, 1}, 1},
    {"one edge shared", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}, {0, 0, 2}, 1},
    {"a corner on the other's face", {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 0}, {1, 1, 3}, {2, 1, 3}, 1},
    {"piercing", {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, -1}, {1, 1, 1}, {2, 1, 1}, 1},
    {"above the face", {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 0.5f}, {1, 1, 3}, {2, 1, 3}, 0},
    {"crossing the plane beside the triangle", {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {3, 3, -1}, {3, 3, 1}, {4, 4, 1}, 0},
    {"parallel planes", {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 1}, {4, 0, 1}, {0, 4, 1}, 0},
    {"coplanar, one inside the other", {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}, 1},
    {"coplanar, side by side", {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {3, 3, 0}, {6, 3, 0}, {3, 6, 0}, 0},
    {"coplanar, edges crossing", {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, -1, 0}, {3, 1, 0}, {1, 1, 0}, 1},
    // Corners within 0.000001 of the plane go to the plane test, which sees them overlap or not.
    {"within the epsilon, overlapping", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2f, 0.2f, 5e-7f}, {0.6f, 0.2f, -5e-7f},
     {0.2f, 0.6f, 5e-7f}, 1},
    {"within the epsilon, apart", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 5e-7f}, {3, 2, -5e-7f}, {2, 3, 5e-7f}, 0},
    // Millimetre triangles half a unit apart are not one plane.
    {"tiny triangles apart", {0, 0, 0}, {0.001f, 0, 0}, {0, 0.001f, 0}, {0.0002f, 0.0002f, 0.5f},
     {0.0006f, 0.0002f, 0.5f}, {0.0002f, 0.0006f, 0.5f}, 0},
    {"tiny triangles touching", {0, 0, 0}, {0.001f, 0, 0}, {0, 0.001f, 0}, {0.0002f, 0.0002f, -0.0005f},
     {0.0002f, 0.0002f, 0.0005f}, {0.0004f, 0.0002f, 0.0005f}, 1},
};

TEST(TriTri, HandPlacedPairs) {
  for (const PairCase& c : kPairs) {
    EXPECT_EQ(IntersectTriangles(c.v0, c.v1, c.v2, c.u0, c.u1, c.u2), c.meet) << c.name;
    EXPECT_EQ(IntersectTriangles(c.u0, c.u1, c.u2, c.v0, c.v1, c.v2), c.meet) << c.name << " (exchanged)";
    const float* a[3] = {&c.v0.x, &c.v1.x, &c.v2.x};
    const float* b[3] = {&c.u0.x, &c.u1.x, &c.u2.x};
    EXPECT_EQ(IntersectTriangles(a[0], a[1], a[2], b[0], b[1], b[2]), c.meet) << c.name << " (floats)";
  }
  const float p[3] = {0, 0, 0};
  EXPECT_EQ(IntersectTriangles(p, p, nullptr, p, p, p), 0);
}

struct MeshCase {
  const char* name;
  float x, y, z, scale;
  int meet;
};

// The second cube (2 units wide at scale 1) against one at the origin.
const MeshCase kMeshes[] = {
    {"overlapping", 1, 0.5f, 0.25f, 1, 1},
    {"apart", 3, 0, 0, 1, 0},
    {"face to face", 2, 0, 0, 1, 1},
    {"inside without touching", 0, 0, 0, 0.5f, 0},  // no triangle crosses another
    {"apart diagonally", 1.9f, 1.9f, 2.1f, 1, 0},
};

TEST(TriTri, MeshesIntersectWhereTheirTrianglesMeet) {
  for (const MeshCase& c : kMeshes) {
    Mesh* a = Mesh::CreateCube(nullptr);
    Mesh* b = Mesh::CreateCube(nullptr);
    b->PositionEntity(c.x, c.y, c.z, 0);
    b->ScaleEntity(c.scale, c.scale, c.scale, 0);
    EXPECT_EQ(a->MeshesIntersect(b), c.meet) << c.name;
    EXPECT_EQ(b->MeshesIntersect(a), c.meet) << c.name;
    b->FreeEntity();
    a->FreeEntity();
  }
}

}  // namespace
