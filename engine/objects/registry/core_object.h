// The one road from a handle to its core object, for every handle kind. A handle outlives its
// core object (the program may hold it), and the freed object's address may already belong to
// something else, so the road gives the address only while the handle's object exists: null for
// Null, for a handle whose exists flag dropped, and for one whose address the free took away.
#pragma once

#include <memory>

template <typename H>
auto core_of(const H* h) -> decltype(h->instance) {
  if (!h) return nullptr;
  if constexpr (requires { h->exists; }) {
    if (!h->exists) return nullptr;
  }
  return h->instance;
}

template <typename H>
auto core_of(const std::shared_ptr<H>& h) -> decltype(core_of(h.get())) {
  return core_of(h.get());
}

// True while the handle's core object exists.
template <typename H>
bool alive(const std::shared_ptr<H>& h) {
  return core_of(h) != nullptr;
}
