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

// Asks for the lines of an entity that a sweep, or a region in the grid, reads first: its hidden
// mark and parent, world matrix, collision fields and kinds. A step over thousands of movers and
// targets waits for their memory more than it computes.
void prefetch_collider(const Entity* e);
inline constexpr std::size_t kCollidersAhead = 4;

}  // namespace broad_phase
