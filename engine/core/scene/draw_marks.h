// What the camera pass's flat array of drawn entities needs to hear from the scene: a version
// that every change of the tree's shape bumps (an entity made, freed or moved under another
// parent, a hidden mark changed), the stale mark of an entry whose world matrix, bounds or cull
// radius changed.
#pragma once

#include <cstdint>
#include <vector>

namespace draw_marks {

// Bumped by every change of the tree's shape: the next pass walks the tree again.
inline std::uint64_t structure_version = 1;
// The array's generation: an entity whose draw_gen equals it stands at its draw_slot.
inline std::uint32_t generation = 1;
// One mark an entry: 1 when its placement, bounds or cull radius changed since it was read.
inline std::vector<unsigned char> stale;
inline void structure_changed() { ++structure_version; }

// An entity's world matrix, bounds or cull radius changed.
inline void placed(std::uint32_t gen, std::uint32_t slot) {
  if (gen == generation && slot < stale.size()) stale[slot] = 1;
}

}  // namespace draw_marks
