// LazyHandle: a handle's member handle over a part its core object holds for its whole life (an
// entity's matrices and brush), made the first time anything reads it. A copy of a boned model
// makes a handle for every bone; with each bone's matrix and brush handles made up front, 300 copies
// of a 47-bone model took 205 KB a copy, 161 KB with them made on first read
// (bench/anim_copy_memory_bench.cpp). A handle made on first read is the one the map would have
// held all along, so a program cannot tell the difference.
#pragma once

#include <cstddef>
#include <memory>

// Make is a type with `static std::shared_ptr<T> make(Part*)`, the part's one road to its handle.
template <typename T, typename Part, typename Make>
class LazyHandle {
 public:
  LazyHandle() = default;
  // A copy (`auto b = ent->brush`) holds the handle itself, made now: the part is reached only
  // through its owner's member, which the owner clears when its object goes.
  LazyHandle(const LazyHandle& other) : made_(other.handle()) {}
  // Assigned, it holds the other's handle, as the shared pointer it stands for would
  // (`auto m = a->mat; m = b->mat;`), and makes nothing from its own part any more.
  LazyHandle& operator=(const LazyHandle& other) {
    if (this != &other) {
      made_ = other.handle();
      part_ = nullptr;
    }
    return *this;
  }

  // Where the handle will be made from; the owner binds it with its fields.
  void bind(Part* part) {
    if (part != part_) made_ = nullptr;
    part_ = part;
  }
  // The owner's object has gone: nothing is made from it any more. Gives the handle made, if any.
  std::shared_ptr<T> unbind() {
    part_ = nullptr;
    return std::move(made_);
  }
  // The handle if it has been made, without making it.
  const std::shared_ptr<T>& made() const { return made_; }

  const std::shared_ptr<T>& handle() const {
    if (!made_ && part_) made_ = Make::make(part_);
    return made_;
  }
  operator const std::shared_ptr<T>&() const { return handle(); }
  template <typename U>
  operator std::shared_ptr<U>() const {
    return handle();
  }
  T* get() const { return handle().get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  friend bool operator==(const LazyHandle& a, std::nullptr_t) { return !a; }
  friend bool operator==(const LazyHandle& a, const LazyHandle& b) { return a.get() == b.get(); }
  template <typename U>
  friend bool operator==(const LazyHandle& a, const std::shared_ptr<U>& b) {
    return a.get() == b.get();
  }

 private:
  Part* part_ = nullptr;
  mutable std::shared_ptr<T> made_;
};
