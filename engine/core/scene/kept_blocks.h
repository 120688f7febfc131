// Memory for the core's objects that programs make and free in crowds: entities, surfaces,
// brushes and the small vertex arrays of their surfaces. A freed block is kept for the next block
// of its size, and never given back to the system: the memory held is what the most objects alive
// at once took. The C library's allocator gives the top of its heap back as soon as a crowd of
// objects is freed, so the next crowd touched fresh pages again, a page fault every four pivots:
// 64,000 pivots made and freed again cost 8.5 us each a round against 0.45 us at 1,000, and with
// kept blocks 0.5 us, without a page fault (bench/fresh_memory_bench.cpp, warm rounds). New
// blocks are cut from slabs as they are asked for, so a first round touches only the pages its
// objects take.
#pragma once

#include <cstddef>

namespace kept_blocks {

// Blocks of at most this many bytes are kept; larger requests go to the heap.
inline constexpr std::size_t kMaxBytes = 2048;
// The alignment of every block; blocks of a multiple of kWideAlign bytes are aligned to that.
inline constexpr std::size_t kAlign = 16;
inline constexpr std::size_t kWideAlign = 64;

// A block of bytes (aligned to align, kAlign or kWideAlign); give it back with the same figures.
// Safe on any thread.
void* take(std::size_t bytes, std::size_t align = kAlign);
void give(void* block, std::size_t bytes, std::size_t align = kAlign) noexcept;
// The bytes of the slabs that no taken block holds (freed blocks kept, the uncut rest): memory the
// heap counts as in use that no object holds.
std::size_t IdleBytes();

}  // namespace kept_blocks
