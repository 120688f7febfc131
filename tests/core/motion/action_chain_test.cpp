// The action protocol: the walk over the running list, the finish step that hands over to chained
// actions, ending, freeing, and what becomes of actions whose entity is freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/motion/action.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/freed_notice.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

namespace {

using List = std::vector<Action*>;
using Finished = std::deque<Action*>;

std::vector<Action*>& freed_actions() {
  static std::vector<Action*> heard;
  return heard;
}
void record_freed(Action* a) { freed_actions().push_back(a); }

class ActionChain : public ::testing::Test {
 protected:
  void SetUp() override {
    freed_notice::on_action_freed(&record_freed);
    freed_actions().clear();
    e1 = Pivot::CreatePivot(nullptr);
    e2 = Pivot::CreatePivot(nullptr);
    e3 = Pivot::CreatePivot(nullptr);
  }
  void TearDown() override {
    for (Entity* e : {e1, e2, e3})
      if (e) e->FreeEntity();
    EXPECT_TRUE(Action::action_list.empty());
    EXPECT_TRUE(Action::finished_list.empty());
  }
  static void update() { Global::UpdateWorld(1); }
  Entity *e1 = nullptr, *e2 = nullptr, *e3 = nullptr;
};

// A reaches its goal in update 2 (marked) and is moved in update 3, which releases B to the back
// of the list: B is first stepped in update 3, after C that was running before it.
TEST_F(ActionChain, ChainedActionStartsAfterItsPredecessorFinishes) {
  Action* a = ActionMoveBy_(e1, 0, 0, 1, 1);
  Action* c = ActionVelocity_(e3, 1, 0, 0);
  Action* b = ActionMoveBy_(e2, 0, 0, 3, 1);
  Action::AppendAction(a, b);
  EXPECT_EQ(Action::action_list, (List{a, c}));
  EXPECT_EQ(a->chain, (List{b}));

  update();
  EXPECT_FLOAT_EQ(e1->EntityZ(1), 1);
  EXPECT_EQ(a->act, 1);
  update();
  EXPECT_EQ(a->act, 0);
  EXPECT_EQ(b->lifetime, 0);
  EXPECT_FLOAT_EQ(e2->EntityZ(1), 0);

  update();
  EXPECT_EQ(Action::action_list, (List{c, b}));
  EXPECT_EQ(Action::finished_list, (Finished{a}));
  EXPECT_TRUE(a->chain.empty());
  EXPECT_EQ(a->endact, 1);
  EXPECT_EQ(a->lifetime, 0);
  EXPECT_EQ(b->lifetime, 1);
  EXPECT_FLOAT_EQ(e2->EntityZ(1), 1);
  EXPECT_EQ(c->lifetime, 3);
}

// Chained three deep, the actions run one after the other, each starting two updates after the
// one before reached its goal.
TEST_F(ActionChain, ChainsRunInOrder) {
  Action* a = ActionMoveBy_(e1, 1, 0, 0, 1);
  Action* b = ActionMoveBy_(e1, 0, 1, 0, 1);
  Action* c = ActionMoveBy_(e1, 0, 0, 1, 1);
  Action::AppendAction(a, b);
  Action::AppendAction(b, c);
  const float expected[][3] = {{1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  for (const auto& p : expected) {
    update();
    EXPECT_FLOAT_EQ(e1->EntityX(1), p[0]);
    EXPECT_FLOAT_EQ(e1->EntityY(1), p[1]);
    EXPECT_FLOAT_EQ(e1->EntityZ(1), p[2]);
  }
  EXPECT_EQ(Action::finished_list, (Finished{a, b, c}));
  EXPECT_TRUE(Action::action_list.empty());
}

// Ended while running, a move-to steps once more, is marked, and is moved an update later.
TEST_F(ActionChain, EndActionStepsOnceMoreThenStops) {
  Action* a = ActionMoveTo_(e1, 10, 0, 0, 1);
  update();
  Action::EndAction(a);
  EXPECT_EQ(a->endact, 2);
  update();
  EXPECT_FLOAT_EQ(e1->EntityX(1), 2);
  EXPECT_EQ(a->act, 0);
  update();
  EXPECT_FLOAT_EQ(e1->EntityX(1), 2);
  EXPECT_EQ(Action::finished_list, (Finished{a}));
  EXPECT_EQ(a->endact, 2);
  Action::EndAction(a);
  EXPECT_EQ(a->endact, 2);
}

// A velocity never finishes by itself; ending it stops it.
TEST_F(ActionChain, EndActionStopsAnEndlessKind) {
  Action* v = ActionVelocity_(e1, 1, 0, 0);
  for (int i = 0; i < 5; ++i) update();
  EXPECT_EQ(v->lifetime, 5);
  Action::EndAction(v);
  for (int i = 0; i < 3; ++i) update();
  EXPECT_FLOAT_EQ(e1->EntityX(1), 6);
  EXPECT_EQ(v->act, 0);
  EXPECT_EQ(Action::finished_list, (Finished{v}));
}

// Freeing a running action only marks it; the next update moves it to the finished list, and
// freeing it there frees it (the notice hears of it) and a second free is ignored.
TEST_F(ActionChain, FreeActionMarksARunningOneAndFreesAFinishedOne) {
  Action* a = ActionVelocity_(e1, 1, 0, 0);
  Action::FreeAction(a);
  EXPECT_EQ(a->act, 0);
  EXPECT_EQ(Action::action_list, (List{a}));
  update();
  EXPECT_FLOAT_EQ(e1->EntityX(1), 0);
  EXPECT_EQ(Action::finished_list, (Finished{a}));
  EXPECT_TRUE(Action::action_list.empty());
  Action::FreeAction(a);
  EXPECT_TRUE(Action::finished_list.empty());
  EXPECT_EQ(freed_actions(), (List{a}));
  Action::FreeAction(a);
  Action::EndAction(a);
  Action::AppendAction(a, a);
  EXPECT_EQ(freed_actions().size(), 1u);
}

// The first of three running actions is finished: the walk still steps the other two once.
TEST_F(ActionChain, RemovingAFinishedActionSkipsNoOther) {
  Action* a = ActionVelocity_(e1, 1, 0, 0);
  Action* b = ActionVelocity_(e2, 1, 0, 0);
  Action* c = ActionVelocity_(e3, 1, 0, 0);
  Action::FreeAction(a);
  update();
  EXPECT_EQ(Action::action_list, (List{b, c}));
  EXPECT_EQ(b->lifetime, 1);
  EXPECT_EQ(c->lifetime, 1);
  EXPECT_FLOAT_EQ(e2->EntityX(1), 1);
  EXPECT_FLOAT_EQ(e3->EntityX(1), 1);
}

// Appended to an action that has already finished, the next action starts at once instead of
// waiting in a chain that will never be released.
TEST_F(ActionChain, AppendingToAFinishedActionStartsTheNextOne) {
  Action* a = ActionMoveBy_(e1, 0, 0, 0.5f, 1);
  update();
  update();
  ASSERT_EQ(Action::finished_list, (Finished{a}));
  Action* b = ActionVelocity_(e2, 1, 0, 0);
  Action* c = ActionVelocity_(e3, 1, 0, 0);
  Action::AppendAction(a, b);
  EXPECT_TRUE(a->chain.empty());
  EXPECT_EQ(Action::action_list, (List{c, b}));
}

// A chain that would lead back to the action itself is refused; so is appending an action to itself.
TEST_F(ActionChain, ChainsThatLoopAreRefused) {
  Action* a = ActionVelocity_(e1, 1, 0, 0);
  Action* b = ActionVelocity_(e2, 1, 0, 0);
  Action::AppendAction(a, b);
  Action::AppendAction(b, a);
  Action::AppendAction(a, a);
  EXPECT_EQ(Action::action_list, (List{a}));
  EXPECT_EQ(a->chain, (List{b}));
  EXPECT_TRUE(b->chain.empty());
}

// A chain as long as a large program's: each action waits behind the one before, a loop back to
// its start is refused from any depth, the whole chain runs one action after the other, and the
// entity's free takes the waiting rest at once. No step of it may recurse once per link.
TEST_F(ActionChain, AVeryLongChainIsBuiltRunAndFreed) {
  constexpr int kLinks = 100000;
  std::vector<Action*> chain;
  chain.reserve(kLinks);
  for (int i = 0; i < kLinks; ++i) {
    chain.push_back(ActionMoveBy_(e1, 0, 0, 1, 1));
    if (i > 0) Action::AppendAction(chain[i - 1], chain[i]);
  }
  EXPECT_EQ(Action::action_list, (List{chain.front()}));
  EXPECT_EQ(chain[kLinks - 2]->chain, (List{chain.back()}));
  Action::AppendAction(chain.back(), chain.front());
  Action::AppendAction(chain[kLinks / 2], chain[1]);
  EXPECT_TRUE(chain.back()->chain.empty()) << "the chain's start waits ahead of its end";
  EXPECT_EQ(chain[kLinks / 2]->chain, (List{chain[kLinks / 2 + 1]}));
  EndAction_(chain[kLinks / 2]);
  EXPECT_EQ(chain[kLinks / 2]->endact, 2);

  for (int i = 0; i < 300; ++i) Action::Update();  // about a hundred links run
  const float moved = e1->EntityZ(1);
  EXPECT_GT(moved, 50);
  EXPECT_LT(moved, 200);
  const std::size_t finished = Action::finished_list.size();
  EXPECT_NEAR(static_cast<float>(finished), moved, 1) << "each finished link moved it by one";
  for (std::size_t i = 0; i < finished; ++i) Action::FreeAction(chain[i]);
  EXPECT_TRUE(Action::finished_list.empty());
  EXPECT_EQ(freed_actions().size(), finished);
  Action::FreeAction(chain[0]);  // freed already: nothing

  e1->FreeEntity();
  e1 = nullptr;
  EXPECT_TRUE(Action::action_list.empty());
  EXPECT_EQ(freed_actions().size(), static_cast<std::size_t>(kLinks));
}

// Freeing an entity frees every action on it or aimed at it, wherever the action waits; what was
// chained to a freed action starts in its place.
TEST_F(ActionChain, FreeingTheEntityFreesItsActions) {
  Action* on1 = ActionMoveBy_(e1, 0, 0, 5, 1);
  Action* aimed = ActionTrackDistance_(e2, e1, 1, 1);
  Action* chained_on1 = ActionMoveBy_(e1, 1, 0, 0, 1);
  Action* after = ActionMoveBy_(e3, 0, 0, 1, 1);
  Action::AppendAction(on1, chained_on1);
  Action::AppendAction(chained_on1, after);
  Action* done = ActionMoveBy_(e1, 0, 0, 0, 1);
  update();
  update();
  ASSERT_EQ(Action::finished_list, (Finished{done}));

  e1->FreeEntity();
  e1 = nullptr;
  EXPECT_EQ(Action::action_list, (List{after}));
  EXPECT_TRUE(Action::finished_list.empty());
  ASSERT_EQ(freed_actions().size(), 4u);
  for (Action* a : {on1, aimed, chained_on1, done})
    EXPECT_EQ(std::count(freed_actions().begin(), freed_actions().end(), a), 1);
  update();
  EXPECT_FLOAT_EQ(e3->EntityZ(1), 1);
}

// The actions freed with an entity go in the order the lists show them, a freed action's chain
// joining the running list's end before the walk reaches it: a chained action naming the entity
// goes too, the others run on in that order, and an action aiming at the entity goes as well.
TEST_F(ActionChain, FreeingTheEntityFreesItsActionsInListOrderAndKeepsTheOthersInOrder) {
  Action* first = ActionMoveBy_(e1, 0, 0, 5, 1);
  Action* other = ActionMoveBy_(e2, 0, 0, 5, 1);
  Action* aiming = ActionTrackDistance_(e3, e1, 1, 1);
  Action* kept = ActionMoveBy_(e2, 1, 0, 0, 1);
  Action* chained = ActionMoveBy_(e1, 1, 0, 0, 1);
  Action* last = ActionMoveBy_(e3, 0, 1, 0, 1);
  Action::AppendAction(first, kept);
  Action::AppendAction(first, chained);
  Action::AppendAction(chained, last);
  Action* done = ActionMoveBy_(e1, 0, 0, 0, 1);
  update();
  update();
  ASSERT_EQ(Action::action_list, (List{first, other, aiming}));
  ASSERT_EQ(Action::finished_list, (Finished{done}));
  EXPECT_EQ(e1->actions_naming, 4);

  e1->FreeEntity();
  e1 = nullptr;
  EXPECT_EQ(Action::action_list, (List{other, kept, last}));
  EXPECT_TRUE(Action::finished_list.empty());
  EXPECT_EQ(freed_actions(), (List{first, aiming, chained, done}));
  EXPECT_EQ(e2->actions_naming, 2);
  EXPECT_EQ(e3->actions_naming, 1);
}

// Actions of other entities before the first one naming the freed entity are passed over, but not
// one whose chain holds an action naming it: that one goes first, in the walk's order.
TEST_F(ActionChain, FreeingTheEntityFindsItsActionsInTheChainsOfEarlierOnes) {
  Action* before = ActionMoveBy_(e2, 0, 0, 5, 1);
  Action* holding = ActionMoveBy_(e2, 1, 0, 0, 1);
  Action* on1 = ActionMoveBy_(e1, 0, 0, 5, 1);
  Action* after = ActionMoveBy_(e3, 0, 0, 5, 1);
  Action* chained_on1 = ActionMoveBy_(e1, 0, 1, 0, 1);
  Action::AppendAction(holding, chained_on1);
  ASSERT_EQ(Action::action_list, (List{before, holding, on1, after}));

  e1->FreeEntity();
  e1 = nullptr;
  EXPECT_EQ(freed_actions(), (List{chained_on1, on1}));
  EXPECT_EQ(Action::action_list, (List{before, holding, after}));
  EXPECT_TRUE(holding->chain.empty());
}

// Actions without chains go in the order the running list holds them, which need not be the
// order they were made in.
TEST_F(ActionChain, FreeingTheEntityFreesUnchainedActionsInListOrder) {
  Action* made_first = ActionMoveBy_(e1, 0, 0, 5, 1);
  Action* done = ActionMoveBy_(e2, 0, 0, 0, 1);
  Action* aiming = ActionTrackDistance_(e3, e1, 1, 1);
  Action* other = ActionMoveBy_(e2, 0, 0, 5, 1);
  Action* made_last = ActionMoveBy_(e1, 1, 0, 0, 1);
  update();
  update();
  ASSERT_EQ(Action::finished_list, (Finished{done}));
  Action::AppendAction(done, made_first);  // to the running list's back
  ASSERT_EQ(Action::action_list, (List{aiming, other, made_last, made_first}));

  e1->FreeEntity();
  e1 = nullptr;
  EXPECT_EQ(freed_actions(), (List{aiming, made_last, made_first}));
  EXPECT_EQ(Action::action_list, (List{other}));
  Action::FreeAction(done);
}

// A child's actions go with its parent's free, and clearing the world frees chained actions too.
TEST_F(ActionChain, FreeingAParentOrClearingTheWorldLeavesNoAction) {
  Entity* child = Pivot::CreatePivot(e1);
  ActionVelocity_(child, 1, 0, 0);
  e1->FreeEntity();
  e1 = nullptr;
  EXPECT_TRUE(Action::action_list.empty());

  Action* a = ActionMoveBy_(e2, 0, 0, 1, 1);
  Action::AppendAction(a, ActionMoveBy_(e3, 0, 0, 1, 1));
  Global::ClearWorld(1, 0, 0);
  e2 = e3 = nullptr;
  EXPECT_TRUE(Action::action_list.empty());
  EXPECT_TRUE(Action::finished_list.empty());
  update();
  update();
}

TEST_F(ActionChain, FirstActionIsTheFrontOrNull) {
  EXPECT_EQ(Action::FirstAction(Action::action_list), nullptr);
  Action* a = ActionVelocity_(e1, 1, 0, 0);
  ActionVelocity_(e2, 1, 0, 0);
  EXPECT_EQ(Action::FirstAction(Action::action_list), a);
}

}  // namespace
