// An array that copies share until one of them is changed: the animation keys of a copied
// skeleton are the same for every copy, and a crowd of copies would otherwise hold a crowd of
// equal arrays. Reading goes through the const members; every non-const member first makes the
// storage this array's own (one check of the count while it already is).
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

template <class T>
class SharedArray {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = typename std::vector<T>::iterator;

  std::size_t size() const { return v_ ? v_->size() : 0; }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t i) const { return (*v_)[i]; }
  const T* data() const { return v_ ? v_->data() : nullptr; }
  const_iterator begin() const { return view().begin(); }
  const_iterator end() const { return view().end(); }
  const T& back() const { return v_->back(); }
  bool operator==(const SharedArray& other) const { return equal_to(other); }
  template <class A>
  bool operator==(const std::vector<T, A>& other) const {
    return equal_to(other);
  }
  // Whether another array holds the same storage (copies that no one has changed since).
  bool SharesWith(const SharedArray& other) const { return v_ && v_ == other.v_; }

  T& operator[](std::size_t i) { return own()[i]; }
  T* data() { return v_ ? own().data() : nullptr; }
  iterator begin() { return own().begin(); }
  iterator end() { return own().end(); }
  T& back() { return own().back(); }
  SharedArray& operator=(std::initializer_list<T> values) {
    own().assign(values);
    return *this;
  }
  // pos comes from this array's non-const begin() or end(), so it points into storage already owned.
  iterator insert(iterator pos, const T& value) { return own().insert(pos, value); }
  void resize(std::size_t n, const T& value = T{}) { own().resize(n, value); }
  void assign(std::size_t n, const T& value) { own().assign(n, value); }
  void push_back(const T& value) { own().push_back(value); }
  void pop_back() { own().pop_back(); }
  template <class It>
  void append(It first, It last) {
    std::vector<T>& v = own();
    v.insert(v.end(), first, last);
  }

 private:
  static const std::vector<T>& view_of_none() {
    static const std::vector<T> none;
    return none;
  }
  template <class Other>
  bool equal_to(const Other& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }
  const std::vector<T>& view() const { return v_ ? *v_ : view_of_none(); }
  std::vector<T>& own() {
    if (!v_)
      v_ = std::make_shared<std::vector<T>>();
    else if (v_.use_count() > 1)
      v_ = std::make_shared<std::vector<T>>(*v_);
    return *v_;
  }

  std::shared_ptr<std::vector<T>> v_;
};
