// Each action kind stepped through the world update, against trajectories worked out by hand from
// the step rules: how far each update takes the entity and in which update the action finishes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/motion/action.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

namespace {

struct Scene {
  Entity* ent = nullptr;
  Entity* other = nullptr;
};

struct KindCase {
  std::string name;
  std::function<Action*(Scene&)> make;  // builds the scene and returns the action
  std::function<float(const Entity*)> read;
  std::vector<float> after_update;  // the value read after updates 1, 2, ...
  int finishes_in;                  // the update that sets act to 0; 0 for never
};

float world_x(const Entity* e) { return e->EntityX(1); }
float world_z(const Entity* e) { return e->EntityZ(1); }
float world_yaw(const Entity* e) { return e->EntityYaw(1); }

Entity* pivot_at(float x, float y, float z) {
  Entity* p = Pivot::CreatePivot(nullptr);
  p->PositionEntity(x, y, z, 1);
  return p;
}

const std::vector<KindCase>& cases() {
  static const std::vector<KindCase> table = {
      // 2.5 along z at 1 a step: 1, 2, then the 0.5 that remains, less than the rate, ends it.
      {"move by", [](Scene& s) { return ActionMoveBy_(s.ent = pivot_at(0, 0, 0), 0, 0, 2.5f, 1); }, world_z,
       {1, 2, 2.5f}, 3},
      // Along the entity's own axes: yawed 90, its z axis is the world's -x.
      {"move by, turned",
       [](Scene& s) {
         s.ent = pivot_at(0, 0, 0);
         s.ent->RotateEntity(0, 90, 0, 1);
         return ActionMoveBy_(s.ent, 0, 0, 2.5f, 1);
       },
       world_x, {-1, -2, -2.5f}, 3},
      // 30 at 10: the third step uses up exactly the rest, the fourth finds nothing left.
      {"turn by", [](Scene& s) { return ActionTurnBy_(s.ent = pivot_at(0, 0, 0), 0, 30, 0, 10); }, world_yaw,
       {10, 20, 30, 30}, 4},
      {"velocity", [](Scene& s) { return ActionVelocity_(s.ent = pivot_at(0, 0, 0), 0, 0, -0.5f); }, world_z,
       {-0.5f, -1, -1.5f, -2, -2.5f}, 0},
      {"move to", [](Scene& s) { return ActionMoveTo_(s.ent = pivot_at(0, 0, 0), 2.5f, 0, 0, 1); }, world_x,
       {1, 2, 2.5f}, 3},
      // 3 at 1.5: the second step uses up exactly the rest.
      {"move to, z", [](Scene& s) { return ActionMoveTo_(s.ent = pivot_at(0, 0, 1), 0, 0, -2, 1.5f); }, world_z,
       {-0.5f, -2, -2}, 3},
      {"turn to", [](Scene& s) { return ActionTurnTo_(s.ent = pivot_at(0, 0, 0), 0, 25, 0, 10); }, world_yaw,
       {10, 20, 25}, 3},
      // Yaw 270 is yaw -90 as the angles read back: 40 a step the short way, then the last 10.
      {"turn to 270", [](Scene& s) { return ActionTurnTo_(s.ent = pivot_at(0, 0, 0), 0, 270, 0, 40); }, world_yaw,
       {-40, -80, -90}, 3},
      // (1, 1, 1) to (1.5, 0.5, 1) at 0.5: the sum 1 halves, then the rest is exactly the rate.
      {"scale to, x", [](Scene& s) { return ActionScaleTo_(s.ent = pivot_at(0, 0, 0), 1.5f, 0.5f, 1, 0.5f); },
       [](const Entity* e) { return e->sx; }, {1.25f, 1.5f, 1.5f}, 3},
      {"scale to, y", [](Scene& s) { return ActionScaleTo_(s.ent = pivot_at(0, 0, 0), 1.5f, 0.5f, 1, 0.5f); },
       [](const Entity* e) { return e->sy; }, {0.75f, 0.5f, 0.5f}, 3},
      {"fade to", [](Scene& s) { return ActionFadeTo_(s.ent = pivot_at(0, 0, 0), 0.2f, 0.3f); },
       [](const Entity* e) { return e->brush.alpha; }, {0.7f, 0.4f, 0.2f}, 3},
      // A rate past the whole change: one step onto the goal ends each kind.
      {"turn by, past", [](Scene& s) { return ActionTurnBy_(s.ent = pivot_at(0, 0, 0), 0, 30, 0, 1000); }, world_yaw,
       {30, 30}, 1},
      {"turn by, pitch past", [](Scene& s) { return ActionTurnBy_(s.ent = pivot_at(0, 0, 0), 30, 0, 0, 1000); },
       [](const Entity* e) { return std::fabs(e->EntityPitch(1)); }, {30, 30}, 1},
      {"move by, past", [](Scene& s) { return ActionMoveBy_(s.ent = pivot_at(0, 0, 0), 0, 0, 2.5f, 100); }, world_z,
       {2.5f, 2.5f}, 1},
      {"move to, past", [](Scene& s) { return ActionMoveTo_(s.ent = pivot_at(0, 0, 0), 2.5f, 0, 0, 100); }, world_x,
       {2.5f, 2.5f}, 1},
      {"turn to, past", [](Scene& s) { return ActionTurnTo_(s.ent = pivot_at(0, 0, 0), 0, 25, 0, 1000); }, world_yaw,
       {25, 25}, 1},
      {"scale to, past", [](Scene& s) { return ActionScaleTo_(s.ent = pivot_at(0, 0, 0), 1.5f, 0.5f, 1, 9); },
       [](const Entity* e) { return e->sx; }, {1.5f, 1.5f}, 1},
      {"fade to, past", [](Scene& s) { return ActionFadeTo_(s.ent = pivot_at(0, 0, 0), 0.2f, 5); },
       [](const Entity* e) { return e->brush.alpha; }, {0.2f, 0.2f}, 1},
      {"tint to, past", [](Scene& s) { return ActionTintTo_(s.ent = pivot_at(0, 0, 0), 55, 155, 255, 1000); },
       [](const Entity* e) { return e->brush.red * 255; }, {55, 55}, 1},
      // White to (55, 155, 255) at 150: the sum 300 halves, then the rest equals the rate.
      {"tint to, red", [](Scene& s) { return ActionTintTo_(s.ent = pivot_at(0, 0, 0), 55, 155, 255, 150); },
       [](const Entity* e) { return e->brush.red * 255; }, {155, 55, 55}, 3},
      {"tint to, green", [](Scene& s) { return ActionTintTo_(s.ent = pivot_at(0, 0, 0), 55, 155, 255, 150); },
       [](const Entity* e) { return e->brush.green * 255; }, {205, 155, 155}, 3},
      // The point (0, 0, 5) of a target at x 10 yawed 90 is the world's (5, 0, 0); within the
      // rate of it the entity stays.
      {"track point, position",
       [](Scene& s) {
         s.ent = pivot_at(0, 0, 0);
         s.other = pivot_at(10, 0, 0);
         s.other->RotateEntity(0, 90, 0, 1);
         return ActionTrackPoint_(s.ent, s.other, 0, 0, 5, 2);
       },
       world_x, {2, 4, 4, 4}, 0},
      {"track point, yaw",
       [](Scene& s) {
         s.ent = pivot_at(0, 0, 0);
         s.other = pivot_at(10, 0, 0);
         s.other->RotateEntity(0, 90, 0, 1);
         return ActionTrackPoint_(s.ent, s.other, 0, 0, 5, 2);
       },
       world_yaw, {2, 4, 6, 8}, 0},
      // 10 from the target, kept at 4: 1 a step closer until 4 away.
      {"keep distance",
       [](Scene& s) {
         s.ent = pivot_at(0, 0, 0);
         s.other = pivot_at(0, 0, 10);
         return ActionTrackDistance_(s.ent, s.other, 4, 1);
       },
       world_z, {1, 2, 3, 4, 5, 6, 6, 6}, 0},
      {"keep distance, too close",
       [](Scene& s) {
         s.ent = pivot_at(0, 0, 0);
         s.other = pivot_at(0, 0, 2);
         return ActionTrackDistance_(s.ent, s.other, 4, 1);
       },
       world_z, {-1, -2, -2}, 0},
  };
  return table;
}

TEST(ActionKinds, EachKindReachesItsGoalAtItsRate) {
  for (const auto& c : cases()) {
    Scene s;
    Action* action = c.make(s);
    ASSERT_NE(action, nullptr) << c.name;
    const int kind = action->act;
    for (std::size_t i = 0; i < c.after_update.size(); ++i) {
      Global::UpdateWorld(1);
      const int update = static_cast<int>(i) + 1;
      EXPECT_NEAR(c.read(s.ent), c.after_update[i], 1e-3) << c.name << ", update " << update;
      const bool finished = c.finishes_in != 0 && update >= c.finishes_in;
      if (update <= c.finishes_in || c.finishes_in == 0) {
        EXPECT_EQ(action->act, finished ? 0 : kind) << c.name << ", update " << update;
      }
    }
    if (c.finishes_in == 0) {
      EXPECT_EQ(action->lifetime, static_cast<int>(c.after_update.size())) << c.name;
    }
    s.ent->FreeEntity();
    if (s.other) s.other->FreeEntity();
    EXPECT_TRUE(Action::action_list.empty()) << c.name;
    EXPECT_TRUE(Action::finished_list.empty()) << c.name;
  }
}

// Inertia starts from where the entity stood when the action was made: moved 4 before the first
// update, it goes on by half its last displacement each time: 6, 7, 7.5.
TEST(ActionKinds, InertiaKeepsAFractionOfTheLastDisplacement) {
  Entity* ent = pivot_at(0, 0, 0);
  Action* action = ActionInertia_(ent, 0.5f);
  ent->PositionEntity(0, 0, 4, 1);
  for (float z : {6.0f, 7.0f, 7.5f}) {
    Global::UpdateWorld(1);
    EXPECT_NEAR(ent->EntityZ(1), z, 1e-4);
  }
  EXPECT_EQ(action->act, 11);
  EXPECT_NEAR(action->c, 7, 1e-4);
  ent->FreeEntity();
}

// The flat creators give each kind its parameters, and the new action goes to the back of the
// running list with nothing chained, no end flag and no lifetime.
TEST(ActionKinds, CreatorsFillTheRecord) {
  Entity* ent = pivot_at(1, 2, 3);
  Entity* target = pivot_at(0, 0, 0);
  struct Made {
    Action* action;
    int kind;
    Entity* target;
    float a, b, c, rate;
  };
  const Made made[] = {
      {ActionMoveBy_(ent, 1, 2, 3, 4), 1, nullptr, 1, 2, 3, 4},
      {ActionTurnBy_(ent, 5, 6, 7, 8), 2, nullptr, 5, 6, 7, 8},
      {ActionVelocity_(ent, 9, 10, 11), 3, nullptr, 9, 10, 11, 0},
      {ActionMoveTo_(ent, 1, 2, 3, 4), 4, nullptr, 1, 2, 3, 4},
      {ActionTurnTo_(ent, 5, 6, 7, 8), 5, nullptr, 5, 6, 7, 8},
      {ActionScaleTo_(ent, 1, 2, 3, 4), 6, nullptr, 1, 2, 3, 4},
      {ActionFadeTo_(ent, 0.5f, 0.1f), 7, nullptr, 0.5f, 0, 0, 0.1f},
      {ActionTintTo_(ent, 10, 20, 30, 40), 8, nullptr, 10, 20, 30, 40},
      {ActionTrackPoint_(ent, target, 1, 2, 3, 4), 9, target, 1, 2, 3, 4},
      {ActionTrackDistance_(ent, target, 5, 6), 10, target, 5, 0, 0, 6},
      {ActionInertia_(ent, 0.9f), 11, nullptr, 1, 2, 3, 0.9f},
  };
  ASSERT_EQ(Action::action_list.size(), std::size(made));
  for (std::size_t i = 0; i < std::size(made); ++i) {
    const Made& m = made[i];
    SCOPED_TRACE(m.kind);
    EXPECT_EQ(Action::action_list[i], m.action);
    EXPECT_EQ(m.action->act, m.kind);
    EXPECT_EQ(m.action->ent, ent);
    EXPECT_EQ(m.action->target, m.target);
    EXPECT_FLOAT_EQ(m.action->a, m.a);
    EXPECT_FLOAT_EQ(m.action->b, m.b);
    EXPECT_FLOAT_EQ(m.action->c, m.c);
    EXPECT_FLOAT_EQ(m.action->rate, m.rate);
    EXPECT_TRUE(m.action->chain.empty());
    EXPECT_EQ(m.action->endact, 0);
    EXPECT_EQ(m.action->lifetime, 0);
  }
  EXPECT_EQ(ActionMoveBy_(nullptr, 1, 1, 1, 1), nullptr);
  ent->FreeEntity();
  target->FreeEntity();
  EXPECT_TRUE(Action::action_list.empty());
}

// Nothing left to do and a rate of 0: the step finishes instead of dividing 0 by 0.
TEST(ActionKinds, NothingLeftWithRateZeroFinishesWithoutNaN) {
  Entity* ent = pivot_at(0, 0, 0);
  Action* moves[] = {ActionMoveBy_(ent, 0, 0, 0, 0), ActionTurnBy_(ent, 0, 0, 0, 0), ActionMoveTo_(ent, 0, 0, 0, 0),
                     ActionTurnTo_(ent, 0, 0, 0, 0), ActionScaleTo_(ent, 1, 1, 1, 0), ActionFadeTo_(ent, 1, 0),
                     ActionTintTo_(ent, 255, 255, 255, 0)};
  Global::UpdateWorld(1);
  for (Action* a : moves) EXPECT_EQ(a->act, 0);
  EXPECT_EQ(ent->EntityX(1), 0);
  EXPECT_EQ(ent->EntityYaw(1), 0);
  EXPECT_EQ(ent->sx, 1);
  EXPECT_EQ(ent->brush.alpha, 1);
  EXPECT_EQ(ent->brush.red, 1);
  ent->FreeEntity();
}

// Without a target, tracking does nothing and keeps running until it is ended.
TEST(ActionKinds, TrackingWithoutTargetDoesNothing) {
  Entity* ent = pivot_at(1, 2, 3);
  Action* point = Action::CreateAction(ent, 9, nullptr, 5, 5, 5, 1);
  Action* distance = Action::CreateAction(ent, 10, nullptr, 5, 0, 0, 1);
  Global::UpdateWorld(1);
  EXPECT_FLOAT_EQ(ent->EntityX(1), 1);
  EXPECT_FLOAT_EQ(ent->EntityZ(1), 3);
  EXPECT_EQ(point->act, 9);
  EXPECT_EQ(distance->act, 10);
  ent->FreeEntity();
}

}  // namespace
