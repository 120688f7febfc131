// The arrays a surface keeps a value (or a few) a vertex in: positions, normals, texture
// coordinates, colours, weights and bone numbers; and its triangles' corners. They are vectors as
// any other, zero-filled when they grow as any other; and a reader that writes every new value
// itself can grow one without that fill first (GrowUnwritten), so that the array's memory is
// written once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/scene/kept_blocks.h"
#include "engine/core/scene/shared_array.h"

namespace vertex_array {

// The value of an element that is made and left unwritten.
struct Unwritten {
  // Only so that the vector's code for inserting in the middle compiles; an insert at the end, the
  // only one GrowUnwritten makes, never assigns it.
  template <class T>
  operator T() const {
    return T{};
  }
};

template <class T>
struct Allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Allocator<U>;
  };
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}
  // A surface's small arrays come and go with it: their memory is kept as the surface's is.
  T* allocate(std::size_t n) {
    if (n > kept_blocks::kMaxBytes / sizeof(T)) return std::allocator<T>::allocate(n);
    return static_cast<T*>(kept_blocks::take(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n > kept_blocks::kMaxBytes / sizeof(T))
      std::allocator<T>::deallocate(p, n);
    else
      kept_blocks::give(p, n * sizeof(T));
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  void construct(U*, Unwritten) noexcept {}
};

// A vertex array holds the same values as any other vector of them when its elements are equal.
template <class T, class B>
  requires(!std::is_same_v<B, Allocator<T>>)
bool operator==(const std::vector<T, Allocator<T>>& a, const std::vector<T, B>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// count unwritten values, as an insert takes them.
class Unwrittens {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Unwritten;
  using difference_type = std::ptrdiff_t;
  using pointer = const Unwritten*;
  using reference = Unwritten;

  Unwrittens() = default;
  explicit Unwrittens(std::size_t at) : at_(at) {}
  Unwritten operator*() const { return {}; }
  Unwrittens& operator++() {
    ++at_;
    return *this;
  }
  Unwrittens operator++(int) {
    Unwrittens was = *this;
    ++at_;
    return was;
  }
  friend bool operator==(const Unwrittens&, const Unwrittens&) = default;
  friend difference_type operator-(const Unwrittens& a, const Unwrittens& b) {
    return difference_type(a.at_) - difference_type(b.at_);
  }

 private:
  std::size_t at_ = 0;
};

}  // namespace vertex_array

using VertexArray = std::vector<float, vertex_array::Allocator<float>>;
// A vertex's bones and their weights: a copy of a skinned mesh shares them with its source, each
// copy posing only its own positions.
using BoneArray = SharedArray<int>;
using WeightArray = SharedArray<float>;
using IndexArray = std::vector<std::uint16_t, vertex_array::Allocator<std::uint16_t>>;

// Grows the array by count values that hold nothing yet: the caller writes every one of them
// before anything reads it. Gives where the first of them is.
template <class T>
T* GrowUnwritten(std::vector<T, vertex_array::Allocator<T>>& array, std::size_t count) {
  const std::size_t at = array.size();
  array.insert(array.end(), vertex_array::Unwrittens(0), vertex_array::Unwrittens(count));
  return array.data() + at;
}
