// The list every handle mirror is kept in: one block of elements with room at both ends, taken
// from the handle pools, and no block at all while the list has never held anything. Most handles'
// own lists (an entity's children, a mesh's surfaces and bones) stay empty or hold a few elements,
// so a handle made costs no list memory until its lists are used. Taking an element off either end
// costs the same however long the list is (the large registry mirrors lose their oldest element
// first when a program frees in making order); an element taken from the middle moves the shorter
// side, as a double-ended queue does.
//
// A list of handles also takes out one given handle, or says whether it holds one, in constant time
// however long it is (a free takes a handle out of every mirror it stands in): a long list keeps an
// index of where each handle stands, and such a removal leaves a hole that the list's next read by
// position closes up, or the list itself once the holes outnumber the elements. Every reader sees
// the elements in order and no hole; a free of n handles in any order costs O(n) in all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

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
  PooledList(const PooledList& other) {
    const PooledList& from = other.settled();
    copy_in(from.first_, from.last_);
  }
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

  // A reader may write through what a non-const accessor gives, so the index is made again after.
  iterator begin() noexcept { return written().first_; }
  iterator end() noexcept { return written().last_; }
  const_iterator begin() const noexcept { return settled().first_; }
  const_iterator end() const noexcept { return settled().last_; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

  // No hole stands at either end, so a list with holes is never empty.
  bool empty() const noexcept { return first_ == last_; }
  size_type size() const noexcept { return static_cast<size_type>(last_ - first_) - holes(); }
  // Elements the block holds; 0 while no block was ever taken.
  size_type capacity() const noexcept { return static_cast<size_type>(end_ - block_); }

  T& operator[](size_type i) { return written().first_[i]; }
  const T& operator[](size_type i) const { return settled().first_[i]; }
  T& at(size_type i) {
    if (i >= size()) throw std::out_of_range("PooledList::at");
    return written().first_[i];
  }
  const T& at(size_type i) const {
    if (i >= size()) throw std::out_of_range("PooledList::at");
    return settled().first_[i];
  }
  T& front() { return *written().first_; }
  const T& front() const { return *first_; }
  T& back() { return written().last_[-1]; }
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
    noted(last_);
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
    noted(first_ - 1);
    return *--first_;
  }
  // An element leaving is destroyed only once the list is whole again, so that whatever its
  // destruction sets off finds the list in order.
  void pop_back() {
    forget(last_ - 1);
    T gone(std::move(last_[-1]));
    (--last_)->~T();
    trim_holes();
  }
  void pop_front() {
    forget(first_);
    T gone(std::move(*first_));
    (first_++)->~T();
    trim_holes();
  }

  iterator insert(const_iterator pos, const T& value) { return emplace(pos, value); }
  iterator insert(const_iterator pos, T&& value) { return emplace(pos, std::move(value)); }
  template <typename... Args>
  iterator emplace(const_iterator pos, Args&&... args) {
    // pos came from a read, which closed the holes up.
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
    // The shorter side moves, into the room at its end; the places of what moved follow it.
    if (i < n - i && first_ != block_) {
      ::new (static_cast<void*>(first_ - 1)) T(std::move(*first_));
      --first_;
      std::move(first_ + 2, first_ + 1 + i, first_ + 1);
      first_[i] = std::move(made);
      placed_anew(first_, first_ + i, 1);
      noted(first_ + i);
      return first_ + i;
    }
    if (last_ == end_) make_room(false);
    ::new (static_cast<void*>(last_)) T(std::move(last_[-1]));
    ++last_;
    std::move_backward(first_ + i, last_ - 2, last_ - 1);
    first_[i] = std::move(made);
    placed_anew(first_ + i + 1, last_, -1);
    noted(first_ + i);
    return first_ + i;
  }

  // Puts value after the last element that `stays_before` accepts (those it accepts come first;
  // at the front when it accepts none), looking from the back and passing over holes as they
  // stand: near the back it costs the elements passed over, however long the list is, where a
  // read by position would first close every hole up. A place further in is found by halves once
  // the holes are closed up, as insert at a read place would. The element it would follow and the
  // one it would precede (null at either end) are shown to `wanted` first, which may refuse the
  // insertion; gives whether it was made.
  template <typename StaysBefore, typename Wanted>
  bool insert_from_back(T value, StaysBefore stays_before, Wanted wanted) {
    // Room first, as making it may move the elements and close the holes up.
    if (last_ == end_) make_room(false);
    T* at = last_;  // the value goes into this place, or before what stands there
    const T* after = nullptr;
    for (size_type passed = 0; at != first_; at--) {
      T* prev = at - 1;
      if (is_hole(prev)) continue;
      if (stays_before(std::as_const(*prev))) break;
      if (++passed > kIndexedFrom) {
        settled();
        T* pos = std::partition_point(first_, last_, [&](const T& x) { return stays_before(x); });
        if (!wanted(pos != first_ ? pos - 1 : nullptr, pos != last_ ? pos : nullptr)) return false;
        emplace(pos, std::move(value));
        return true;
      }
      after = prev;
    }
    const T* before = at != first_ ? at - 1 : nullptr;
    if (!wanted(before, after)) return false;
    if (at == last_) {
      emplace_back(std::move(value));
    } else if (is_hole(at)) {
      // A hole right after the element it follows takes the value without moving anything.
      index_->hole[at - block_] = false;
      --index_->holes;
      *at = std::move(value);
      noted(at);
    } else if (at == first_) {
      emplace_front(std::move(value));
    } else {
      // What stands from there on, holes and all, moves one place back; the last is never a hole.
      ::new (static_cast<void*>(last_)) T(std::move(last_[-1]));
      std::move_backward(at, last_ - 1, last_);
      if (holes())
        for (T* p = last_; p != at; --p) index_->hole[p - block_] = index_->hole[p - 1 - block_];
      if (holes()) index_->hole[at - block_] = false;
      ++last_;
      *at = std::move(value);
      placed_anew(at + 1, last_, -1);
      noted(at);
    }
    return true;
  }

  iterator erase(const_iterator pos) {
    const size_type i = static_cast<size_type>(pos - first_);
    // The erased element is taken out first and destroyed once the list is whole again.
    T gone(std::move(first_[i]));
    moved();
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
    moved();
    close_gap(i, k);
    return first_ + i;
  }

  // Removes every element the predicate accepts, keeping the order of the rest; returns how many
  // there were. The removed ones are destroyed once the list is whole again.
  template <typename Pred>
  size_type erase_if(Pred pred) {
    settled();
    iterator kept = std::find_if(first_, last_, pred);
    if (kept == last_) return 0;
    moved();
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
    settled();
    if (index_) {
      index_->places.clear();
      moved();
    }
    while (first_ != last_) pop_front();
    first_ = last_ = block_;
    if (index_) *index_ = Index{};
  }

  void swap(PooledList& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(first_, other.first_);
    std::swap(last_, other.last_);
    std::swap(end_, other.end_);
    std::swap(index_, other.index_);
  }

  // Whether an element points where p does, and taking one such out (the first, as erase would;
  // true when there was one), in constant time for a handle standing in the list once, and in
  // time of the number of its entries for one standing there more often.
  bool holds_pointer(const void* p) const {
    if (const Index* index = index_for(p)) return index->places.contains(p);
    return find_pointer(p) != last_;
  }
  bool erase_pointer(const void* p) {
    if (Index* index = index_for(p)) {
      const auto [from, to] = index->places.equal_range(p);
      if (from == to) return false;
      const auto place = std::min_element(from, to, [](const auto& a, const auto& b) { return a.second < b.second; });
      T* at = block_ + place->second;
      if (at >= first_ && at < last_ && pointer_of(*at) == p) {
        index->places.erase(place);
        open_hole(at);
        return true;
      }
      moved();  // a place gone wrong: the search below finds it, and the next look-up the places
    }
    T* at = find_pointer(p);
    if (at == last_) return false;
    erase(at);
    return true;
  }
  // Takes out every element pointing where p does; how many there were.
  size_type erase_pointers(const void* p) {
    if (!index_for(p)) return erase_if([p](const T& x) { return pointer_of(x) == p; });
    size_type taken = 0;
    while (erase_pointer(p)) ++taken;
    return taken;
  }

  friend bool operator==(const PooledList& a, const PooledList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  // A list this long or longer keeps its index once a handle is looked for in it.
  static constexpr size_type kIndexedFrom = 32;

  // Where each handle stands (the offset in the block of each of its entries), the holes left by
  // erase_pointer, and whether the places are known: every change that moves elements, and every
  // non-const access (which may write an element), makes them unknown until the next look-up
  // finds them again.
  struct Index {
    std::unordered_multimap<const void*, size_type> places;
    std::vector<bool> hole;  // by offset in the block, while any hole is open
    size_type holes = 0;
    bool known = false;
  };

  static const void* pointer_of(const T& x) {
    if constexpr (requires { x.get(); })
      return static_cast<const void*>(x.get());
    else
      return static_cast<const void*>(&x);
  }

  size_type holes() const noexcept { return index_ ? index_->holes : 0; }
  bool is_hole(const T* at) const noexcept { return holes() && index_->hole[at - block_]; }

  T* find_pointer(const void* p) const {
    const PooledList& self = settled();
    return std::find_if(self.first_, self.last_, [p](const T& x) { return pointer_of(x) == p; });
  }

  // The index for a look-up of p, made when the list is long enough; null when the look-up searches.
  Index* index_for(const void* p) const {
    if (!p || size() < kIndexedFrom) return nullptr;
    if (!index_) index_ = std::make_unique<Index>();
    Index& index = *index_;
    if (!index.known) {
      settled();
      index.places.clear();
      index.known = true;
      for (T* at = first_; at != last_; ++at) noted(at);
    }
    return &index;
  }

  // A new element at `at` joins the index of places while the places are known.
  void noted(const T* at) const {
    if (!index_ || !index_->known) return;
    const void* p = pointer_of(*at);
    if (!p) return;
    index_->places.emplace(p, static_cast<size_type>(at - block_));
  }
  // The entry of p at offset `was` in the block now stands at `now`.
  void replace_place(const void* p, size_type was, size_type now) const {
    const auto [from, to] = index_->places.equal_range(p);
    for (auto it = from; it != to; ++it)
      if (it->second == was) {
        it->second = now;
        return;
      }
  }
  // The elements from `from` to `to` moved here from `shift` places further on.
  void placed_anew(const T* from, const T* to, std::ptrdiff_t shift) {
    if (!index_ || !index_->known) return;
    for (const T* at = from; at != to; ++at)
      if (const void* p = pointer_of(*at)) {
        const auto now = static_cast<size_type>(at - block_);
        replace_place(p, static_cast<size_type>(static_cast<std::ptrdiff_t>(now) + shift), now);
      }
  }
  void forget(const T* at) {
    if (!index_ || !index_->known) return;
    const void* p = pointer_of(*at);
    const auto [from, to] = index_->places.equal_range(p);
    for (auto it = from; it != to; ++it)
      if (it->second == static_cast<size_type>(at - block_)) {
        index_->places.erase(it);
        return;
      }
  }
  void moved() noexcept {
    if (index_) index_->known = false;
  }
  PooledList& written() noexcept {
    settled();
    moved();
    return *this;
  }

  // The element at `at` leaves now and its place stays empty until the holes are closed up.
  void open_hole(T* at) {
    Index& index = *index_;
    index.hole.resize(capacity());
    index.hole[at - block_] = true;
    ++index.holes;
    {
      T gone(std::move(*at));
      trim_holes();
      if (index.holes > size()) settled();
    }
  }
  // No hole is left at either end.
  void trim_holes() noexcept {
    if (!holes()) return;
    Index& index = *index_;
    while (first_ != last_ && index.hole[last_ - 1 - block_]) {
      index.hole[last_ - 1 - block_] = false;
      --index.holes;
      (--last_)->~T();
    }
    while (first_ != last_ && index.hole[first_ - block_]) {
      index.hole[first_ - block_] = false;
      --index.holes;
      (first_++)->~T();
    }
  }
  // Closes every hole up, in order, the places of the elements that move following them.
  const PooledList& settled() const noexcept {
    if (!holes()) return *this;
    Index& index = *index_;
    T* to = first_;
    for (T* from = first_; from != last_; ++from) {
      if (index.hole[from - block_]) {
        index.hole[from - block_] = false;
        continue;
      }
      if (to != from) {
        *to = std::move(*from);
        if (index.known)
          if (const void* p = pointer_of(*to))
            replace_place(p, static_cast<size_type>(from - block_), static_cast<size_type>(to - block_));
      }
      ++to;
    }
    destroy(to, last_);
    last_ = to;
    index.holes = 0;
    return *this;
  }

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
    index_.reset();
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
    index_ = std::move(other.index_);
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
    // Closing the holes up moves the elements towards the front, the places following them: the
    // room it leaves at the back takes the new element without moving them again.
    // Room that few holes leave is taken up again at once: the block then moves or grows as it
    // would without them, so that a list losing and gaining one element a time does not close
    // every hole up at each gain.
    const bool had_holes = holes() > 0;
    settled();
    if (had_holes && !at_front && static_cast<size_type>(end_ - last_) * 4 >= size()) return;
    moved();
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

  // Closing the holes up is a read's work, so a const read changes these.
  mutable T* block_ = nullptr;
  mutable T* first_ = nullptr;
  mutable T* last_ = nullptr;
  mutable T* end_ = nullptr;
  mutable std::unique_ptr<Index> index_;
};
