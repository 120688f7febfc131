// Kept blocks: a list of freed blocks for every size, slabs cut as blocks are asked for.
#include "engine/core/scene/kept_blocks.h"

#include <cstdint>
#include <mutex>
#include <new>

namespace kept_blocks {

namespace {

constexpr std::size_t kClasses = kMaxBytes / kAlign;
constexpr std::size_t kSlabBytes = std::size_t{64} << 10;

struct Free {
  Free* next;
};

// Plain data, so that the lists are there for objects freed as the program ends.
std::mutex guard;
Free* free_lists[kClasses + 1] = {};
// Where new blocks of every size are cut from: the rest of the last slab.
std::byte* cut_next = nullptr;
std::byte* cut_end = nullptr;
// Every slab, each holding the one taken before it, so that kept memory stays reachable.
void* last_slab = nullptr;
// The slabs' bytes, and those of the blocks taken from them and not given back.
std::size_t slab_bytes = 0;
std::size_t taken_bytes = 0;

std::size_t size_class(std::size_t bytes, std::size_t align) {
  const std::size_t step = align > kAlign ? kWideAlign : kAlign;
  return ((bytes + step - 1) / step * step) / kAlign;
}

bool kept(std::size_t bytes, std::size_t align) {
#if defined(__SANITIZE_ADDRESS__)
  (void)bytes;
  (void)align;
  return false;  // the sanitizer build sees each block's life on its own
#else
  return bytes > 0 && bytes <= kMaxBytes && align <= kWideAlign;
#endif
}

std::byte* new_slab() { return static_cast<std::byte*>(::operator new(kSlabBytes, std::align_val_t{kWideAlign})); }

void* cut(std::size_t c) {
  const std::size_t size = c * kAlign;
  const std::size_t step = size % kWideAlign == 0 ? kWideAlign : kAlign;
  auto aligned_next = [&] {
    const auto at = reinterpret_cast<std::uintptr_t>(cut_next);
    return cut_next + ((step - at % step) % step);
  };
  if (!cut_next || static_cast<std::size_t>(cut_end - aligned_next()) < size) {
    std::byte* slab = new_slab();
    *reinterpret_cast<void**>(slab) = last_slab;
    last_slab = slab;
    slab_bytes += kSlabBytes;
    cut_next = slab + kWideAlign;
    cut_end = slab + kSlabBytes;
  }
  std::byte* block = aligned_next();
  cut_next = block + size;
  return block;
}

}  // namespace

void* take(std::size_t bytes, std::size_t align) {
  if (!kept(bytes, align)) return ::operator new(bytes, std::align_val_t{align});
  const std::size_t c = size_class(bytes, align);
  const std::lock_guard lock(guard);
  taken_bytes += c * kAlign;
  if (Free* block = free_lists[c]) {
    free_lists[c] = block->next;
    return block;
  }
  return cut(c);
}

void give(void* block, std::size_t bytes, std::size_t align) noexcept {
  if (!block) return;
  if (!kept(bytes, align)) {
    ::operator delete(block, std::align_val_t{align});
    return;
  }
  const std::size_t c = size_class(bytes, align);
  const std::lock_guard lock(guard);
  taken_bytes -= c * kAlign;
  auto* freed = static_cast<Free*>(block);
  freed->next = free_lists[c];
  free_lists[c] = freed;
}

std::size_t IdleBytes() {
  const std::lock_guard lock(guard);
  return slab_bytes - taken_bytes;
}

}  // namespace kept_blocks
