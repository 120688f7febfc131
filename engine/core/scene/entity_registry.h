// EntityRegistry: an ordered list of entities (the entity registry, each entity's children) whose
// removal by identity costs O(1) amortised while it reads like the vector it replaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Entity;

// Where an entity stands in a registry of one kind. An entity that has been put into a second
// registry of the kind, or twice into one, is marked strayed: its place no longer tells where
// all its entries are, so removing it scans.
struct RegistryPlace {
  std::uint64_t list = 0;  // the registry's id, 0 for none
  std::size_t index = 0;
  bool strayed = false;
};

// A removal leaves a hole; holes at the front are skipped, and the others are closed up, in
// order, once before the list is next read by index or walked, or when they outnumber the
// entries. So freeing n entities one by one costs O(n) in all, and every reader sees the
// entries in insertion order, as a vector erased by identity would hold them.
class EntityRegistry {
 public:
  using value_type = Entity*;
  using const_iterator = Entity* const*;
  using iterator = const_iterator;

  // Each entity keeps its place in registries of this kind in the member `place`.
  explicit EntityRegistry(RegistryPlace Entity::*place);
  EntityRegistry(const EntityRegistry&) = delete;
  EntityRegistry& operator=(const EntityRegistry&) = delete;

  void push_back(Entity* e);
  // Takes out every entry of e, which must be a live entity.
  void remove(Entity* e);
  // Takes out the first entry if it is e, by address only: e may have been freed meanwhile.
  void drop_front_if(const Entity* e);
  void clear();
  // True when e, a live entity, has an entry here.
  bool holds(const Entity* e) const;
  // Swaps the entries and the ids with them, so that the places stay true.
  void swap(EntityRegistry& other);

  std::size_t size() const { return items_.size() - holes_; }
  bool empty() const { return size() == 0; }
  Entity* front() const;
  Entity* back() const { return items_.back(); }
  Entity* operator[](std::size_t i) const;
  const_iterator begin() const;
  const_iterator end() const { return items_.data() + items_.size(); }
  operator std::vector<Entity*>() const { return {begin(), end()}; }

 private:
  void drop_at(std::size_t i);
  void close_up() const;
  void close_interior_holes() const {
    if (holes_ > head_) close_up();
  }
  void skip_front_holes() const;

  RegistryPlace Entity::*place_;
  std::uint64_t id_;
  // Holes are null; items_[0, head_) are all holes, and the last item is never one.
  mutable std::vector<Entity*> items_;
  mutable std::size_t head_ = 0, holes_ = 0;
};

bool operator==(const EntityRegistry& a, const std::vector<Entity*>& b);
