// PlacedRegistry: an ordered list of objects (the entity registry, each entity's children, the
// brush registry) whose removal by identity costs O(1) amortised while it reads like the vector it
// replaces.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class Entity;
class Camera;

// Where an object stands in a registry of one kind. An object that has been put into a second
// registry of the kind, or twice into one, is marked strayed: its place no longer tells where
// all its entries are, so removing it scans. One put twice into the same registry only is also
// marked doubled: that registry keeps the places of its earlier entries (the place here is its
// last), so removing it, counting it or asking for it costs no scan. A copy of an object is in no
// registry yet, so a place is never copied: the copy starts unlisted and an assigned-to object
// keeps its own place.
struct RegistryPlace {
  std::uint64_t list = 0;  // the registry's id, 0 for none
  std::size_t index = 0;
  bool strayed = false;
  bool doubled = false;

  RegistryPlace() = default;
  RegistryPlace(const RegistryPlace&) {}
  RegistryPlace& operator=(const RegistryPlace&) { return *this; }
};

// A removal leaves a hole; holes at the front are skipped, and the others are closed up, in
// order, once before the list is next walked, or when they outnumber the entries. A read by index
// steps over the holes from the nearest known place (either end, or the place read last, so
// that reading in order costs one step a read). So freeing n entities one by one costs O(n) in
// all, a free followed by a read of the last entry costs O(1), and every reader sees the entries
// in insertion order, as a vector erased by identity would hold them.
template <typename T>
class PlacedRegistry {
 public:
  using value_type = T*;
  using const_iterator = T* const*;
  using iterator = const_iterator;

  // Each object keeps its place in registries of this kind in the member `place`.
  explicit PlacedRegistry(RegistryPlace T::*place);
  ~PlacedRegistry() {
    forget_last_read();
    forget_doubled();
  }
  PlacedRegistry(const PlacedRegistry&) = delete;
  PlacedRegistry& operator=(const PlacedRegistry&) = delete;

  void push_back(T* e);
  // Takes out every entry of e, which must be a live object.
  void remove(T* e);
  // Takes out the first entry if it is e, by address only: e may have been freed meanwhile.
  void drop_front_if(const T* e);
  // Takes out the last entry if it is e, a live object.
  void drop_back_if(T* e);
  void clear();
  // True when e, a live object, has an entry here.
  bool holds(const T* e) const;
  // How many entries e, a live object, has here.
  std::size_t count(const T* e) const;
  // Sorts the entries, equal ones keeping their order, and the places with them.
  template <typename Less>
  void stable_sort(Less less) {
    close_interior_holes();
    std::stable_sort(items_.begin() + std::ptrdiff_t(head_), items_.end(), less);
    renumber();
  }
  // Swaps the entries and the ids with them, so that the places stay true.
  void swap(PlacedRegistry& other);

  std::size_t size() const { return items_.size() - holes_; }
  // The last item is never a hole, so a list with any item has an entry.
  bool empty() const { return items_.empty(); }
  T* front() const;
  T* back() const { return items_.back(); }
  T* operator[](std::size_t i) const;
  const_iterator begin() const;
  // Either end may be taken first (as function arguments are), so both close the holes up.
  const_iterator end() const {
    close_interior_holes();
    return items_.data() + items_.size();
  }
  operator std::vector<T*>() const { return {begin(), end()}; }

 private:
  void drop_at(std::size_t i);
  void close_up() const;
  void renumber();
  void close_interior_holes() const {
    if (holes_ > head_) close_up();
  }
  void skip_front_holes() const;
  void forget_last_read() const;

  // Whether e is doubled here: its entries are its place and those kept in more_.
  bool doubled_here(const RegistryPlace& p) const { return p.doubled && p.list == id_; }
  // The places of a doubled object's entries but the last, in order, or null. They are kept
  // beside the registries, by id, so that a registry (each entity holds one) takes no room for them.
  std::vector<std::size_t>* more_of(const T* e) const;
  void forget_doubled();

  RegistryPlace T::*place_;
  std::uint64_t id_;
  // Holes are null; items_[0, head_) are all holes, and the last item is never one.
  mutable std::vector<T*> items_;
  mutable std::size_t head_ = 0, holes_ = 0;
};

template <typename T>
bool operator==(const PlacedRegistry<T>& a, const std::vector<T*>& b);

using EntityRegistry = PlacedRegistry<Entity>;
