// Picking against hand-placed meshes, spheres and boxes: the point, normal, time, entity, surface
// and triangle, the nearest first, a radius pick, what a miss keeps, EntityPick and EntityVisible.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/collision/pick.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/geosphere.h"
#include "tests/core/collision/world_step_support.h"

namespace {

using steptest::make_quad;

// A 20 x 20 quad in the plane z = at facing -z; triangle 0 holds the side where y >= x.
Mesh* screen_at(float at) {
  Mesh* m = make_quad({-10, -10, at}, {-10, 10, at}, {10, 10, at}, {10, -10, at});
  m->EntityPickMode(2, 1);
  return m;
}

Pivot* pickable_pivot(int mode, float x, float y, float z) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->PositionEntity(x, y, z, 0);
  p->EntityRadius(1, 0);
  p->EntityBox(-1, -1, -1, 2, 2, 2);
  p->EntityPickMode(mode, 1);
  return p;
}

struct PickCase {
  const char* what;
  int mode;  // 2: a screen at z = 5; 1, 3: a pivot at (0, 0, 5) of radius 1 or box of half-size 1
  float radius;
  float point[3];
  float time;
};

// Lines from (-1, 2, -5) to (-1, 2, 15), all hand-worked: the screen at z = 5 is met at t = 0.5, the
// sphere and the box nearer, and a pick radius moves the contact back along the line.
const PickCase kPicks[] = {
    {"polygons", 2, 0, {-1, 2, 5}, 0.5f},
    {"polygons with a radius", 2, 0.5f, {-1, 2, 5}, 0.475f},
    {"box", 3, 0, {-1, 2, 4}, 0.45f},
};

class Picking : public steptest::StepTest {};

TEST_F(Picking, ALineMeetsMeshesAndBoxesWhereWorkedByHand) {
  for (const PickCase& c : kPicks) {
    SCOPED_TRACE(c.what);
    Entity* target = c.mode == 2 ? static_cast<Entity*>(screen_at(5)) : pickable_pivot(c.mode, 0, 0, 5);
    if (c.mode == 3) target->EntityBox(-2, -3, -1, 4, 6, 2);  // wide enough to hold the line
    Entity* got = Pick::LinePick(-1, 2, -5, 0, 0, 20, c.radius);
    EXPECT_EQ(got, target);
    EXPECT_EQ(Pick::PickedEntity(), target);
    EXPECT_NEAR(Pick::PickedX(), c.point[0], 1e-3);
    EXPECT_NEAR(Pick::PickedY(), c.point[1], 1e-3);
    EXPECT_NEAR(Pick::PickedZ(), c.point[2], 1e-3);
    EXPECT_NEAR(Pick::PickedNX(), 0, 1e-4);
    EXPECT_NEAR(Pick::PickedNY(), 0, 1e-4);
    EXPECT_NEAR(Pick::PickedNZ(), -1, 1e-4);
    EXPECT_NEAR(Pick::PickedTime(), c.time, 1e-4);
    if (c.mode == 2) {
      EXPECT_EQ(Pick::PickedSurface(), static_cast<Mesh*>(target)->GetSurface(1));
      EXPECT_EQ(Pick::PickedTriangle(), 0);
    } else {
      EXPECT_EQ(Pick::PickedSurface(), nullptr);
    }
    target->FreeEntity();
    EXPECT_EQ(Pick::PickedEntity(), nullptr) << "a freed entity is not left as the picked one";
  }
}

TEST_F(Picking, ASphereIsMetWhereTheThickenedLineTouchesIt) {
  Pivot* p = pickable_pivot(1, 0, 0, 5);
  p->ScaleEntity(3, 3, 3, 0);  // a sphere pick ignores the scale
  ASSERT_EQ(Pick::LinePick(0, 0, -5, 0, 0, 20, 0.5f), p);
  EXPECT_NEAR(Pick::PickedTime(), 8.5f / 20, 1e-4) << "centre 1.5 from the sphere's";
  EXPECT_NEAR(Pick::PickedZ(), 4, 1e-3) << "on the sphere, the radius back from the line point";
  EXPECT_NEAR(Pick::PickedNZ(), -1, 1e-4);
  EXPECT_EQ(Pick::PickedSurface(), nullptr);
  EXPECT_EQ(Pick::LinePick(0, 1.6f, -5, 0, 0, 20, 0.5f), nullptr) << "1.6 from the centre line misses 1.5";
  p->FreeEntity();
}

TEST_F(Picking, TheNearerIsPickedWhateverTheListOrderAndAMissKeepsThePoint) {
  Mesh* far = screen_at(8);
  Mesh* sphere_mesh = Mesh::CreateCube(nullptr);  // a mesh picked as a sphere, nearer
  sphere_mesh->PositionEntity(0, 0, 3, 0);
  sphere_mesh->EntityPickMode(1, 1);
  Mesh* near = screen_at(5);
  ASSERT_EQ(Pick::LinePick(1, -2, -5, 0, 0, 20, 0), near);
  EXPECT_EQ(Pick::PickedTriangle(), 1) << "below the diagonal";

  ASSERT_EQ(Pick::LinePick(0, 0, -5, 0, 0, 20, 0), sphere_mesh);
  EXPECT_EQ(Pick::PickedSurface(), nullptr) << "a sphere pick names no surface, whatever was met before";
  EXPECT_EQ(Pick::PickedTriangle(), 0);

  const float x = Pick::PickedX(), z = Pick::PickedZ();
  EXPECT_EQ(Pick::LinePick(50, 0, -5, 0, 0, 20, 0), nullptr);
  EXPECT_EQ(Pick::PickedEntity(), nullptr);
  EXPECT_EQ(Pick::PickedTime(), 1);
  EXPECT_EQ(Pick::PickedX(), x) << "a miss keeps the last point";
  EXPECT_EQ(Pick::PickedZ(), z);

  // Hidden, or under a hidden parent, an entity is never picked; from behind, a face is not met.
  Pivot* parent = Pivot::CreatePivot(nullptr);
  sphere_mesh->EntityParent(parent, 1);
  parent->HideEntity();
  near->HideEntity();
  EXPECT_EQ(Pick::LinePick(1, -2, -5, 0, 0, 20, 0), far);
  EXPECT_EQ(Pick::LinePick(1, -2, 20, 0, 0, -30, 0), nullptr);
  for (Entity* e : std::vector<Entity*>{far, parent, near}) e->FreeEntity();
}

TEST_F(Picking, ALineFromInsideAClosedMeshLeavesItUnpicked) {
  Mesh* cube = Mesh::CreateCube(nullptr);
  cube->EntityPickMode(2, 1);
  EXPECT_EQ(Pick::LinePick(0.2f, 0.1f, 0, 0, 0, 5, 0), nullptr);
  EXPECT_EQ(Pick::LinePick(0.2f, 0.1f, -5, 0, 0, 10, 0), cube);
  EXPECT_NEAR(Pick::PickedZ(), -1, 1e-4) << "the near face";
  cube->FreeEntity();
}

// A square pyramid: base 2 x 2 at y = 0, apex (0, 1, 0) shared by its four sides.
Mesh* pyramid() {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  const int apex = s->AddVertex(0, 1, 0);
  const int base[4] = {s->AddVertex(-1, 0, -1), s->AddVertex(1, 0, -1), s->AddVertex(1, 0, 1), s->AddVertex(-1, 0, 1)};
  // Each side faces outwards and up, so a line from above meets it.
  for (int i = 0; i < 4; ++i) s->AddTriangle(apex, base[(i + 1) % 4], base[i]);
  return m;
}

struct ThroughCase {
  const char* what;
  Entity* (*make)();
  float from[3], to[3];
  float point[3];  // where the line meets the surface
  float tolerance;
};

// Lines with no radius through points shared by several triangles (corners, edges, poles), where
// rounding can put the point on the wrong side of every one; through the middle of a sphere along
// an axis the line also meets the corners of the equator, which lie a rounding error off the
// line's box of no thickness.
const ThroughCase kThrough[] = {
    {"a sphere's middle along z", [] { return static_cast<Entity*>(Mesh::CreateSphere(8, nullptr)); },
     {0, 0, -5}, {0, 0, 5}, {0, 0, -1}, 1e-4f},
    {"a sphere's middle along x", [] { return static_cast<Entity*>(Mesh::CreateSphere(8, nullptr)); },
     {5, 0, 0}, {-5, 0, 0}, {1, 0, 0}, 1e-4f},
    {"a sphere's north pole", [] { return static_cast<Entity*>(Mesh::CreateSphere(8, nullptr)); },
     {0, 5, 0}, {0, -5, 0}, {0, 1, 0}, 1e-4f},
    {"a sphere's south pole", [] { return static_cast<Entity*>(Mesh::CreateSphere(16, nullptr)); },
     {0, -5, 0}, {0, 5, 0}, {0, -1, 0}, 1e-4f},
    {"a pyramid's apex", [] { return static_cast<Entity*>(pyramid()); }, {0, 5, 0}, {0, -5, 0}, {0, 1, 0}, 1e-4f},
    {"a pyramid's edge", [] { return static_cast<Entity*>(pyramid()); }, {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f},
     {0.5f, 0.5f, 0.5f}, 1e-4f},
    {"a cube's face diagonal", [] { return static_cast<Entity*>(Mesh::CreateCube(nullptr)); }, {0, 0, -5}, {0, 0, 5},
     {0, 0, -1}, 1e-4f},
    {"a cube's corner", [] { return static_cast<Entity*>(Mesh::CreateCube(nullptr)); }, {3, 3, -3}, {-3, -3, 3},
     {1, 1, -1}, 1e-4f},
    {"a geosphere's pole",
     [] {
       Geosphere* g = Geosphere::CreateGeosphere(64, nullptr);  // radius 32 at height 0
       return static_cast<Entity*>(g);
     },
     {0, 50, 0}, {0, -50, 0}, {0, 32, 0}, 1e-3f},
};

TEST_F(Picking, ALineThroughSharedCornersAndEdgesFindsTheSurface) {
  for (const ThroughCase& c : kThrough) {
    SCOPED_TRACE(c.what);
    Entity* e = c.make();
    e->EntityPickMode(2, 1);
    ASSERT_EQ(Pick::PickSegment(c.from[0], c.from[1], c.from[2], c.to[0], c.to[1], c.to[2], 0), e);
    EXPECT_NEAR(Pick::PickedX(), c.point[0], c.tolerance);
    EXPECT_NEAR(Pick::PickedY(), c.point[1], c.tolerance);
    EXPECT_NEAR(Pick::PickedZ(), c.point[2], c.tolerance);
    // Moved and turned, the same surface point is met where the entity took it.
    e->PositionEntity(3, -2, 7, 0);
    e->RotateEntity(0, 90, 0, 0);
    const float yx = -c.from[2], yz = c.from[0], tx = -c.to[2], tz = c.to[0];  // yaw 90 takes x to -z
    EXPECT_EQ(Pick::PickSegment(yx + 3, c.from[1] - 2, yz + 7, tx + 3, c.to[1] - 2, tz + 7, 0), e);
    e->FreeEntity();
  }
}

TEST_F(Picking, EntityPickLooksAlongTheEntitysZAxis) {
  Mesh* screen = screen_at(5);
  Pivot* eye = Pivot::CreatePivot(nullptr);
  eye->PositionEntity(-1, 2, -5, 0);
  EXPECT_EQ(Pick::EntityPick(eye, 5), nullptr) << "too short to reach";
  ASSERT_EQ(Pick::EntityPick(eye, 20), screen);
  EXPECT_NEAR(Pick::PickedTime(), 0.5f, 1e-4);
  eye->RotateEntity(0, 180, 0, 0);
  EXPECT_EQ(Pick::EntityPick(eye, 20), nullptr) << "turned away";
  eye->FreeEntity();
  screen->FreeEntity();
}

TEST_F(Picking, EntityVisibleTellsWhetherAnythingStandsBetween) {
  Pivot* a = Pivot::CreatePivot(nullptr);
  Pivot* b = pickable_pivot(1, 0, 0, 10);
  a->PositionEntity(0, 0, -5, 0);
  Mesh* wall = screen_at(3);
  wall->HideEntity();
  ASSERT_EQ(Pick::LinePick(0, 0.5f, -5, 0, 0, 20, 0), b);
  const float x = Pick::PickedX(), t = Pick::PickedTime();

  EXPECT_EQ(Pick::EntityVisible(a, b), 1) << "only the destination is met";
  wall->ShowEntity();
  EXPECT_EQ(Pick::EntityVisible(a, b), 0) << "the wall stands between";
  wall->PositionEntity(0, 30, 0, 0);
  EXPECT_EQ(Pick::EntityVisible(a, b), 1) << "moved out of the way";
  EXPECT_EQ(Pick::PickedEntity(), b) << "the results stay those of the last pick";
  EXPECT_EQ(Pick::PickedX(), x);
  EXPECT_EQ(Pick::PickedTime(), t);
  for (Entity* e : std::vector<Entity*>{a, b, wall}) e->FreeEntity();
}

}  // namespace
