// AddressMap: a map from object addresses to values, a std::unordered_map whose entries may wait
// to be entered; a removal during a walk of the map is not supported.
//
// An entry may also be entered later (defer): it waits in a list, and the table takes in every
// waiting entry before any other call reads or changes the map, so that every call answers as if
// it had been entered at once. A waiting entry taken out again by its ticket (take_pending) never
// reaches the table: an object made and freed between two reads of the map costs the table nothing.
// Why the waiting stays: with every entry entered at once (everything else as it is), a
// make-and-free round of 100,000 pivot handles took 81% more processor time, of 100,000 cubes 55%
// and of 100,000 brushes 27% (the median of eight runs of each build, run by turns).
//
// The table is the standard one: with an open-addressing table of our own in its place, those
// rounds of pivots took 9% longer and of cubes and brushes 9% less (ten runs of each build by
// turns), under the fifth a mechanism has to buy to stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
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
  using Table = std::unordered_map<const void*, V>;

 public:
  using key_type = const void*;
  using value_type = typename Table::value_type;
  using iterator = typename Table::iterator;
  using const_iterator = typename Table::const_iterator;

  AddressMap() = default;
  AddressMap(const AddressMap&) = delete;
  AddressMap& operator=(const AddressMap&) = delete;

  iterator begin() {
    settle();
    return table_.begin();
  }
  iterator end() {
    settle();
    return table_.end();
  }
  const_iterator begin() const {
    settle();
    return table_.begin();
  }
  const_iterator end() const {
    settle();
    return table_.end();
  }

  std::size_t size() const {
    settle();
    return table_.size();
  }
  bool empty() const { return size() == 0; }
  // True when no entry is entered or waiting, so that every search would find nothing; unlike
  // empty(), it enters no waiting entry.
  bool holds_none() const { return table_.empty() && pending_live_ == 0; }
  // The table's buckets (the waiting entries aside).
  std::size_t capacity() const { return table_.bucket_count(); }

  iterator find(const void* key) {
    settle();
    return table_.find(key);
  }
  const_iterator find(const void* key) const {
    settle();
    return table_.find(key);
  }
  // The value of key in the table alone, or null: for a caller that knows no waiting entry can be
  // key's, so that the waiting ones need not be entered first.
  const V* find_entered(const void* key) const {
    if (table_.empty()) return nullptr;
    const auto it = table_.find(key);
    return it != table_.end() ? &it->second : nullptr;
  }
  std::size_t count(const void* key) const { return find(key) != end() ? 1 : 0; }
  bool contains(const void* key) const { return count(key) != 0; }

  // The entry of key, made with a default value when there is none; true when it was made.
  std::pair<iterator, bool> try_emplace(const void* key) {
    settle();
    return table_.try_emplace(key);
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
    const auto it = table_.find(key);
    if (it == table_.end()) return 0;
    remove(it);
    return 1;
  }
  void erase(iterator at) {
    if (at != table_.end()) remove(at);
  }
  // Takes the entry out as erase does, and gives its value.
  V take(iterator at) {
    if (at == table_.end()) return V{};
    return remove(at);
  }

  // The values go after the table is empty, so that whatever their release does finds it so.
  void clear() {
    settle();
    for (const auto& entry : table_) Hooks::left(entry.first);
    Table old;
    old.swap(table_);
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
        if (auto [entry, fresh] = table_.try_emplace(p.key); fresh) entry->second = std::move(p.value);
  }
  void restart_pending() {
    pending_.clear();
    ++round_;
  }

  // The value goes once the table is whole again.
  V remove(iterator at) {
    const void* const key = at->first;
    V gone = std::move(at->second);
    table_.erase(at);
    Hooks::left(key);
    return gone;
  }

  Table table_;
  std::vector<Pending> pending_;
  std::size_t pending_live_ = 0;
  std::uint32_t round_ = 1;
};
