// AddressMap: a map from object addresses to values in one flat table (open addressing, linear
// probing, backward-shift removal), so that entering and taking out a handle costs no allocation
// of its own. It reads like the node-based map it replaces for the calls the handle side makes;
// unlike it, an insertion or a removal moves entries, so no reference into the map is kept across
// either, and a removal during a walk of the map is not supported.
//
// An entry may also be entered later (defer): it waits in a list, and the table takes in every
// waiting entry before any other call reads or changes the map, so that every call answers as if
// it had been entered at once. A waiting entry taken out again by its ticket (take_pending) never
// reaches the table: an object made and freed between two reads of the map costs the table nothing.
// Why the waiting stays: with every entry entered at once (everything else as it is), a
// make-and-free round of 100,000 pivot handles took 81% more processor time, of 100,000 cubes 55%
// and of 100,000 brushes 27% (the median of eight runs of each build, run by turns).
//
// Why it stays: with plain node maps in its place (and the handle pools gone), a make-and-free
// round of 100,000 pivot handles took 7.0 times the flat core's time instead of 2.1, cubes 3.6
// instead of 2.4 and brushes 3.4 instead of 2.0 (processor time, the same machine back to back);
// the node maps' allocations were a quarter of the round.
//
// A table that has fallen below an eighth full is made smaller at the next insertion (never at a
// removal or a read, so a walk that takes nothing in finds its table where it was), so that a
// map once grown large by a crowd of objects since freed is searched as a small one again.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Where a deferred entry waits, for taking it out again.
struct PendingTicket {
  std::uint32_t round = 0;  // the map's rounds start at 1: a default ticket finds nothing
  std::uint32_t index = 0;
};

// What a map does besides its own table when an entry leaves it; nothing by default.
struct NoMapHooks {
  static void left(const void*) {}
};

template <typename V, typename Hooks = NoMapHooks>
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

  AddressMap() = default;
  AddressMap(const AddressMap&) = delete;
  AddressMap& operator=(const AddressMap&) = delete;

  iterator begin() {
    settle();
    return {slots_.data(), slots_.data() + slots_.size()};
  }
  iterator end() {
    settle();
    return {slots_.data() + slots_.size(), slots_.data() + slots_.size()};
  }
  const_iterator begin() const {
    settle();
    return {slots_.data(), slots_.data() + slots_.size()};
  }
  const_iterator end() const {
    settle();
    return {slots_.data() + slots_.size(), slots_.data() + slots_.size()};
  }

  std::size_t size() const {
    settle();
    return size_;
  }
  bool empty() const { return size() == 0; }
  // True when no entry is entered or waiting, so that every search would find nothing; unlike
  // empty(), it enters no waiting entry.
  bool holds_none() const { return size_ == 0 && pending_live_ == 0; }
  // The table's slots, entries and empty ones (the waiting entries aside).
  std::size_t capacity() const { return slots_.size(); }

  iterator find(const void* key) {
    settle();
    Slot* s = locate(key);
    return s ? iterator(s, slots_.data() + slots_.size()) : end();
  }
  const_iterator find(const void* key) const {
    settle();
    const Slot* s = const_cast<AddressMap*>(this)->locate(key);
    return s ? const_iterator(s, slots_.data() + slots_.size()) : end();
  }
  // The value of key in the table alone, or null: for a caller that knows no waiting entry can be
  // key's, so that the waiting ones need not be entered first.
  const V* find_entered(const void* key) const {
    const Slot* s = const_cast<AddressMap*>(this)->locate(key);
    return s ? &s->entry.second : nullptr;
  }
  std::size_t count(const void* key) const { return find(key) != end() ? 1 : 0; }
  bool contains(const void* key) const { return count(key) != 0; }

  // The entry of key, made with a default value when there is none; true when it was made.
  std::pair<iterator, bool> try_emplace(const void* key) {
    settle();
    return emplace_entered(key);
  }
  V& operator[](const void* key) { return try_emplace(key).first->second; }

  // Enters key with value later. The caller knows that key has no entry, waiting or entered, and
  // keeps the ticket to take the entry out again while it waits.
  PendingTicket defer(const void* key, V value) {
    // Waiting entries taken out leave gaps; a list mostly of gaps is entered and started afresh.
    if (pending_.size() >= 2 * pending_live_ + kPendingSlack) settle();
    pending_.push_back({key, std::move(value), true});
    ++pending_live_;
    return {round_, static_cast<std::uint32_t>(pending_.size() - 1)};
  }
  // Takes key's entry out while it still waits under the ticket; false, with nothing changed,
  // once it has been entered in the table (take it out by erase then) or taken out already.
  // Only an entry whose value same(value) accepts is taken out; its value goes to *taken when
  // the caller gives a place for it.
  template <typename Same>
  bool take_pending(const PendingTicket& ticket, const void* key, Same same, V* taken = nullptr) {
    if (ticket.round != round_ || ticket.index >= pending_.size()) return false;
    Pending& p = pending_[ticket.index];
    if (!p.waiting || p.key != key || !same(p.value)) return false;
    V gone = std::move(p.value);
    p.value = V{};
    p.waiting = false;
    if (--pending_live_ == 0) restart_pending();
    Hooks::left(key);
    if (taken) *taken = std::move(gone);
    return true;
  }

  std::size_t erase(const void* key) {
    settle();
    Slot* s = locate(key);
    if (!s) return 0;
    remove(s);
    return 1;
  }
  void erase(iterator at) {
    if (at.slot() != slots_.data() + slots_.size()) remove(at.slot());
  }
  // Takes the entry out as erase does, and gives its value.
  V take(iterator at) {
    if (at.slot() == slots_.data() + slots_.size()) return V{};
    return remove(at.slot());
  }

  // The values go after the table is empty, so that whatever their release does finds it so.
  void clear() {
    settle();
    for (Slot& s : slots_)
      if (s.used) Hooks::left(s.entry.first);
    std::vector<Slot> old;
    old.swap(slots_);
    size_ = 0;
  }

  // Enters every waiting entry in the table.
  void settle() const {
    if (!pending_.empty()) const_cast<AddressMap*>(this)->enter_pending();
  }

 private:
  struct Pending {
    const void* key;
    V value;
    bool waiting;
  };
  static constexpr std::size_t kPendingSlack = 1024;
  static constexpr std::size_t kMinCapacity = 16;

  std::pair<iterator, bool> emplace_entered(const void* key) {
    if ((size_ + 1) * 4 > slots_.size() * 3)
      rehash(slots_.empty() ? kMinCapacity : slots_.size() * 2);
    else if (slots_.size() > kMinCapacity && size_ * 8 < slots_.size())
      // A quarter full at most with the new entry, so that growing again takes three times as
      // many entries as there are, and shrinking again the loss of half of them.
      rehash(std::max(kMinCapacity, std::bit_ceil((size_ + 1) * 4)));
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

  // The waiting entries in the order they were made; the list starts afresh, with a new round so
  // that no earlier ticket finds anything in it. A waiting entry whose key the table holds already
  // (a caller that broke the rule) leaves the table's as it is, and goes once the rest are in.
  void enter_pending() {
    std::vector<Pending> waiting;
    waiting.swap(pending_);
    pending_live_ = 0;
    ++round_;
    for (Pending& p : waiting)
      if (p.waiting)
        if (auto [entry, fresh] = emplace_entered(p.key); fresh) entry->second = std::move(p.value);
  }
  void restart_pending() {
    pending_.clear();
    ++round_;
  }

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
  V remove(Slot* s) {
    const void* const key = s->entry.first;
    V gone = std::move(s->entry.second);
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
    Hooks::left(key);
    return gone;
  }

  // Moves every entry into a table of the capacity, a power of two that holds them all.
  void rehash(std::size_t capacity) {
    std::vector<Slot> old;
    old.swap(slots_);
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
  std::vector<Pending> pending_;
  std::size_t pending_live_ = 0;
  std::uint32_t round_ = 1;
};
