// The pooled allocator of the handle lists: a list grown and shrunk through every pooled size and
// past them holds what a plain list holds after each step, and a freed block serves the next
// request of its size.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <random>

#include "engine/objects/registry/handle_registry.h"

namespace {

struct Item {
  int n = 0;
};

TEST(HandleListPool, AMixedRunKeepsTheSameElementsAsAPlainList) {
  HandleList<Item> list;
  std::deque<std::shared_ptr<Item>> plain;
  std::mt19937 random(7);
  int next = 0;
  for (int step = 0; step < 20000; ++step) {
    const int op = static_cast<int>(random() % 10);
    // Growing more often than shrinking in the first half, the other way round after it.
    const bool grow = step < 10000 ? op < 7 : op < 3;
    if (grow) {
      auto item = std::make_shared<Item>(Item{next++});
      if (op % 2 == 0) {
        list.push_back(item);
        plain.push_back(item);
      } else {
        list.push_front(item);
        plain.push_front(item);
      }
    } else if (!plain.empty()) {
      if (op == 9 && plain.size() > 2) {
        const auto at = static_cast<std::ptrdiff_t>(random() % plain.size());
        list.erase(list.begin() + at);
        plain.erase(plain.begin() + at);
      } else if (op % 2 == 0) {
        list.pop_back();
        plain.pop_back();
      } else {
        list.pop_front();
        plain.pop_front();
      }
    }
    ASSERT_EQ(list.size(), plain.size()) << step;
    if (step % 500 == 0) {
      for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(list[i], plain[i]) << step << " at " << i;
    }
  }
  ASSERT_EQ(list.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(list[i], plain[i]) << i;
  HandleList<Item> copy = list;
  list.clear();
  EXPECT_TRUE(list.empty());
  ASSERT_EQ(copy.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(copy[i], plain[i]) << "copy at " << i;
}

TEST(HandleListPool, BlocksOfEverySizeAreWholeAndApart) {
  handle_pool::ListAllocator<char> alloc;
  const std::size_t sizes[] = {1, 64, 65, 128, 200, 256, 300, 512, 513, 4096};
  std::vector<std::pair<char*, std::size_t>> blocks;
  for (int round = 0; round < 3; ++round)
    for (std::size_t n : sizes) {
      char* p = alloc.allocate(n);
      std::memset(p, static_cast<int>(blocks.size() & 0x7f), n);
      blocks.push_back({p, n});
    }
  for (std::size_t b = 0; b < blocks.size(); ++b)
    for (std::size_t i = 0; i < blocks[b].second; ++i)
      ASSERT_EQ(blocks[b].first[i], static_cast<char>(b & 0x7f)) << "block " << b << " byte " << i;
  for (auto [p, n] : blocks) alloc.deallocate(p, n);
#if !defined(__SANITIZE_ADDRESS__)
  // The newest freed block of a pooled size is the next one given out.
  char* a = alloc.allocate(100);
  alloc.deallocate(a, 100);
  EXPECT_EQ(alloc.allocate(128), a);
  alloc.deallocate(a, 128);
#endif
}

}  // namespace
