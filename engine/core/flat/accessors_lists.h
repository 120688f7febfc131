// What the accessors share: id tables of statics and members, and the cursor walk, append and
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

// A member of a class by field id.
template <typename C, typename M>
struct Member {
  int id;
  M C::*member;
};

// A table of members indexed by field id: slot id holds the member the table's first row of that
// id names, null where no row has it. Ids outside the slots have no member either.
template <typename C, typename M, std::size_t Size>
struct MemberIndex {
  using Object = C;
  using Value = M;
  std::array<M C::*, Size> slots{};

  constexpr M C::*operator[](int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < Size ? slots[static_cast<std::size_t>(id)] : nullptr;
  }
};

// The member a table gives an id, found row by row as the table reads.
template <typename C, typename M, std::size_t N>
constexpr M C::*searched(const Member<C, M> (&table)[N], int id) {
  for (const Member<C, M>& m : table)
    if (m.id == id) return m.member;
  return nullptr;
}

template <typename C, typename M, std::size_t N>
constexpr std::size_t slots_for(const Member<C, M> (&table)[N]) {
  int highest = -1;
  for (const Member<C, M>& m : table) highest = std::max(highest, m.id);
  return static_cast<std::size_t>(highest + 1);
}

template <std::size_t Size, typename C, typename M, std::size_t N>
constexpr MemberIndex<C, M, Size> indexed(const Member<C, M> (&table)[N]) {
  MemberIndex<C, M, Size> index;
  for (const Member<C, M>& m : table) {
    if (m.id < 0) throw "a field id is never negative";  // stops the build
    if (!index.slots[static_cast<std::size_t>(m.id)]) index.slots[static_cast<std::size_t>(m.id)] = m.member;
  }
  return index;
}

// The index of a table of members, built when the program is compiled.
template <const auto& Table>
inline constexpr auto index_of = indexed<slots_for(Table)>(Table);

// True when the index gives every id, from below the lowest to past the highest slot, the member
// the table's own rows give it.
template <const auto& Table>
constexpr bool index_matches_table() {
  const int slots = static_cast<int>(slots_for(Table));
  for (int id = -2; id <= slots + 2; ++id)
    if (index_of<Table>[id] != searched(Table, id)) return false;
  return true;
}

template <const auto& Table>
using IndexOf = std::remove_cvref_t<decltype(index_of<Table>)>;

// The address of an object's member by field id: one bounds check and one load of the index.
template <const auto& Table>
typename IndexOf<Table>::Value* member_at(typename IndexOf<Table>::Object* object, int id) {
  const auto member = index_of<Table>[id];
  return object && member ? &(object->*member) : nullptr;
}

// The storage of a growable array member (null while it has never held an element).
template <const auto& Table>
auto* array_at(typename IndexOf<Table>::Object* object, int id) {
  auto* array = member_at<Table>(object, id);
  return array ? array->data() : nullptr;
}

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

inline void remove_all(EntityRegistry& list, Entity* object) {
  if (object) list.remove(object);
}

inline int size_of(std::size_t n) { return static_cast<int>(n); }

}  // namespace accessors
