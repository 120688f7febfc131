// The flat address map against the node-based map it stands in for: the same entries after every
// step of a long mixed run, runs of entries that share a home and wrap past the table's end, and a
// value whose release reads the map while it is being taken out.
#include <gtest/gtest.h>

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

}  // namespace
