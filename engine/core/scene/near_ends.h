// Finding and erasing one element of an ordered list by looking from both ends at once: what was
// added last or first, the usual case for registries, is found at once, and the order of the rest
// is kept.
#pragma once

#include <cstddef>
#include <iterator>

// The index of an element that same accepts, looked for from the front and the back in turn, or the
// list's size when there is none. Costs twice the distance of the nearer end.
template <typename List, typename Same>
std::size_t find_near_ends(const List& list, Same same) {
  const std::size_t n = list.size();
  for (std::size_t front = 0, back = n; front < back;) {
    if (same(list[front])) return front;
    ++front;
    if (front < back && same(list[back - 1])) return back - 1;
    --back;
  }
  return n;
}

// Erases the element find_near_ends finds; true when there was one.
template <typename List, typename Same>
bool erase_near_ends(List& list, Same same) {
  const std::size_t i = find_near_ends(list, same);
  if (i == list.size()) return false;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}
