// The corners of constructive solid geometry: cuts through a corner, which cutters meet a triangle,
// texture coordinates at the cuts, degenerate input, failures, empty inputs, untouched sources,
// fine spheres and results larger than one surface holds.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/special/csg.h"
#include "tests/core/special/csg_checks.h"

namespace {

using csg::Corner;
using csg::CSGTriangle;
using csg::TriangleList;

const csg::Tolerances kTol = csg::Tolerances::ForSize(4);

CSGTriangle record(Corner a, Corner b, Corner c) {
  TriangleList list;
  EXPECT_TRUE(csg::NewCSGPiece(list, kTol, nullptr, nullptr, a, b, c, 0));
  return list.front();
}

double area(const CSGTriangle& t) {
  return csg::length(csg::cross(t.corner[1].p - t.corner[0].p, t.corner[2].p - t.corner[0].p)) / 2;
}

// A right triangle of area 2 cut by a vertical plane through each of its corners and the middle of
// the opposite side: two pieces of area 1, never a third sliver.
struct CornerCut {
  csg::Vec through, middle;
};
const CornerCut kCornerCuts[] = {
    {{0, 0, 0}, {1, 1, 0}},  // p0 and the middle of p1-p2
    {{2, 0, 0}, {0, 1, 0}},  // p1 and the middle of p2-p0
    {{0, 2, 0}, {1, 0, 0}},  // p2 and the middle of p0-p1
};

TEST(CsgPieces, PlaneThroughACornerCutsTwoPieces) {
  const CSGTriangle p = record({{0, 0, 0}}, {{2, 0, 0}}, {{0, 2, 0}});
  for (const CornerCut& c : kCornerCuts) {
    // The cutter stands upright on the line from the corner to the middle of the far side.
    const csg::Vec up = {0, 0, 1};
    const CSGTriangle r = record({c.through - up}, {c.middle + up}, {c.through + up});
    TriangleList pieces;
    ASSERT_TRUE(csg::Split(p, r, true, 1, pieces, kTol));
    ASSERT_EQ(pieces.size(), 2u) << c.through.x << "," << c.through.y;
    for (const CSGTriangle& piece : pieces) {
      EXPECT_NEAR(area(piece), 1, 1e-9);
      EXPECT_NEAR(piece.n.z, p.n.z, 1e-9);  // the pieces turn the same way as the triangle
      EXPECT_EQ(piece.pass_mark, 1);
    }
  }
}

TEST(CsgPieces, TextureCoordinatesFollowThePositionAtTheCut) {
  // Coordinates equal to x and y, so every new corner must carry its own position as (u, v).
  const CSGTriangle p = record({{0, 0, 0}, 0, 0}, {{1, 0, 0}, 1, 0}, {{0, 1, 0}, 0, 1});
  const CSGTriangle r = record({{0.25, -1, -1}}, {{0.25, 3, -1}}, {{0.25, -1, 3}});  // the plane x = 0.25
  TriangleList pieces;
  ASSERT_TRUE(csg::Split(p, r, true, 1, pieces, kTol));
  EXPECT_EQ(pieces.size(), 3u);
  double total = 0;
  for (const CSGTriangle& piece : pieces) {
    total += area(piece);
    for (const Corner& c : piece.corner) {
      EXPECT_NEAR(c.u, c.p.x, 1e-9);
      EXPECT_NEAR(c.v, c.p.y, 1e-9);
    }
  }
  EXPECT_NEAR(total, 0.5, 1e-9);
}

// A cutter is used only where it meets the triangle; its plane alone reaches far beyond it. Each
// cutter against the triangle (0,0,0), (2,0,0), (0,2,0) in the plane z = 0, worked by hand.
struct MeetCase {
  const char* name;
  csg::Vec r0, r1, r2;
  bool meet;
};
const MeetCase kMeetCases[] = {
    // The plane x = 0.5: P spans y 0 to 1.5 on it, the cutter y -1 to 2 on z = 0.
    {"crossing", {0.5, -1, -1}, {0.5, 3, -1}, {0.5, -1, 3}, true},
    // The same plane, each plane crossing the other's edges, but the cutter spans y 5 to 6.
    {"planes crossing, triangles apart", {0.5, 5, -1}, {0.5, 7, -1}, {0.5, 5, 1}, false},
    {"cutter's corner on the triangle", {0.5, 0.5, 0}, {0.5, 1.5, 1}, {0.5, -0.5, 1}, true},
    {"in the same plane", {0.5, 0.5, 0}, {3, 0.5, 0}, {0.5, 3, 0}, false},
    {"wholly above", {0, 0, 1}, {2, 0, 1.5}, {0, 2, 1}, false},
};

TEST(CsgPieces, CutterMeetsTheTriangleOnlyWhereTheirSpansOverlap) {
  const CSGTriangle p = record({{0, 0, 0}}, {{2, 0, 0}}, {{0, 2, 0}});
  for (const MeetCase& c : kMeetCases) {
    const CSGTriangle r = record({c.r0}, {c.r1}, {c.r2});
    EXPECT_EQ(csg::TrianglesMeet(p, r, kTol), c.meet) << c.name;
    EXPECT_EQ(csg::TrianglesMeet(r, p, kTol), c.meet) << c.name;
  }
}

TEST(CsgPieces, NearCollinearTriangleHasAFiniteHeightAndIsRefused) {
  // Heron's formula rounds this radicand below zero; the height must still be a number near 0.
  const csg::Vec a{0, 0, 0}, b{1, 1e-9, 0}, c{2, 0, 0};
  const double h = csg::TriangleHeight(a, c, b);
  EXPECT_TRUE(std::isfinite(h));
  EXPECT_LT(h, 1e-8);
  TriangleList list;
  EXPECT_FALSE(csg::NewCSGPiece(list, kTol, nullptr, nullptr, {a}, {c}, {b}, 0));
  EXPECT_TRUE(list.empty());
}

TEST(CsgResult, MissingMeshOrUnknownMethodGivesNull) {
  Mesh* a = Mesh::CreateCube(nullptr);
  EXPECT_EQ(a->MeshCSG(nullptr, 1), nullptr);
  EXPECT_EQ(MeshCSG_(nullptr, a, 1), nullptr);
  EXPECT_EQ(MeshCSG_(a, nullptr, 1), nullptr);
  EXPECT_EQ(a->MeshCSG(a, 3), nullptr);
  EXPECT_EQ(a->MeshCSG(a, -1), nullptr);
  a->FreeEntity();
}

// A mesh without triangles contributes nothing: what is left is the other mesh's share.
struct EmptyCase {
  bool empty_first;
  int method;
  double volume;
};
const EmptyCase kEmptyCases[] = {
    {true, 0, 0},  {true, 1, 8},  {true, 2, 0},   // nothing minus, or, and a cube
    {false, 0, 8}, {false, 1, 8}, {false, 2, 0},  // a cube minus, or, and nothing
};

TEST(CsgResult, EmptyInputLeavesTheOthersShare) {
  for (const EmptyCase& c : kEmptyCases) {
    Mesh* empty = Mesh::CreateMesh(nullptr);
    empty->CreateSurface();
    Mesh* cube = Mesh::CreateCube(nullptr);
    Mesh* r = c.empty_first ? empty->MeshCSG(cube, c.method) : cube->MeshCSG(empty, c.method);
    ASSERT_NE(r, nullptr);
    const auto tris = csgtest::triangles_of(*r);
    EXPECT_NEAR(csgtest::volume(tris), c.volume, 1e-4) << c.empty_first << " " << c.method;
    EXPECT_EQ(csgtest::unmatched_edges(tris), 0);
    r->FreeEntity();
    empty->FreeEntity();
    cube->FreeEntity();
  }
}

TEST(CsgResult, SourcesStayAndTheResultStandsAtTheOriginInWorldSpace) {
  Mesh* a = Mesh::CreateCube(nullptr);
  Mesh* b = Mesh::CreateCube(nullptr);
  a->PositionEntity(10, 0, 0, 0);
  a->ScaleEntity(2, 2, 2, 0);
  b->PositionEntity(12, 0, 0, 0);  // B covers x 11 to 13, A x 8 to 12
  const auto a_before = csgtest::triangles_of(*a);
  Mesh* r = a->MeshCSG(b, 2);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(csgtest::triangles_of(*a), a_before);
  EXPECT_FLOAT_EQ(r->EntityX(1), 0);
  EXPECT_FLOAT_EQ(r->EntityScaleX(1), 1);
  const auto tris = csgtest::triangles_of(*r);
  EXPECT_NEAR(csgtest::volume(tris), 1 * 2 * 2, 1e-3);  // x 11 to 12 by B's 2 x 2
  EXPECT_TRUE(csgtest::encloses(tris, {11.5, 0.2, 0.3}));
  EXPECT_FALSE(csgtest::encloses(tris, {10.5, 0.2, 0.3}));
  // Rebuilt vertices are white with an empty second coordinate set.
  const Surface* s = r->GetSurface(1);
  ASSERT_NE(s, nullptr);
  for (int v = 0; v < s->CountVertices(); ++v) {
    EXPECT_EQ(s->VertexRed(v), 255);  // read back on the 0-255 scale
    EXPECT_EQ(s->VertexAlpha(v), 1);
    EXPECT_EQ(s->VertexU(v, 1), 0);
  }
  r->FreeEntity();
  a->FreeEntity();
  b->FreeEntity();
}

TEST(CsgResult, DisjointUnionKeepsBothUncut) {
  Mesh* a = Mesh::CreateCube(nullptr);
  Mesh* b = Mesh::CreateCube(nullptr);
  b->PositionEntity(5, 0, 0, 0);
  Mesh* r = a->MeshCSG(b, 1);
  ASSERT_NE(r, nullptr);
  const auto tris = csgtest::triangles_of(*r);
  EXPECT_EQ(tris.size(), 24u);
  EXPECT_NEAR(csgtest::volume(tris), 16, 1e-4);
  r->FreeEntity();
  a->FreeEntity();
  b->FreeEntity();
}

// The finest sphere has pole triangles thinner than any fixed tolerance of a unit model would
// allow, and its pieces fill more than one surface's 65536 vertices.
TEST(CsgResult, FineSphereKeepsItsPolesAndSpillsIntoFurtherSurfaces) {
  Mesh* sphere = Mesh::CreateSphere(Mesh::kMaxSphereSegments, nullptr);
  Mesh* cube = Mesh::CreateCube(nullptr);
  cube->PositionEntity(0, 0, 3, 0);  // apart: nothing is cut
  Mesh* r = sphere->MeshCSG(cube, 1);
  ASSERT_NE(r, nullptr);
  int triangles = 0;
  for (const Surface* s : r->surf_list) {
    EXPECT_LE(s->CountVertices(), Surface::kMaxVertices);
    triangles += s->CountTriangles();
  }
  EXPECT_GT(r->CountSurfaces(), 1);
  EXPECT_EQ(triangles, int(csgtest::triangles_of(*sphere).size()) + 12);
  const auto tris = csgtest::triangles_of(*r);
  EXPECT_TRUE(csgtest::encloses(tris, {0, 0.99, 0}));   // under the north pole
  EXPECT_TRUE(csgtest::encloses(tris, {0, -0.99, 0}));  // above the south pole
  EXPECT_FALSE(csgtest::encloses(tris, {0, 1.01, 0}));
  EXPECT_NEAR(csgtest::volume(tris), csgtest::volume(csgtest::triangles_of(*sphere)) + 8, 1e-3);
  r->FreeEntity();
  sphere->FreeEntity();
  cube->FreeEntity();
}

}  // namespace
