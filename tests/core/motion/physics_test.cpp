// Distance constraints and rigid bodies through the world update: single relaxation steps worked
// by hand, convergence over many updates, the body following its points, and freeing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/motion/physics.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

namespace {

Entity* pivot_at(float x, float y, float z, Entity* parent = nullptr) {
  Entity* p = Pivot::CreatePivot(parent);
  p->PositionEntity(x, y, z, 1);
  return p;
}

float distance(const Entity* a, const Entity* b) {
  const float dx = a->EntityX(1) - b->EntityX(1), dy = a->EntityY(1) - b->EntityY(1),
              dz = a->EntityZ(1) - b->EntityZ(1);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

struct StepCase {
  std::string name;
  float x2;      // the second entity on the x axis, the first at the origin
  float rest;    // the constraint's length
  float x1_after, x2_after;
};

// k = (q - rest^2) / q / 4, each end moving by k times the separation.
const StepCase kSteps[] = {
    {"2 apart, rest 1: k = 0.1875", 2, 1, 0.375f, 1.625f},
    {"at rest", 1, 1, 0, 1},
    {"0.5 apart, rest 1: k = -0.75", 0.5f, 1, -0.375f, 0.875f},
    {"at one point", 0, 1, 0, 0},
};

TEST(Constraint, OneUpdateMovesBothEndsByTheRelaxation) {
  for (const auto& c : kSteps) {
    Entity* a = pivot_at(0, 0, 0);
    Entity* b = pivot_at(c.x2, 0, 0);
    Constraint* con = CreateConstraint_(a, b, c.rest);
    EXPECT_FLOAT_EQ(con->length2, c.rest * c.rest) << c.name;
    Global::UpdateWorld(1);
    EXPECT_NEAR(a->EntityX(1), c.x1_after, 1e-5) << c.name;
    EXPECT_NEAR(b->EntityX(1), c.x2_after, 1e-5) << c.name;
    EXPECT_FALSE(std::isnan(a->EntityY(1))) << c.name;
    // The position moves with the world matrix, so the program's next relative move keeps it.
    EXPECT_NEAR(b->px, c.x2_after, 1e-5) << c.name;
    a->FreeEntity();
    b->FreeEntity();
    EXPECT_TRUE(Constraint::constraint_list.empty()) << c.name;
  }
}

TEST(Constraint, HoldsItsLengthOverManyUpdates) {
  Entity* a = pivot_at(0, 0, 0);
  Entity* b = pivot_at(3, 4, -12);
  CreateConstraint_(a, b, 2);
  for (int i = 0; i < 200; ++i) Global::UpdateWorld(1);
  EXPECT_NEAR(distance(a, b), 2, 1e-4);

  // Dragged by 0.1 each update, the pair settles where the pull and the correction balance:
  // d^2 = 2^2 + 0.1^2 for the length after each correction.
  ActionVelocity_(a, 0.1f, 0, 0);
  for (int i = 0; i < 1000; ++i) {
    Global::UpdateWorld(1);
    if (i > 100) {
      ASSERT_NEAR(distance(a, b), std::sqrt(4.01f), 1e-3) << i;
    }
  }
  a->FreeEntity();
  b->FreeEntity();
}

TEST(RigidBody, AUnitFrameGivesTheIdentityAndTheOrigin) {
  Entity* body = pivot_at(0, 0, 0);
  Entity* o = pivot_at(1, 2, 3);
  // Interface z is stored negated: the z point one further along interface z is stored at -1.
  Entity* x = pivot_at(2, 2, 3);
  Entity* y = pivot_at(1, 3, 3);
  Entity* z = pivot_at(1, 2, 4);
  Entity* child = pivot_at(0, 0, 0, body);
  child->PositionEntity(0.5f, 0, 0, 0);
  CreateRigidBody_(body, o, x, y, z);
  body->PositionEntity(9, 9, 9, 1);
  Global::UpdateWorld(1);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(body->mat.grid[r][col], r == col ? 1 : 0, 1e-6) << r << col;
  EXPECT_FLOAT_EQ(body->EntityX(1), 1);
  EXPECT_FLOAT_EQ(body->EntityY(1), 2);
  EXPECT_FLOAT_EQ(body->EntityZ(1), 3);
  EXPECT_FLOAT_EQ(child->EntityX(1), 1.5f);
  EXPECT_FLOAT_EQ(child->EntityZ(1), 3);
  for (Entity* e : {body, o, x, y, z}) e->FreeEntity();
}

// A frame turned 30, 40, 50 with an x axis 2 long places the body through its own position, turn
// and scale, under no parent and under a turned, moved and scaled one: every reading, and every
// later move of the body, starts from where it stands, its child with it.
TEST(RigidBody, TheBodysPositionTurnAndScaleFollowTheFrame) {
  for (const bool parented : {false, true}) {
    Entity* frame = pivot_at(1, 2, 3);
    frame->RotateEntity(30, 40, 50, 1);
    Entity* pts[4];
    const float local[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
      Entity::TFormPoint(local[i][0], local[i][1], local[i][2], frame, nullptr);
      pts[i] = pivot_at(Entity::tformed_x, Entity::tformed_y, Entity::tformed_z);
    }
    Entity* parent = pivot_at(5, -1, 2);
    parent->RotateEntity(0, 90, 20, 1);
    parent->ScaleEntity(3, 3, 3, 1);
    Entity* body = pivot_at(0, 0, 0, parented ? parent : nullptr);
    Entity* child = pivot_at(0, 0, 0, body);
    child->PositionEntity(0, 0, 1, 0);
    CreateRigidBody_(body, pts[0], pts[1], pts[2], pts[3]);
    Global::UpdateWorld(1);
    const char* what = parented ? "under a parent" : "top level";
    EXPECT_NEAR(body->EntityPitch(1), 30, 1e-3) << what;
    EXPECT_NEAR(body->EntityYaw(1), 40, 1e-3) << what;
    EXPECT_NEAR(body->EntityRoll(1), 50, 1e-3) << what;
    EXPECT_NEAR(body->EntityScaleX(1), 2, 1e-5) << what;
    EXPECT_NEAR(body->EntityScaleY(1), 1, 1e-5) << what;
    EXPECT_NEAR(body->EntityScaleZ(1), 1, 1e-5) << what;
    // Each axis is its point minus the origin: the frame's rows, x twice as long.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(body->mat.grid[r][c], frame->mat.grid[r][c] * (r == 0 ? 2 : 1), 1e-5) << what << r << c;
    EXPECT_NEAR(child->EntityX(1), pts[3]->EntityX(1), 1e-5) << what;
    EXPECT_NEAR(child->EntityZ(1), pts[3]->EntityZ(1), 1e-5) << what;
    // A move of nothing leaves it there; a turn turns it from there, as it turns the frame.
    body->MoveEntity(0, 0, 0);
    EXPECT_NEAR(body->EntityX(1), 1, 1e-5) << what;
    EXPECT_NEAR(body->EntityY(1), 2, 1e-5) << what;
    EXPECT_NEAR(body->EntityZ(1), 3, 1e-5) << what;
    body->TurnEntity(0, 10, 0, 0);
    frame->TurnEntity(0, 10, 0, 0);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(body->mat.grid[r][c], frame->mat.grid[r][c] * (r == 0 ? 2 : 1), 1e-5) << what << r << c;
    for (Entity* e : {body, parent, frame, pts[0], pts[1], pts[2], pts[3]}) e->FreeEntity();
    EXPECT_TRUE(RigidBody::rigid_body_list.empty());
  }
  // Four points at one place: no axes to turn by, so the body keeps its turn, shrunk to the point.
  Entity* body = pivot_at(0, 0, 0);
  body->RotateEntity(0, 30, 0, 1);
  Entity* at = pivot_at(4, 5, 6);
  CreateRigidBody_(body, at, at, at, at);
  Global::UpdateWorld(1);
  EXPECT_NEAR(body->EntityYaw(1), 30, 1e-3);
  EXPECT_EQ(body->EntityScaleX(1), 0);
  EXPECT_FLOAT_EQ(body->EntityZ(1), 6);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(std::isnan(body->mat.grid[r][c])) << r << c;
  body->FreeEntity();
  at->FreeEntity();
}

// Four points held by six constraints at their distances, one of them dragged: the frame keeps its
// shape, and the body's axes are the frame's edges, its child carried along.
TEST(RigidBody, KeepsItsPointsShapeWhileDragged) {
  Entity* body = pivot_at(0, 0, 0);
  Entity* child = pivot_at(0, 0, 0, body);
  child->PositionEntity(0, 0, 1, 0);
  Entity* pts[4] = {pivot_at(0, 0, 0), pivot_at(2, 0, 0), pivot_at(0, 2, 0), pivot_at(0, 0, 2)};
  std::vector<std::pair<int, int>> pairs = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  std::vector<float> rest;
  for (auto [i, j] : pairs) {
    rest.push_back(distance(pts[i], pts[j]));
    CreateConstraint_(pts[i], pts[j], rest.back());
  }
  CreateRigidBody_(body, pts[0], pts[1], pts[2], pts[3]);
  ActionVelocity_(pts[1], 0.01f, 0.02f, 0);
  for (int i = 0; i < 300; ++i) {
    Global::UpdateWorld(1);
    for (std::size_t k = 0; k < pairs.size(); ++k)
      ASSERT_NEAR(distance(pts[pairs[k].first], pts[pairs[k].second]), rest[k], 0.05) << i << " pair " << k;
  }
  EXPECT_GT(pts[0]->EntityX(1), 1);  // the whole frame has been pulled along
  EXPECT_NEAR(body->EntityX(1), pts[0]->EntityX(1), 1e-6);
  EXPECT_NEAR(body->EntityZ(1), pts[0]->EntityZ(1), 1e-6);
  // The axes are the frame's edges as they are, of length 2: the child at local z 1 sits on the z point.
  for (int axis = 0; axis < 3; ++axis) {
    const float zp = axis == 0 ? pts[3]->EntityX(1) : axis == 1 ? pts[3]->EntityY(1) : pts[3]->EntityZ(1);
    const float c = axis == 0 ? child->EntityX(1) : axis == 1 ? child->EntityY(1) : child->EntityZ(1);
    EXPECT_NEAR(c, zp, 1e-4) << axis;
  }
  body->FreeEntity();
  for (Entity* p : pts) p->FreeEntity();
  EXPECT_TRUE(Constraint::constraint_list.empty());
  EXPECT_TRUE(RigidBody::rigid_body_list.empty());
}

// Whichever entity of a constraint or rigid body goes, the record goes with it; the others stay.
TEST(Physics, FreeingAnyOfItsEntitiesRemovesTheRecord) {
  for (int which = 0; which < 2; ++which) {
    Entity* e[2] = {pivot_at(0, 0, 0), pivot_at(2, 0, 0)};
    Entity* other = pivot_at(5, 0, 0);
    CreateConstraint_(e[0], e[1], 1);
    Constraint* kept = CreateConstraint_(e[1 - which], other, 1);
    e[which]->FreeEntity();
    EXPECT_EQ(Constraint::constraint_list, (std::vector<Constraint*>{kept})) << which;
    Global::UpdateWorld(1);
    e[1 - which]->FreeEntity();
    other->FreeEntity();
    EXPECT_TRUE(Constraint::constraint_list.empty());
  }
  for (int which = 0; which < 5; ++which) {
    std::vector<Entity*> e;
    for (int i = 0; i < 5; ++i) e.push_back(pivot_at(static_cast<float>(i), 0, 0));
    CreateRigidBody_(e[0], e[1], e[2], e[3], e[4]);
    e[which]->FreeEntity();
    EXPECT_TRUE(RigidBody::rigid_body_list.empty()) << which;
    Global::UpdateWorld(1);
    for (int i = 0; i < 5; ++i)
      if (i != which) e[i]->FreeEntity();
  }
}

// Many records among many entities, one entity named by most of them and some records naming one
// entity twice: each entity free takes out exactly the records naming it and leaves the others in
// the order they were made, which is the order they act in.
TEST(Physics, EntityFreesKeepTheOtherRecordsInTheirOrder) {
  std::vector<Entity*> pivots;
  for (int i = 0; i < 60; ++i) pivots.push_back(pivot_at(float(i), 0, 0));
  Entity* hub = pivot_at(0, 5, 0);
  std::vector<Constraint*> cons;
  std::vector<RigidBody*> bodies;
  for (int i = 0; i < 60; ++i) {
    Entity* other = i % 3 == 0 ? hub : i % 7 == 0 ? pivots[i] : pivots[(i * 11 + 5) % 60];
    cons.push_back(CreateConstraint_(pivots[i], other, 1));
    if (i % 4 == 0) bodies.push_back(CreateRigidBody_(pivots[i], pivots[(i + 1) % 60], pivots[i], hub, pivots[(i + 9) % 60]));
  }
  auto names = [](const Constraint* c, const Entity* e) { return c->ent1 == e || c->ent2 == e; };
  auto names_body = [](const RigidBody* r, const Entity* e) {
    return r->body == e || r->origin == e || r->point_x == e || r->point_y == e || r->point_z == e;
  };
  for (int step = 0; step < 60; ++step) {
    Entity* gone = pivots[(step * 37) % 60];
    if (!gone) continue;
    std::erase_if(cons, [&](const Constraint* c) { return names(c, gone); });
    std::erase_if(bodies, [&](const RigidBody* r) { return names_body(r, gone); });
    gone->FreeEntity();
    pivots[(step * 37) % 60] = nullptr;
    ASSERT_EQ(Constraint::constraint_list, cons) << "step " << step;
    ASSERT_EQ(RigidBody::rigid_body_list, bodies) << "step " << step;
    if (step == 30) {  // the entity most of them name
      std::erase_if(cons, [&](const Constraint* c) { return names(c, hub); });
      std::erase_if(bodies, [&](const RigidBody* r) { return names_body(r, hub); });
      hub->FreeEntity();
      ASSERT_EQ(Constraint::constraint_list, cons);
      ASSERT_EQ(RigidBody::rigid_body_list, bodies);
    }
  }
  EXPECT_TRUE(Constraint::constraint_list.empty());
  EXPECT_TRUE(RigidBody::rigid_body_list.empty());
}

// Freeing a record twice, or one the lists do not hold, leaves everything as it was.
TEST(Physics, FreeingTwiceIsIgnored) {
  Entity* a = pivot_at(0, 0, 0);
  Entity* b = pivot_at(1, 0, 0);
  Constraint* con = CreateConstraint_(a, b, 1);
  Constraint* kept = CreateConstraint_(a, b, 2);
  RigidBody* rb = CreateRigidBody_(a, b, b, b, b);
  FreeConstraint_(con);
  FreeConstraint_(con);
  FreeRigidBody_(rb);
  FreeRigidBody_(rb);
  EXPECT_EQ(Constraint::constraint_list, (std::vector<Constraint*>{kept}));
  EXPECT_TRUE(RigidBody::rigid_body_list.empty());
  Constraint loose;
  Constraint::FreeConstraint(&loose);
  EXPECT_EQ(Constraint::constraint_list.size(), 1u);
  EXPECT_EQ(CreateConstraint_(a, nullptr, 1), nullptr);
  // The records freed on their own named a and b five times over; the one left still goes with a.
  a->FreeEntity();
  EXPECT_TRUE(Constraint::constraint_list.empty());
  b->FreeEntity();
}

}  // namespace
