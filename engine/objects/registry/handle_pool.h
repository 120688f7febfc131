// Handle blocks (a handle with its reference counts) come from pools of blocks of one size: a freed
// block is kept for the next handle of its size, so making and freeing many handles asks the heap
// for memory once, in slabs, and does not give it back (the pools hold what the most handles
// alive at once took). Handles are made and freed on the program's thread only.
//
// Why they stay: with std::make_shared and the standard allocator in their place (everything else
// as it is), a make-and-free round of 100,000 pivot handles took 43% more processor time, of
// 100,000 cubes 26% and of 100,000 brushes 18% (the median of eight runs of each build, the two
// builds run by turns on the same machine).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace handle_pool {

// The blocks of one size and alignment.
template <std::size_t Size, std::size_t Align>
class Blocks {
 public:
  static void* take() {
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(kSize);  // the sanitizer build sees each block's life on its own
#endif
    Free*& head = free_head();
    if (!head) refill();
    Free* block = head;
    head = block->next;
    return block;
  }
  static void give(void* p) {
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(p);
    return;
#endif
    Free*& head = free_head();
    auto* block = static_cast<Free*>(p);
    block->next = head;
    head = block;
  }

 private:
  struct Free {
    Free* next;
  };
  static constexpr std::size_t kAlign = Align > alignof(Free) ? Align : alignof(Free);
  static_assert(kAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "a slab's blocks keep the heap's alignment");
  static constexpr std::size_t kSize = ((Size > sizeof(Free) ? Size : sizeof(Free)) + kAlign - 1) & ~(kAlign - 1);
  static constexpr std::size_t kPerSlab = 256;

  static Free*& free_head() {
    static Free* head = nullptr;
    return head;
  }
  // The slabs stay reachable for as long as the program runs.
  static std::vector<std::unique_ptr<std::byte[]>>& slabs() {
    static auto* kept = new std::vector<std::unique_ptr<std::byte[]>>;
    return *kept;
  }
  // A pool that has grown past a few slabs takes whole large pages from then on: a program with
  // many handles then reads them with few misses of the address cache.
  static void refill() {
#if defined(__linux__)
    if (slabs().size() >= kSmallSlabs) {
      if (void* page = std::aligned_alloc(kLargePage, kLargePage)) {
        madvise(page, kLargePage, MADV_HUGEPAGE);
        large_pages().push_back(page);
        auto* base = static_cast<std::byte*>(page);
        for (std::size_t i = kLargePage / kSize; i-- > 0;) give(base + i * kSize);
        return;
      }
    }
#endif
    auto slab = std::make_unique_for_overwrite<std::byte[]>(kSize * kPerSlab);
    std::byte* base = slab.get();
    slabs().push_back(std::move(slab));
    for (std::size_t i = kPerSlab; i-- > 0;) give(base + i * kSize);
  }
  static constexpr std::size_t kSmallSlabs = 8;
  static constexpr std::size_t kLargePage = std::size_t{2} << 20;
  static_assert(kSize <= kLargePage);
  static std::vector<void*>& large_pages() {
    static auto* kept = new std::vector<void*>;
    return *kept;
  }
};

// An allocator of single blocks from the pools, for std::allocate_shared.
template <typename T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <typename U>
  Allocator(const Allocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n != 1) return std::allocator<T>().allocate(n);
    return static_cast<T*>(Blocks<sizeof(T), alignof(T)>::take());
  }
  void deallocate(T* p, std::size_t n) {
    if (n != 1) {
      std::allocator<T>().deallocate(p, n);
      return;
    }
    Blocks<sizeof(T), alignof(T)>::give(p);
  }
  template <typename U>
  bool operator==(const Allocator<U>&) const {
    return true;
  }
};

// An allocator for the handle lists: a list's block grows by doubling from the smallest size, so
// blocks of up to kMaxPooled bytes come from the pools, in four sizes; larger requests go to the
// heap.
template <typename T>
struct ListAllocator {
  using value_type = T;
  static constexpr std::size_t kMaxPooled = 512;
  ListAllocator() = default;
  template <typename U>
  ListAllocator(const ListAllocator<U>&) {}
  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes > kMaxPooled || alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) return std::allocator<T>().allocate(n);
    return static_cast<T*>(dispatch(bytes, [](auto blocks) { return decltype(blocks)::take(); }));
  }
  void deallocate(T* p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes > kMaxPooled || alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      std::allocator<T>().deallocate(p, n);
      return;
    }
    dispatch(bytes, [p](auto blocks) {
      decltype(blocks)::give(p);
      return static_cast<void*>(nullptr);
    });
  }
  template <typename U>
  bool operator==(const ListAllocator<U>&) const {
    return true;
  }

 private:
  static constexpr std::size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  // The pool of the smallest of the four sizes that holds the request.
  template <typename F>
  static void* dispatch(std::size_t bytes, F f) {
    if (bytes <= 64) return f(Blocks<64, kAlign>{});
    if (bytes <= 128) return f(Blocks<128, kAlign>{});
    if (bytes <= 256) return f(Blocks<256, kAlign>{});
    return f(Blocks<kMaxPooled, kAlign>{});
  }
};

}  // namespace handle_pool

// A new handle in a pooled block, as std::make_shared would make it.
template <typename T>
std::shared_ptr<T> make_handle() {
  return std::allocate_shared<T>(handle_pool::Allocator<T>{});
}
