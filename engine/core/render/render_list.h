// RenderList: the meshes of a camera pass in drawing order, read like the vector it holds. A freed
// mesh's entry is taken out by leaving a hole at its place, so that freeing many listed meshes in a
// row moves none of the others; the holes are closed up, in order, before the list is next read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

class Mesh;

class RenderList {
 public:
  using value_type = Mesh*;
  using iterator = std::vector<Mesh*>::iterator;
  using const_iterator = std::vector<Mesh*>::const_iterator;

  RenderList() = default;
  RenderList(const RenderList&) = delete;
  RenderList& operator=(const RenderList&) = delete;
  RenderList& operator=(const std::vector<Mesh*>& meshes) {
    items_ = meshes;
    holes_ = 0;
    return *this;
  }
  operator std::vector<Mesh*>() const { return entries(); }

  std::size_t size() const { return items_.size() - holes_; }
  bool empty() const { return size() == 0; }
  iterator begin() { return entries().begin(); }
  iterator end() { return entries().end(); }
  const_iterator begin() const { return entries().begin(); }
  const_iterator end() const { return entries().end(); }
  Mesh*& operator[](std::size_t i) { return entries()[i]; }
  Mesh* operator[](std::size_t i) const { return entries()[i]; }
  Mesh* front() const { return entries().front(); }

  void clear() {
    items_.clear();
    holes_ = 0;
  }
  void push_back(Mesh* mesh) { entries().push_back(mesh); }
  iterator insert(iterator at, Mesh* mesh) { return items_.insert(at, mesh); }
  template <typename It>
  void insert(iterator at, It first, It last) {
    items_.insert(at, first, last);
  }
  // Takes out every entry of mesh.
  void erase(const Mesh* mesh) { std::erase(entries(), mesh); }
  template <typename Pred>
  void erase_if(Pred pred) {
    std::erase_if(entries(), pred);
  }

  // Takes out the entry at place when it is mesh's; false when it is not. A place counts in the
  // list as it was when last closed up, so the places a fill gave stay good through its frees.
  bool drop_at(std::size_t place, const Mesh* mesh) {
    if (place >= items_.size() || !mesh || items_[place] != mesh) return false;
    items_[place] = nullptr;
    ++holes_;
    return true;
  }

 private:
  std::vector<Mesh*>& entries() const {
    if (holes_ > 0) {
      std::erase(items_, nullptr);
      holes_ = 0;
    }
    return items_;
  }

  mutable std::vector<Mesh*> items_;
  mutable std::size_t holes_ = 0;
};

inline bool operator==(const RenderList& list, const std::vector<Mesh*>& meshes) {
  return list.size() == meshes.size() && std::equal(list.begin(), list.end(), meshes.begin());
}
