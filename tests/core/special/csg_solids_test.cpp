// Subtraction, union and intersection of boxes, spheres and cylinders, moved, turned and scaled:
// each result enclosing the analytic volume and exactly the points it should, and closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "tests/core/special/csg_checks.h"

namespace {

using csgtest::V3;

constexpr int kSegments = 16;
constexpr double kPi = 3.14159265358979;

using csgtest::Shape;

// A shape of the primitives (each spanning -1 to 1 on its axes) and its placement.
struct Placed {
  Shape shape;
  float x = 0, y = 0, z = 0;
  float pitch = 0, yaw = 0, roll = 0;
  float sx = 1, sy = 1, sz = 1;
};

Mesh* make(const Placed& p) {
  Mesh* m = csgtest::primitive(p.shape, kSegments);
  m->PositionEntity(p.x, p.y, p.z, 0);
  m->RotateEntity(p.pitch, p.yaw, p.roll, 0);
  m->ScaleEntity(p.sx, p.sy, p.sz, 0);
  return m;
}

// 1 inside the shape, -1 outside, 0 within margin (world units) of its surface, where the
// primitive's facets stand off the true shape.
int where(const Placed& p, const Mesh* m, const V3& q, double margin) {
  Entity::TFormPoint(float(q[0]), float(q[1]), float(q[2]), nullptr, m);
  const double x = Entity::TFormedX(), y = Entity::TFormedY(), z = Entity::TFormedZ();
  double r = 0;
  switch (p.shape) {
    case Shape::kBox: r = std::max({std::fabs(x), std::fabs(y), std::fabs(z)}); break;
    case Shape::kSphere: r = std::sqrt(x * x + y * y + z * z); break;
    case Shape::kCylinder: r = std::max(std::sqrt(x * x + z * z), std::fabs(y)); break;
  }
  const double local = margin / std::min({p.sx, p.sy, p.sz});
  return r < 1 - local ? 1 : r > 1 + local ? -1 : 0;
}

// The two shapes of a case, placed, with the volumes they enclose as built; freed at the end.
struct Operands {
  Operands(const Placed& pa, const Placed& pb)
      : a(make(pa)),
        b(make(pb)),
        va(csgtest::volume(csgtest::world_triangles(a))),
        vb(csgtest::volume(csgtest::world_triangles(b))) {}
  ~Operands() {
    a->FreeEntity();
    b->FreeEntity();
  }
  Mesh* a;
  Mesh* b;
  double va, vb;
};

struct Case {
  const char* name;
  Placed a, b;
  double minus, plus, both;  // analytic volumes of A - B, A + B, A and B
  double tol;                // the primitives' facets against the true curved shapes
};

// Worked by hand: the octagon of a square and its 45-degree turn has area 8 (sqrt 2 - 1); the
// lens of two unit spheres one apart 5 pi / 12.
const double kOctagon = 2 * 8 * (std::sqrt(2.0) - 1);
const double kSphere = 4 * kPi / 3;
const double kLens = 5 * kPi / 12;

const Case kCases[] = {
    {"boxes overlapping at a corner", {Shape::kBox}, {Shape::kBox, 1, 1, 1}, 7, 15, 1, 1e-3},
    {"boxes sharing four side faces", {Shape::kBox}, {Shape::kBox, 1, 0, 0}, 4, 12, 4, 1e-3},
    {"boxes touching face to face", {Shape::kBox}, {Shape::kBox, 2, 0, 0}, 8, 16, 0, 1e-3},
    {"boxes apart", {Shape::kBox}, {Shape::kBox, 5, 0, 0}, 8, 16, 0, 1e-3},
    {"box and its turn by 45 degrees", {Shape::kBox}, {Shape::kBox, 0, 0, 0, 0, 45, 0}, 8 - kOctagon, 16 - kOctagon,
     kOctagon, 1e-3},
    {"sphere and a half-space box", {Shape::kSphere}, {Shape::kBox, 1, 0, 0, 0, 0, 0, 1, 2, 2}, kSphere / 2,
     32 + kSphere / 2, kSphere / 2, 0.05 * kSphere},
    {"spheres one apart", {Shape::kSphere}, {Shape::kSphere, 1, 0, 0}, kSphere - kLens, 2 * kSphere - kLens, kLens,
     0.05 * kSphere},
    {"large sphere around a box", {Shape::kSphere, 0, 0, 0, 0, 0, 0, 2, 2, 2}, {Shape::kBox}, 8 * kSphere - 8,
     8 * kSphere, 8, 0.05 * 8 * kSphere},
    {"cylinder through a flat box", {Shape::kCylinder}, {Shape::kBox, 0, 0, 0, 0, 0, 0, 2, 0.5f, 2}, kPi, 16 + kPi,
     kPi, 0.05 * 2 * kPi},
    // Both end caps lie in the box's faces: turned onto the x axis, and turned about its own axis.
    {"cylinder on the x axis with its caps in a box's faces", {Shape::kBox},
     {Shape::kCylinder, 0, 0, 0, 0, 0, 90, 0.8f, 1, 0.8f}, 8 - 1.28 * kPi, 8, 1.28 * kPi, 0.05 * 1.28 * kPi},
    {"cylinder turned about its axis with its caps in a box's faces", {Shape::kBox},
     {Shape::kCylinder, 0, 0, 0, 0, 10, 0, 0.5f, 1, 0.5f}, 8 - kPi / 2, 8, kPi / 2, 0.05 * kPi / 2},
};

TEST(CsgSolids, ClosedWithTheVolumeAndThePointsOfEachOperation) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Operands in(c.a, c.b);
    Mesh *a = in.a, *b = in.b;
    const double va = in.va, vb = in.vb;
    double got[3];
    for (int method = 0; method < 3; ++method) {
      SCOPED_TRACE(method);
      Mesh* r = a->MeshCSG(b, method);
      ASSERT_NE(r, nullptr);
      const auto tris = csgtest::triangles_of(*r);
      EXPECT_EQ(csgtest::unmatched_edges(tris), 0);
      got[method] = csgtest::volume(tris);
      const double want[3] = {c.minus, c.plus, c.both};
      EXPECT_NEAR(got[method], want[method], c.tol);

      std::mt19937 rng(7 + unsigned(method));
      std::uniform_real_distribution<double> coord(-3, 3);
      int decided = 0;
      for (int i = 0; i < 1500; ++i) {
        const V3 q = {coord(rng), coord(rng), coord(rng)};
        const int in_a = where(c.a, a, q, 0.05), in_b = where(c.b, b, q, 0.05);
        if (in_a == 0 || in_b == 0) continue;
        const bool want_in = method == 0 ? in_a > 0 && in_b < 0 : method == 1 ? in_a > 0 || in_b > 0 : in_a > 0 && in_b > 0;
        ++decided;
        if (csgtest::encloses(tris, q) != want_in) {
          ADD_FAILURE() << "point " << q[0] << ", " << q[1] << ", " << q[2] << " should be " << (want_in ? "in" : "out");
          break;
        }
      }
      EXPECT_GT(decided, 1000);
      r->FreeEntity();
    }
    // The pieces of the two solids make up each other exactly, facets and all.
    EXPECT_NEAR(got[0] + got[2], va, 1e-3 * va);
    EXPECT_NEAR(got[1] + got[2], va + vb, 1e-3 * (va + vb));
  }
}

// Solids that touch rather than cross: a ring of corners in a face, faces in one plane facing the
// same way or each other, edges along edges, corners on corners. Each result is closed and holds
// the exact volume of the operation on the input polyhedra: fixed + of_a vA + of_b vB, worked by
// hand (a sphere whose equator lies in a face is cut in two mirror halves).
struct Volume {
  double fixed, of_a, of_b;
};
struct Contact {
  const char* name;
  Placed a, b;
  Volume minus, plus, both;
  // Two boxes along a shared edge: their union meets itself there, four faces at one line, so its
  // edges are met as often in each direction but not once.
  bool union_meets_itself;
};

const Contact kContacts[] = {
    {"box minus a sphere whose equator lies in its top face", {Shape::kBox}, {Shape::kSphere, 0, 1, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f},
     {0, 1, -0.5}, {0, 1, 0.5}, {0, 0, 0.5}, false},
    {"sphere whose equator lies in a box's face, touching its sides", {Shape::kBox}, {Shape::kSphere, 0, 1, 0},
     {0, 1, -0.5}, {0, 1, 0.5}, {0, 0, 0.5}, false},
    {"a small sphere whose equator lies within one triangle of a box's face", {Shape::kBox},
     {Shape::kSphere, 0.6f, 1, -0.1f, 0, 0, 0, 0.15f, 0.15f, 0.15f}, {0, 1, -0.5}, {0, 1, 0.5}, {0, 0, 0.5}, false},
    {"a small sphere standing on its pole in a box's face", {Shape::kBox},
     {Shape::kSphere, 0.6f, 1.15f, -0.1f, 0, 0, 0, 0.15f, 0.15f, 0.15f}, {0, 1, 0}, {0, 1, 1}, {0, 0, 0}, false},
    {"the same box twice", {Shape::kBox}, {Shape::kBox}, {0, 0, 0}, {8, 0, 0}, {8, 0, 0}, false},
    {"a box on a box's face, offset", {Shape::kBox}, {Shape::kBox, 2, 0.5f, 0.5f}, {8, 0, 0}, {16, 0, 0}, {0, 0, 0}, false},
    {"a small box on a box's face", {Shape::kBox}, {Shape::kBox, 1.5f, 0.25f, -0.25f, 0, 0, 0, 0.5f, 0.5f, 0.5f},
     {8, 0, 0}, {9, 0, 0}, {0, 0, 0}, false},
    {"a small box in a box's corner, three faces in the box's faces", {Shape::kBox},
     {Shape::kBox, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0.5f, 0.5f, 0.5f}, {7, 0, 0}, {8, 0, 0}, {1, 0, 0}, false},
    {"boxes touching at an edge", {Shape::kBox}, {Shape::kBox, 2, 2, 0}, {8, 0, 0}, {16, 0, 0}, {0, 0, 0}, true},
    {"boxes touching along half an edge", {Shape::kBox}, {Shape::kBox, 2, 2, 1}, {8, 0, 0}, {16, 0, 0}, {0, 0, 0}, true},
    {"boxes touching at a corner", {Shape::kBox}, {Shape::kBox, 2, 2, 2}, {8, 0, 0}, {16, 0, 0}, {0, 0, 0}, false},
    {"a cylinder with its caps in a box's faces", {Shape::kBox}, {Shape::kCylinder, 0, 0, 0, 0, 0, 0, 0.5f, 1, 0.5f},
     {0, 1, -1}, {0, 1, 0}, {0, 0, 1}, false},
    {"a cylinder standing on a box", {Shape::kBox}, {Shape::kCylinder, 0, 2, 0, 0, 0, 0, 0.5f, 1, 0.5f}, {0, 1, 0},
     {0, 1, 1}, {0, 0, 0}, false},
    {"moved and scaled: a box on part of a larger box's face", {Shape::kBox, 1, 1, 1, 0, 0, 0, 2, 2, 2},
     {Shape::kBox, 3.5f, 1.5f, 0.5f, 0, 0, 0, 0.5f, 1, 1}, {64, 0, 0}, {68, 0, 0}, {0, 0, 0}, false},
    {"turned: a thin box turned a quarter more, its ends in the box's faces", {Shape::kBox, 0, 0, 0, 0, 30, 0},
     {Shape::kBox, 0, 0, 0, 0, 120, 0, 0.5f, 1, 0.5f}, {0, 1, -1}, {0, 1, 0}, {0, 0, 1}, false},
};

TEST(CsgSolids, TouchingSolidsGiveClosedResultsWithTheExactVolume) {
  for (const Contact& c : kContacts) {
    SCOPED_TRACE(c.name);
    const Operands in(c.a, c.b);
    Mesh *a = in.a, *b = in.b;
    const double va = in.va, vb = in.vb;
    const Volume want[3] = {c.minus, c.plus, c.both};
    for (int method = 0; method < 3; ++method) {
      SCOPED_TRACE(method);
      Mesh* r = a->MeshCSG(b, method);
      ASSERT_NE(r, nullptr);
      const auto tris = csgtest::triangles_of(*r);
      if (method == 1 && c.union_meets_itself)
        EXPECT_EQ(csgtest::unbalanced_edges(tris), 0);
      else
        EXPECT_EQ(csgtest::unmatched_edges(tris), 0);
      const Volume& w = want[method];
      const double expected = w.fixed + w.of_a * va + w.of_b * vb;
      EXPECT_NEAR(csgtest::volume(tris), expected, 1e-6 * std::max(expected, va));
      r->FreeEntity();
    }
  }
}

// Pairs of boxes with faces on a lattice of quarters, so that most pairs share faces, edges or
// corners, or cross: each result closed, with the volume worked from the overlap on each axis.
TEST(CsgSolids, BoxesOnALatticeGiveClosedResultsWithTheExactVolume) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> quarters(-4, 4), size(1, 4);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    Placed p[2] = {{Shape::kBox}, {Shape::kBox}};
    for (Placed& q : p) {
      q.x = float(quarters(rng)) / 4, q.y = float(quarters(rng)) / 4, q.z = float(quarters(rng)) / 4;
      q.sx = float(size(rng)) / 4, q.sy = float(size(rng)) / 4, q.sz = float(size(rng)) / 4;
    }
    const double at[2][3] = {{p[0].x, p[0].y, p[0].z}, {p[1].x, p[1].y, p[1].z}};
    const double half[2][3] = {{p[0].sx, p[0].sy, p[0].sz}, {p[1].sx, p[1].sy, p[1].sz}};
    double common = 1;
    int touching_axes = 0;
    for (int k = 0; k < 3; ++k) {
      const double overlap = std::min(at[0][k] + half[0][k], at[1][k] + half[1][k]) -
                             std::max(at[0][k] - half[0][k], at[1][k] - half[1][k]);
      common *= std::max(overlap, 0.0);
      touching_axes += overlap == 0;
    }
    // Boxes meeting along a line only: the union meets itself there.
    const bool along_an_edge = common == 0 && touching_axes == 2;
    const Operands in(p[0], p[1]);
    const double want[3] = {in.va - common, in.va + in.vb - common, common};
    for (int method = 0; method < 3; ++method) {
      SCOPED_TRACE(method);
      Mesh* r = in.a->MeshCSG(in.b, method);
      ASSERT_NE(r, nullptr);
      const auto tris = csgtest::triangles_of(*r);
      EXPECT_EQ(method == 1 && along_an_edge ? csgtest::unbalanced_edges(tris) : csgtest::unmatched_edges(tris), 0);
      EXPECT_NEAR(csgtest::volume(tris), want[method], 1e-9);
      r->FreeEntity();
    }
    if (HasFailure()) break;
  }
}

}  // namespace
