// Meshes: the six primitives (counts, bounds, winding and normals), the segment limits and the
// 65536-vertex clamp, surface access, lazy bounds and the cull radius, and freeing (surfaces,
// buffers, bones and every registry entry).
#include "engine/core/mesh/mesh.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/motion/bone.h"
#include "engine/core/material/brush.h"
#include "engine/core/scene/global.h"
#include "engine/core/collision/pick.h"
#include "engine/core/material/shader.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/mesh/surface.h"
#include "tests/core/special/csg_checks.h"
#include "tests/support/gl_context.h"

namespace {

struct Counts {
  int verts, tris;
};

struct PrimitiveCase {
  std::string name;
  std::function<Mesh*()> make;
  std::vector<Counts> surfaces;
  float lo[3], hi[3];  // bounds, engine frame
};

// Sphere of S segments (N = 2S columns): 6N + 4N(S - 2) vertices, 2N(S - 1) triangles.
Counts sphere_counts(int S) { return {12 * S + 8 * S * (S - 2), 4 * S * (S - 1)}; }

const std::vector<PrimitiveCase>& primitive_cases() {
  static const std::vector<PrimitiveCase> cases = {
      {"quad", [] { return Mesh::CreateQuad(nullptr); }, {{4, 2}}, {-1, -1, 0}, {1, 1, 0}},
      {"plane", [] { return Mesh::CreatePlane(7, nullptr); }, {{4, 2}}, {-50000, 0, -50000}, {50000, 0, 50000}},
      {"cube", [] { return Mesh::CreateCube(nullptr); }, {{24, 12}}, {-1, -1, -1}, {1, 1, 1}},
      {"sphere 8", [] { return Mesh::CreateSphere(8, nullptr); }, {{480, 224}}, {-1, -1, -1}, {1, 1, 1}},
      // Three segments: rings at 60 degrees from the poles, azimuths 30 + k x 60 degrees.
      {"sphere 3",
       [] { return Mesh::CreateSphere(3, nullptr); },
       {sphere_counts(3)},
       {-0.75f, -1, -0.866025f},
       {0.75f, 1, 0.866025f}},
      {"sphere 100", [] { return Mesh::CreateSphere(100, nullptr); }, {sphere_counts(90)}, {-1, -1, -1}, {1, 1, 1}},
      {"cylinder 8", [] { return Mesh::CreateCylinder(8, 0, nullptr); }, {{18, 16}}, {-1, -1, -1}, {1, 1, 1}},
      {"cylinder 8 solid",
       [] { return Mesh::CreateCylinder(8, 1, nullptr); },
       {{18, 16}, {16, 12}},
       {-1, -1, -1},
       {1, 1, 1}},
      {"cone 8", [] { return Mesh::CreateCone(8, 0, nullptr); }, {{17, 8}}, {-1, -1, -1}, {1, 1, 1}},
      {"cone 8 solid", [] { return Mesh::CreateCone(8, 1, nullptr); }, {{17, 8}, {9, 7}}, {-1, -1, -1}, {1, 1, 1}},
      {"cone 3 solid",
       [] { return Mesh::CreateCone(3, 1, nullptr); },
       {{7, 3}, {4, 2}},
       {-0.866025f, -1, -0.5f},
       {0.866025f, 1, 1}},
  };
  return cases;
}

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Checks one primitive: counts, every index inside the surface, normals finite and of unit
// length (or zero), and every triangle with area facing the way its corners' normals point.
void check_primitive(const PrimitiveCase& c) {
  SCOPED_TRACE(c.name);
  const size_t entities = Entity::entity_list.size();
  Mesh* m = c.make();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->class_name, "Mesh");
  EXPECT_EQ(Entity::entity_list.size(), entities + 1);
  ASSERT_EQ(m->CountSurfaces(), int(c.surfaces.size()));
  for (int i = 1; i <= m->CountSurfaces(); ++i) {
    const Surface* s = m->GetSurface(i);
    SCOPED_TRACE("surface " + std::to_string(i));
    EXPECT_EQ(s->CountVertices(), c.surfaces[size_t(i - 1)].verts);
    EXPECT_EQ(s->CountTriangles(), c.surfaces[size_t(i - 1)].tris);
    EXPECT_LE(s->CountVertices(), Surface::kMaxVertices);
    for (int v = 0; v < s->no_verts; ++v) {
      const float n[3] = {s->VertexNX(v), s->VertexNY(v), s->VertexNZ(v)};
      ASSERT_TRUE(std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2])) << "vertex " << v;
      EXPECT_NEAR(dot3(n, n), 1, 1e-4) << "vertex " << v;
    }
    for (int t = 0; t < s->no_tris; ++t) {
      const float tn[3] = {s->TriangleNX(t), s->TriangleNY(t), s->TriangleNZ(t)};
      const float len = std::sqrt(dot3(tn, tn));
      for (int k = 0; k < 3; ++k) {
        const int v = s->TriangleVertex(t, k);
        ASSERT_LT(v, s->no_verts) << "triangle " << t;
        if (len < 1e-6f) continue;  // the solid cone's last base triangle has no area
        const float n[3] = {s->VertexNX(v), s->VertexNY(v), s->VertexNZ(v)};
        EXPECT_GT(dot3(n, tn) / len, 0.0f) << "triangle " << t << " faces away from vertex " << v;
      }
    }
  }
  EXPECT_NEAR(m->MeshWidth(), c.hi[0] - c.lo[0], 1e-4f * (c.hi[0] - c.lo[0]));
  EXPECT_NEAR(m->MeshHeight(), c.hi[1] - c.lo[1], 1e-4f * (c.hi[1] - c.lo[1] + 1));
  EXPECT_NEAR(m->MeshDepth(), c.hi[2] - c.lo[2], 1e-4f * (c.hi[2] - c.lo[2]));
  const float lo[3] = {m->min_x, m->min_y, m->min_z}, hi[3] = {m->max_x, m->max_y, m->max_z};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(lo[k], c.lo[k], 1e-4f * std::max(1.0f, std::fabs(c.lo[k]))) << "axis " << k;
    EXPECT_NEAR(hi[k], c.hi[k], 1e-4f * std::max(1.0f, std::fabs(c.hi[k]))) << "axis " << k;
  }
  m->FreeEntity();
  EXPECT_EQ(Entity::entity_list.size(), entities);
}

TEST(MeshPrimitives, CountsBoundsWindingAndNormals) {
  for (const PrimitiveCase& c : primitive_cases()) check_primitive(c);
}

TEST(MeshPrimitives, FlatShapesCarryTheirStatedNormals) {
  struct Case {
    Mesh* mesh;
    float normal[3];
  };
  Mesh* quad = Mesh::CreateQuad(nullptr);
  Mesh* plane = Mesh::CreatePlane(0, nullptr);
  for (const Case& c : {Case{quad, {0, 0, -1}}, Case{plane, {0, 1, 0}}}) {
    const Surface* s = c.mesh->GetSurface(1);
    for (int v = 0; v < 4; ++v) {
      EXPECT_FLOAT_EQ(s->VertexNX(v), c.normal[0]);
      EXPECT_FLOAT_EQ(s->VertexNY(v), c.normal[1]);
      EXPECT_FLOAT_EQ(s->VertexNZ(v), c.normal[2]);
    }
    EXPECT_FLOAT_EQ(s->VertexU(1, 0), 0);  // the second corner maps to (0, 0)
    EXPECT_FLOAT_EQ(s->VertexV(1, 0), 0);
    EXPECT_FLOAT_EQ(s->VertexU(3, 0), 1);
    EXPECT_FLOAT_EQ(s->VertexV(3, 0), 1);
    EXPECT_FLOAT_EQ(s->VertexU(3, 1), 0);  // set 1 stays 0
  }
  quad->FreeEntity();
  plane->FreeEntity();

  // The cube's faces are flat and face outwards: each vertex normal is the axis along which its
  // triangle's three corners share one coordinate, signed as that coordinate (+1 or -1); the six
  // faces have two triangles each. Both coordinate sets are the same.
  Mesh* cube = Mesh::CreateCube(nullptr);
  const Surface* s = cube->GetSurface(1);
  ASSERT_EQ(s->no_tris, 12);
  std::map<std::array<int, 3>, int> faces;
  for (int t = 0; t < s->no_tris; ++t) {
    float corner[3][3];
    for (int k = 0; k < 3; ++k) {
      const int v = s->TriangleVertex(t, k);
      corner[k][0] = s->VertexX(v);
      corner[k][1] = s->VertexY(v);
      corner[k][2] = s->VertexZ(v);
    }
    std::array<int, 3> outward = {0, 0, 0};
    for (int axis = 0; axis < 3; ++axis)
      if (corner[0][axis] == corner[1][axis] && corner[1][axis] == corner[2][axis])
        outward[static_cast<std::size_t>(axis)] = corner[0][axis] > 0 ? 1 : -1;
    ++faces[outward];
    for (int k = 0; k < 3; ++k) {
      const int v = s->TriangleVertex(t, k);
      EXPECT_FLOAT_EQ(s->VertexNX(v), static_cast<float>(outward[0])) << t;
      EXPECT_FLOAT_EQ(s->VertexNY(v), static_cast<float>(outward[1])) << t;
      EXPECT_FLOAT_EQ(s->VertexNZ(v), static_cast<float>(outward[2])) << t;
      EXPECT_FLOAT_EQ(s->VertexU(v, 0), s->VertexU(v, 1));
      EXPECT_FLOAT_EQ(s->VertexV(v, 0), s->VertexV(v, 1));
    }
  }
  const std::map<std::array<int, 3>, int> six_faces = {{{1, 0, 0}, 2}, {{-1, 0, 0}, 2}, {{0, 1, 0}, 2},
                                                       {{0, -1, 0}, 2}, {{0, 0, 1}, 2}, {{0, 0, -1}, 2}};
  EXPECT_EQ(faces, six_faces);
  cube->FreeEntity();
}

// The cube's arrays hold what adding its vertices and triangles one by one gives, sizes and
// capacities included (the slots past the counts stay zero), and it grows on from there as such a
// surface grows.
TEST(MeshPrimitives, TheCubeIsSizedAsAddingItsVerticesOneByOneSizesIt) {
  Mesh* cube = Mesh::CreateCube(nullptr);
  Surface* s = cube->GetSurface(1);
  Mesh* by_hand = Mesh::CreateMesh(nullptr);
  Surface* h = by_hand->CreateSurface();
  for (int v = 0; v < s->no_verts; ++v) {
    const int i = h->AddVertex(s->VertexX(v), s->VertexY(v), s->VertexZ(v), s->VertexU(v, 0), s->VertexV(v, 0), 0);
    h->VertexTexCoords(i, s->VertexU(v, 1), s->VertexV(v, 1), 0, 1);
    h->VertexNormal(i, s->VertexNX(v), s->VertexNY(v), s->VertexNZ(v));
  }
  for (int t = 0; t < s->no_tris; ++t) h->AddTriangle(s->TriangleVertex(t, 0), s->TriangleVertex(t, 1), s->TriangleVertex(t, 2));
  auto expect_same = [](const Surface& a, const Surface& b, const char* when) {
    EXPECT_EQ(a.no_verts, b.no_verts) << when;
    EXPECT_EQ(a.no_tris, b.no_tris) << when;
    EXPECT_EQ(a.vert_array_size, b.vert_array_size) << when;
    EXPECT_EQ(a.tri_array_size, b.tri_array_size) << when;
    EXPECT_EQ(a.vert_coords, b.vert_coords) << when;
    EXPECT_EQ(a.vert_norm, b.vert_norm) << when;
    EXPECT_EQ(a.vert_tex_coords0, b.vert_tex_coords0) << when;
    EXPECT_EQ(a.vert_tex_coords1, b.vert_tex_coords1) << when;
    EXPECT_EQ(a.vert_col, b.vert_col) << when;
    EXPECT_EQ(a.tris, b.tris) << when;
    EXPECT_EQ(a.reset_vbo, b.reset_vbo) << when;
  };
  EXPECT_EQ(s->vert_array_size, 32);
  EXPECT_EQ(s->tri_array_size, 16);
  expect_same(*s, *h, "made");
  for (Surface* x : {s, h})
    for (int i = 0; i < 9; ++i) x->AddTriangle(x->AddVertex(float(i), 0, 0, 0, 0, 0), 0, 1);
  expect_same(*s, *h, "grown past both sizes");
  by_hand->FreeEntity();
  cube->FreeEntity();
}

// The sphere's columns meet exactly, the last one's far side included: joined by position, every
// edge is met once in each direction, as a solid's surface must be.
TEST(MeshPrimitives, SphereIsClosedAtItsSeam) {
  for (int segments : {3, 8, 16, 37, 90}) {
    Mesh* sphere = Mesh::CreateSphere(segments, nullptr);
    EXPECT_EQ(csgtest::unmatched_edges(csgtest::triangles_of(*sphere)), 0) << segments << " segments";
    sphere->FreeEntity();
  }
}

TEST(MeshPrimitives, CurvedShapesSmoothToTheirTrueNormals) {
  // Sphere: radius 1 and radial normals.
  Mesh* sphere = Mesh::CreateSphere(16, nullptr);
  const Surface* s = sphere->GetSurface(1);
  for (int v = 0; v < s->no_verts; ++v) {
    const float p[3] = {s->VertexX(v), s->VertexY(v), s->VertexZ(v)};
    const float n[3] = {s->VertexNX(v), s->VertexNY(v), s->VertexNZ(v)};
    ASSERT_NEAR(dot3(p, p), 1, 1e-5) << v;
    EXPECT_GT(dot3(p, n), 0.995f) << "vertex " << v;
  }
  sphere->FreeEntity();

  // Cylinder side: horizontal normals, the seam included, within a few degrees of radial (every
  // triangle weighs the same, so a rim vertex leans towards the segment that touches it twice);
  // caps straight up and down.
  Mesh* cyl = Mesh::CreateCylinder(12, 1, nullptr);
  const Surface* side = cyl->GetSurface(1);
  for (int v = 0; v < side->no_verts; ++v) {
    const float r[3] = {side->VertexX(v), 0, side->VertexZ(v)};
    const float n[3] = {side->VertexNX(v), side->VertexNY(v), side->VertexNZ(v)};
    EXPECT_NEAR(n[1], 0, 1e-5) << "side vertex " << v;
    EXPECT_GT(dot3(r, n), 0.99f) << "side vertex " << v;
  }
  const Surface* caps = cyl->GetSurface(2);
  for (int v = 0; v < caps->no_verts; ++v) EXPECT_NEAR(caps->VertexNY(v), caps->VertexY(v), 1e-5) << v;
  cyl->FreeEntity();

  // Cone: the apex vertices merge into one normal straight up; the base, degenerate last
  // triangle included, faces straight down without NaN.
  Mesh* cone = Mesh::CreateCone(10, 1, nullptr);
  const Surface* cs = cone->GetSurface(1);
  for (int v = 0; v < cs->no_verts; ++v) {
    if (cs->VertexY(v) < 0.5f) continue;
    EXPECT_NEAR(cs->VertexNX(v), 0, 1e-5) << v;
    EXPECT_NEAR(cs->VertexNY(v), 1, 1e-5) << v;
    EXPECT_NEAR(cs->VertexNZ(v), 0, 1e-5) << v;
  }
  const Surface* base = cone->GetSurface(2);
  const int last = base->no_tris - 1;
  const float area2 = base->TriangleNX(last) * base->TriangleNX(last) +
                      base->TriangleNY(last) * base->TriangleNY(last) + base->TriangleNZ(last) * base->TriangleNZ(last);
  EXPECT_LT(area2, 1e-20f);  // zero but for the rounding of the accumulated angle
  for (int v = 0; v < base->no_verts; ++v) EXPECT_NEAR(base->VertexNY(v), -1, 1e-5) << v;
  cone->FreeEntity();
}

TEST(MeshPrimitives, SegmentCountsOutsideThreeToHundredMakeNothing) {
  const size_t entities = Entity::entity_list.size(), top = Global::root_ent->child_list.size();
  for (int segments : {-1, 0, 2, 101, 1000}) {
    EXPECT_EQ(Mesh::CreateSphere(segments, nullptr), nullptr) << segments;
    EXPECT_EQ(Mesh::CreateCylinder(segments, 1, nullptr), nullptr) << segments;
    EXPECT_EQ(Mesh::CreateCone(segments, 1, nullptr), nullptr) << segments;
  }
  EXPECT_EQ(Entity::entity_list.size(), entities);
  EXPECT_EQ(Global::root_ent->child_list.size(), top);
  for (int segments : {3, 91, 100}) {
    Mesh* cyl = Mesh::CreateCylinder(segments, 1, nullptr);
    ASSERT_NE(cyl, nullptr);
    EXPECT_EQ(cyl->GetSurface(1)->no_verts, 2 * (segments + 1));
    cyl->FreeEntity();
  }
  // 91 segments and more would need more than 65536 vertices in the sphere's one surface.
  for (int segments : {90, 91}) {
    Mesh* sphere = Mesh::CreateSphere(segments, nullptr);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->CountSurfaces(), 1);
    EXPECT_EQ(sphere->GetSurface(1)->no_verts, sphere_counts(90).verts);
    sphere->FreeEntity();
  }
}

TEST(Mesh, CreationUnderAParent) {
  const size_t entities = Entity::entity_list.size();
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(3, 4, 5, 0);
  Mesh* m = Mesh::CreateMesh(parent);
  EXPECT_EQ(m->GetParent(), parent);
  EXPECT_EQ(parent->child_list.back(), m);
  EXPECT_FLOAT_EQ(m->mat.grid[3][0], 3);
  EXPECT_FLOAT_EQ(m->mat.grid[3][2], -5);
  EXPECT_EQ(m->reset_bounds, 1);
  EXPECT_EQ(m->reset_col_tree, 0);
  EXPECT_EQ(m->col_tree, nullptr);
  EXPECT_EQ(m->CountSurfaces(), 0);

  Mesh* top = Mesh::CreateMesh(nullptr);
  EXPECT_EQ(top->GetParent(), nullptr);
  EXPECT_EQ(Global::root_ent->child_list.back(), top);

  Mesh* bare = Mesh::NewMesh();
  EXPECT_EQ(bare->class_name, "");
  EXPECT_EQ(std::count(Entity::entity_list.begin(), Entity::entity_list.end(), bare), 0);
  EXPECT_EQ(std::count(Global::root_ent->child_list.begin(), Global::root_ent->child_list.end(), bare), 0);

  bare->AddParent(nullptr);  // freeing takes it out of wherever it was linked
  bare->FreeEntity();
  top->FreeEntity();
  parent->FreeEntity();
  EXPECT_EQ(Entity::entity_list.size(), entities);
}

TEST(Mesh, SurfacesAndShading) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  m->reset_bounds = 0;
  m->reset_col_tree = 0;

  Brush bru;
  bru.red = 0.5f;
  bru.name = "given";
  const size_t registered = Brush::brush_list.size();
  Surface* a = m->CreateSurface();
  Surface* b = m->CreateSurface(&bru);
  EXPECT_EQ(m->reset_bounds, 1);
  EXPECT_EQ(m->reset_col_tree, 1);
  EXPECT_EQ(Brush::brush_list.size(), registered);  // the copy is the surface's own
  EXPECT_NE(b->brush, &bru);
  EXPECT_FLOAT_EQ(b->brush->red, 0.5f);
  bru.red = 0.25f;
  EXPECT_FLOAT_EQ(b->brush->red, 0.5f);
  EXPECT_FLOAT_EQ(a->brush->red, 1);

  EXPECT_EQ(m->CountSurfaces(), 2);
  EXPECT_EQ(m->GetSurface(1), a);
  EXPECT_EQ(m->GetSurface(2), b);
  EXPECT_EQ(m->GetSurface(0), nullptr);
  EXPECT_EQ(m->GetSurface(3), nullptr);
  EXPECT_EQ(m->GetSurface(-5), nullptr);

  Mesh* child = Mesh::CreateCube(m);
  // A material keeps the set of surfaces naming it, so it must be a real one (and GL for it).
  ASSERT_NE(gltest::Window(), nullptr);
  Shader* shader = Shader::CreateShaderMaterial("shade");
  m->ShadeMesh(shader);
  EXPECT_EQ(a->ShaderMat, shader);
  EXPECT_EQ(b->ShaderMat, shader);
  EXPECT_EQ(child->GetSurface(1)->ShaderMat, Global::ambient_shader);  // children are not reached
  m->ShadeMesh(nullptr);
  EXPECT_EQ(a->ShaderMat, nullptr);
  m->FreeEntity();
  shader->FreeShader();
}

TEST(Mesh, BoundsAreLazyAndTheCullRadiusFollowsThem) {
  // Without vertices a mesh has no extent; its bounds stay inverted and its cull radius huge.
  Mesh* empty = Mesh::CreateMesh(nullptr);
  EXPECT_FLOAT_EQ(empty->MeshWidth(), 0);
  EXPECT_FLOAT_EQ(empty->MeshHeight(), 0);
  EXPECT_FLOAT_EQ(empty->MeshDepth(), 0);
  EXPECT_FLOAT_EQ(empty->max_x - empty->min_x, -2e9f);
  EXPECT_NEAR(empty->cull_radius, 1.7320508e9f, 1e3);
  empty->CreateSurface();  // a surface without vertices changes nothing
  EXPECT_FLOAT_EQ(empty->MeshWidth(), 0);
  EXPECT_NEAR(empty->cull_radius, 1.7320508e9f, 1e3);
  empty->FreeEntity();

  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  s->AddVertex(-1, 0, 2, 0, 0, 0);
  s->AddVertex(3, 1, -4, 0, 0, 0);
  EXPECT_FLOAT_EQ(m->max_x, 0);  // nothing computed before the first query
  EXPECT_FLOAT_EQ(m->MeshWidth(), 4);
  EXPECT_FLOAT_EQ(m->MeshHeight(), 1);
  EXPECT_FLOAT_EQ(m->MeshDepth(), 6);
  EXPECT_FLOAT_EQ(m->min_z, -4);  // engine frame, not the stored one
  EXPECT_FLOAT_EQ(m->max_z, 2);
  EXPECT_EQ(m->reset_bounds, 0);
  EXPECT_NEAR(m->cull_radius, std::sqrt(3.0f * 3 * 3), 1e-5);  // half-diagonal of a cube of edge 6

  // A vertex write through the surface marks the mesh; the box is found again at the next query.
  s->VertexCoords(1, 9, 1, -4);
  EXPECT_EQ(m->reset_bounds, 1);
  EXPECT_FLOAT_EQ(m->MeshWidth(), 10);

  // A negative cull radius is the program's and survives every recomputation.
  m->cull_radius = -5;
  m->reset_bounds = 1;
  m->GetBounds();
  EXPECT_FLOAT_EQ(m->cull_radius, -5);
  m->FreeEntity();
}

TEST(Mesh, FreeingLeavesNoRegistryEntryAndNothingReachable) {
  const size_t top = Global::root_ent->child_list.size(), entities = Entity::entity_list.size();
  const size_t animated = Entity::animate_list.size(), pickable = Pick::pick_list.size();
  Mesh* m = Mesh::CreateSphere(6, nullptr);
  m->CreateSurface();
  Mesh* child = Mesh::CreateCube(m);
  Bone* bone = Bone::NewBone();
  bone->AddParent(m);
  Entity::entity_list.push_back(bone);
  bone->keys = new AnimationKeys;
  m->bones.push_back(bone);
  m->pick_mode = 2;
  Pick::pick_list.push_back(m);
  m->collision_type = 4;
  Global::collision_lists[4].push_back(m);
  Entity::animate_list.push_back(child);
  Pick::picked_ent = m;
  Pick::picked_surface = child->GetSurface(1);

  m->FreeEntity();
  EXPECT_EQ(Entity::entity_list.size(), entities);
  EXPECT_EQ(Entity::animate_list.size(), animated);
  EXPECT_EQ(Pick::pick_list.size(), pickable);
  EXPECT_TRUE(Global::collision_lists[4].empty());
  EXPECT_EQ(Global::root_ent->child_list.size(), top);
  EXPECT_EQ(Pick::picked_ent, nullptr);
  EXPECT_EQ(Pick::picked_surface, nullptr);  // the child's surface is gone with it
}

TEST(Mesh, BorrowedSurfacesAreNotFreedByTheBorrower) {
  // A borrower (shared flag 1) leaves the surfaces to their owner, which frees them.
  Mesh* owner = Mesh::CreateCube(nullptr);
  Mesh* borrower = Mesh::CreateMesh(nullptr);
  borrower->surf_list = owner->surf_list;
  borrower->no_surfs = -1;
  borrower->shared_surf = 1;
  owner->shared_surf = 2;
  borrower->FreeEntity();
  EXPECT_EQ(owner->GetSurface(1)->no_verts, 24);
  owner->FreeEntity();

  // A mesh that marks its own surfaces with no_surfs -1 (as the MD2 reader does) still owns them.
  Mesh* md2 = Mesh::CreateMesh(nullptr);
  md2->CreateSurface()->AddVertex(1, 2, 3, 0, 0, 0);
  md2->anim_surf_list.push_back(Surface::NewSurface());
  md2->no_surfs = -1;
  md2->FreeEntity();  // leak-checked under the sanitizers
}

using MeshBuffers = gltest::GLTest;

TEST_F(MeshBuffers, FreeingAMeshDeletesItsSurfacesBuffers) {
  Mesh* m = Mesh::CreateCylinder(6, 1, nullptr);
  std::vector<unsigned> names;
  for (int i = 1; i <= m->CountSurfaces(); ++i) {
    Surface* s = m->GetSurface(i);
    s->UpdateVBO();
    names.insert(names.end(), std::begin(s->vbo_id), std::end(s->vbo_id));
  }
  ASSERT_EQ(names.size(), 12u);
  for (unsigned id : names) ASSERT_TRUE(glIsBuffer(id));
  m->FreeEntity();
  for (unsigned id : names) EXPECT_FALSE(glIsBuffer(id)) << id;
}

}  // namespace
