// EntityRegistry: places kept by each entity, holes left by removals and closed up lazily.
#include "engine/core/scene/entity_registry.h"

#include <algorithm>
#include <utility>

#include "engine/core/scene/entity.h"

namespace {

std::uint64_t next_registry_id = 1;

// Below this many holes the list is not worth closing up on removal alone.
constexpr std::size_t kFewHoles = 32;

}  // namespace

EntityRegistry::EntityRegistry(RegistryPlace Entity::*place) : place_(place), id_(next_registry_id++) {}

void EntityRegistry::push_back(Entity* e) {
  RegistryPlace& p = e->*place_;
  if (p.list != 0) p.strayed = true;  // already entered in this or another registry of the kind
  p.list = id_;
  p.index = items_.size();
  items_.push_back(e);
}

void EntityRegistry::remove(Entity* e) {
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

bool EntityRegistry::holds(const Entity* e) const {
  const RegistryPlace& p = e->*place_;
  if (p.strayed) return std::find(items_.begin() + std::ptrdiff_t(head_), items_.end(), e) != items_.end();
  return p.list == id_ && p.index < items_.size() && items_[p.index] == e;
}

void EntityRegistry::drop_front_if(const Entity* e) {
  if (empty() || front() != e) return;
  drop_at(head_);
}

void EntityRegistry::drop_at(std::size_t i) {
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

void EntityRegistry::skip_front_holes() const {
  while (head_ < items_.size() && !items_[head_]) ++head_;
}

void EntityRegistry::close_up() const {
  std::size_t to = 0;
  for (std::size_t from = head_; from < items_.size(); ++from) {
    Entity* e = items_[from];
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
void EntityRegistry::clear() {
  items_.clear();
  head_ = holes_ = 0;
}

void EntityRegistry::swap(EntityRegistry& other) {
  std::swap(id_, other.id_);
  items_.swap(other.items_);
  std::swap(head_, other.head_);
  std::swap(holes_, other.holes_);
}

Entity* EntityRegistry::front() const { return items_[head_]; }

Entity* EntityRegistry::operator[](std::size_t i) const {
  close_interior_holes();
  return items_[head_ + i];
}

EntityRegistry::const_iterator EntityRegistry::begin() const {
  close_interior_holes();
  return items_.data() + head_;
}

bool operator==(const EntityRegistry& a, const std::vector<Entity*>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
