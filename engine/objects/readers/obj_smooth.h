// Normals of an OBJ surface by the smoothing groups of its faces.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class Surface;

namespace obj {

// The group an "s" line's text names: "off" and 0 none (0), else its number; text that is no number
// names none either.
std::int32_t smoothing_group(std::string_view text);

// The surface's normals by the group of each of its triangles, in order (0: none): a triangle of no
// group is flat, and at each position the triangles of one group share the sum of their normals.
void smooth_by_groups(Surface& s, const std::vector<std::int32_t>& groups);

}  // namespace obj
