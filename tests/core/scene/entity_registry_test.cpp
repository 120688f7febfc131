// The entity registry and child lists after frees in many orders: the same entries in the same
// order as a list kept by hand, read by index (with the holes of the frees still open), through the
// accessors' cursors and by walking.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

namespace {

std::vector<Entity*> walked(const EntityRegistry& list) {
  std::vector<Entity*> out;
  for (Entity* e : list) out.push_back(e);
  return out;
}

// Every road a reader takes through the registry and through the parent's children.
void expect_lists(Entity* parent, const std::vector<Entity*>& entities, const std::vector<Entity*>& children,
                  const std::string& what) {
  // Reads by index first, scattered and then in order, while the holes of the frees stand open;
  // the walks after them close the holes up.
  ASSERT_EQ(Entity::entity_list.size(), entities.size()) << what;
  EXPECT_EQ(Entity::entity_list.empty(), entities.empty()) << what;
  const std::size_t n = entities.size();
  for (std::size_t k = 0; k < n; ++k)
    EXPECT_EQ(Entity::entity_list[(k * 37 + n - 1) % n], entities[(k * 37 + n - 1) % n]) << what;
  for (std::size_t i = 0; i < entities.size(); ++i) EXPECT_EQ(Entity::entity_list[i], entities[i]) << what;
  if (!entities.empty()) {
    EXPECT_EQ(Entity::entity_list.front(), entities.front()) << what;
    EXPECT_EQ(Entity::entity_list.back(), entities.back()) << what;
  }
  EXPECT_EQ(StaticListSize(kClassEntity, 1), int(entities.size())) << what;
  std::vector<Entity*> cursor_walk;
  int cursor = 0;
  for (std::size_t i = 0; i < entities.size(); ++i)
    cursor_walk.push_back(StaticListNextEntity(kClassEntity, 1, &cursor));
  EXPECT_EQ(cursor_walk, entities) << what;
  EXPECT_EQ(walked(Entity::entity_list), entities) << what;

  ASSERT_EQ(parent->CountChildren(), int(children.size())) << what;
  EXPECT_EQ(parent->child_list.empty(), children.empty()) << what;
  const std::size_t m = children.size();
  for (std::size_t k = 0; k < m; ++k)
    EXPECT_EQ(parent->GetChild(int((k * 29 + m - 1) % m) + 1), children[(k * 29 + m - 1) % m]) << what;
  for (std::size_t i = 0; i < children.size(); ++i) EXPECT_EQ(parent->GetChild(int(i) + 1), children[i]) << what;
  EXPECT_EQ(EntityFieldListSize(parent, 2), int(children.size())) << what;
  std::vector<Entity*> child_walk;
  cursor = 0;
  for (std::size_t i = 0; i < children.size(); ++i) child_walk.push_back(EntityFieldListNext(parent, 2, &cursor));
  EXPECT_EQ(child_walk, children) << what;
  EXPECT_EQ(walked(parent->child_list), children) << what;
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Entity::entity_list.empty()) << "the registry tests start from an empty world"; }
  void TearDown() override {
    while (!Entity::entity_list.empty()) Entity::entity_list.front()->FreeEntity();
  }
};

// Frees in order, in reverse, from the middle out, every other one and shuffled, with new
// children made between frees so that holes and appends meet.
TEST_F(Registry, OrderAfterFreesMatchesAHandKeptList) {
  constexpr int kChildren = 80;
  std::mt19937 random(16);
  for (int pattern = 0; pattern < 6; ++pattern) {
    Pivot* parent = Pivot::CreatePivot(nullptr);
    std::vector<Entity*> entities = {parent}, children;
    for (int i = 0; i < kChildren; ++i) {
      Pivot* c = Pivot::CreatePivot(parent);
      entities.push_back(c);
      children.push_back(c);
    }
    std::vector<Entity*> doomed = children;
    if (pattern == 1) std::reverse(doomed.begin(), doomed.end());
    if (pattern == 2)
      std::sort(doomed.begin(), doomed.end(), [&](Entity* a, Entity* b) {
        auto at = [&](Entity* e) {
          return std::abs(int(std::find(children.begin(), children.end(), e) - children.begin()) - kChildren / 2);
        };
        return at(a) < at(b);
      });
    if (pattern == 3) {
      std::vector<Entity*> odd;
      for (std::size_t i = 0; i < doomed.size(); i += 2) odd.push_back(doomed[i]);
      doomed = odd;
    }
    if (pattern >= 4) std::shuffle(doomed.begin(), doomed.end(), random);
    const std::string what = "pattern " + std::to_string(pattern);
    int step = 0;
    for (Entity* e : doomed) {
      e->FreeEntity();
      std::erase(entities, e);
      std::erase(children, e);
      if (++step % 7 == 0) {
        Pivot* late = Pivot::CreatePivot(parent);
        entities.push_back(late);
        children.push_back(late);
      }
      if (step % 5 == 0 || step < 4) expect_lists(parent, entities, children, what + " step " + std::to_string(step));
    }
    expect_lists(parent, entities, children, what + " end");
    parent->FreeEntity();
    EXPECT_TRUE(Entity::entity_list.empty()) << what;
  }
}

// Two registries of one kind (the animated kind, which no pivot here joins otherwise) against
// lists kept by hand, through every change: an entity entered twice into one registry (a texture
// record loaded twice stands so in the list of loads) and one entered into both, removals,
// removals of the last and the first entry, a sort, and reads that close the holes up.
TEST_F(Registry, EntriesOfOneObjectStandingSeveralTimesFollowEveryChange) {
  std::mt19937 random(23);
  std::vector<Pivot*> pivots;
  for (int i = 0; i < 40; ++i) {
    pivots.push_back(Pivot::CreatePivot(nullptr));
    pivots.back()->px = float(random() % 1000);  // the sort's key
  }
  EntityRegistry lists[2] = {EntityRegistry{&Entity::animate_place}, EntityRegistry{&Entity::animate_place}};
  std::vector<Entity*> models[2];
  auto check = [&](int step) {
    for (int r = 0; r < 2; ++r) {
      const EntityRegistry& list = lists[r];
      const std::vector<Entity*>& model = models[r];
      ASSERT_EQ(list.size(), model.size()) << "registry " << r << " step " << step;
      for (Pivot* p : pivots) {
        const auto n = std::size_t(std::count(model.begin(), model.end(), p));
        ASSERT_EQ(list.count(p), n) << "registry " << r << " step " << step;
        ASSERT_EQ(list.holds(p), n > 0) << "registry " << r << " step " << step;
      }
      if (step % 5 == 0) {  // by index, the holes still open
        for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(list[i], model[i]) << "registry " << r << " step " << step;
      }
      if (step % 9 == 0) {
        ASSERT_EQ(walked(list), model) << "registry " << r << " step " << step;
      }
    }
  };
  for (int step = 0; step < 4000; ++step) {
    const int r = int(random() % 2);
    EntityRegistry& list = lists[r];
    std::vector<Entity*>& model = models[r];
    const unsigned roll = random() % 100;
    // Mostly within one registry, now and then into the other as well.
    Pivot* p = pivots[random() % (roll < 90 ? 20 : pivots.size())];
    if (roll < 45 || model.empty()) {
      list.push_back(p);
      model.push_back(p);
    } else if (roll < 75) {
      list.remove(p);
      std::erase(model, p);
    } else if (roll < 85) {
      list.drop_back_if(model.back());
      model.pop_back();
    } else if (roll < 92) {
      list.drop_front_if(model.front());
      model.erase(model.begin());
    } else if (roll < 94) {
      auto by_key = [](const Entity* a, const Entity* b) { return a->px < b->px; };
      list.stable_sort(by_key);
      std::stable_sort(model.begin(), model.end(), by_key);
    } else if (roll < 96) {
      list.clear();
      model.clear();
    }
    check(step);
  }
  for (EntityRegistry& list : lists) list.clear();
}

// Moving entities between parents and taking meshes out of the child lists keeps both lists'
// order; an entity added to a second child list by hand moves there, and is freed from there.
TEST_F(Registry, ReparentingAndStrayLinksKeepTheOrder) {
  Pivot* a = Pivot::CreatePivot(nullptr);
  Pivot* b = Pivot::CreatePivot(nullptr);
  std::vector<Entity*> made;
  for (int i = 0; i < 6; ++i) made.push_back(Pivot::CreatePivot(a));
  made[1]->EntityParent(b, 0);
  made[3]->EntityParent(b, 0);
  made[1]->EntityParent(a, 0);
  expect_lists(a, {a, b, made[0], made[1], made[2], made[3], made[4], made[5]},
               {made[0], made[2], made[4], made[5], made[1]}, "after moves");
  EXPECT_EQ(walked(b->child_list), (std::vector<Entity*>{made[3]}));

  EntityFieldListAdd(b, 2, made[4]);  // moved under b: no entity stands in two child lists
  EXPECT_EQ(walked(b->child_list), (std::vector<Entity*>{made[3], made[4]}));
  EXPECT_EQ(made[4]->parent, b);
  expect_lists(a, {a, b, made[0], made[1], made[2], made[3], made[4], made[5]}, {made[0], made[2], made[5], made[1]},
               "moved by the list");
  b->FreeEntity();  // frees its children, the one added too
  expect_lists(a, {a, made[0], made[1], made[2], made[5]}, {made[0], made[2], made[5], made[1]}, "moved one freed");

  Mesh* copied = Mesh::CreateCube(a);
  Entity* copy = copied->CopyEntity(a);
  expect_lists(a, {a, made[0], made[1], made[2], made[5], copied, copy},
               {made[0], made[2], made[5], made[1], copied, copy}, "copy");
  made[0]->FreeEntity();
  copied->FreeEntity();
  expect_lists(a, {a, made[1], made[2], made[5], copy}, {made[2], made[5], made[1], copy}, "after copy");
}

// A wide and deep tree of many entities is cleared, and the world is usable after it.
TEST_F(Registry, ClearWorldOfABigTreeEnds) {
  Pivot* chain = Pivot::CreatePivot(nullptr);
  Entity* tip = chain;
  for (int i = 0; i < 2000; ++i) tip = Pivot::CreatePivot(tip);
  for (int i = 0; i < 200; ++i) {
    Pivot* fan = Pivot::CreatePivot(nullptr);
    for (int j = 0; j < 250; ++j) Pivot::CreatePivot(j % 2 ? fan : nullptr);
  }
  EXPECT_EQ(Entity::entity_list.size(), 1u + 2000 + 200 * 251);
  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(Entity::entity_list.empty());
  EXPECT_TRUE(Global::root_ent->child_list.empty());
  Pivot* after = Pivot::CreatePivot(nullptr);
  EXPECT_EQ(Global::root_ent->child_list, std::vector<Entity*>{after});
  after->FreeEntity();
}

}  // namespace
