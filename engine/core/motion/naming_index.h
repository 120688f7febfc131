// The records of one kind alive now, and those that name each entity: a free of a record already
// freed is told apart without reading it, and the free of an entity finds the records naming it
// without a walk of their list (nearly every free finds none).
#pragma once

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Entity;

template <typename Record>
class NamingIndex {
 public:
  void add(Record* r, std::initializer_list<const Entity*> named) {
    live_.insert(r);
    for (const Entity* e : named)
      if (e) naming_[e].insert(r);
  }

  // False when r is not alive (freed already), whose fields are then not read.
  bool forget(const Record* r) { return live_.erase(r) != 0; }

  // Takes a record that is no longer alive out of the lists of those naming each entity.
  void unname(Record* r, std::initializer_list<const Entity*> named) {
    for (const Entity* e : named) {
      const auto it = e ? naming_.find(e) : naming_.end();
      if (it == naming_.end()) continue;
      it->second.erase(r);
      if (it->second.empty()) naming_.erase(it);
    }
  }

  bool holds(const Record* r) const { return r && live_.contains(r); }

  // The records naming ent, in the order of their places in the list they wait in.
  template <typename Place>
  std::vector<Record*> of(const Entity* ent, Place Record::*place) const {
    const auto it = naming_.find(ent);
    if (it == naming_.end()) return {};
    std::vector<Record*> found(it->second.begin(), it->second.end());
    std::sort(found.begin(), found.end(), [place](const Record* a, const Record* b) { return (a->*place).index < (b->*place).index; });
    return found;
  }

 private:
  std::unordered_set<const Record*> live_;
  std::unordered_map<const Entity*, std::unordered_set<Record*>> naming_;
};
