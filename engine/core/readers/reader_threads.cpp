#include "engine/core/readers/reader_threads.h"

#include <algorithm>
#include <atomic>
#include <thread>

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

std::size_t Pieces(std::size_t bytes) {
  const std::size_t threads = For(bytes);
  if (threads <= 1) return 1;
  return std::max(threads, std::min(threads * 4, bytes >> 18));
}

}  // namespace reader_threads
