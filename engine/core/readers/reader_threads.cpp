#include "engine/core/readers/reader_threads.h"

#include <algorithm>
#include <atomic>

namespace reader_threads {

namespace {
std::atomic<unsigned> g_most{0};
}  // namespace

void SetMost(unsigned count) { g_most.store(count, std::memory_order_relaxed); }

unsigned Most() {
  const unsigned set = g_most.load(std::memory_order_relaxed);
  return set != 0 ? set : std::max(1u, std::thread::hardware_concurrency());
}

std::size_t For(std::size_t bytes) {
  if (bytes < kFromBytes) return 1;
  return std::min<std::size_t>(Most(), bytes >> 20);
}

}  // namespace reader_threads
