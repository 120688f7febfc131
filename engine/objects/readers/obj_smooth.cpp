// OBJ smoothing groups are numbers, where the smoothing of the 3DS reader takes a word of 32 group
// bits a face: each group gets a bit of its own, groups that never meet sharing one when there are
// more than 32.
#include "engine/objects/readers/obj_smooth.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "engine/core/mesh/surface.h"
#include "engine/core/readers/3ds_format.h"
#include "engine/objects/readers/obj_text.h"

namespace obj {

std::int32_t smoothing_group(std::string_view text) {
  text = trim(text);
  std::int64_t group = 0;
  for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    group = std::min<std::int64_t>(group * 10 + (text[i] - '0'), std::numeric_limits<std::int32_t>::max());
  return std::int32_t(group);
}

namespace {

// A bit for each group (numbered from 0 in order of first use) such that groups meeting at a
// stored position have different bits while that can be: picked greedily, the lowest bit none of
// a group's neighbours took. Only the first 64 groups at a position are taken as meeting there.
std::vector<int> group_bits(const Surface& s, const std::vector<int>& group_of, std::size_t groups) {
  std::vector<int> bit(groups, 0);
  if (groups <= 32) {
    for (std::size_t g = 0; g < groups; ++g) bit[g] = int(g);
    return bit;
  }
  using Key = std::array<std::uint32_t, 3>;
  struct Hash {
    std::size_t operator()(const Key& k) const {
      return std::size_t((std::uint64_t(k[0]) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(k[1]) << 21) ^
                         (std::uint64_t(k[2]) * 0xC2B2AE3D27D4EB4Full));
    }
  };
  std::unordered_map<Key, std::vector<int>, Hash> met;  // the groups at each position
  for (std::size_t t = 0; t < group_of.size(); ++t) {
    if (group_of[t] < 0) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      Key key;
      for (std::size_t c = 0; c < 3; ++c) {
        const float v = s.vert_coords[std::size_t(s.tris[t * 3 + k]) * 3 + c] + 0.0f;  // -0 as +0
        std::memcpy(&key[c], &v, 4);
      }
      std::vector<int>& here = met[key];
      if (here.size() < 64 && std::find(here.begin(), here.end(), group_of[t]) == here.end())
        here.push_back(group_of[t]);
    }
  }
  std::vector<std::vector<int>> next_to(groups);
  for (const auto& [key, here] : met)
    for (const int a : here)
      for (const int b : here)
        if (a != b) next_to[std::size_t(a)].push_back(b);
  std::vector<char> coloured(groups, 0);
  for (std::size_t g = 0; g < groups; ++g) {
    std::uint32_t taken = 0;
    for (const int h : next_to[g])
      if (coloured[std::size_t(h)]) taken |= std::uint32_t(1) << bit[std::size_t(h)];
    bit[g] = taken == ~std::uint32_t(0) ? int(g % 32) : std::countr_one(taken);
    coloured[g] = 1;
  }
  return bit;
}

}  // namespace

void smooth_by_groups(Surface& s, const std::vector<std::int32_t>& groups) {
  if (groups.size() != std::size_t(std::max(s.no_tris, 0)) || s.tris.size() < groups.size() * 3) {
    s.UpdateNormals();
    return;
  }
  std::unordered_map<std::int32_t, int> number;  // each group's number, in order of first use
  std::vector<int> group_of(groups.size(), -1);
  for (std::size_t t = 0; t < groups.size(); ++t)
    if (groups[t] != 0) group_of[t] = number.try_emplace(groups[t], int(number.size())).first->second;
  const std::vector<int> bit = group_bits(s, group_of, number.size());
  std::vector<std::uint32_t> words(groups.size(), 0);
  for (std::size_t t = 0; t < groups.size(); ++t)
    if (group_of[t] >= 0) words[t] = std::uint32_t(1) << bit[std::size_t(group_of[t])];
  m3ds::SmoothNormals(s, words);
}

}  // namespace obj
