// Growing a reader's parallel arrays (a surface's vertex arrays, its index array) to a known size
// in one go: each grows once and no array is zero-filled before it is written over. A surface's
// arrays are grown with room left unwritten and the rows written where they go; other vectors take
// the new rows a block at a time through a small buffer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "engine/core/mesh/vertex_array.h"

namespace readers {

template <typename Vec, std::size_t N>
class GrowArrays {
 public:
  using T = typename Vec::value_type;
  // At most this many values a row.
  static constexpr std::size_t kMostComps = 4;
  // Rows written a block.
  static constexpr std::size_t kBlock = 256;
  // Whether the rows are written where they go.
  static constexpr bool kInPlace = std::is_same_v<typename Vec::allocator_type, vertex_array::Allocator<T>>;

  struct Array {
    Vec* values;
    std::size_t comps;  // values a row, 1 to kMostComps
  };

  // Keeps each array's first keep rows (zero-filled up to there where it is shorter) and makes
  // room for rows more in each, and for room rows in all where that is more.
  GrowArrays(const std::array<Array, N>& arrays, std::size_t keep, std::size_t rows, std::size_t room = 0)
      : arrays_(arrays), keep_(keep), rows_(rows) {
    for (const Array& a : arrays_) {
      a.values->resize(keep * a.comps);
      a.values->reserve(std::max(keep + rows, room) * a.comps);
    }
  }

  // fill(from, count, out) writes rows from to from + count - 1 of array a at out[a] onwards, row
  // after row; count is at most kBlock. The arrays take the rows in order.
  template <typename Rows>
  void Fill(const Rows& fill) {
    T* out[N];
    if constexpr (kInPlace) {
      for (std::size_t a = 0; a < N; ++a) GrowUnwritten(*arrays_[a].values, rows_ * arrays_[a].comps);
      for (std::size_t from = 0; from < rows_; from += kBlock) {
        for (std::size_t a = 0; a < N; ++a) out[a] = arrays_[a].values->data() + (keep_ + from) * arrays_[a].comps;
        fill(from, std::min(kBlock, rows_ - from), static_cast<T* const*>(out));
      }
    } else {
      for (std::size_t a = 0; a < N; ++a) out[a] = block_[a].data();
      for (std::size_t from = 0; from < rows_; from += kBlock) {
        const std::size_t count = std::min(kBlock, rows_ - from);
        fill(from, count, static_cast<T* const*>(out));
        for (std::size_t a = 0; a < N; ++a)
          arrays_[a].values->insert(arrays_[a].values->end(), out[a], out[a] + count * arrays_[a].comps);
      }
    }
  }

 private:
  struct NoBlock {};
  std::array<Array, N> arrays_;
  std::size_t keep_, rows_;
  [[no_unique_address]] std::conditional_t<kInPlace, NoBlock, std::array<std::array<T, kBlock * kMostComps>, N>> block_;
};

}  // namespace readers
