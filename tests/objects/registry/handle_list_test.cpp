// The handle lists' container: the same elements in the same order as a double-ended queue after
// every kind of change, no block while empty and one while holding something, a bounded block
// under queue-like use, elements that may copy one of the list's own, and elements destroyed only
// once the list is whole again (a handle's destruction may look at the list it left); a handle
// taken out by its pointer leaves the rest in order, however many were taken out between reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "engine/objects/registry/handle_registry.h"

namespace {

struct Item {
  int n = 0;
};
using List = HandleList<Item>;
using Model = std::deque<std::shared_ptr<Item>>;

std::shared_ptr<Item> item(int n) { return std::make_shared<Item>(Item{n}); }

void expect_same(const List& list, const Model& model, const char* what) {
  ASSERT_EQ(list.size(), model.size()) << what;
  for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(list[i], model[i]) << what << " at " << i;
  if (!model.empty()) {
    EXPECT_EQ(list.front(), model.front()) << what;
    EXPECT_EQ(list.back(), model.back()) << what;
  }
}

TEST(HandleList, EveryChangeKeepsTheElementsOfADoubleEndedQueue) {
  // Each change is made to the list and to the model at one index drawn for both.
  struct Change {
    const char* name;
    std::function<void(List&, Model&, std::size_t at, int next)> apply;
  };
  const Change kChanges[] = {
      {"push_back", [](List& l, Model& m, std::size_t, int n) { auto x = item(n); l.push_back(x); m.push_back(x); }},
      {"push_front", [](List& l, Model& m, std::size_t, int n) { auto x = item(n); l.push_front(x); m.push_front(x); }},
      {"insert", [](List& l, Model& m, std::size_t at, int n) {
         auto x = item(n);
         l.insert(l.begin() + static_cast<std::ptrdiff_t>(at), x);
         m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), x);
       }},
      {"erase", [](List& l, Model& m, std::size_t at, int) {
         if (at == m.size()) return;
         l.erase(l.begin() + static_cast<std::ptrdiff_t>(at));
         m.erase(m.begin() + static_cast<std::ptrdiff_t>(at));
       }},
      {"erase three", [](List& l, Model& m, std::size_t at, int) {
         const auto to = std::min(at + 3, m.size());
         l.erase(l.begin() + static_cast<std::ptrdiff_t>(at), l.begin() + static_cast<std::ptrdiff_t>(to));
         m.erase(m.begin() + static_cast<std::ptrdiff_t>(at), m.begin() + static_cast<std::ptrdiff_t>(to));
       }},
      {"erase_if", [](List& l, Model& m, std::size_t, int n) {
         auto odd_step = [n](const std::shared_ptr<Item>& x) { return x->n % 7 == n % 7; };
         const auto count = std::erase_if(m, odd_step);
         EXPECT_EQ(l.erase_if(odd_step), count);
       }},
      {"pop_back", [](List& l, Model& m, std::size_t, int) { if (!m.empty()) { l.pop_back(); m.pop_back(); } }},
      {"pop_front", [](List& l, Model& m, std::size_t, int) { if (!m.empty()) { l.pop_front(); m.pop_front(); } }},
      {"copy of the front at the back", [](List& l, Model& m, std::size_t, int) {
         if (m.empty()) return;
         l.push_back(l.front());
         m.push_back(m.front());
       }},
      {"copy of the back in the middle", [](List& l, Model& m, std::size_t at, int) {
         if (m.empty()) return;
         l.insert(l.begin() + static_cast<std::ptrdiff_t>(at), l.back());
         m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), m.back());
       }},
  };
  constexpr std::size_t kCount = std::size(kChanges);
  List list;
  Model model;
  std::mt19937 random(11);
  for (int step = 0; step < 30000; ++step) {
    // Growing in the first half, shrinking in the second; erase_if (which empties a seventh) seldom.
    const bool grow = step < 15000 ? random() % 10 < 7 : random() % 10 < 3;
    std::size_t c = grow ? random() % 3 : 3 + random() % (kCount - 3);
    if (c == 5 && random() % 50 != 0) c = 3;
    const std::size_t at = model.empty() ? 0 : random() % (model.size() + 1);
    kChanges[c].apply(list, model, at, step);
    ASSERT_EQ(list.size(), model.size()) << kChanges[c].name << " at step " << step;
    if (step % 97 == 0) expect_same(list, model, kChanges[c].name);
  }
  expect_same(list, model, "at the end");
  const List copy = list;
  List moved = std::move(list);
  expect_same(copy, model, "copy");
  expect_same(moved, model, "moved");
  EXPECT_TRUE(list.empty());  // a moved-from list is left empty
  EXPECT_EQ(copy, moved);
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_NE(copy, moved);
}

TEST(HandleList, AListTakesNoBlockUntilItHoldsSomethingAndKeepsItsBlockWhenEmptied) {
  List list;
  EXPECT_EQ(list.capacity(), 0u);
  const List copy_of_empty = list;
  EXPECT_EQ(copy_of_empty.capacity(), 0u);
  list.push_back(item(1));
  const std::size_t first_block = list.capacity();
  EXPECT_GE(first_block, 1u);
  EXPECT_LE(first_block * sizeof(std::shared_ptr<Item>), 64u);  // the smallest pooled block
  list.clear();
  list.push_back(item(2));
  list.pop_front();
  list.push_front(item(3));
  EXPECT_EQ(list.capacity(), first_block);
}

TEST(HandleList, AQueueOfSteadyLengthKeepsABoundedBlock) {
  // Appended at the back and taken from the front, as a registry mirror is when a program frees
  // its objects in making order while it makes new ones.
  List list;
  std::deque<int> model;
  for (int i = 0; i < 100000; ++i) {
    list.push_back(item(i));
    model.push_back(i);
    if (model.size() > 20) {
      list.pop_front();
      model.pop_front();
    }
  }
  EXPECT_LE(list.capacity(), 64u);
  ASSERT_EQ(list.size(), model.size());
  for (std::size_t i = 0; i < model.size(); ++i) EXPECT_EQ(list[i]->n, model[i]) << i;
  // The same from the other end.
  List other;
  for (int i = 0; i < 100000; ++i) {
    other.push_front(item(i));
    if (other.size() > 20) other.pop_back();
  }
  EXPECT_LE(other.capacity(), 64u);
  EXPECT_EQ(other.front()->n, 99999);
  EXPECT_EQ(other.back()->n, 99980);
}

// An element whose destruction records what the list held at that moment.
struct Watched {
  const List* list = nullptr;
  std::vector<std::vector<int>>* seen = nullptr;
  int n = 0;
  void operator()(Item* p) const {
    std::vector<int> held;
    for (const auto& x : *list) held.push_back(x ? x->n : -1);
    seen->push_back(held);
    seen->back().insert(seen->back().begin(), n);  // first: who went
    delete p;
  }
};

TEST(HandleList, AnElementIsDestroyedOnlyOnceTheListIsWholeWithoutIt) {
  struct Case {
    const char* name;
    std::function<void(List&)> take;
    std::vector<std::vector<int>> expected;  // per destruction: who went, then what the list held
  };
  const std::vector<Case> kCases = {
      {"erase in the middle", [](List& l) { l.erase(l.begin() + 2); }, {{2, 0, 1, 3, 4}}},
      {"erase near the front", [](List& l) { l.erase(l.begin() + 1); }, {{1, 0, 2, 3, 4}}},
      {"erase a range", [](List& l) { l.erase(l.begin() + 1, l.begin() + 3); }, {{1, 0, 3, 4}, {2, 0, 3, 4}}},
      {"erase_if", [](List& l) { l.erase_if([](const std::shared_ptr<Item>& x) { return x->n % 2 == 1; }); },
       {{1, 0, 2, 4}, {3, 0, 2, 4}}},
      {"pop_front", [](List& l) { l.pop_front(); }, {{0, 1, 2, 3, 4}}},
      {"pop_back", [](List& l) { l.pop_back(); }, {{4, 0, 1, 2, 3}}},
      // First to last, as a double-ended queue clears.
      {"clear", [](List& l) { l.clear(); }, {{0, 1, 2, 3, 4}, {1, 2, 3, 4}, {2, 3, 4}, {3, 4}, {4}}},
  };
  for (const auto& c : kCases) {
    std::vector<std::vector<int>> seen;
    List list;
    for (int n = 0; n < 5; ++n) list.push_back(std::shared_ptr<Item>(new Item{n}, Watched{&list, &seen, n}));
    c.take(list);
    EXPECT_EQ(seen, c.expected) << c.name;
    seen.clear();
    list.clear();
  }
}

TEST(HandleList, TakingHandlesOutByPointerKeepsTheOrderOfTheRest) {
  // As a mirror is used: handles join at either end and leave from anywhere, several between two
  // reads, so that holes stand open; now and then a handle joins twice or one is put in the middle.
  List list;
  Model model;
  std::mt19937 random(5);
  for (int step = 0; step < 10000; ++step) {
    const unsigned roll = random() % 100;
    const bool grow = step < 5000 ? roll < 60 : roll < 35;
    if (grow || model.empty()) {
      auto x = roll % 2 ? item(step) : (model.empty() || roll % 11 ? item(step) : model[random() % model.size()]);
      if (roll % 3) {
        list.push_back(x);
        model.push_back(x);
      } else {
        list.push_front(x);
        model.push_front(x);
      }
    } else if (roll < 93) {
      const auto x = model[random() % model.size()];
      ASSERT_TRUE(list.holds_pointer(x.get())) << step;
      ASSERT_TRUE(list.erase_pointer(x.get())) << step;
      model.erase(std::find(model.begin(), model.end(), x));  // the first entry goes
      ASSERT_EQ(list.holds_pointer(x.get()), std::find(model.begin(), model.end(), x) != model.end()) << step;
    } else if (roll < 96) {
      const auto x = model[random() % model.size()];
      ASSERT_EQ(list.erase_pointers(x.get()), static_cast<std::size_t>(std::erase(model, x))) << step;
    } else if (roll < 97) {
      list.pop_front();
      model.pop_front();
    } else if (roll == 97) {
      // Put in before the last k handles, looked for from the back with the holes standing (by
      // halves past a few dozen); a handle already standing just before is not put in again.
      const std::size_t k = std::min<std::size_t>(random() % 70, model.size());
      const auto at = model.end() - static_cast<std::ptrdiff_t>(k);
      std::vector<const Item*> tail;
      for (auto it = at; it != model.end(); ++it) tail.push_back(it->get());
      auto in_tail = [&](const Item* y) { return std::find(tail.begin(), tail.end(), y) != tail.end(); };
      // The handles the walk passes must stand nowhere else, so that the ones it keeps come first.
      if (std::count_if(model.begin(), model.end(), [&](const auto& y) { return in_tail(y.get()); }) ==
          static_cast<std::ptrdiff_t>(k)) {
        auto x = model.empty() || random() % 4 ? item(step) : model[random() % model.size()];
        const bool put = list.insert_from_back(
            x, [&](const std::shared_ptr<Item>& y) { return !in_tail(y.get()); },
            [&](const std::shared_ptr<Item>* before, const std::shared_ptr<Item>* after) {
              EXPECT_EQ(before ? *before : nullptr, at == model.begin() ? nullptr : *(at - 1)) << step;
              EXPECT_EQ(after ? *after : nullptr, at == model.end() ? nullptr : *at) << step;
              return !before || *before != x;
            });
        ASSERT_EQ(put, at == model.begin() || *(at - 1) != x) << step;
        if (put) model.insert(at, x);
      }
    } else {
      // Put in by a place read from the list as it stands (the index of places follows the move)
      // or from a writable reading (which makes it again).
      const std::size_t at = random() % (model.size() + 1);
      auto x = item(step);
      const auto read = roll % 2 ? std::as_const(list).begin() : list.begin();
      list.insert(read + static_cast<std::ptrdiff_t>(at), x);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), x);
    }
    ASSERT_EQ(list.size(), model.size()) << step;
    ASSERT_EQ(list.empty(), model.empty()) << step;
    if (!model.empty()) {
      ASSERT_EQ(std::as_const(list).back(), model.back()) << step;
    }
    if (step % 101 == 0) expect_same(list, model, "taken out by pointer");
  }
  expect_same(list, model, "at the end");
  EXPECT_FALSE(list.holds_pointer(nullptr));
}

// An element that counts the moves of every element of its kind.
struct Counted {
  std::shared_ptr<Item> p;
  static inline long moves = 0;
  explicit Counted(std::shared_ptr<Item> q) noexcept : p(std::move(q)) {}
  Counted(const Counted& o) noexcept : p(o.p) {}
  Counted(Counted&& o) noexcept : p(std::move(o.p)) { ++moves; }
  Counted& operator=(const Counted& o) noexcept {
    p = o.p;
    return *this;
  }
  Counted& operator=(Counted&& o) noexcept {
    p = std::move(o.p);
    ++moves;
    return *this;
  }
  const Item* get() const { return p.get(); }
};

TEST(HandleList, ALongListLosingAndGainingAFewElementsAtATimeMovesFewOfTheRest) {
  // As the entity mirror is when a program frees one of many copies and makes another, again and
  // again: the freed ones leave from anywhere, and a copy's handles join in the order they are
  // made, which is the reverse of the core's for a parent and its children: the parent's at the
  // end, each child's a few places before it. However long the list, each change moves a few
  // elements on the average.
  for (int children : {0, 3}) {
    for (int n : {1000, 16000}) {
      PooledList<Counted> list;
      Model model;
      int made = 0;  // the core's order
      for (; made < n; ++made) {
        model.push_back(item(made));
        list.push_back(Counted(model.back()));
      }
      ASSERT_TRUE(list.holds_pointer(model[0].get()));  // a look-up in a long list makes its index
      std::mt19937 random(11);
      Counted::moves = 0;
      const int copies = 2000;
      for (int k = 0; k < copies; ++k) {
        for (int gone = 0; gone <= children; ++gone) {
          const std::size_t at = random() % model.size();
          ASSERT_TRUE(list.erase_pointer(model[at].get()));
          model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        }
        const int parent = made + children;
        model.push_back(item(parent));
        list.push_back(Counted(model.back()));
        for (int child = parent - 1; child >= made; --child) {
          auto x = item(child);
          auto stays = [&](const std::shared_ptr<Item>& y) { return y->n <= child; };
          model.insert(std::find_if(model.rbegin(), model.rend(), stays).base(), x);
          list.insert_from_back(
              Counted(x), [&](const Counted& y) { return stays(y.p); }, [](auto, auto) { return true; });
        }
        made = parent + 1;
      }
      EXPECT_LT(Counted::moves / (copies * (children + 1)), 20) << children << " children, among " << n;
      ASSERT_EQ(list.size(), model.size());
      for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(std::as_const(list)[i].p, model[i]) << i;
    }
  }
}

TEST(HandleList, AHandleTakenOutByItsPointerFromALongListIsDestroyedOnceTheListIsWholeWithoutIt) {
  std::vector<std::vector<int>> seen;
  List list;
  for (int n = 0; n < 40; ++n) list.push_back(std::shared_ptr<Item>(new Item{n}, Watched{&list, &seen, n}));
  const Item* middle = list[20].get();
  ASSERT_TRUE(list.holds_pointer(middle));  // a look-up in a long list makes its index
  const Item* last = list.back().get();
  ASSERT_TRUE(list.erase_pointer(middle));
  ASSERT_TRUE(list.erase_pointer(last));
  std::vector<int> without;
  for (int n = 0; n < 39; ++n)
    if (n != 20) without.push_back(n);
  std::vector<int> without_middle = without;
  without_middle.push_back(39);
  without_middle.insert(without_middle.begin(), 20);
  without.insert(without.begin(), 39);
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{without_middle, without}));
  seen.clear();
  list.clear();
}

}  // namespace
