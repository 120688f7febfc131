// PlacedRegistry: places kept by each object, holes left by removals and closed up lazily.
#include "engine/core/scene/entity_registry.h"

#include <algorithm>
#include <utility>

#include "engine/core/material/brush.h"
#include "engine/core/motion/action.h"
#include "engine/core/scene/entity.h"

namespace {

std::uint64_t next_registry_id = 1;

// Below this many holes the list is not worth closing up on removal alone.
constexpr std::size_t kFewHoles = 32;

}  // namespace

template <typename T>
PlacedRegistry<T>::PlacedRegistry(RegistryPlace T::*place) : place_(place), id_(next_registry_id++) {}

template <typename T>
void PlacedRegistry<T>::push_back(T* e) {
  RegistryPlace& p = e->*place_;
  if (p.list != 0) p.strayed = true;  // already entered in this or another registry of the kind
  p.list = id_;
  p.index = items_.size();
  items_.push_back(e);
}

template <typename T>
void PlacedRegistry<T>::remove(T* e) {
  RegistryPlace& p = e->*place_;
  if (p.strayed) {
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
  if (p.strayed) return std::find(items_.begin() + std::ptrdiff_t(head_), items_.end(), e) != items_.end();
  return p.list == id_ && p.index < items_.size() && items_[p.index] == e;
}

template <typename T>
void PlacedRegistry<T>::drop_front_if(const T* e) {
  if (empty() || front() != e) return;
  drop_at(head_);
}

template <typename T>
void PlacedRegistry<T>::drop_at(std::size_t i) {
  items_[i] = nullptr;
  ++holes_;
  while (!items_.empty() && !items_.back()) {
    items_.pop_back();
    --holes_;
  }
  if (items_.empty()) {
    head_ = holes_ = 0;
    return;
  }
  skip_front_holes();
}

template <typename T>
void PlacedRegistry<T>::skip_front_holes() const {
  while (head_ < items_.size() && !items_[head_]) ++head_;
}

template <typename T>
void PlacedRegistry<T>::close_up() const {
  std::size_t to = 0;
  for (std::size_t from = head_; from < items_.size(); ++from) {
    T* e = items_[from];
    if (!e) continue;
    RegistryPlace& p = e->*place_;
    if (p.list == id_) p.index = to;
    items_[to++] = e;
  }
  items_.resize(to);
  head_ = holes_ = 0;
}

// The entries may have been freed, so their places are left as they are: a place that names this
// registry is checked against the entry before it is trusted.
template <typename T>
void PlacedRegistry<T>::clear() {
  items_.clear();
  head_ = holes_ = 0;
}

template <typename T>
void PlacedRegistry<T>::swap(PlacedRegistry& other) {
  std::swap(id_, other.id_);
  items_.swap(other.items_);
  std::swap(head_, other.head_);
  std::swap(holes_, other.holes_);
}

template <typename T>
T* PlacedRegistry<T>::front() const { return items_[head_]; }

template <typename T>
T* PlacedRegistry<T>::operator[](std::size_t i) const {
  close_interior_holes();
  return items_[head_ + i];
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
template bool operator==(const PlacedRegistry<Entity>&, const std::vector<Entity*>&);
template bool operator==(const PlacedRegistry<Brush>&, const std::vector<Brush*>&);
template bool operator==(const PlacedRegistry<Action>&, const std::vector<Action*>&);
