// Chaining actions out of a long running list: each append takes exactly the chained action out,
// the rest keep their order, and once the owners end, the chained actions run after the others in
// the order the owners stood and were chained to.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/motion/action.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

namespace {

using List = std::vector<Action*>;

struct Append {
  int owner, next;
};

struct Case {
  const char* name;
  int running;
  std::vector<Append> appends;
};

std::vector<Append> every_second(int n) {
  std::vector<Append> out;
  for (int i = 0; i + 1 < n; i += 2) out.push_back({i, i + 1});
  return out;
}

TEST(ActionAppend, AppendsFromTheRunningListKeepTheOrders) {
  const Case cases[] = {
      {"the front one", 40, {{5, 0}}},
      {"the back one", 40, {{5, 39}}},
      {"three into one chain", 40, {{10, 20}, {10, 21}, {10, 19}}},
      {"every second", 40, every_second(40)},
      {"every second of many", 3000, every_second(3000)},
      {"behind one that waits itself", 40, {{5, 6}, {6, 7}}},
      {"moved from one chain to another", 40, {{5, 6}, {30, 6}}},
      {"back and front in turn", 40, {{20, 39}, {20, 0}, {20, 38}, {20, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pivot* pivot = Pivot::CreatePivot(nullptr);
    List made;
    for (int i = 0; i < c.running; ++i) made.push_back(ActionVelocity_(pivot, 0, 0, 0.001f));
    // What the lists should hold, kept by plain erasing.
    List running = made;
    std::map<Action*, List> chains;
    for (const Append& a : c.appends) {
      Action* owner = made[std::size_t(a.owner)];
      Action* next = made[std::size_t(a.next)];
      Action::AppendAction(owner, next);
      std::erase(running, next);
      for (auto& [_, chain] : chains) std::erase(chain, next);
      chains[owner].push_back(next);
    }
    ASSERT_EQ(Action::action_list, running);
    for (const auto& [owner, chain] : chains) EXPECT_EQ(owner->chain, chain);

    // The running owners end: one update marks them, the next finishes them and starts their
    // chains at the back of the list, in the order the owners stood.
    List after;
    List started;
    for (Action* a : running) {
      const auto chain = chains.find(a);
      if (chain == chains.end()) {
        after.push_back(a);
        continue;
      }
      EndAction_(a);
      started.insert(started.end(), chain->second.begin(), chain->second.end());
    }
    after.insert(after.end(), started.begin(), started.end());
    Global::UpdateWorld(1);
    EXPECT_EQ(Action::action_list, running);
    Global::UpdateWorld(1);
    EXPECT_EQ(Action::action_list, after);
    for (Action* a : started) EXPECT_EQ(a->lifetime, 1) << "stepped in the update that started it";
    pivot->FreeEntity();
    EXPECT_TRUE(Action::action_list.empty());
    EXPECT_TRUE(Action::finished_list.empty());
  }
}

}  // namespace
