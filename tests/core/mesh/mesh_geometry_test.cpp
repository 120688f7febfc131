// Mesh geometry operations checked against results worked out here: merging (with the 65536-vertex
// split), flipping, painting and colouring, fitting, scaling, moving, rotating and transforming,
// normals, point lights, collision tree upkeep, intersection and the skinning set-up.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/motion/bone.h"
#include "engine/core/material/brush.h"
#include "engine/core/collision/coltree.h"
#include "engine/core/scene/maths.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/mesh/surface.h"

namespace {

using V3 = std::array<float, 3>;

V3 pos(const Surface& s, int v) { return {s.VertexX(v), s.VertexY(v), s.VertexZ(v)}; }
V3 nrm(const Surface& s, int v) { return {s.VertexNX(v), s.VertexNY(v), s.VertexNZ(v)}; }
float dot(V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void expect_near(V3 got, V3 want, float tol, const char* what = "") {
  EXPECT_NEAR(got[0], want[0], tol) << what;
  EXPECT_NEAR(got[1], want[1], tol) << what;
  EXPECT_NEAR(got[2], want[2], tol) << what;
}

// One surface with the given vertices (normal, colour and texture coordinates set per vertex) and
// triangles, under no parent.
struct Vert {
  V3 p, n;
  float u, v;
};
Surface* add_surface(Mesh* m, const std::vector<Vert>& verts, const std::vector<std::array<int, 3>>& tris,
                     const Brush* bru = nullptr) {
  Surface* s = m->CreateSurface(bru);
  for (const Vert& v : verts) {
    const int i = s->AddVertex(v.p[0], v.p[1], v.p[2], v.u, v.v, 0);
    s->VertexNormal(i, v.n[0], v.n[1], v.n[2]);
    s->VertexTexCoords(i, v.v, v.u, 0, 1);  // set 1 swapped, so the two sets are told apart
    s->VertexColor(i, float(i * 10), 20, 30, 0.5f);
  }
  for (const auto& t : tris) s->AddTriangle(t[0], t[1], t[2]);
  return s;
}

const std::vector<Vert> kTriangle = {
    {{0, 0, 0}, {0, 0, -1}, 0, 0}, {{0, 1, 0}, {0, 0, -1}, 0, 1}, {{1, 1, 0}, {0, 0, -1}, 1, 1}};

TEST(MeshAddMesh, EqualBrushesShareASurfaceWithOffsetIndices) {
  Mesh* src = Mesh::CreateMesh(nullptr);
  add_surface(src, kTriangle, {{0, 1, 2}});
  std::vector<Vert> quad = kTriangle;
  quad.push_back({{1, 0, 0}, {0, 0, -1}, 1, 0});
  add_surface(src, quad, {{0, 1, 2}, {0, 2, 3}});
  Brush red;
  red.red = 0.5f;
  add_surface(src, kTriangle, {{2, 1, 0}}, &red);

  Mesh* dest = Mesh::CreateMesh(nullptr);
  dest->reset_bounds = dest->reset_col_tree = 0;
  const size_t brushes = Brush::brush_list.size();
  src->AddMesh(dest);
  EXPECT_EQ(dest->reset_bounds, 1);
  EXPECT_EQ(dest->reset_col_tree, 1);
  EXPECT_EQ(Brush::brush_list.size(), brushes);  // the new surfaces' brush copies are their own
  ASSERT_EQ(dest->CountSurfaces(), 2);

  const Surface* white = dest->GetSurface(1);
  ASSERT_EQ(white->CountVertices(), 7);
  ASSERT_EQ(white->CountTriangles(), 3);
  const int want[3][3] = {{0, 1, 2}, {3, 4, 5}, {3, 5, 6}};  // the quad's indices offset by 3
  for (int t = 0; t < 3; ++t)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(white->TriangleVertex(t, k), want[t][k]) << t << "," << k;
  const Surface* quad_src = src->GetSurface(2);
  for (int v = 0; v < 4; ++v) {
    expect_near(pos(*white, v + 3), pos(*quad_src, v), 0, "position");
    expect_near(nrm(*white, v + 3), {0, 0, -1}, 0, "normal");
    EXPECT_FLOAT_EQ(white->VertexRed(v + 3), quad_src->VertexRed(v));
    EXPECT_FLOAT_EQ(white->VertexAlpha(v + 3), 0.5f);
    EXPECT_FLOAT_EQ(white->VertexU(v + 3, 0), quad[size_t(v)].u);
    EXPECT_FLOAT_EQ(white->VertexU(v + 3, 1), quad[size_t(v)].v);
  }
  const Surface* reddish = dest->GetSurface(2);
  EXPECT_FLOAT_EQ(reddish->brush->red, 0.5f);
  EXPECT_EQ(reddish->TriangleVertex(0, 0), 2);
  EXPECT_EQ(reddish->reset_vbo, Surface::kAll);

  // A second merge goes into the surfaces already there; merging into itself does nothing.
  src->AddMesh(dest);
  EXPECT_EQ(dest->CountSurfaces(), 2);
  EXPECT_EQ(dest->GetSurface(1)->CountVertices(), 14);
  EXPECT_EQ(dest->GetSurface(1)->TriangleVertex(3, 2), 9);
  dest->AddMesh(dest);
  EXPECT_EQ(dest->GetSurface(1)->CountVertices(), 14);
  src->FreeEntity();
  dest->FreeEntity();
}

// A strip of n vertices at (v, v mod 7, v / 1000) and triangles (v, v + 1, v + 2): every triangle
// names three distinct, recognisable positions.
Mesh* strip_mesh(int n) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  for (int v = 0; v < n; ++v) s->AddVertex(float(v), float(v % 7), float(v) / 1000, 0, 0, 0);
  for (int v = 0; v + 2 < n; v += 3) s->AddTriangle(v, v + 1, v + 2);
  return m;
}

void expect_strip_triangles(const Surface& s, int first_tri, int count) {
  for (int t = 0; t < count; ++t) {
    for (int k = 0; k < 3; ++k) {
      const int v = s.TriangleVertex(first_tri + t, k);
      const int source_v = t * 3 + k;
      ASSERT_LT(v, s.CountVertices());
      const V3 p = pos(s, v);
      ASSERT_FLOAT_EQ(p[0], float(source_v)) << "triangle " << t << " corner " << k;
      ASSERT_FLOAT_EQ(p[1], float(source_v % 7));
    }
  }
}

TEST(MeshAddMesh, AMergePast65536VerticesStartsAFurtherSurfaceWithTheSameBrush) {
  Mesh* a = strip_mesh(40002);
  Mesh* b = strip_mesh(30000);
  Mesh* c = strip_mesh(9);
  Mesh* dest = Mesh::CreateMesh(nullptr);
  a->AddMesh(dest);
  b->AddMesh(dest);  // 70002 vertices would not fit one surface
  c->AddMesh(dest);  // fits the first surface again
  ASSERT_EQ(dest->CountSurfaces(), 2);
  const Surface* s1 = dest->GetSurface(1);
  const Surface* s2 = dest->GetSurface(2);
  EXPECT_EQ(Brush::CompareBrushes(s1->brush, s2->brush), 1);
  EXPECT_EQ(s1->CountVertices(), 40002 + 9);
  EXPECT_EQ(s2->CountVertices(), 30000);
  expect_strip_triangles(*s1, 0, 40002 / 3);
  expect_strip_triangles(*s2, 0, 30000 / 3);
  // c's triangles follow a's in the first surface and still name c's own positions.
  for (int t = 0; t < 3; ++t)
    for (int k = 0; k < 3; ++k) {
      const int v = s1->TriangleVertex(40002 / 3 + t, k);
      EXPECT_EQ(v, 40002 + t * 3 + k);
      EXPECT_FLOAT_EQ(s1->VertexX(v), float(t * 3 + k));
    }

  // Collapsing merges the same way.
  Mesh* holder = Mesh::CreateMesh(nullptr);
  a->EntityParent(holder, 0);
  b->EntityParent(holder, 0);
  Mesh* merged = holder->CollapseToNewMesh(nullptr);
  ASSERT_EQ(merged->CountSurfaces(), 2);
  for (int i = 1; i <= 2; ++i) EXPECT_LE(merged->GetSurface(i)->CountVertices(), Surface::kMaxVertices);
  expect_strip_triangles(*merged->GetSurface(2), 0, 30000 / 3);
  merged->FreeEntity();
  holder->FreeEntity();
  c->FreeEntity();
  dest->FreeEntity();
}

TEST(MeshGeometry, AFlippedCubeFacesInwardAndFlippingTwiceRestoresIt) {
  Mesh* cube = Mesh::CreateCube(nullptr);
  const Surface& s = *cube->GetSurface(1);
  const IndexArray tris = s.tris;
  const VertexArray normals = s.vert_norm;
  cube->reset_col_tree = 0;
  cube->FlipMesh();
  EXPECT_EQ(cube->reset_col_tree, 1);
  for (int v = 0; v < s.CountVertices(); ++v) EXPECT_LT(dot(nrm(s, v), pos(s, v)), 0) << "vertex " << v;
  for (int t = 0; t < s.CountTriangles(); ++t) {
    V3 centre{0, 0, 0};
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) centre[size_t(i)] += pos(s, s.TriangleVertex(t, k))[size_t(i)] / 3;
    EXPECT_LT(dot({s.TriangleNX(t), s.TriangleNY(t), s.TriangleNZ(t)}, centre), 0) << "triangle " << t;
  }
  cube->FlipMesh();
  EXPECT_EQ(s.tris, tris);
  EXPECT_EQ(s.vert_norm, normals);
  cube->FreeEntity();
}

TEST(MeshGeometry, PaintAndColourReachEverySurface) {
  Mesh* m = Mesh::CreateCylinder(5, 1, nullptr);
  Brush bru;
  bru.red = 0.25f;
  bru.shine = 0.5f;
  bru.name = "painted";
  m->PaintMesh(&bru);
  m->MeshColor(255, 51, 0, 0.5f);
  m->MeshGreen(102);
  for (int i = 1; i <= 2; ++i) {
    const Surface& s = *m->GetSurface(i);
    EXPECT_FLOAT_EQ(s.brush->red, 0.25f);
    EXPECT_FLOAT_EQ(s.brush->shine, 0.5f);
    EXPECT_EQ(s.brush->name, "painted");
    EXPECT_NE(s.brush, &bru);
    for (int v = 0; v < s.CountVertices(); ++v) {
      EXPECT_NEAR(s.VertexRed(v), 255, 1e-3);
      EXPECT_NEAR(s.VertexGreen(v), 102, 1e-3);
      EXPECT_NEAR(s.VertexBlue(v), 0, 1e-3);
      EXPECT_FLOAT_EQ(s.VertexAlpha(v), 0.5f);
    }
  }
  m->MeshAlpha(0.25f);
  EXPECT_FLOAT_EQ(m->GetSurface(2)->VertexAlpha(0), 0.25f);
  m->FreeEntity();
}

struct FitCase {
  const char* name;
  float box[6];
  int uniform;
  V3 lo, hi;  // the box the vertices must fill
};

TEST(MeshFit, FillsExactlyTheAskedBox) {
  // A 2 x 1 x 1 block from (-1, 0, 0) to (1, 1, 1).
  const FitCase cases[] = {
      {"free", {1, 2, 3, 4, 5, 6}, 0, {1, 2, 3}, {5, 7, 9}},
      {"uniform, x dominant", {0, 0, 0, 2, 2, 2}, 1, {0, 0.5f, 0.5f}, {2, 1.5f, 1.5f}},
      {"uniform, y dominant", {0, 0, 0, 8, 2, 8}, 1, {2, 0, 3}, {6, 2, 5}},
      {"negative corner", {-10, -20, -30, 1, 1, 1}, 0, {-10, -20, -30}, {-9, -19, -29}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh* m = Mesh::CreateCube(nullptr);
    m->ScaleMesh(1, 0.5f, 0.5f);
    m->PositionMesh(0, 0.5f, 0.5f);
    m->FitMesh(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5], c.uniform);
    EXPECT_EQ(m->reset_bounds, 1);
    m->GetBounds();
    expect_near({m->min_x, m->min_y, m->min_z}, c.lo, 1e-5f, "min");
    expect_near({m->max_x, m->max_y, m->max_z}, c.hi, 1e-5f, "max");
    m->FreeEntity();
  }
}

TEST(MeshFit, NormalsFollowTheScaleAndAFlatMeshKeepsUsableNormals) {
  // A cube of edge 2 fitted into 4 x 2 x 1: normals scale by extent / size, unnormalised.
  Mesh* cube = Mesh::CreateCube(nullptr);
  cube->FitMesh(0, 0, 0, 4, 2, 1, 0);
  const Surface& s = *cube->GetSurface(1);
  expect_near(nrm(s, 18), {0.5f, 0, 0}, 1e-6f, "x face");  // vertex 18 faces +x
  expect_near(nrm(s, 9), {0, 1, 0}, 1e-6f, "y face");
  expect_near(nrm(s, 4), {0, 0, 2}, 1e-6f, "z face");
  cube->FreeEntity();

  // A flat quad (z extent 0) keeps its unit normals along the flat axis, whatever the box.
  for (float depth : {4.0f, 0.0f}) {
    Mesh* quad = Mesh::CreateQuad(nullptr);
    quad->FitMesh(1, 1, 1, 4, 4, depth, 0);
    const Surface& q = *quad->GetSurface(1);
    for (int v = 0; v < 4; ++v) {
      expect_near(nrm(q, v), {0, 0, -1}, 1e-6f, "quad normal");
      EXPECT_FLOAT_EQ(q.VertexZ(v), 1);  // every vertex at the box's z
    }
    EXPECT_FLOAT_EQ(quad->MeshWidth(), 4);
    quad->FreeEntity();
  }

  // All y equal: every y goes to the box's y.
  Mesh* plane = Mesh::CreatePlane(1, nullptr);
  plane->FitMesh(0, 3, 0, 2, 2, 2, 0);
  for (int v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(plane->GetSurface(1)->VertexY(v), 3);
  expect_near(nrm(*plane->GetSurface(1), 0), {0, 1, 0}, 1e-6f, "plane normal");
  plane->FreeEntity();
}

TEST(MeshGeometry, ScaleAndPositionMoveTheBoundsAndMarkThem) {
  Mesh* m = Mesh::CreateCube(nullptr);
  EXPECT_FLOAT_EQ(m->MeshWidth(), 2);
  m->reset_col_tree = 0;
  m->ScaleMesh(2, 3, 4);
  EXPECT_EQ(m->reset_bounds, 1);
  EXPECT_EQ(m->reset_col_tree, 1);
  EXPECT_FLOAT_EQ(m->MeshWidth(), 4);
  EXPECT_FLOAT_EQ(m->MeshHeight(), 6);
  EXPECT_FLOAT_EQ(m->MeshDepth(), 8);
  expect_near(nrm(*m->GetSurface(1), 0), {0, 0, -1}, 0, "normals unchanged");
  m->PositionMesh(1, 2, 3);
  m->GetBounds();
  expect_near({m->min_x, m->min_y, m->min_z}, {-1, -1, -1}, 1e-6f, "min");
  expect_near({m->max_x, m->max_y, m->max_z}, {3, 5, 7}, 1e-6f, "max");
  m->FreeEntity();

  Mesh* empty = Mesh::CreateMesh(nullptr);
  empty->reset_bounds = empty->reset_col_tree = 0;
  empty->ScaleMesh(2, 2, 2);
  EXPECT_EQ(empty->reset_bounds, 1);
  EXPECT_EQ(empty->reset_col_tree, 1);
  empty->FreeEntity();
}

TEST(MeshGeometry, RotateMeshMovesVerticesAsRotateEntityMovesThem) {
  const V3 angles[] = {{0, 90, 0}, {90, 0, 0}, {0, 0, 90}, {30, -45, 60}, {-120, 10, 200}};
  for (const V3& a : angles) {
    SCOPED_TRACE(testing::Message() << a[0] << "," << a[1] << "," << a[2]);
    Mesh* m = Mesh::CreateCube(nullptr);
    m->PositionMesh(0.5f, -2, 3);
    Pivot* turned = Pivot::CreatePivot(nullptr);
    turned->RotateEntity(a[0], a[1], a[2], 0);
    Surface& s = *m->GetSurface(1);
    std::vector<V3> before, normals;
    for (int v = 0; v < s.CountVertices(); ++v) {
      before.push_back(pos(s, v));
      normals.push_back(nrm(s, v));
    }
    m->RotateMesh(a[0], a[1], a[2]);
    for (int v = 0; v < s.CountVertices(); ++v) {
      const V3 p = before[size_t(v)], n = normals[size_t(v)];
      Entity::TFormPoint(p[0], p[1], p[2], turned, nullptr);
      expect_near(pos(s, v), {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z}, 1e-5f, "position");
      Entity::TFormVector(n[0], n[1], n[2], turned, nullptr);
      expect_near(nrm(s, v), {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z}, 1e-5f, "normal");
    }
    turned->FreeEntity();
    m->FreeEntity();
  }
}

TEST(MeshGeometry, TransformMeshAppliesTheMatrixInTheStoredFrame) {
  Matrix m;
  const float cells[4][4] = {{0, 1, 0, 0}, {-2, 0, 0, 0}, {0, 0, 3, 0}, {5, 6, 7, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.grid[i][j] = cells[i][j];
  Mesh* mesh = Mesh::CreateMesh(nullptr);
  Surface* s = add_surface(mesh, {{{1, 2, 3}, {0, 0, 1}, 0, 0}, {{-1, 0, 0.5f}, {1, 1, 0}, 0, 0}}, {});
  mesh->reset_bounds = mesh->reset_col_tree = 0;
  mesh->TransformMesh(m);
  // Stored (x, y, -z) as a row times the matrix, then z mirrored back:
  // (1, 2, -3, 1) gives (-4 + 5, 1 + 6, -9 + 7) = (1, 7, -2), so z 2.
  expect_near(pos(*s, 0), {1, 7, 2}, 1e-6f, "vertex 0");
  // (-1, 0, -0.5, 1) gives (5, -1 + 6, -1.5 + 7) = (5, 5, 5.5), so z -5.5.
  expect_near(pos(*s, 1), {5, 5, -5.5f}, 1e-6f, "vertex 1");
  // Normals as directions, unnormalised: (0, 0, -1, 0) gives (0, 0, -3); (1, 1, 0, 0) gives (-2, 1, 0).
  expect_near(nrm(*s, 0), {0, 0, 3}, 1e-6f, "normal 0");
  expect_near(nrm(*s, 1), {-2, 1, 0}, 1e-6f, "normal 1");
  EXPECT_EQ(mesh->reset_bounds, 1);
  EXPECT_EQ(mesh->reset_col_tree, 1);
  mesh->FreeEntity();

  // A mesh's own world matrix takes its vertices to world space.
  Mesh* placed = Mesh::CreateCube(nullptr);
  placed->PositionEntity(3, -1, 2, 0);
  placed->RotateEntity(10, 20, 30, 0);
  placed->ScaleEntity(2, 1, 0.5f, 0);
  std::vector<V3> world;
  const Surface& c = *placed->GetSurface(1);
  for (int v = 0; v < c.CountVertices(); ++v) {
    const V3 p = pos(c, v);
    Entity::TFormPoint(p[0], p[1], p[2], placed, nullptr);
    world.push_back({Entity::tformed_x, Entity::tformed_y, Entity::tformed_z});
  }
  placed->TransformMesh(placed->mat);
  for (int v = 0; v < c.CountVertices(); ++v) expect_near(pos(c, v), world[size_t(v)], 1e-5f, "world");
  placed->FreeEntity();
}

TEST(MeshGeometry, UpdateNormalsSmoothsEachSurfaceOnItsOwn) {
  // Two triangles meeting along the y axis at a right angle, in two surfaces, then in one.
  const std::vector<Vert> floor = {{{0, 0, 0}, {}, 0, 0}, {{0, 1, 0}, {}, 0, 0}, {{1, 0, 0}, {}, 0, 0}};
  const std::vector<Vert> wall = {{{0, 0, 0}, {}, 0, 0}, {{0, 0, 1}, {}, 0, 0}, {{0, 1, 0}, {}, 0, 0}};
  Mesh* m = Mesh::CreateMesh(nullptr);
  add_surface(m, floor, {{0, 1, 2}});
  add_surface(m, wall, {{0, 1, 2}});
  m->UpdateNormals();
  expect_near(nrm(*m->GetSurface(1), 0), {0, 0, -1}, 1e-5f, "floor");
  expect_near(nrm(*m->GetSurface(2), 0), {-1, 0, 0}, 1e-5f, "wall");
  m->FreeEntity();

  Mesh* one = Mesh::CreateMesh(nullptr);
  std::vector<Vert> both = floor;
  both.insert(both.end(), wall.begin(), wall.end());
  add_surface(one, both, {{0, 1, 2}, {3, 4, 5}});
  one->UpdateNormals();
  const float h = std::sqrt(0.5f);
  expect_near(nrm(*one->GetSurface(1), 0), {-h, 0, -h}, 1e-5f, "shared corner");
  one->FreeEntity();
}

// The shared normals worked out the plain way: an ordered map from position (equal within 1e-6
// on every axis) to the sum of the unit normals of the triangles touching it.
std::vector<float> welded_normals_by_map(const Surface& s) {
  struct Less {
    bool operator()(const V3& a, const V3& b) const {
      for (int k = 0; k < 3; ++k)
        if (std::fabs(a[k] - b[k]) > 1e-6f) return a[k] < b[k];
      return false;
    }
  };
  std::map<V3, V3, Less> sums;
  auto at = [&](int v) { return V3{s.vert_coords[v * 3], s.vert_coords[v * 3 + 1], s.vert_coords[v * 3 + 2]}; };
  for (int t = 0; t < s.no_tris; ++t) {
    const V3 p0 = at(s.tris[t * 3]), p1 = at(s.tris[t * 3 + 1]), p2 = at(s.tris[t * 3 + 2]);
    const V3 e1 = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, e2 = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    V3 n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    Normalise3(n[0], n[1], n[2]);
    for (const V3& p : {p0, p1, p2})
      for (int k = 0; k < 3; ++k) sums[p][k] += n[k];
  }
  std::vector<float> out;
  for (int v = 0; v < s.no_verts; ++v) {
    V3 n = sums[at(v)];
    Normalise3(n[0], n[1], n[2]);
    out.insert(out.end(), n.begin(), n.end());
  }
  return out;
}

TEST(MeshGeometry, UpdateNormalsWeldsPositionsWithinTheToleranceAsAnOrderedMapWould) {
  // A bumpy 12 x 12 grid whose every cell has its own four vertices, so that each grid point is
  // stored up to four times: once as given, the others moved by up to 4e-7 (the same position),
  // by -0 for 0, or left apart by 3e-6 (another position). The grid lies across the 1/1024 steps
  // and the half steps between them near 0, and far out at 3e6, where a float step is 0.25; a few
  // loose vertices share positions with the grid and one shares none.
  for (const float base : {0.0f, 1.0f / 1024.0f - 2e-6f, 0.5f / 1024.0f - 2e-6f, 3e6f}) {
    const float step = base > 1e6f ? 1.0f : 1.0f / 4096.0f;
    Mesh* m = Mesh::CreateMesh(nullptr);
    Surface* s = m->CreateSurface();
    const float jitter[4][3] = {{0, 0, 0}, {4e-7f, -3e-7f, 2e-7f}, {-0.0f, 1e-7f, -4e-7f}, {3e-6f, 0, 0}};
    auto height = [](int x, int z) { return float((x * 7 + z * 3) % 5) * 0.25f; };
    for (int z = 0; z < 12; ++z)
      for (int x = 0; x < 12; ++x) {
        const int corners[4][2] = {{x, z}, {x + 1, z}, {x, z + 1}, {x + 1, z + 1}};
        int v[4];
        for (int c = 0; c < 4; ++c) {
          const int gx = corners[c][0], gz = corners[c][1];
          const float* j = jitter[(gx + gz + c) % 4];
          const float px = base + float(gx) * step, pz = base + float(gz) * step;
          v[c] = s->AddVertex(px == 0 ? j[0] : px + (base > 1e6f ? 0 : j[0]), height(gx, gz) + j[1],
                              pz == 0 ? j[2] : pz + (base > 1e6f ? 0 : j[2]), 0, 0, 0);
        }
        s->AddTriangle(v[0], v[2], v[1]);
        s->AddTriangle(v[1], v[2], v[3]);
      }
    s->AddVertex(base, height(0, 0), base, 0, 0, 0);                      // on a grid point
    s->AddVertex(base + 5 * step, height(5, 5), base + 5 * step, 0, 0, 0);  // on another
    s->AddVertex(base - 50 * step, 9, base, 0, 0, 0);                     // on none: zero normal
    const std::vector<float> want = welded_normals_by_map(*s);
    m->UpdateNormals();
    ASSERT_GE(s->vert_norm.size(), want.size());
    int varied = 0;
    for (int v = 0; v < s->no_verts; ++v) {
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(std::memcmp(&s->vert_norm[size_t(v * 3 + k)], &want[size_t(v * 3 + k)], sizeof(float)), 0)
            << "base " << base << " vertex " << v << " axis " << k;
      if (v > 0 && std::memcmp(&want[size_t(v * 3)], &want[size_t(v * 3 - 3)], 3 * sizeof(float)) != 0) ++varied;
    }
    EXPECT_GT(varied, 100) << "the normals vary over the bumps";
    const int loose = s->no_verts - 1;
    EXPECT_EQ(s->VertexNX(loose), 0.0f);
    EXPECT_EQ(s->VertexNY(loose), 0.0f);
    EXPECT_EQ(s->VertexNZ(loose), 0.0f);
    m->FreeEntity();
  }
}

TEST(MeshGeometry, UpdateNormalsWeldsAFullSurfaceOfRepeatedPointsAsAnOrderedMapWould) {
  // A surface full of vertices drawn from 3000 lattice points 1/2048 apart (on the 1/1024 steps
  // and halfway between them), each stored as given, moved by up to 4e-7, or by -0 for 0, and
  // random triangles over them: many vertices of a cell, many cells of a table slot.
  std::mt19937 random(39);
  std::uniform_int_distribution<int> lattice(-7, 7), point(0, 2999), jitter(0, 3);
  std::vector<std::array<float, 3>> points(3000);
  for (auto& p : points)
    for (float& c : p) c = float(lattice(random)) / 2048.0f + (lattice(random) == 0 ? 3.0f : 0.0f);
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  const float moves[4] = {0.0f, 4e-7f, -3e-7f, -0.0f};
  for (int v = 0; v < Surface::kMaxVertices; ++v) {
    std::array<float, 3> p = points[size_t(point(random))];
    for (float& c : p) c = c == 0 ? moves[3] : c + moves[jitter(random) % 3];
    ASSERT_GE(s->AddVertex(p[0], p[1], p[2], 0, 0, 0), 0);
  }
  std::uniform_int_distribution<int> vertex(0, Surface::kMaxVertices - 1);
  for (int t = 0; t < 40000; ++t) s->AddTriangle(vertex(random), vertex(random), vertex(random));
  const std::vector<float> want = welded_normals_by_map(*s);
  m->UpdateNormals();
  for (int v = 0; v < s->no_verts; ++v)
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(std::memcmp(&s->vert_norm[size_t(v * 3 + k)], &want[size_t(v * 3 + k)], sizeof(float)), 0)
          << "vertex " << v << " axis " << k;
  m->FreeEntity();
}

TEST(MeshGeometry, UpdateNormalsJoinsAVertexToTheFirstMetOfItsEquals) {
  // Three points 0.8e-6 apart along x: a and b are the same position, b and c too, a and c are
  // not. Each lies on one triangle of its own (the others' corners far away), facing +x, +y or +z.
  // The corners are met triangle by triangle, so the triangles' order decides which point comes
  // first: first b, and all three join it; first a, and b joins a while c stands alone; first c,
  // then a stands alone and b joins c, the earlier met of the two. A loose vertex within the
  // tolerance of all three, met last, joins the earlier met of a and c. Each point has a twin of
  // its very coordinates before it in the surface, on no triangle, met last too: it takes its
  // point's normal. The points lie in the middle of a 1/1024 cell and across a cell's side.
  struct Case {
    std::array<int, 3> order;  // the points' triangles, in the surface's order: 0 a, 1 b, 2 c
    V3 a, b, c;                // the normals wanted
  };
  const float r2 = std::sqrt(0.5f), r3 = std::sqrt(1.0f / 3.0f);
  const Case cases[] = {
      {{1, 0, 2}, {r3, r3, r3}, {r3, r3, r3}, {r3, r3, r3}},
      {{0, 1, 2}, {r2, r2, 0}, {r2, r2, 0}, {0, 0, 1}},
      {{2, 0, 1}, {1, 0, 0}, {0, r2, r2}, {0, r2, r2}},
      {{2, 1, 0}, {1, 0, 0}, {0, r2, r2}, {0, r2, r2}},
  };
  // The triangle of each point: its other two corners (no two of them the same position), so
  // that the normal is +x, +y or +z.
  const V3 others[3][2] = {{{0, 5, 0}, {0, 0, 5}}, {{0, 0, 10}, {10, 0, 0}}, {{15, 0, 0}, {0, 15, 0}}};
  for (const float base : {0.0f, 0.5f / 1024.0f}) {
    for (const Case& c : cases) {
      Mesh* m = Mesh::CreateMesh(nullptr);
      Surface* s = m->CreateSurface();
      const float xs[3] = {base - 0.8e-6f, base, base + 0.8e-6f};
      int twin[3], point[3];
      for (int p = 0; p < 3; ++p) twin[p] = s->AddVertex(xs[p], 0, 0);
      for (int p = 0; p < 3; ++p) point[p] = s->AddVertex(xs[p], 0, 0);
      for (const int p : c.order) {
        const int o1 = s->AddVertex(xs[p] + others[p][0][0], others[p][0][1], others[p][0][2]);
        const int o2 = s->AddVertex(xs[p] + others[p][1][0], others[p][1][1], others[p][1][2]);
        s->AddTriangle(point[p], o1, o2);
      }
      const int loose = s->AddVertex(base + 0.1e-6f, 0, 0);
      m->UpdateNormals();
      const std::string what = "base " + std::to_string(base) + " order " + std::to_string(c.order[0]) +
                               std::to_string(c.order[1]) + std::to_string(c.order[2]);
      expect_near(nrm(*s, point[0]), c.a, 1e-5f, (what + " a").c_str());
      expect_near(nrm(*s, point[1]), c.b, 1e-5f, (what + " b").c_str());
      expect_near(nrm(*s, point[2]), c.c, 1e-5f, (what + " c").c_str());
      expect_near(nrm(*s, loose), c.order[0] == 2 ? c.c : c.a, 1e-5f, (what + " loose").c_str());
      for (int p = 0; p < 3; ++p) expect_near(nrm(*s, twin[p]), nrm(*s, point[p]), 0, (what + " twin").c_str());
      m->FreeEntity();
    }
  }
}

TEST(MeshLight, AddsTheLightAsWorkedOutByHand) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  // Vertex 0 faces the light squarely, 1 at 60 degrees, 2 faces away, 3 has no normal.
  const V3 normals[4] = {{0, 1, 0}, {0, 0.5f, std::sqrt(0.75f)}, {0, -1, 0}, {0, 0, 0}};
  for (int v = 0; v < 4; ++v) {
    s->AddVertex(0, 0, 0, 0, 0, 0);
    s->VertexNormal(v, normals[v][0] * 3, normals[v][1] * 3, normals[v][2] * 3);  // length 3: normalised first
    s->VertexColor(v, 100, 50, 0, 0.5f);
  }
  s->brush->alpha = 0.75f;
  m->LightMesh(255, 100, 20, 8, 0, 4, 0);  // light 4 above, range 8: I = cos x 8 / 4 = 2 cos
  const float I0 = 2.0f, I1 = 1.0f;
  EXPECT_NEAR(s->VertexRed(0), 100 + 255 * I0, 0.05);
  EXPECT_NEAR(s->VertexGreen(0), 50 + 100 * I0, 0.05);
  EXPECT_NEAR(s->VertexBlue(0), 20 * I0, 0.05);
  EXPECT_FLOAT_EQ(s->VertexAlpha(0), 0.75f);  // the entity alpha is 1, so the surface brush's
  EXPECT_NEAR(s->VertexRed(1), 100 + 255 * I1, 0.05);
  for (int v : {2, 3}) {
    EXPECT_NEAR(s->VertexRed(v), 100, 1e-3) << v;
    EXPECT_FLOAT_EQ(s->VertexAlpha(v), 0.5f) << v;
    EXPECT_FALSE(std::isnan(s->VertexGreen(v))) << v;
  }

  m->brush.alpha = 0.25f;
  m->LightMesh(0, 0, 0, 8, 0, 4, 0);
  EXPECT_FLOAT_EQ(s->VertexAlpha(0), 0.25f);  // an entity alpha below 1 wins

  // Range 0 adds the colour to every vertex, unclamped, with alpha 1.
  Mesh* white = Mesh::CreateQuad(nullptr);
  white->LightMesh(255, 0, 0, 0, 0, 0, 0);
  const Surface& w = *white->GetSurface(1);
  EXPECT_NEAR(w.VertexRed(0), 510, 1e-3);
  EXPECT_NEAR(w.vert_col[0], 2.0f, 1e-6);
  EXPECT_NEAR(w.VertexGreen(3), 255, 1e-3);
  EXPECT_FLOAT_EQ(w.VertexAlpha(3), 1);
  white->FreeEntity();
  m->FreeEntity();
}

TEST(MeshGeometry, TreeCheckKeepsATreeUntilTheGeometryChanges) {
  Mesh* m = Mesh::CreateCube(nullptr);
  auto* tree = new ColTree;
  m->col_tree = tree;
  m->reset_col_tree = 0;
  m->TreeCheck();
  EXPECT_EQ(m->col_tree, tree);  // a tree that is not marked stays
  m->TreeCheck();
  EXPECT_EQ(m->col_tree, tree);
  m->ScaleMesh(2, 2, 2);
  m->TreeCheck();  // the old tree is freed (leak-checked under the sanitizers) and rebuilt
  EXPECT_EQ(m->reset_col_tree, 0);
  m->FreeEntity();
}

TEST(MeshGeometry, MeshesIntersectIsFalseWithoutTriangles) {
  Mesh* cube = Mesh::CreateCube(nullptr);
  Mesh* empty = Mesh::CreateMesh(nullptr);
  empty->CreateSurface()->AddVertex(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(cube->MeshesIntersect(empty), 0);
  EXPECT_EQ(empty->MeshesIntersect(cube), 0);
  EXPECT_EQ(cube->MeshesIntersect(nullptr), 0);
  empty->FreeEntity();
  cube->FreeEntity();
}

TEST(MeshSkin, TheFirstBoneSetsUpAnimatedSurfacesAndSkinMeshFillsThem) {
  Mesh* m = Mesh::CreateCylinder(4, 1, nullptr);
  Mesh* untouched = Mesh::CreateCube(nullptr);
  untouched->SkinMesh(1, 0, 1, 1, 0, 0, 0, 0, 0, 0);  // no animated surfaces: nothing happens
  EXPECT_TRUE(untouched->anim_surf_list.empty());
  untouched->FreeEntity();

  const size_t entities = Entity::entity_list.size();
  Bone* root = m->CreateBone(m);
  Bone* arm = m->CreateBone(root);
  EXPECT_EQ(Entity::entity_list.size(), entities + 2);
  EXPECT_EQ(root->class_name, "Bone");
  ASSERT_NE(root->keys, nullptr);
  EXPECT_EQ(root->keys->frames, 0);
  EXPECT_EQ(arm->parent, root);
  EXPECT_EQ(m->bones, (std::vector<Bone*>{root, arm}));
  EXPECT_EQ(m->anim, 1);
  EXPECT_EQ(m->anim_render, 1);
  ASSERT_EQ(m->anim_surf_list.size(), 2u);  // once, for the two surfaces
  for (size_t i = 0; i < 2; ++i) {
    const Surface& frame = *m->anim_surf_list[i];
    const Surface& surf = *m->surf_list[i];
    EXPECT_EQ(frame.no_verts, surf.no_verts);
    EXPECT_EQ(frame.vert_coords, surf.vert_coords);
    EXPECT_EQ(frame.vert_bone4_no.size(), size_t(surf.no_verts) + 1);
    EXPECT_EQ(frame.vert_weight1.size(), size_t(surf.no_verts) + 1);
  }

  m->SkinMesh(1, 3, 1, 0.5f, 2, 0.25f, 3, 0.125f, 4, 0.125f);
  const Surface& first = *m->anim_surf_list[0];
  EXPECT_EQ(first.vert_bone1_no[3], 1);
  EXPECT_EQ(first.vert_bone4_no[3], 4);
  EXPECT_FLOAT_EQ(first.vert_weight2[3], 0.25f);
  for (int out_of_range : {0, 3, -1}) {
    m->SkinMesh(out_of_range, 2, 7, 1, 0, 0, 0, 0, 0, 0);  // the last animated surface
    EXPECT_EQ(m->anim_surf_list[1]->vert_bone1_no[2], 7) << out_of_range;
    m->anim_surf_list[1]->vert_bone1_no[2] = 0;
  }
  m->SkinMesh(1, 100000, 9, 1, 9, 1, 9, 1, 9, 1);  // past the arrays: nothing written, no overrun
  m->SkinMesh(1, -1, 9, 1, 9, 1, 9, 1, 9, 1);

  // Bones below an entity, a node before its descendants.
  Pivot* between = Pivot::CreatePivot(m);
  Bone* hand = m->CreateBone(between);
  Bone* finger = m->CreateBone(hand);
  std::vector<Bone*> list;
  Mesh::CopyBonesList(m, list);
  EXPECT_EQ(list, (std::vector<Bone*>{root, arm, hand, finger}));
  list.clear();
  Mesh::CopyBonesList(root, list);  // the entity itself is not examined
  EXPECT_EQ(list, (std::vector<Bone*>{arm}));
  m->FreeEntity();
  EXPECT_EQ(Entity::entity_list.size(), entities - 1);  // the mesh, its bones and the pivot all gone
}

}  // namespace
