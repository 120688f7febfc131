// The action handle and the action commands: fields bound to the core action, the running-action
// mirror, chaining, ending and freeing through the handle, and handles of freed actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/motion/action.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/inspector/field_dump.h"
#include "tests/objects/objects_fixture.h"

namespace {

using R = HandleRegistry;
using objtest::LogCapture;

class ActionHandle : public objtest::ObjectsTest {};

std::vector<Action*> core_running() { return Action::action_list; }

TEST_F(ActionHandle, FieldsReachTheCoreAction) {
  auto p = CreatePivot();
  auto t = CreatePivot();
  ActionH h = ActionTrackDistance(p, t, 4, 0.5f);
  ASSERT_TRUE(h);
  Action* core = TAction::GetInstance(h);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(h->exists, 1);
  EXPECT_EQ(*h->act, 10);
  EXPECT_EQ(h->ent, p);
  EXPECT_EQ(h->target, t);
  EXPECT_FLOAT_EQ(*h->a, 4);
  EXPECT_FLOAT_EQ(*h->rate, 0.5f);
  EXPECT_EQ(*h->endact, 0);
  EXPECT_EQ(*h->lifetime, 0);
  EXPECT_EQ(TAction::GetObject(core), h);
  // Writes through the handle are writes to the core action.
  *h->rate = 2;
  *h->b = 7;
  EXPECT_FLOAT_EQ(core->rate, 2);
  EXPECT_FLOAT_EQ(core->b, 7);
  EXPECT_EQ(h->c, &core->c);
  EXPECT_EQ(TAction::GetInstance(nullptr), nullptr);
  EXPECT_EQ(TAction::CreateObject(nullptr), nullptr);
  FreeEntity(p);
  FreeEntity(t);
}

// Each kind through its command, stepped by the world update: the handle sees the same action the
// entity is moved by.
TEST_F(ActionHandle, CommandsMakeEachKind) {
  auto p = CreatePivot();
  auto t = CreatePivot();
  PositionEntity(t, 0, 0, 10);
  const std::vector<std::pair<ActionH, int>> made = {
      {ActionMoveBy(p, 1, 0, 0, 1), 1},    {ActionTurnBy(p, 0, 10, 0, 1), 2},
      {ActionVelocity(p, 0, 0, 0), 3},     {ActionMoveTo(p, 0, 0, 0, 1), 4},
      {ActionTurnTo(p, 0, 0, 0, 1), 5},    {ActionScaleTo(p, 1, 1, 1, 1), 6},
      {ActionFadeTo(p, 0, 0.1f), 7},       {ActionTintTo(p, 0, 0, 0, 1), 8},
      {ActionTrackPoint(p, t, 0, 0, 0, 1), 9}, {ActionTrackDistance(p, t, 1, 1), 10},
      {ActionInertia(p, 1), 11}};
  ASSERT_EQ(R::action_list.size(), made.size());
  for (std::size_t i = 0; i < made.size(); ++i) {
    ASSERT_TRUE(made[i].first) << i;
    EXPECT_EQ(*made[i].first->act, made[i].second);
    EXPECT_EQ(R::action_list[i], made[i].first);
  }
  EXPECT_EQ(R::action_list_id, static_cast<int>(made.size()));
  EXPECT_EQ(ActionMoveBy(nullptr, 1, 1, 1, 1), nullptr);
  FreeEntity(p);
  FreeEntity(t);
  EXPECT_TRUE(R::action_list.empty());
  EXPECT_TRUE(R::action_map.empty());
  for (const auto& [h, kind] : made) EXPECT_EQ(h->exists, 0) << kind;
}

// Every command that takes a pitch turns the nose the way RotateEntity does: a pitch of 30 points
// +z down and reads back 30.
TEST_F(ActionHandle, EveryPitchTurnsTheWayRotateEntityDoes) {
  struct Case {
    const char* what;
    void (*turn)(const Ent&);
  };
  const Case cases[] = {
      {"RotateEntity", [](const Ent& e) { RotateEntity(e, 30, 0, 0); }},
      {"TurnEntity", [](const Ent& e) { TurnEntity(e, 30, 0, 0); }},
      {"ActionTurnBy", [](const Ent& e) { ActionTurnBy(e, 30, 0, 0, 10); }},
      {"ActionTurnTo", [](const Ent& e) { ActionTurnTo(e, 30, 0, 0, 10); }},
  };
  for (const Case& c : cases) {
    auto p = CreatePivot();
    c.turn(p);
    for (int i = 0; i < 5; ++i) UpdateWorld();
    EXPECT_NEAR(EntityPitch(p, 1), 30, 1e-3) << c.what;
    TFormVector(0, 0, 1, p, nullptr);
    EXPECT_NEAR(TFormedY(), -0.5f, 1e-4) << c.what;
    EXPECT_NEAR(VectorPitch(TFormedX(), TFormedY(), TFormedZ()), 30, 1e-3) << c.what;
    FreeEntity(p);
  }
  // The vertices turn as the entity's space would turn them.
  MeshH cube = CreateCube();
  SurfH surf = GetSurface(cube, 1);
  std::vector<float> before;
  for (int v = 0; v < CountVertices(surf); ++v)
    before.insert(before.end(), {VertexX(surf, v), VertexY(surf, v), VertexZ(surf, v)});
  RotateMesh(cube, 30, 0, 0);
  auto p = CreatePivot();
  RotateEntity(p, 30, 0, 0);
  for (int v = 0; v < CountVertices(surf); ++v) {
    TFormPoint(before[v * 3], before[v * 3 + 1], before[v * 3 + 2], p, nullptr);
    EXPECT_NEAR(VertexY(surf, v), TFormedY(), 1e-4) << v;
    EXPECT_NEAR(VertexZ(surf, v), TFormedZ(), 1e-4) << v;
  }
  FreeEntity(p);
  FreeEntity(cube);
}

TEST_F(ActionHandle, TwoCommandsForOneEntityMakeTwoActions) {
  auto p = CreatePivot();
  ActionH first = ActionMoveTo(p, 2.5f, 0, 0, 1);
  ActionH second = ActionMoveTo(p, 2.5f, 0, 0, 1);
  EXPECT_NE(first, second);
  EXPECT_NE(first->instance, second->instance);
  EXPECT_EQ(R::action_list, (HandleList<TAction>{first, second}));
  // Both step the pivot: 2 after one update.
  UpdateWorld();
  EXPECT_FLOAT_EQ(EntityX(p, 1), 2);
  FreeEntity(p);
}

// A running action cannot be freed through its handle; once it has finished and reached the
// finished list, it can, once.
TEST_F(ActionHandle, FreeActionOnlyOnceFinished) {
  auto p = CreatePivot();
  ActionH h = ActionMoveTo(p, 1.5f, 0, 0, 1);
  FreeAction(h);
  EXPECT_EQ(h->exists, 1);
  EXPECT_EQ(*h->act, 4);
  EXPECT_TRUE(list_contains(R::action_list, h.get()));
  EXPECT_EQ(TAction::GetObject(h->instance), h);

  UpdateWorld();  // moves 1
  UpdateWorld();  // the last 0.5: marked, still in the running registry
  ASSERT_EQ(*h->act, 0);
  FreeAction(h);
  EXPECT_EQ(h->exists, 1);
  EXPECT_EQ(Action::finished_list.size(), 0u);
  UpdateWorld();  // moved to the finished list
  ASSERT_EQ(Action::finished_list.size(), 1u);
  Action* core = h->instance;
  FreeAction(h);
  EXPECT_EQ(h->exists, 0);
  EXPECT_EQ(h->act, nullptr);
  EXPECT_EQ(h->instance, nullptr);
  EXPECT_FALSE(list_contains(R::action_list, h.get()));
  EXPECT_EQ(TAction::GetObject(core), nullptr);
  EXPECT_TRUE(Action::finished_list.empty());
  EXPECT_EQ(R::action_list_id, StaticListSize(kClassAction, 1));
  FreeAction(h);
  EndAction(h);
  AppendAction(h, h);
  EXPECT_FLOAT_EQ(EntityX(p, 1), 1.5f);
  FreeEntity(p);
}

TEST_F(ActionHandle, EndActionStopsAVelocity) {
  auto p = CreatePivot();
  ActionH h = ActionVelocity(p, 0, 1, 0);
  UpdateWorld();
  EndAction(h);
  EXPECT_EQ(*h->endact, 2);
  UpdateWorld();
  UpdateWorld();
  UpdateWorld();
  EXPECT_FLOAT_EQ(EntityY(p, 1), 2);
  FreeAction(h);
  EXPECT_EQ(h->exists, 0);
  FreeEntity(p);
}

// Appending takes the second action out of the running registry; the next rebuild of the mirror
// no longer lists it, and it runs once the first has finished.
TEST_F(ActionHandle, AppendActionChainsTheSecond) {
  auto p = CreatePivot();
  ActionH first = ActionMoveBy(p, 1, 0, 0, 1);
  ActionH second = ActionMoveBy(p, 0, 1, 0, 1);
  EXPECT_EQ(R::action_list, (HandleList<TAction>{first, second}));
  AppendAction(first, second);
  EXPECT_EQ(core_running(), (std::vector<Action*>{first->instance}));
  auto q = CreatePivot();
  ActionH third = ActionVelocity(q, 0, 0, 0);
  EXPECT_EQ(R::action_list, (HandleList<TAction>{first, third}));
  for (int i = 0; i < 4; ++i) UpdateWorld();
  EXPECT_FLOAT_EQ(EntityX(p, 1), 1);
  EXPECT_FLOAT_EQ(EntityY(p, 1), 1);
  // Both run to the end and are freed one after the other, each once.
  UpdateWorld();
  FreeAction(first);
  FreeAction(second);
  EXPECT_EQ(first->exists, 0);
  EXPECT_EQ(second->exists, 0);
  FreeAction(second);
  EXPECT_TRUE(Action::finished_list.empty());
  FreeEntity(p);
  FreeEntity(q);
}

// An action of an entity that has no handle has the Null entity; freeing the entity, by either
// road, takes the action and its handle with it.
TEST_F(ActionHandle, FreeingTheEntityKillsTheHandle) {
  Entity* bare = CreatePivot_(nullptr);
  ActionH h = TAction::CreateObject(ActionMoveBy_(bare, 1, 0, 0, 1));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->ent, nullptr);
  FreeEntity_(bare);
  EXPECT_EQ(h->exists, 0);
  EXPECT_TRUE(R::action_map.empty());
  EXPECT_TRUE(R::action_list.empty());

  auto p = CreatePivot();
  auto t = CreatePivot();
  ActionH aimed = ActionTrackPoint(p, t, 0, 0, 0, 1);
  FreeEntity(t);
  EXPECT_EQ(aimed->exists, 0);
  EXPECT_EQ(aimed->target, t);  // the dead handle
  EXPECT_EQ(t->exists, 0);
  FreeAction(aimed);
  UpdateWorld();
  EXPECT_TRUE(Action::action_list.empty());

  ActionH cleared = ActionVelocity(p, 1, 0, 0);
  ClearWorld();
  EXPECT_EQ(cleared->exists, 0);
  EXPECT_TRUE(R::action_map.empty());
}

TEST_F(ActionHandle, DumpListsKindParametersAndEntities) {
  auto p = CreatePivot();
  auto t = CreatePivot();
  ActionH h = ActionTrackPoint(p, t, 1.5f, -2, 0.25f, 3);
  UpdateWorld();
  {
    LogCapture log;
    EXPECT_EQ(h->DebugFields(0, 0), 0);
    const std::vector<std::string> expected = {" Action instance: " + address_text(h->instance),
                                               " act: 9",
                                               " endact: 0",
                                               " lifetime: 1",
                                               " rate: 3",
                                               " a: 1.5",
                                               " b: -2",
                                               " c: 0.25",
                                               " ent: " + address_text(p->instance),
                                               " target: " + address_text(t->instance),
                                               ""};
    EXPECT_EQ(log.lines, expected);
  }
  {
    LogCapture log;
    h->DebugFields(1, 0);
    auto ent_line = std::find(log.lines.begin(), log.lines.end(), " ent: " + address_text(p->instance));
    ASSERT_NE(ent_line, log.lines.end());
    ASSERT_NE(ent_line + 1, log.lines.end());
    EXPECT_EQ(*(ent_line + 1), "   Pivot instance: " + address_text(p->instance));
  }
  FreeEntity(p);
  {
    LogCapture log;
    h->DebugFields(0, 0);
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], " act: Null");
  }
  FreeEntity(t);
}

}  // namespace
