// The flat address map against the node-based map it stands in for: the same entries after every
// step of a long mixed run, runs of entries that share a home and wrap past the table's end, a
// value whose release reads the map while it is being taken out, and entries that wait to be
// entered: every kind of call answers as if they had been entered at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/objects/registry/address_map.h"

namespace {

const void* address(std::uintptr_t n) { return reinterpret_cast<const void*>(n); }

template <typename V>
::testing::AssertionResult same_entries(const AddressMap<V>& map, const std::map<const void*, V>& expected) {
  if (map.size() != expected.size())
    return ::testing::AssertionFailure() << "size " << map.size() << ", expected " << expected.size();
  std::size_t walked = 0;
  for (const auto& [key, value] : map) {
    ++walked;
    auto it = expected.find(key);
    if (it == expected.end() || it->second != value) return ::testing::AssertionFailure() << "stray entry " << key;
  }
  if (walked != expected.size()) return ::testing::AssertionFailure() << "walk met " << walked;
  for (const auto& [key, value] : expected) {
    auto it = map.find(key);
    if (it == map.end() || it->second != value) return ::testing::AssertionFailure() << "missing " << key;
  }
  return ::testing::AssertionSuccess();
}

// Keys spread as heap addresses are, and keys packed close (a block's members), in a run of
// entries, lookups and removals; the two maps agree throughout.
TEST(AddressMap, AgreesWithANodeMapOverAMixedRun) {
  for (std::uintptr_t stride : {std::uintptr_t{8}, std::uintptr_t{48}, std::uintptr_t{4096}}) {
    SCOPED_TRACE(stride);
    AddressMap<int> map;
    std::map<const void*, int> expected;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
      const void* key = address(0x10000 + stride * (random() % 3000));
      switch (random() % 4) {
        case 0:
        case 1: {
          auto [entry, fresh] = map.try_emplace(key);
          EXPECT_EQ(fresh, expected.count(key) == 0);
          entry->second = step;
          expected[key] = step;
          break;
        }
        case 2:
          EXPECT_EQ(map.erase(key), expected.erase(key));
          break;
        default:
          map.erase(map.find(key));
          expected.erase(key);
      }
      if (step % 997 == 0) {
        ASSERT_TRUE(same_entries(map, expected)) << "step " << step;
      }
    }
    ASSERT_TRUE(same_entries(map, expected));
    for (auto it = expected.begin(); it != expected.end(); it = expected.erase(it)) map.erase(it->first);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.find(address(0x10000)), map.end());
    map[address(1)] = 5;
    EXPECT_EQ(map.count(address(1)), 1u);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.contains(address(1)));
  }
}

// A table grown by a crowd of entries, most of them taken out again: it answers as the node map
// does through rounds that fill it, thin it and empty it again.
TEST(AddressMap, AThinnedAndRefilledTableGivesTheSameAnswers) {
  for (std::uintptr_t stride : {std::uintptr_t{16}, std::uintptr_t{256}}) {
    SCOPED_TRACE(stride);
    AddressMap<int> map;
    std::map<const void*, int> expected;
    for (int round = 0; round < 3; ++round) {
      const int n = round == 1 ? 20000 : 100000;
      for (int i = 0; i < n; ++i) {
        const void* key = address(0x100000 + stride * std::uintptr_t(i));
        map[key] = i + round;
        expected[key] = i + round;
      }
      ASSERT_TRUE(same_entries(map, expected)) << "round " << round;
      // Every entry but one in a hundred goes.
      for (int i = 0; i < n; ++i)
        if (i % 100 != 7) {
          const void* key = address(0x100000 + stride * std::uintptr_t(i));
          ASSERT_EQ(map.erase(key), 1u);
          expected.erase(key);
        }
      ASSERT_TRUE(same_entries(map, expected)) << "round " << round << ", thinned";
      const void* extra = address(0x10 + std::uintptr_t(round) * 8);
      map[extra] = -1;
      expected[extra] = -1;
      ASSERT_TRUE(same_entries(map, expected)) << "round " << round << ", refilled";
    }
    // Emptied altogether, the next entry is the only one.
    for (auto it = expected.begin(); it != expected.end(); it = expected.erase(it)) ASSERT_EQ(map.erase(it->first), 1u);
    map[address(0x40)] = 1;
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.find(address(0x40))->second, 1);
  }
}

// Entries that wait while the table is far below its size: they are entered with the rest, and a
// ticket taken before they were entered takes out nothing.
TEST(AddressMap, WaitingEntriesEnterAThinnedTable) {
  AddressMap<int> map;
  for (std::uintptr_t i = 1; i <= 50000; ++i) map[address(i * 32)] = int(i);
  for (std::uintptr_t i = 1; i <= 50000; ++i)
    if (i % 64 != 0) map.erase(address(i * 32));
  const std::size_t full = map.capacity();
  const PendingTicket kept = map.defer(address(8), 8);
  const PendingTicket dropped = map.defer(address(16), 16);
  EXPECT_TRUE(map.take_pending(dropped, address(16), [](int v) { return v == 16; }));
  EXPECT_EQ(map.capacity(), full) << "waiting entries alone do not touch the table";
  std::map<const void*, int> expected{{address(8), 8}};
  for (std::uintptr_t i = 64; i <= 50000; i += 64) expected[address(i * 32)] = int(i);
  ASSERT_TRUE(same_entries(map, expected));
  EXPECT_FALSE(map.take_pending(kept, address(8), [](int) { return true; })) << "entered by now";
}

// Taking out every entry of a long run, from its front, its middle and its back, leaves each
// other entry findable: the entries behind a gap move up only where their search passes it.
TEST(AddressMap, RemovalsInsideCollidingRunsKeepEveryOtherEntryFindable) {
  for (int first : {0, 50, 99}) {
    SCOPED_TRACE(first);
    AddressMap<int> map;
    std::map<const void*, int> expected;
    // Multiples of a large power of two share few hash bits, so runs form.
    for (int i = 0; i < 100; ++i) {
      map[address(std::uintptr_t(i + 1) << 20)] = i;
      expected[address(std::uintptr_t(i + 1) << 20)] = i;
    }
    for (int k = 0; k < 100; ++k) {
      const void* key = address(std::uintptr_t((first + k) % 100 + 1) << 20);
      ASSERT_EQ(map.erase(key), 1u);
      expected.erase(key);
      ASSERT_TRUE(same_entries(map, expected)) << "after " << k + 1 << " removals";
    }
  }
}

// A value's release may look into the map: it finds the map whole, without the entry, and with
// every other entry still findable.
TEST(AddressMap, AValueReleasedByARemovalFindsTheMapWhole) {
  AddressMap<std::shared_ptr<int>> map;
  std::vector<std::size_t> sizes_seen;
  int own_found = 0, others_missing = 0;
  for (std::uintptr_t i = 1; i <= 40; ++i)
    map[address(i << 20)] = std::shared_ptr<int>(new int(0), [&, i](int* p) {
      sizes_seen.push_back(map.size());
      own_found += map.contains(address(i << 20)) ? 1 : 0;
      for (std::uintptr_t j = i + 1; j <= 40 && !map.empty(); ++j) others_missing += map.contains(address(j << 20)) ? 0 : 1;
      delete p;
    });
  map.erase(address(std::uintptr_t{1} << 20));
  EXPECT_EQ(sizes_seen, (std::vector<std::size_t>{39}));
  EXPECT_EQ(own_found, 0);
  EXPECT_EQ(others_missing, 0);
  map.clear();  // the rest go with the map already empty
  ASSERT_EQ(sizes_seen.size(), 40u);
  for (std::size_t k = 1; k < sizes_seen.size(); ++k) EXPECT_EQ(sizes_seen[k], 0u);
  EXPECT_EQ(own_found, 0);
}

// An entry taken out with its value, waiting or entered (and in a run of entries that share a
// home, so that the removal moves others): the value comes back whole, still owned once, the map
// is without the entry and every other entry is still findable; a take that finds nothing gives
// an empty value and changes nothing.
TEST(AddressMap, ATakenEntryGivesItsValueAndLeavesTheRestFindable) {
  AddressMap<std::shared_ptr<int>> map;
  std::map<const void*, std::shared_ptr<int>> expected;
  for (std::uintptr_t i = 1; i <= 12; ++i) {
    // Keys 64 KB apart share their home in a small table.
    auto v = std::make_shared<int>(int(i));
    map[address(i << 16)] = v;
    expected[address(i << 16)] = v;
  }
  auto held = std::make_shared<int>(99);
  const PendingTicket ticket = map.defer(address(std::uintptr_t{99} << 16), held);
  std::shared_ptr<int> taken;
  ASSERT_TRUE(map.take_pending(ticket, address(std::uintptr_t{99} << 16), [](const auto&) { return true; }, &taken));
  EXPECT_EQ(taken, held) << "the waiting entry's value";
  EXPECT_EQ(held.use_count(), 2) << "held here and by the value taken, no longer by the map";
  for (std::uintptr_t i : {3u, 1u, 12u}) {
    const void* key = address(i << 16);
    std::shared_ptr<int> v = map.take(map.find(key));
    ASSERT_TRUE(v) << i;
    EXPECT_EQ(*v, int(i));
    EXPECT_EQ(v.use_count(), 2) << "the value taken and the test's copy";
    expected.erase(key);
    EXPECT_TRUE(same_entries(map, expected)) << "after taking " << i;
  }
  EXPECT_EQ(map.take(map.find(address(std::uintptr_t{3} << 16))), nullptr) << "taken already";
  EXPECT_TRUE(same_entries(map, expected));
}

// Waiting entries among entered ones: deferred, taken out by their tickets (while they wait, and
// in vain once entered), and every kind of call made between; each call's answer is the node
// map's, and a ticket from before the entries were entered takes nothing out.
TEST(AddressMap, WaitingEntriesAnswerEveryCallAsIfEntered) {
  struct Waiting {
    PendingTicket ticket;
    const void* key;
  };
  AddressMap<int> map;
  std::map<const void*, int> expected;
  std::vector<Waiting> tickets;
  std::mt19937 random(11);
  auto any_value = [](const int&) { return true; };
  int taken_waiting = 0, refused = 0;
  for (int step = 0; step < 30000; ++step) {
    const void* key = address(0x10000 + 48 * (random() % 2000));
    const unsigned kind = random() % 16;
    switch (kind < 6 ? 0 : kind < 11 ? 3 : kind - 6) {
      case 0:
        // A deferred entry only for a key with none.
        if (!expected.count(key)) {
          tickets.push_back({map.defer(key, step), key});
          expected[key] = step;
        }
        break;
      case 3:
        if (!tickets.empty()) {
          const std::size_t k = random() % tickets.size();
          const Waiting w = tickets[k];
          tickets.erase(tickets.begin() + static_cast<std::ptrdiff_t>(k));
          if (map.take_pending(w.ticket, w.key, any_value)) {
            ++taken_waiting;
            expected.erase(w.key);
          } else {
            ++refused;
            EXPECT_EQ(map.erase(w.key), expected.erase(w.key)) << "a refused ticket leaves the entry to erase";
          }
        }
        break;
      case 5:
        EXPECT_EQ(map.count(key), expected.count(key));
        break;
      case 6: {
        auto it = map.find(key);
        EXPECT_EQ(it != map.end(), expected.count(key) == 1);
        if (it != map.end()) {
          EXPECT_EQ(it->second, expected[key]);
        }
        break;
      }
      case 7:
        EXPECT_EQ(map.size(), expected.size());
        break;
      default: {
        auto [entry, fresh] = map.try_emplace(key);
        EXPECT_EQ(fresh, expected.count(key) == 0);
        entry->second = -step;
        expected[key] = -step;
      }
    }
    if (step % 1499 == 0) {
      ASSERT_TRUE(same_entries(map, expected)) << "step " << step;
    }
  }
  ASSERT_TRUE(same_entries(map, expected));
  EXPECT_GT(taken_waiting, 1000) << "many tickets are spent while their entries wait";
  EXPECT_GT(refused, 100) << "and some after a call entered them";
}

// Whether the map holds nothing, entered or waiting, is told without entering the waiting ones.
TEST(AddressMap, HoldingNoneCountsWaitingEntriesWithoutEnteringThem) {
  AddressMap<int> map;
  const std::size_t fresh = map.capacity();
  EXPECT_TRUE(map.holds_none());
  const PendingTicket t = map.defer(address(16), 1);
  EXPECT_FALSE(map.holds_none());
  EXPECT_EQ(map.capacity(), fresh) << "nothing entered";
  EXPECT_TRUE(map.take_pending(t, address(16), [](int) { return true; }));
  EXPECT_TRUE(map.holds_none());
  map.defer(address(32), 2);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_FALSE(map.holds_none()) << "entered now";
  map.erase(address(32));
  EXPECT_TRUE(map.holds_none());
}

// A default ticket takes nothing; a ticket whose entry was entered takes nothing, even when its
// place in the list now holds another waiting entry of the same key; an entry whose value the
// caller does not accept stays.
TEST(AddressMap, ATicketTakesOutOnlyItsOwnWaitingEntry) {
  AddressMap<int> map;
  auto any_value = [](const int&) { return true; };
  EXPECT_FALSE(map.take_pending(PendingTicket{}, address(16), any_value));
  const PendingTicket first = map.defer(address(16), 1);
  EXPECT_FALSE(map.take_pending(first, address(32), any_value)) << "another key";
  EXPECT_FALSE(map.take_pending(first, address(16), [](const int& v) { return v == 2; })) << "another value";
  EXPECT_EQ(map.count(address(16)), 1u);  // entered now
  EXPECT_EQ(map.erase(address(16)), 1u);
  const PendingTicket second = map.defer(address(16), 2);
  EXPECT_EQ(second.index, first.index) << "the list started afresh";
  EXPECT_FALSE(map.take_pending(first, address(16), any_value)) << "a ticket of an earlier round";
  EXPECT_TRUE(map.take_pending(second, address(16), any_value));
  EXPECT_FALSE(map.take_pending(second, address(16), any_value)) << "spent";
  EXPECT_TRUE(map.empty());
}

// Made and taken out again a million times with no other call, the waiting list does not keep
// what was taken out, and one entry that waits throughout is still there.
TEST(AddressMap, ManyWaitingEntriesTakenOutLeaveOnlyTheOthers) {
  AddressMap<std::shared_ptr<int>> map;
  auto kept = std::make_shared<int>(7);
  map.defer(address(8), kept);
  std::weak_ptr<int> last;
  for (std::uintptr_t i = 1; i <= 1000000; ++i) {
    auto value = std::make_shared<int>(0);
    last = value;
    const PendingTicket t = map.defer(address(16 * (i % 4096) + 64), std::move(value));
    ASSERT_TRUE(map.take_pending(t, address(16 * (i % 4096) + 64), [](const std::shared_ptr<int>&) { return true; }));
    ASSERT_TRUE(last.expired()) << "a value taken out goes at once";
  }
  EXPECT_EQ(map.size(), 1u);
  ASSERT_NE(map.find(address(8)), map.end());
  EXPECT_EQ(map.find(address(8))->second, kept);
}

// The hook hears of every entry that leaves, by whatever call: erase by key or by place, a
// waiting entry taken out, and clear.
struct CountingHooks {
  static inline std::vector<const void*> left_keys;
  static void left(const void* key) { left_keys.push_back(key); }
};

TEST(AddressMap, TheHookHearsOfEveryEntryThatLeaves) {
  CountingHooks::left_keys.clear();
  AddressMap<int, CountingHooks> map;
  auto any_value = [](const int&) { return true; };
  map[address(16)] = 1;
  map[address(32)] = 2;
  map[address(48)] = 3;
  const PendingTicket t = map.defer(address(64), 4);
  map.defer(address(80), 5);
  EXPECT_TRUE(map.take_pending(t, address(64), any_value));
  map.erase(address(16));
  map.erase(map.find(address(32)));
  EXPECT_EQ(map.erase(address(16)), 0u);
  map.clear();
  std::vector<const void*> heard = CountingHooks::left_keys;
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<const void*>{address(16), address(32), address(48), address(64), address(80)}));
}

}  // namespace
