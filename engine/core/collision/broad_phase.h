// The collision step's broad phase: the targets of one rule sorted into a grid by the region in
// which a sweep can hit them, so that each sweep tests only the targets near it, still in the
// order of the target list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/scene/entity_registry.h"

class CollisionInfo;

namespace broad_phase {

// Off, every sweep tests every target of its rule (the all-pairs loop the grid must agree with).
extern bool enabled;

class TargetGrid;

// The broad phase of one rule for one collision step, built on first use. A target's region
// holds every point from which a sweep could be given a hit by it: the sweep's own extent with
// its radius, the tolerance behind its start that a hit may lie in, and for a triangle target
// the looser box its tree sorts triangles by.
class RuleTargets {
 public:
  // movers: how many movers the rule has, of which one alone is swept faster through every target
  // than the grid is built.
  RuleTargets(const EntityRegistry& targets, int method, std::size_t movers);
  ~RuleTargets();
  RuleTargets(const RuleTargets&) = delete;
  RuleTargets& operator=(const RuleTargets&) = delete;

  // The places in the target list of every target the current sweep of info may hit, in list
  // order; false when the sweep is to test every target instead.
  bool Candidates(const CollisionInfo& info, std::vector<int>& out);
  // The mover was placed anew: it and its descendants are sorted again where they are targets.
  void Moved(Entity* mover);

 private:
  TargetGrid* grid_for(float y_scale);

  const EntityRegistry& targets_;
  int method_;
  std::size_t movers_;
  std::vector<std::unique_ptr<TargetGrid>> grids_;  // one for each mover shape met, at most a few
  std::unordered_map<const Entity*, int> place_of_;  // built when a mover first moves a target
};

// The picks' broad phase: the pickable entities sorted into a grid for each pick mode, kept from
// pick to pick and told of each change that can move what a pickable entity can be hit at (a
// placement, a new pick mode, radius or box, a new pickable, a free). A pick gathers the
// entities whose regions its line meets a stretch of the line at a time, from behind its start
// onwards, and tests them in the order of the pick list; below a few pickables, or for a line
// that crosses more cells than there are pickables, it tests them all.
class PickTargets {
 public:
  // Starts a pick along info's line and radius on grids brought up to date; false when the pick
  // is to test every entity of the list instead.
  bool Begin(const EntityRegistry& pickables, const CollisionInfo& info);
  // Every entity the pick may hit up to time `to` of its line (and some beyond), in list order;
  // false when the pick is to test every entity of the list instead.
  bool Gather(float to, std::vector<Entity*>& out);
  // The time up to which the entities gathered are all the pick can hit: a hit no later is the
  // nearest of all.
  float Covered() const;
  // The entity's placement, pick mode, radius or box changed (ignored for one the grid lacks).
  void Changed(const Entity* e);
  // The entity joined the pick list (its pick mode was 0) or left it (freed or made 0).
  void Listed(Entity* e);
  void Unlisted(Entity* e);

 private:
  void build(const EntityRegistry& pickables);
  bool owns(const Entity* e) const;
  // True when the entity's pick mode has no grid (none had it at the last build).
  bool missing_grid(const Entity* e) const;

  std::vector<Entity*> entries_;  // in list order, by slot less one; null for one gone since
  std::size_t gridded_ = 0;        // the first entries, those the grids hold
  std::size_t live_ = 0;           // entries not null
  std::vector<unsigned char> pending_mark_;
  std::vector<std::uint32_t> pending_;  // slots to sort again before the next pick
  std::vector<std::unique_ptr<TargetGrid>> grids_;  // one for each pick mode in use, 1 to 3
  bool built_ = false;
  std::vector<int> gathered_;  // the places in entries_ gathered by the pick under way
};

// The one set of grids every pick uses.
PickTargets& picks();

// Asks for the lines of an entity that a sweep, or a region in the grid, reads first: its hidden
// mark and parent, world matrix, collision fields and kinds. A step over thousands of movers and
// targets waits for their memory more than it computes.
void prefetch_collider(const Entity* e);
inline constexpr std::size_t kCollidersAhead = 4;

}  // namespace broad_phase
