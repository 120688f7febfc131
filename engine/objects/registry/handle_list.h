// The list every handle mirror is kept in: one block of elements with room at both ends, taken
// from the handle pools, and no block at all while the list has never held anything. Most handles'
// own lists (an entity's children, a mesh's surfaces and bones) stay empty or hold a few elements,
// so a handle made costs no list memory until its lists are used. Taking an element off either end
// costs the same however long the list is (the large registry mirrors lose their oldest element
// first when a program frees in making order); an element taken from the middle moves the shorter
// side, as a double-ended queue does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/objects/registry/handle_pool.h"

template <typename T>
class PooledList {
  static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_copy_constructible_v<T>,
                "elements are moved between blocks and copied in without a failure to undo");

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  PooledList() = default;
  PooledList(std::initializer_list<T> items) { copy_in(items.begin(), items.end()); }
  PooledList(const PooledList& other) { copy_in(other.begin(), other.end()); }
  PooledList(PooledList&& other) noexcept { steal(other); }
  PooledList& operator=(const PooledList& other) {
    if (this != &other) {
      PooledList copy(other);
      swap(copy);
    }
    return *this;
  }
  PooledList& operator=(PooledList&& other) noexcept {
    if (this != &other) {
      PooledList gone(std::move(other));
      swap(gone);
    }
    return *this;
  }
  PooledList& operator=(std::initializer_list<T> items) {
    PooledList copy(items);
    swap(copy);
    return *this;
  }
  ~PooledList() { release(); }

  iterator begin() noexcept { return first_; }
  iterator end() noexcept { return last_; }
  const_iterator begin() const noexcept { return first_; }
  const_iterator end() const noexcept { return last_; }
  const_iterator cbegin() const noexcept { return first_; }
  const_iterator cend() const noexcept { return last_; }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

  bool empty() const noexcept { return first_ == last_; }
  size_type size() const noexcept { return static_cast<size_type>(last_ - first_); }
  // Elements the block holds; 0 while no block was ever taken.
  size_type capacity() const noexcept { return static_cast<size_type>(end_ - block_); }

  T& operator[](size_type i) { return first_[i]; }
  const T& operator[](size_type i) const { return first_[i]; }
  T& at(size_type i) {
    if (i >= size()) throw std::out_of_range("PooledList::at");
    return first_[i];
  }
  const T& at(size_type i) const {
    if (i >= size()) throw std::out_of_range("PooledList::at");
    return first_[i];
  }
  T& front() { return *first_; }
  const T& front() const { return *first_; }
  T& back() { return last_[-1]; }
  const T& back() const { return last_[-1]; }

  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (last_ == end_) {
      // The value is made before the elements move: it may be a copy of one of them.
      T made(std::forward<Args>(args)...);
      make_room(false);
      ::new (static_cast<void*>(last_)) T(std::move(made));
    } else {
      ::new (static_cast<void*>(last_)) T(std::forward<Args>(args)...);
    }
    return *last_++;
  }
  void push_front(const T& value) { emplace_front(value); }
  void push_front(T&& value) { emplace_front(std::move(value)); }
  template <typename... Args>
  T& emplace_front(Args&&... args) {
    if (first_ == block_) {
      T made(std::forward<Args>(args)...);
      make_room(true);
      ::new (static_cast<void*>(first_ - 1)) T(std::move(made));
    } else {
      ::new (static_cast<void*>(first_ - 1)) T(std::forward<Args>(args)...);
    }
    return *--first_;
  }
  // An element leaving is destroyed only once the list is whole again, so that whatever its
  // destruction sets off finds the list in order.
  void pop_back() {
    T gone(std::move(last_[-1]));
    (--last_)->~T();
  }
  void pop_front() {
    T gone(std::move(*first_));
    (first_++)->~T();
  }

  iterator insert(const_iterator pos, const T& value) { return emplace(pos, value); }
  iterator insert(const_iterator pos, T&& value) { return emplace(pos, std::move(value)); }
  template <typename... Args>
  iterator emplace(const_iterator pos, Args&&... args) {
    const size_type i = static_cast<size_type>(pos - first_);
    const size_type n = size();
    if (i == n) {
      emplace_back(std::forward<Args>(args)...);
      return last_ - 1;
    }
    if (i == 0) {
      emplace_front(std::forward<Args>(args)...);
      return first_;
    }
    T made(std::forward<Args>(args)...);
    // The shorter side moves, into the room at its end.
    if (i < n - i && first_ != block_) {
      ::new (static_cast<void*>(first_ - 1)) T(std::move(*first_));
      --first_;
      std::move(first_ + 2, first_ + 1 + i, first_ + 1);
      first_[i] = std::move(made);
      return first_ + i;
    }
    if (last_ == end_) make_room(false);
    ::new (static_cast<void*>(last_)) T(std::move(last_[-1]));
    ++last_;
    std::move_backward(first_ + i, last_ - 2, last_ - 1);
    first_[i] = std::move(made);
    return first_ + i;
  }

  iterator erase(const_iterator pos) {
    const size_type i = static_cast<size_type>(pos - first_);
    // The erased element is taken out first and destroyed once the list is whole again.
    T gone(std::move(first_[i]));
    close_gap(i, 1);
    return first_ + i;
  }
  iterator erase(const_iterator from, const_iterator to) {
    const size_type i = static_cast<size_type>(from - first_);
    const size_type k = static_cast<size_type>(to - from);
    if (k == 0) return first_ + i;
    PooledList gone;
    gone.take_block(k);
    for (iterator p = first_ + i; p != first_ + i + k; ++p) gone.emplace_back(std::move(*p));
    close_gap(i, k);
    return first_ + i;
  }

  // Removes every element the predicate accepts, keeping the order of the rest; returns how many
  // there were. The removed ones are destroyed once the list is whole again.
  template <typename Pred>
  size_type erase_if(Pred pred) {
    iterator kept = std::find_if(first_, last_, pred);
    if (kept == last_) return 0;
    PooledList gone;
    for (iterator p = kept; p != last_; ++p) {
      if (pred(std::as_const(*p)))
        gone.emplace_back(std::move(*p));
      else
        *kept++ = std::move(*p);
    }
    destroy(kept, last_);
    last_ = kept;
    return gone.size();
  }

  // Destroys the elements first to last, each once the list no longer holds it, and keeps the
  // block for the next ones.
  void clear() noexcept {
    while (first_ != last_) pop_front();
    first_ = last_ = block_;
  }

  void swap(PooledList& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(first_, other.first_);
    std::swap(last_, other.last_);
    std::swap(end_, other.end_);
  }

  friend bool operator==(const PooledList& a, const PooledList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  using Allocator = handle_pool::ListAllocator<T>;
  // The first block fills the smallest pool size; each larger one doubles it.
  static constexpr size_type kFirstCapacity = 64 / sizeof(T) > 0 ? 64 / sizeof(T) : 1;

  static void destroy(T* from, T* to) noexcept {
    for (; from != to; ++from) from->~T();
  }

  // Closes the k moved-from places from index i by moving the shorter side over them.
  void close_gap(size_type i, size_type k) noexcept {
    const size_type after = size() - i - k;
    if (i < after) {
      std::move_backward(first_, first_ + i, first_ + i + k);
      destroy(first_, first_ + k);
      first_ += k;
    } else {
      std::move(first_ + i + k, last_, first_ + i);
      destroy(last_ - k, last_);
      last_ -= k;
    }
  }

  static size_type capacity_for(size_type n) {
    size_type c = kFirstCapacity;
    while (c < n) c *= 2;
    return c;
  }

  // An empty list takes a block of at least n elements.
  void take_block(size_type n) {
    if (n == 0) return;
    const size_type c = capacity_for(n);
    block_ = first_ = last_ = Allocator().allocate(c);
    end_ = block_ + c;
  }

  void release() noexcept {
    if (!block_) return;
    destroy(first_, last_);
    Allocator().deallocate(block_, capacity());
    block_ = first_ = last_ = end_ = nullptr;
  }

  void steal(PooledList& other) noexcept {
    block_ = std::exchange(other.block_, nullptr);
    first_ = std::exchange(other.first_, nullptr);
    last_ = std::exchange(other.last_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
  }

  template <typename It>
  void copy_in(It from, It to) {
    take_block(static_cast<size_type>(std::distance(from, to)));
    for (; from != to; ++from) ::new (static_cast<void*>(last_++)) T(*from);
  }

  // Room for one more element at the front or the back: the elements move to the far end of the
  // block when they fill at most half of it, or to a block twice as large, all the new room on
  // the side that needs it. Either way the cost is paid for by the elements added since the last
  // such move.
  void make_room(bool at_front) {
    const size_type n = size();
    const size_type cap = capacity();
    if (cap > 0 && n <= cap / 2) {
      if (at_front) {
        T* to = end_;
        for (T* from = last_; from != first_;) {
          --from;
          --to;
          ::new (static_cast<void*>(to)) T(std::move(*from));
          from->~T();
        }
        first_ = to;
        last_ = end_;
      } else {
        T* to = block_;
        for (T* from = first_; from != last_; ++from, ++to) {
          ::new (static_cast<void*>(to)) T(std::move(*from));
          from->~T();
        }
        first_ = block_;
        last_ = to;
      }
      return;
    }
    const size_type grown = cap == 0 ? kFirstCapacity : cap * 2;
    T* block = Allocator().allocate(grown);
    T* to = at_front ? block + (grown - n) : block;
    T* const start = to;
    for (T* from = first_; from != last_; ++from, ++to) {
      ::new (static_cast<void*>(to)) T(std::move(*from));
      from->~T();
    }
    if (block_) Allocator().deallocate(block_, cap);
    block_ = block;
    end_ = block + grown;
    first_ = start;
    last_ = to;
  }

  T* block_ = nullptr;
  T* first_ = nullptr;
  T* last_ = nullptr;
  T* end_ = nullptr;
};
