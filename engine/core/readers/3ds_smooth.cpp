// Normals by a 3DS file's smoothing groups: hard edges where faces share no group, vertices split
// along them.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/mesh/surface.h"
#include "engine/core/readers/3ds_format.h"

namespace m3ds {

namespace {

using Vec = std::array<float, 3>;

Vec unit(Vec v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0)
    for (float& c : v) c /= length;
  return v;
}

// Each triangle's unit normal in the stored axes, worked out as UpdateNormals works it out.
std::vector<Vec> face_normals(const Surface& s) {
  std::vector<Vec> out(std::size_t(s.no_tris));
  for (std::size_t t = 0; t < out.size(); ++t) {
    const float* p[3];
    for (std::size_t k = 0; k < 3; ++k) p[k] = &s.vert_coords[std::size_t(s.tris[t * 3 + k]) * 3];
    const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float e2[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
    out[t] = unit({e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]});
  }
  return out;
}

// A number for each vertex, the same for vertices at the same stored position (-0 the same as 0).
std::vector<std::uint32_t> positions(const Surface& s, std::size_t verts) {
  using Bits = std::array<std::uint32_t, 3>;
  struct Hash {
    std::size_t operator()(const Bits& b) const {
      return std::size_t((std::uint64_t(b[0]) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(b[1]) << 21) ^
                         (std::uint64_t(b[2]) * 0xC2B2AE3D27D4EB4Full));
    }
  };
  std::unordered_map<Bits, std::uint32_t, Hash> seen;
  seen.reserve(verts);
  std::vector<std::uint32_t> out(verts);
  for (std::size_t v = 0; v < verts; ++v) {
    Bits bits;
    for (std::size_t k = 0; k < 3; ++k) {
      const float c = s.vert_coords[v * 3 + k] + 0.0f;  // -0 + 0 is +0
      std::memcpy(&bits[k], &c, 4);
    }
    out[v] = seen.try_emplace(bits, std::uint32_t(seen.size())).first->second;
  }
  return out;
}

// Sets of groups at a point, or copies of a vertex, that are looked through in turn; past this
// many they are looked up by a table.
constexpr std::size_t kFewSets = 64;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// A vertex and a normal's bits, -0 taken as 0, so that equal keys are equal normals (== on each
// component) of the same vertex.
using CopyKey = std::array<std::uint32_t, 4>;
struct CopyKeyHash {
  std::size_t operator()(const CopyKey& k) const {
    return std::size_t((std::uint64_t(k[0]) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(k[1]) * 0xC2B2AE3D27D4EB4Full) ^
                       (std::uint64_t(k[2]) << 21) ^ (std::uint64_t(k[3]) * 0x165667B19E3779F9ull));
  }
};
CopyKey copy_key(std::uint32_t v, const Vec& n) {
  CopyKey key{v, 0, 0, 0};
  for (std::size_t k = 0; k < 3; ++k) {
    const float c = n[k] + 0.0f;  // -0 + 0 is +0
    std::memcpy(&key[k + 1], &c, 4);
  }
  return key;
}

}  // namespace

void SmoothNormals(Surface& s, const std::vector<std::uint32_t>& groups) {
  const std::size_t tris = std::size_t(std::max(s.no_tris, 0)), verts = std::size_t(std::max(s.no_verts, 0));
  const bool alike = std::all_of(groups.begin(), groups.end(), [&](std::uint32_t g) { return g == groups[0]; });
  bool fits = groups.size() == tris && s.tris.size() >= tris * 3 && s.vert_coords.size() >= verts * 3;
  for (std::size_t i = 0; fits && i < tris * 3; ++i) fits = s.tris[i] < verts;
  if (tris == 0 || !fits || (alike && groups[0] != 0)) {
    s.UpdateNormals();
    return;
  }
  const std::vector<Vec> face = face_normals(s);
  const std::vector<std::uint32_t> at = positions(s, verts);
  const std::size_t npos = verts ? *std::max_element(at.begin(), at.end()) + 1 : 0;

  // The corners on each position, as corner numbers t * 3 + k.
  std::vector<std::uint32_t> first(npos + 1, 0), corners(tris * 3);
  for (std::size_t c = 0; c < tris * 3; ++c) ++first[at[s.tris[c]] + 1];
  for (std::size_t p = 0; p < npos; ++p) first[p + 1] += first[p];
  {
    std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
    for (std::size_t c = 0; c < tris * 3; ++c) corners[fill[at[s.tris[c]]]++] = std::uint32_t(c);
  }

  // Each corner's normal: at its position, the sums of the faces of each set of groups met there,
  // added up over the sets that share a group with the corner's face. A real model meets a few
  // sets at a point, and they are looked through in turn; past kFewSets (a file made to multiply
  // the work, every face its own set) the sets are found by a table and a corner of several
  // groups takes the sum of each of its groups' sums, so that the work stays linear in the faces.
  std::vector<Vec> normal(tris * 3);
  std::vector<std::pair<std::uint32_t, Vec>> sums;
  std::array<Vec, 32> by_group;
  for (std::size_t p = 0; p < npos; ++p) {
    sums.clear();
    std::unordered_map<std::uint32_t, std::uint32_t> index;  // group word to set, once there are many
    for (std::uint32_t i = first[p]; i < first[p + 1]; ++i) {
      const std::size_t t = corners[i] / 3;
      const std::uint32_t g = groups[t];
      if (g == 0) continue;
      std::size_t set = sums.size();
      if (sums.size() <= kFewSets) {
        set = std::size_t(std::find_if(sums.begin(), sums.end(), [&](const auto& e) { return e.first == g; }) -
                          sums.begin());
        if (sums.size() == kFewSets && set == sums.size())
          for (std::size_t k = 0; k < sums.size(); ++k) index.emplace(sums[k].first, std::uint32_t(k));
      } else if (const auto found = index.find(g); found != index.end()) {
        set = found->second;
      }
      if (set == sums.size()) {
        sums.push_back({g, Vec{0, 0, 0}});
        if (!index.empty()) index.emplace(g, std::uint32_t(set));
      }
      for (int k = 0; k < 3; ++k) sums[set].second[std::size_t(k)] += face[t][std::size_t(k)];
    }
    // Past kFewSets: each group's sum, the sets in it added in the order they were met, which is
    // the sum the sets are added up to for a face of that group alone.
    const bool many = sums.size() > kFewSets;
    if (many) by_group.fill(Vec{0, 0, 0});
    if (many)
      for (const auto& [h, v] : sums)
        for (std::uint32_t bits = h; bits; bits &= bits - 1)
          for (int k = 0; k < 3; ++k) by_group[std::countr_zero(bits)][std::size_t(k)] += v[std::size_t(k)];
    for (std::uint32_t i = first[p]; i < first[p + 1]; ++i) {
      const std::size_t c = corners[i], t = c / 3;
      const std::uint32_t g = groups[t];
      if (g == 0) {
        normal[c] = face[t];
        continue;
      }
      Vec sum{0, 0, 0};
      if (!many) {
        for (const auto& [h, v] : sums)
          if (h & g)
            for (int k = 0; k < 3; ++k) sum[std::size_t(k)] += v[std::size_t(k)];
      } else {
        for (std::uint32_t bits = g; bits; bits &= bits - 1)
          for (int k = 0; k < 3; ++k) sum[std::size_t(k)] += by_group[std::countr_zero(bits)][std::size_t(k)];
      }
      normal[c] = unit(sum);
    }
  }

  // Each vertex keeps the normal of its first corner; a corner of another normal goes to the copy
  // of the vertex made for that normal, while the surface has room for copies. A vertex's copies
  // are looked through in turn; past kFewSets of them they are found by their normal's bits (a
  // normal with a NaN equals none, so it is never looked up, as the look through finds it nowhere).
  std::vector<std::vector<std::pair<Vec, std::uint32_t>>> made(verts);  // normal, vertex
  std::unordered_map<CopyKey, std::uint32_t, CopyKeyHash> made_many;
  std::vector<std::uint32_t> copy_of;                                    // source of each copy
  std::vector<Vec> copy_normal;
  std::vector<Vec> own(verts, Vec{0, 0, 0});
  for (std::size_t c = 0; c < tris * 3; ++c) {
    const std::uint32_t v = s.tris[c];
    auto& list = made[v];
    if (list.empty()) {
      list.push_back({normal[c], v});
      own[v] = normal[c];
      continue;
    }
    const bool listed = list.size() <= kFewSets;
    const bool comparable = !std::isnan(normal[c][0]) && !std::isnan(normal[c][1]) && !std::isnan(normal[c][2]);
    std::uint32_t same = kNone;
    if (listed) {
      const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == normal[c]; });
      if (it != list.end()) same = it->second;
    } else if (comparable) {
      if (const auto it = made_many.find(copy_key(v, normal[c])); it != made_many.end()) same = it->second;
    }
    if (same != kNone) {
      s.tris[c] = std::uint16_t(same);
      continue;
    }
    if (verts + copy_of.size() >= std::size_t(Surface::kMaxVertices)) continue;
    const std::uint32_t w = std::uint32_t(verts + copy_of.size());
    copy_of.push_back(v);
    copy_normal.push_back(normal[c]);
    if (listed) {
      list.push_back({normal[c], w});
      if (list.size() > kFewSets)
        for (const auto& [n, u] : list)
          if (!std::isnan(n[0]) && !std::isnan(n[1]) && !std::isnan(n[2])) made_many.emplace(copy_key(v, n), u);
    } else if (comparable) {
      made_many.emplace(copy_key(v, normal[c]), w);
    }
    s.tris[c] = std::uint16_t(w);
  }

  const std::size_t n = verts + copy_of.size();
  while (std::size_t(s.vert_array_size) <= n) s.vert_array_size *= 2;
  const std::size_t cap = std::size_t(s.vert_array_size);
  const struct {
    VertexArray* array;
    std::size_t width;
  } arrays[] = {{&s.vert_coords, 3}, {&s.vert_norm, 3}, {&s.vert_col, 4}, {&s.vert_tex_coords0, 2},
                {&s.vert_tex_coords1, 2}};
  for (const auto& a : arrays) {
    a.array->resize(std::max(a.array->size(), cap * a.width), 0.0f);
    for (std::size_t i = 0; i < copy_of.size(); ++i)
      std::copy_n(a.array->data() + std::size_t(copy_of[i]) * a.width, a.width, a.array->data() + (verts + i) * a.width);
  }
  for (std::size_t v = 0; v < verts; ++v) std::copy_n(own[v].data(), 3, &s.vert_norm[v * 3]);
  for (std::size_t i = 0; i < copy_of.size(); ++i) std::copy_n(copy_normal[i].data(), 3, &s.vert_norm[(verts + i) * 3]);
  s.no_verts = int(n);
  s.reset_vbo = Surface::kAll;
}

void Smoothing::Add(const Surface* s, const std::vector<std::uint32_t>& groups) {
  std::vector<std::uint32_t>& held = groups_[s];
  held.insert(held.end(), groups.begin(), groups.end());
}

void Smoothing::Normals(Surface& s) const {
  const auto found = groups_.find(&s);
  if (found == groups_.end())
    s.UpdateNormals();
  else
    SmoothNormals(s, found->second);
}

}  // namespace m3ds
