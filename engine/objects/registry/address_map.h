// AddressMap: a map from object addresses to values in one flat table (open addressing, linear
// probing, backward-shift removal), so that entering and taking out a handle costs no allocation
// of its own. It reads like the node-based map it replaces for the calls the handle side makes;
// unlike it, an insertion or a removal moves entries, so no reference into the map is kept across
// either, and a removal during a walk of the map is not supported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <typename V>
class AddressMap {
 public:
  using key_type = const void*;
  using value_type = std::pair<const void*, V>;

  template <typename Slot>
  class Iterator {
   public:
    Iterator(Slot* at, Slot* end) : at_(at), end_(end) { skip(); }
    auto& operator*() const { return at_->entry; }
    auto* operator->() const { return &at_->entry; }
    Iterator& operator++() {
      ++at_;
      skip();
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }
    Slot* slot() const { return at_; }

   private:
    void skip() {
      while (at_ != end_ && !at_->used) ++at_;
    }
    Slot* at_;
    Slot* end_;
  };

 private:
  struct Slot {
    value_type entry{nullptr, V{}};
    bool used = false;
  };

 public:
  using iterator = Iterator<Slot>;
  using const_iterator = Iterator<const Slot>;

  iterator begin() { return {slots_.data(), slots_.data() + slots_.size()}; }
  iterator end() { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }
  const_iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
  const_iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  iterator find(const void* key) {
    Slot* s = locate(key);
    return s ? iterator(s, slots_.data() + slots_.size()) : end();
  }
  const_iterator find(const void* key) const {
    const Slot* s = const_cast<AddressMap*>(this)->locate(key);
    return s ? const_iterator(s, slots_.data() + slots_.size()) : end();
  }
  std::size_t count(const void* key) const { return find(key) != end() ? 1 : 0; }
  // Starts reading the table where a search for key begins, for a search soon after.
  void prefetch(const void* key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[home(key)]);
  }
  bool contains(const void* key) const { return count(key) != 0; }

  // The entry of key, made with a default value when there is none; true when it was made.
  std::pair<iterator, bool> try_emplace(const void* key) {
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.used) {
        s.used = true;
        s.entry.first = key;
        ++size_;
        return {iterator(&s, slots_.data() + slots_.size()), true};
      }
      if (s.entry.first == key) return {iterator(&s, slots_.data() + slots_.size()), false};
    }
  }
  V& operator[](const void* key) { return try_emplace(key).first->second; }

  std::size_t erase(const void* key) {
    Slot* s = locate(key);
    if (!s) return 0;
    remove(s);
    return 1;
  }
  void erase(iterator at) {
    if (at != end()) remove(at.slot());
  }

  // The values go after the table is empty, so that whatever their release does finds it so.
  void clear() {
    std::vector<Slot> old;
    old.swap(slots_);
    size_ = 0;
  }

 private:
  std::size_t home(const void* key) const {
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  Slot* locate(const void* key) {
    if (size_ == 0) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.entry.first == key) return &s;
    }
  }

  // Backward shift: each later entry of the run that may stand earlier moves into the gap, so
  // that no search stops short of it. The value goes once the table is whole again.
  void remove(Slot* s) {
    [[maybe_unused]] V gone = std::move(s->entry.second);
    const std::size_t mask = slots_.size() - 1;
    std::size_t gap = static_cast<std::size_t>(s - slots_.data());
    for (std::size_t i = (gap + 1) & mask; slots_[i].used; i = (i + 1) & mask) {
      const std::size_t want = home(slots_[i].entry.first);
      // The entry at i may fill the gap when its home is not within (gap, i], cyclically.
      const bool stays = gap <= i ? (want > gap && want <= i) : (want > gap || want <= i);
      if (stays) continue;
      slots_[gap].entry.first = slots_[i].entry.first;
      slots_[gap].entry.second = std::move(slots_[i].entry.second);
      gap = i;
    }
    slots_[gap].used = false;
    slots_[gap].entry.first = nullptr;
    slots_[gap].entry.second = V{};
    --size_;
  }

  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    const std::size_t capacity = old.empty() ? 16 : old.size() * 2;
    slots_.resize(capacity);
    shift_ = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
    for (Slot& s : old) {
      if (!s.used) continue;
      const std::size_t mask = capacity - 1;
      std::size_t i = home(s.entry.first);
      while (slots_[i].used) i = (i + 1) & mask;
      slots_[i].used = true;
      slots_[i].entry.first = s.entry.first;
      slots_[i].entry.second = std::move(s.entry.second);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  int shift_ = 64;
};
