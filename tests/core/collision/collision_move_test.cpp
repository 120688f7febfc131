// Whole moves through the responses (stop, slide, slide limited to the horizontal travel) against
// walls and floors of a collision tree, ending where they must by hand-worked geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/coltree.h"
#include "tests/core/collision/collision_test_support.h"

namespace {

constexpr float kBack = 0.001f;  // the gap a response leaves in front of a plane

// Two triangles (p0, p1, p2) and (p0, p2, p3); the face is hit from the side of (p1 - p0) x (p2 - p0).
void add_quad(MeshInfo& info, Vector p0, Vector p1, Vector p2, Vector p3) {
  const auto base = std::uint32_t(info.vertices.size() / 3);
  for (const Vector& p : {p0, p1, p2, p3}) info.AddVertex(p.x, p.y, p.z);
  const int n = int(info.triangles.size());
  info.AddTriangle(n, base, base + 1, base + 2, 1);
  info.AddTriangle(n + 1, base, base + 2, base + 3, 1);
}

// A floor y = h(x) = x tan(slope) over [-20, 20] in x and z, facing up.
void add_floor(MeshInfo& info, float slope_deg = 0) {
  const float k = std::tan(slope_deg * 3.14159265358979f / 180);
  add_quad(info, {-20, -20 * k, -20}, {-20, -20 * k, 20}, {20, 20 * k, 20}, {20, 20 * k, -20});
}

struct Move {
  int finished = 0;
  Vector end;
  int hits = 0;
};

// One mover against one tree, as the world step runs it: test, respond, until the move ends.
Move run(const ColTree* tree, Vector from, Vector to, Vector radii, int response) {
  CollisionInfo* info = NewCollisionInfo(&to, &from, &radii);
  Move m;
  for (;;) {
    Collision* hit = NewCollision();
    if (!info->HitTest(hit, Transform{}, tree, 2)) {
      FreeCollision(hit);
      break;
    }
    ++m.hits;
    const int more = info->Respond(hit, response);
    FreeCollision(hit);
    if (!more) break;
  }
  m.finished = info->Finish();
  m.end = Vector{CollisionResultX(), CollisionResultY(), CollisionResultZ()};
  FreeCollisionInfo(info);
  return m;
}

struct Scene {
  ColTree* tree = nullptr;
  explicit Scene(void (*build)(MeshInfo&)) {
    MeshInfo* info = NewMeshInfo();
    build(*info);
    tree = CreateColTree(info);
    FreeMeshInfo(info);
  }
  ~Scene() { FreeColTree(tree); }
};

void expect_at(const Move& m, Vector want, float tol, const char* what) {
  ASSERT_EQ(m.finished, 1) << what;
  EXPECT_NEAR(m.end.x, want.x, tol) << what;
  EXPECT_NEAR(m.end.y, want.y, tol) << what;
  EXPECT_NEAR(m.end.z, want.z, tol) << what;
}

TEST(CollisionMove, StopEndsTheGapInFrontOfTheFloor) {
  coltest::KeepResults keep;
  Scene s([](MeshInfo& i) { add_floor(i); });
  const Move m = run(s.tree, {0, 2, 0}, {3, -2, 0}, {0.5f, 0.5f, 0.5f}, 1);
  // Touches at y = 0.5 after 3/8 of the way, backed off by 0.001 along the normal.
  const float back = (1.5f - kBack) / 4;
  expect_at(m, {3 * back, 0.5f + kBack, 0}, 1e-4f, "stop");
  EXPECT_EQ(m.hits, 1);
  EXPECT_NEAR(CollisionPointY(), 0, 1e-5);  // the contact point lies on the floor
  EXPECT_NEAR(CollisionPointX(), 3 * 1.5f / 4, 1e-4);
}

TEST(CollisionMove, SlideOnAFloorEndsAboveTheDestination) {
  coltest::KeepResults keep;
  Scene s([](MeshInfo& i) { add_floor(i); });
  expect_at(run(s.tree, {0, 1, 0}, {4, -1, 2}, {0.5f, 0.5f, 0.5f}, 2), {4, 0.5f + kBack, 2}, 1e-4f, "slide");
  // Response 3 keeps the whole horizontal travel here: the push is not straight down.
  expect_at(run(s.tree, {0, 1, 0}, {4, -1, 2}, {0.5f, 0.5f, 0.5f}, 3), {4, 0.5f + kBack, 2}, 1e-4f, "slide xz");
}

TEST(CollisionMove, AStraightPushOntoASlopeSlidesOnlyWithoutTheHorizontalLimit) {
  coltest::KeepResults keep;
  Scene s([](MeshInfo& i) { add_floor(i, 30); });
  const double c30 = std::cos(3.14159265358979 / 6), s30 = 0.5;
  const float r = 0.5f;
  // The centre rests where its distance to the plane through the origin is r + 0.001.
  const Move held = run(s.tree, {0, 2, 0}, {0, -2, 0}, {r, r, r}, 3);
  expect_at(held, {0, float((r + kBack) / c30), 0}, 1e-4f, "slope, response 3");

  // Response 2 goes on to the destination pushed out onto that plane: it slides down the slope.
  const double nx = -s30, ny = c30, q = r + kBack;
  const double along = nx * 0 + ny * -2 - q;
  const Move slid = run(s.tree, {0, 2, 0}, {0, -2, 0}, {r, r, r}, 2);
  expect_at(slid, {float(0 - nx * along), float(-2 - ny * along), 0}, 1e-4f, "slope, response 2");
  EXPECT_LT(slid.end.x, -1);
}

TEST(CollisionMove, ACornerOfTwoWallsHoldsTheSphereOffBoth) {
  coltest::KeepResults keep;
  Scene s([](MeshInfo& i) {
    add_quad(i, {2, -5, -5}, {2, -5, 5}, {2, 5, 5}, {2, 5, -5});  // x = 2, facing -x
    add_quad(i, {-5, -5, 2}, {-5, 5, 2}, {5, 5, 2}, {5, -5, 2});  // z = 2, facing -z
  });
  expect_at(run(s.tree, {0, 0, 0}, {4, 0.5f, 4}, {0.5f, 0.5f, 0.5f}, 2), {1.5f - kBack, 0.5f, 1.5f - kBack}, 1e-3f,
            "corner");
  // Glancing into the corner: it slides along the first wall and then stops at the second.
  expect_at(run(s.tree, {0, 0, 0}, {3, 0, 6}, {0.5f, 0.5f, 0.5f}, 2), {1.5f - kBack, 0, 1.5f - kBack}, 1e-3f,
            "glancing");
}

TEST(CollisionMove, AWallFacingTheFirstAbandonsTheMove) {
  coltest::KeepResults keep;
  // A slot barely wider than the sphere: the slide off the first wall runs into the second, whose
  // slide would end behind the first; the mover goes back to where it started.
  Scene s([](MeshInfo& i) {
    add_quad(i, {0, -5, -5}, {0, 5, -5}, {0, 5, 10}, {0, -5, 10});              // x = 0, facing +x
    add_quad(i, {1.0008f, -5, -5}, {1.0008f, -5, 10}, {1.0008f, 5, 10}, {1.0008f, 5, -5});  // facing -x
  });
  const Vector from{0.5004f, 0, 0};
  const Move m = run(s.tree, from, {-1, 0, 5}, {0.5f, 0.5f, 0.5f}, 2);
  expect_at(m, from, 0, "slot");
  EXPECT_EQ(m.hits, 2);
}

TEST(CollisionMove, AnEllipsoidLandsOnItsVerticalRadius) {
  coltest::KeepResults keep;
  Scene s([](MeshInfo& i) { add_floor(i); });
  // Radii (1, 2): the floor stops the centre at the y radius, the gap scaled by 2 as well.
  expect_at(run(s.tree, {0, 5, 0}, {0, -5, 0}, {1, 2, 1}, 2), {0, 2 + 2 * kBack, 0}, 1e-4f, "ellipsoid");
  expect_at(run(s.tree, {1, 5, 0}, {3, -5, 0}, {1, 2, 1}, 1), {1 + 2 * (1.5f - kBack) / 5, 2 + 2 * kBack, 0},
            1e-3f, "ellipsoid stop");
}

TEST(CollisionMove, EqualRadiiLeaveYUnscaled) {
  const Vector to{0, 0, 0}, from{0, 3, 0}, radii{0.7f, 0.7f, 0.7f};
  CollisionInfo* info = NewCollisionInfo(&to, &from, &radii);
  EXPECT_EQ(info->y_scale, 1);
  EXPECT_EQ(info->y_unscale, 1);
  EXPECT_EQ(info->source.y, 3);
  EXPECT_EQ(info->scale_tform.m.j.y, 1);
  FreeCollisionInfo(info);
}

TEST(CollisionMove, AZeroRadiusMoverIsASphereAndStaysFinite) {
  coltest::KeepResults keep;
  Scene s([](MeshInfo& i) { add_floor(i); });
  for (Vector radii : {Vector{0, 1, 0}, Vector{1, 0, 1}, Vector{0, 0, 0}}) {
    const Vector to{0, -2, 0}, from{0, 2, 0};
    CollisionInfo* info = NewCollisionInfo(&to, &from, &radii);
    EXPECT_EQ(info->y_scale, 1) << radii.x << "," << radii.y;
    FreeCollisionInfo(info);
    const Move m = run(s.tree, from, to, radii, 2);
    ASSERT_EQ(m.finished, 1);
    EXPECT_TRUE(std::isfinite(m.end.x) && std::isfinite(m.end.y) && std::isfinite(m.end.z));
    EXPECT_NEAR(m.end.y, radii.x + kBack, 1e-4) << radii.x << "," << radii.y;
  }
}

TEST(CollisionMove, TheTenthHitPutsTheMoverBackAtItsStart) {
  coltest::KeepResults keep;
  Scene s([](MeshInfo& i) { add_floor(i); });
  // The floor slide of one hit, after eight or nine earlier hits of the same move.
  for (int earlier : {8, 9}) {
    const Vector to{4, -1, 2}, from{0, 1, 0}, radii{0.5f, 0.5f, 0.5f};
    CollisionInfo* info = NewCollisionInfo(&to, &from, &radii);
    info->hit_count = earlier;
    Collision hit;
    ASSERT_EQ(info->HitTest(&hit, Transform{}, s.tree, 2), 1);
    EXPECT_EQ(info->Respond(&hit, 2), earlier == 8 ? 1 : 0);
    ASSERT_EQ(info->Finish(), 1);
    const Vector want = earlier == 8 ? Vector{4, 0.5f + kBack, 2} : from;
    EXPECT_NEAR(CollisionResultX(), want.x, 1e-4) << earlier;
    EXPECT_NEAR(CollisionResultY(), want.y, 1e-4) << earlier;
    EXPECT_NEAR(CollisionResultZ(), want.z, 1e-4) << earlier;
    FreeCollisionInfo(info);
  }
}

TEST(CollisionMove, AMoveWithoutHitsDoesNotFinish) {
  coltest::KeepResults keep;
  Scene s([](MeshInfo& i) { add_floor(i); });
  CollisionResults::result_x = 42;
  EXPECT_EQ(run(s.tree, {0, 3, 0}, {1, 2, 0}, {0.5f, 0.5f, 0.5f}, 2).finished, 0);
  EXPECT_EQ(CollisionResultX(), 42);  // nothing written
  // A sweep of length 0 is never a hit, even resting on the floor.
  EXPECT_EQ(run(s.tree, {0, 0.2f, 0}, {0, 0.2f, 0}, {0.5f, 0.5f, 0.5f}, 2).finished, 0);
}

}  // namespace
