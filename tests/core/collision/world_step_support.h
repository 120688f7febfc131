// Helpers of the world-step and pick tests: a fixture that puts back the statics they change,
// hand-built quads, movers, and finding the triangle that holds a point.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/collision/collision.h"
#include "engine/core/collision/pick.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "tests/core/collision/collision_test_support.h"

namespace steptest {

// A float's bits, so that results compare exactly, NaNs included.
inline std::uint32_t bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

using P3 = std::array<float, 3>;

// Keeps the sweep results, the pick results and the skip flag as the test found them, and takes
// away the rules and the helper pivots it made.
class StepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skip_ = skip_collision_update;
    picked_ = {Pick::picked_x, Pick::picked_y, Pick::picked_z, Pick::picked_nx, Pick::picked_ny, Pick::picked_nz,
               Pick::picked_time};
    picked_ent_ = Pick::picked_ent;
    picked_surface_ = Pick::picked_surface;
    picked_triangle_ = Pick::picked_triangle;
  }
  void TearDown() override {
    Global::ClearCollisions();
    FreeCollisionPivots();
    skip_collision_update = skip_;
    Pick::picked_x = picked_[0];
    Pick::picked_y = picked_[1];
    Pick::picked_z = picked_[2];
    Pick::picked_nx = picked_[3];
    Pick::picked_ny = picked_[4];
    Pick::picked_nz = picked_[5];
    Pick::picked_time = picked_[6];
    Pick::picked_ent = picked_ent_;
    Pick::picked_surface = picked_surface_;
    Pick::picked_triangle = picked_triangle_;
  }

 private:
  coltest::KeepResults results_;
  int skip_ = 0;
  std::array<float, 7> picked_{};
  Entity* picked_ent_ = nullptr;
  Surface* picked_surface_ = nullptr;
  int picked_triangle_ = 0;
};

// A one-surface mesh of the triangles (c0, c1, c2) and (c0, c2, c3), facing (c1 - c0) x (c2 - c0)
// in interface coordinates, the side from which collisions and picks meet them.
inline Mesh* make_quad(P3 c0, P3 c1, P3 c2, P3 c3) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  for (const P3& c : {c0, c1, c2, c3}) s->AddVertex(c[0], c[1], c[2]);
  s->AddTriangle(0, 1, 2);
  s->AddTriangle(0, 2, 3);
  return m;
}

// A radius-1 pivot of the collision type that moved from `from` to `to` since its last reset.
inline Pivot* mover_at(const float from[3], const float to[3], int type) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->PositionEntity(from[0], from[1], from[2], 1);
  p->EntityType(type, 0);
  p->EntityRadius(1, 0);
  p->PositionEntity(to[0], to[1], to[2], 1);
  return p;
}

// The triangle of surface number surf whose face holds the world point, or -1.
inline int triangle_holding(Mesh* mesh, int surf, const float point[3]) {
  Entity::TFormPoint(point[0], point[1], point[2], nullptr, mesh);
  const coltest::D3 p{Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
  const Surface* s = mesh->GetSurface(surf);
  if (!s) return -1;
  for (int t = 0; t < s->CountTriangles(); ++t) {
    coltest::D3 v[3];
    for (int k = 0; k < 3; ++k) {
      const int vid = s->TriangleVertex(t, k);
      v[k] = {s->VertexX(vid), s->VertexY(vid), s->VertexZ(vid)};
    }
    const coltest::D3 e1{v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
    const coltest::D3 e2{v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z};
    const coltest::D3 w{p.x - v[0].x, p.y - v[0].y, p.z - v[0].z};
    const coltest::D3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const double nn = n.x * n.x + n.y * n.y + n.z * n.z;
    if (nn <= 0) continue;
    if (std::fabs(w.x * n.x + w.y * n.y + w.z * n.z) / std::sqrt(nn) > 1e-3) continue;  // not on its plane
    // Barycentric coordinates from the areas on either side.
    auto cross_dot = [&](const coltest::D3& a, const coltest::D3& b) {
      return ((a.y * b.z - a.z * b.y) * n.x + (a.z * b.x - a.x * b.z) * n.y + (a.x * b.y - a.y * b.x) * n.z) / nn;
    };
    const double b1 = cross_dot(w, e2), b2 = cross_dot(e1, w);
    if (b1 >= -1e-4 && b2 >= -1e-4 && b1 + b2 <= 1 + 1e-4) return t;
  }
  return -1;
}

}  // namespace steptest
