// What the accessors share: id tables of statics, indexes of members, and the cursor walk, append and
// remove steps over registries and member lists (vectors of object pointers in insertion order).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "engine/core/scene/entity_registry.h"

namespace accessors {

// A static of a class: its (class code, var id) and its address.
template <typename T>
struct Static {
  int code, var;
  T* address;
};

template <typename T, std::size_t N>
T* static_at(const Static<T> (&table)[N], int code, int var) {
  for (const Static<T>& s : table)
    if (s.code == code && s.var == var) return s.address;
  return nullptr;
}

// The members of one C++ type M among a class's numbered members, indexed by field id: slot id
// holds the member of that id when it is of type M, null otherwise. Ids outside the slots have no
// member either.
template <typename C, typename M, std::size_t Size>
struct MemberIndex {
  using Object = C;
  using Value = M;
  std::array<M C::*, Size> slots{};

  constexpr M C::*operator[](int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < Size ? slots[static_cast<std::size_t>(id)] : nullptr;
  }
  template <typename F, typename B>
  constexpr void place(int id, F B::*member) {
    if constexpr (std::is_same_v<F, M>) slots[static_cast<std::size_t>(id)] = member;
  }
};

// The element at the caller's cursor, which then moves on by one. At or past the end the last
// element comes back (null for an empty list); a negative cursor reads nothing but still moves on.
template <typename List>
auto next_at(const List& list, int* cursor) -> typename List::value_type {
  if (!cursor) return nullptr;
  const int index = (*cursor)++;
  if (list.empty() || index < 0) return nullptr;
  if (static_cast<std::size_t>(index) >= list.size()) return list.back();
  return list[static_cast<std::size_t>(index)];
}

template <typename List, typename U>
void append(List& list, U* object) {
  if (object) list.push_back(object);
}

template <typename T, typename U>
void remove_all(std::vector<T*>& list, U* object) {
  if (object) std::erase(list, object);
}

template <typename T, typename U>
void remove_all(PlacedRegistry<T>& list, U* object) {
  if (object) list.remove(object);
}

inline int size_of(std::size_t n) { return static_cast<int>(n); }

}  // namespace accessors
