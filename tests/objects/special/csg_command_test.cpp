// The solid-geometry command: the result comes back as a mesh handle whose triangles enclose what
// the operation says, and a missing mesh or an unknown method gives the Null handle.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/objects/tarnel.h"
#include "tests/objects/objects_fixture.h"

namespace {

class CsgCommand : public objtest::ObjectsTest {};

// The enclosed volume by the divergence theorem, read through the surface commands.
double volume_of(const MeshH& m) {
  double v = 0;
  for (int s = 1; s <= CountSurfaces(m); ++s) {
    SurfH surf = GetSurface(m, s);
    for (int t = 0; t < CountTriangles(surf); ++t) {
      double p[3][3];
      for (int k = 0; k < 3; ++k) {
        const int vid = TriangleVertex(surf, t, k);
        p[k][0] = VertexX(surf, vid), p[k][1] = VertexY(surf, vid), p[k][2] = VertexZ(surf, vid);
      }
      v += p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) - p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
           p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
    }
  }
  return v / 6;
}

TEST_F(CsgCommand, CubesOverlappingAtACornerGiveTheVolumesWorkedByHand) {
  MeshH a = CreateCube();
  MeshH b = CreateCube();
  PositionEntity(b, 1, 1, 1);
  const double want[3] = {7, 15, 1};  // 8 - 1, 8 + 8 - 1, the unit corner cube
  for (int method = 0; method < 3; ++method) {
    MeshH r = MeshCSG(a, b, method);
    ASSERT_TRUE(r) << method;
    EXPECT_NEAR(volume_of(r), want[method], 1e-3) << method;
    FreeEntity(r);
  }
  EXPECT_NEAR(volume_of(a), 8, 1e-4);  // the sources are left as they were
  FreeEntity(a);
  FreeEntity(b);
}

TEST_F(CsgCommand, MissingMeshOrUnknownMethodGivesNull) {
  MeshH a = CreateCube();
  EXPECT_FALSE(MeshCSG(a, nullptr, 1));
  EXPECT_FALSE(MeshCSG(nullptr, a, 1));
  EXPECT_FALSE(MeshCSG(a, a, 3));
  EXPECT_FALSE(MeshCSG(a, a, -1));
  FreeEntity(a);
}

}  // namespace
