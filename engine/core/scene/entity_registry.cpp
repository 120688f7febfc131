// PlacedRegistry: places kept by each object, holes left by removals and closed up lazily.
#include "engine/core/scene/entity_registry.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/motion/action.h"
#include "engine/core/motion/physics.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/entity.h"
#include "engine/core/special/terrain.h"

namespace {

std::uint64_t next_registry_id = 1;

// Below this many holes the list is not worth closing up on removal alone.
constexpr std::size_t kFewHoles = 32;

// The entry read last by index, of whichever registry read it (its index among the entries and its
// place among the items): one for all registries, so that an entity's own lists take no room for it.
struct LastRead {
  const void* list = nullptr;
  std::size_t index = 0, at = 0;
};
LastRead last_read;

}  // namespace

template <typename T>
void PlacedRegistry<T>::forget_last_read() const {
  if (last_read.list == this) last_read.list = nullptr;
}

template <typename T>
PlacedRegistry<T>::PlacedRegistry(RegistryPlace T::*place) : place_(place), id_(next_registry_id++) {}

// The earlier places of each doubled object, by registry id.
template <typename T>
using Doubled = std::unordered_map<const T*, std::vector<std::size_t>>;
// Never destroyed: the registries that are statics themselves forget theirs at the program's end.
template <typename T>
std::unordered_map<std::uint64_t, Doubled<T>>& doubled_by_registry() {
  static auto* const tables = new std::unordered_map<std::uint64_t, Doubled<T>>;
  return *tables;
}
template <typename T>
Doubled<T>* doubled_of(std::uint64_t id) {
  auto& tables = doubled_by_registry<T>();
  if (tables.empty()) return nullptr;
  const auto it = tables.find(id);
  return it == tables.end() ? nullptr : &it->second;
}

template <typename T>
std::vector<std::size_t>* PlacedRegistry<T>::more_of(const T* e) const {
  Doubled<T>* more = doubled_of<T>(id_);
  if (!more) return nullptr;
  const auto it = more->find(e);
  return it == more->end() ? nullptr : &it->second;
}

template <typename T>
void PlacedRegistry<T>::forget_doubled() {
  if (!doubled_by_registry<T>().empty()) doubled_by_registry<T>().erase(id_);
}

template <typename T>
void PlacedRegistry<T>::push_back(T* e) {
  RegistryPlace& p = e->*place_;
  const bool here = p.list == id_ && (!p.strayed || p.doubled) && p.index < items_.size() && items_[p.index] == e;
  if (here) {
    doubled_by_registry<T>()[id_][e].push_back(p.index);
    p.doubled = true;
  } else {
    p.doubled = false;
  }
  if (p.list != 0) p.strayed = true;  // already entered in this or another registry of the kind
  p.list = id_;
  p.index = items_.size();
  items_.push_back(e);
}

template <typename T>
void PlacedRegistry<T>::remove(T* e) {
  RegistryPlace& p = e->*place_;
  if (doubled_here(p)) {
    if (p.index >= items_.size() || items_[p.index] != e) return;
    std::vector<std::size_t> earlier;
    if (auto* more = more_of(e)) earlier.swap(*more);
    if (Doubled<T>* more = doubled_of<T>(id_)) more->erase(e);
    drop_at(p.index);
    for (std::size_t i : earlier) drop_at(i);
    p.strayed = p.doubled = false;  // every entry of it stood here
  } else if (p.strayed) {
    if (Doubled<T>* more = doubled_of<T>(id_)) more->erase(e);
    for (std::size_t i = head_; i < items_.size(); ++i)
      if (items_[i] == e) drop_at(i);
  } else if (p.list == id_ && p.index < items_.size() && items_[p.index] == e) {
    drop_at(p.index);
  } else {
    return;
  }
  if (p.list == id_) p.list = 0;  // a strayed entity stays marked: it may be listed elsewhere
  if (holes_ > kFewHoles && holes_ > size()) close_up();
}

template <typename T>
bool PlacedRegistry<T>::holds(const T* e) const {
  const RegistryPlace& p = e->*place_;
  if (p.strayed && !doubled_here(p))
    return std::find(items_.begin() + std::ptrdiff_t(head_), items_.end(), e) != items_.end();
  return p.list == id_ && p.index < items_.size() && items_[p.index] == e;
}

template <typename T>
std::size_t PlacedRegistry<T>::count(const T* e) const {
  const RegistryPlace& p = e->*place_;
  if (doubled_here(p)) {
    if (!holds(e)) return 0;
    const auto* more = more_of(e);
    return 1 + (more ? more->size() : 0);
  }
  if (p.strayed) return std::size_t(std::count(items_.begin() + std::ptrdiff_t(head_), items_.end(), e));
  return holds(e) ? 1 : 0;
}

template <typename T>
void PlacedRegistry<T>::renumber() {
  forget_last_read();
  Doubled<T>* const more = doubled_of<T>(id_);
  if (more)
    for (auto& entry : *more) entry.second.clear();
  for (std::size_t i = head_; i < items_.size(); ++i) {
    T* e = items_[i];
    RegistryPlace& p = e->*place_;
    if (p.list != id_) continue;
    // The walk is in order, so an entry met before this one already holds the place.
    if (doubled_here(p) && p.index < i && items_[p.index] == e && more) (*more)[e].push_back(p.index);
    p.index = i;
  }
}

template <typename T>
void PlacedRegistry<T>::drop_front_if(const T* e) {
  if (empty() || front() != e) return;
  // The first entry of a doubled object is the first of its earlier places.
  if (auto* more = more_of(e); more && !more->empty() && more->front() == head_) more->erase(more->begin());
  drop_at(head_);
}

template <typename T>
void PlacedRegistry<T>::drop_back_if(T* e) {
  if (empty() || back() != e) return;
  RegistryPlace& p = e->*place_;
  drop_at(items_.size() - 1);
  if (doubled_here(p)) {
    // Its last entry went: the one before it holds the place now.
    auto* more = more_of(e);
    if (more && !more->empty()) {
      p.index = more->back();
      more->pop_back();
      if (more->empty()) doubled_of<T>(id_)->erase(e);
      return;
    }
    if (Doubled<T>* more = doubled_of<T>(id_)) more->erase(e);
    p.list = 0;
    p.strayed = p.doubled = false;
    return;
  }
  if (!p.strayed && p.list == id_) p.list = 0;
}

template <typename T>
void PlacedRegistry<T>::drop_at(std::size_t i) {
  items_[i] = nullptr;
  ++holes_;
  if (last_read.list == this && i <= last_read.at) {
    if (i == last_read.at)
      last_read.list = nullptr;
    else
      --last_read.index;
  }
  while (!items_.empty() && !items_.back()) {
    items_.pop_back();
    --holes_;
  }
  if (items_.empty()) {
    head_ = holes_ = 0;
    forget_last_read();
    return;
  }
  if (last_read.list == this && last_read.at >= items_.size()) last_read.list = nullptr;
  skip_front_holes();
}

template <typename T>
void PlacedRegistry<T>::skip_front_holes() const {
  while (head_ < items_.size() && !items_[head_]) ++head_;
}

template <typename T>
void PlacedRegistry<T>::close_up() const {
  Doubled<T>* const more = doubled_of<T>(id_);
  if (more)
    for (auto& entry : *more) entry.second.clear();
  std::size_t to = 0;
  for (std::size_t from = head_; from < items_.size(); ++from) {
    T* e = items_[from];
    if (!e) continue;
    RegistryPlace& p = e->*place_;
    if (p.list == id_) {
      // The entries before `to` are already in their new places, so an earlier entry of a doubled
      // object stands at the place it was given.
      if (doubled_here(p) && p.index < to && items_[p.index] == e && more) (*more)[e].push_back(p.index);
      p.index = to;
    }
    items_[to++] = e;
  }
  items_.resize(to);
  head_ = holes_ = 0;
  forget_last_read();
}

// The entries may have been freed, so their places are left as they are: a place that names this
// registry is checked against the entry before it is trusted.
template <typename T>
void PlacedRegistry<T>::clear() {
  items_.clear();
  forget_doubled();
  head_ = holes_ = 0;
  forget_last_read();
}

template <typename T>
void PlacedRegistry<T>::swap(PlacedRegistry& other) {
  std::swap(id_, other.id_);
  items_.swap(other.items_);
  std::swap(head_, other.head_);
  std::swap(holes_, other.holes_);
  forget_last_read();
  other.forget_last_read();
}

template <typename T>
T* PlacedRegistry<T>::front() const {
  return items_[head_];
}

template <typename T>
T* PlacedRegistry<T>::operator[](std::size_t i) const {
  if (holes_ == head_) return items_[head_ + i];
  const std::size_t n = size();
  // Start from the nearest of the two ends and the entry read last, and step over the holes.
  LastRead from{this, 0, head_};
  if (n - 1 - i < i) from = {this, n - 1, items_.size() - 1};
  auto distance = [i](std::size_t index) { return index < i ? i - index : index - i; };
  if (last_read.list == this && distance(last_read.index) < distance(from.index)) from = last_read;
  while (from.index < i)
    if (items_[++from.at]) ++from.index;
  while (from.index > i)
    if (items_[--from.at]) --from.index;
  last_read = from;
  return items_[from.at];
}

template <typename T>
typename PlacedRegistry<T>::const_iterator PlacedRegistry<T>::begin() const {
  close_interior_holes();
  return items_.data() + head_;
}

template <typename T>
bool operator==(const PlacedRegistry<T>& a, const std::vector<T*>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

template class PlacedRegistry<Entity>;
template class PlacedRegistry<Brush>;
template class PlacedRegistry<Action>;
template class PlacedRegistry<Camera>;
template class PlacedRegistry<Texture>;
template class PlacedRegistry<Terrain>;
template class PlacedRegistry<Constraint>;
template class PlacedRegistry<RigidBody>;
template bool operator==(const PlacedRegistry<Entity>&, const std::vector<Entity*>&);
template bool operator==(const PlacedRegistry<Brush>&, const std::vector<Brush*>&);
template bool operator==(const PlacedRegistry<Action>&, const std::vector<Action*>&);
template bool operator==(const PlacedRegistry<Camera>&, const std::vector<Camera*>&);
template bool operator==(const PlacedRegistry<Texture>&, const std::vector<Texture*>&);
template bool operator==(const PlacedRegistry<Terrain>&, const std::vector<Terrain*>&);
template bool operator==(const PlacedRegistry<Constraint>&, const std::vector<Constraint*>&);
template bool operator==(const PlacedRegistry<RigidBody>&, const std::vector<RigidBody*>&);
