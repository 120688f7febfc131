// Normals by smoothing groups against the way they were worked out when every set of groups at a
// point and every copy of a vertex was looked through in turn: on random small meshes of random
// groups, and on a vertex of many copies, the results are the same to the bit. Past the sets a
// real model meets at a point, a corner of several groups takes the sum of each group's sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/mesh/surface.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/3ds_format.h"
#include "engine/core/readers/3ds_reader.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tools/3ds_writer/3ds_shapes.h"
#include "tools/3ds_writer/3ds_writer.h"

namespace {

using Vec = std::array<float, 3>;

// The earlier working, kept as it was.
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

void SmoothNormalsBefore(Surface& s, const std::vector<std::uint32_t>& groups) {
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
  // added up over the sets that share a group with the corner's face.
  std::vector<Vec> normal(tris * 3);
  std::vector<std::pair<std::uint32_t, Vec>> sums;
  for (std::size_t p = 0; p < npos; ++p) {
    sums.clear();
    for (std::uint32_t i = first[p]; i < first[p + 1]; ++i) {
      const std::size_t t = corners[i] / 3;
      const std::uint32_t g = groups[t];
      if (g == 0) continue;
      auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& e) { return e.first == g; });
      if (it == sums.end()) it = sums.insert(sums.end(), {g, Vec{0, 0, 0}});
      for (int k = 0; k < 3; ++k) it->second[std::size_t(k)] += face[t][std::size_t(k)];
    }
    for (std::uint32_t i = first[p]; i < first[p + 1]; ++i) {
      const std::size_t c = corners[i], t = c / 3;
      const std::uint32_t g = groups[t];
      if (g == 0) {
        normal[c] = face[t];
        continue;
      }
      Vec sum{0, 0, 0};
      for (const auto& [h, v] : sums)
        if (h & g)
          for (int k = 0; k < 3; ++k) sum[std::size_t(k)] += v[std::size_t(k)];
      normal[c] = unit(sum);
    }
  }

  // Each vertex keeps the normal of its first corner; a corner of another normal goes to the copy
  // of the vertex made for that normal, while the surface has room for copies.
  std::vector<std::vector<std::pair<Vec, std::uint32_t>>> made(verts);  // normal, vertex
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
    const auto same = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == normal[c]; });
    if (same != list.end()) {
      s.tris[c] = std::uint16_t(same->second);
      continue;
    }
    if (verts + copy_of.size() >= std::size_t(Surface::kMaxVertices)) continue;
    const std::uint32_t w = std::uint32_t(verts + copy_of.size());
    copy_of.push_back(v);
    copy_normal.push_back(normal[c]);
    list.push_back({normal[c], w});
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

template <class Array>
bool same_bits(const Array& a, const Array& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

void expect_same(const Surface& got, const Surface& want, const std::string& what) {
  EXPECT_EQ(got.no_verts, want.no_verts) << what;
  EXPECT_EQ(got.vert_array_size, want.vert_array_size) << what;
  EXPECT_TRUE(same_bits(got.tris, want.tris)) << what;
  EXPECT_TRUE(same_bits(got.vert_coords, want.vert_coords)) << what;
  EXPECT_TRUE(same_bits(got.vert_norm, want.vert_norm)) << what;
  EXPECT_TRUE(same_bits(got.vert_col, want.vert_col)) << what;
  EXPECT_TRUE(same_bits(got.vert_tex_coords0, want.vert_tex_coords0)) << what;
  EXPECT_TRUE(same_bits(got.vert_tex_coords1, want.vert_tex_coords1)) << what;
}

// Both workings, each on a surface that build makes.
void expect_as_before(const std::function<void(Surface&)>& build, const std::vector<std::uint32_t>& groups,
                      const std::string& what) {
  Surface now, before;
  build(now);
  build(before);
  m3ds::SmoothNormals(now, groups);
  SmoothNormalsBefore(before, groups);
  expect_same(now, before, what);
}

TEST(SmoothNormals3DS, RandomSmallMeshesOfRandomGroupsGiveWhatTheyGaveBefore) {
  std::mt19937 random(76);
  const float coords[] = {-1.0f, -0.0f, 0.0f, 0.5f, 1.0f};
  const std::uint32_t words[] = {0, 1, 2, 4, 3, 5, 6, 7, 0x80000000u, 0x80000001u};
  for (int mesh = 0; mesh < 400; ++mesh) {
    const int verts = 3 + int(random() % 40), tris = 1 + int(random() % 60);
    std::vector<std::array<float, 5>> points;  // x, y, z, u, v
    for (int v = 0; v < verts; ++v) {
      std::array<float, 5> p{};
      for (int k = 0; k < 3; ++k) p[std::size_t(k)] = coords[random() % std::size(coords)];
      if (mesh % 50 == 7 && v == 0) p[1] = std::numeric_limits<float>::quiet_NaN();
      p[3] = float(v);
      p[4] = float(random() % 3);
      points.push_back(p);
    }
    std::vector<std::array<int, 3>> corners;
    std::vector<std::uint32_t> groups;
    for (int t = 0; t < tris; ++t) {
      std::array<int, 3> c{};
      for (int& v : c) v = int(random() % unsigned(verts));
      corners.push_back(c);
      groups.push_back(mesh % 9 == 4 ? 1u : random() % 4 == 0 ? std::uint32_t(random()) : words[random() % std::size(words)]);
    }
    const auto build = [&](Surface& s) {
      for (int v = 0; v < verts; ++v) {
        const auto& p = points[std::size_t(v)];
        s.AddVertex(p[0], p[1], p[2], p[3], p[4]);
        s.VertexColor(v, float(v % 7), 1, 2, 0.5f);
      }
      for (const auto& c : corners) s.AddTriangle(c[0], c[1], c[2]);
    };
    expect_as_before(build, groups, "mesh " + std::to_string(mesh));
  }
}

// A fan of faces of no group around one vertex: each corner on it has its own face's normal, so
// the vertex has a copy for each, past the copies looked through in turn; one face's normal is
// NaN, and one comes twice (the face repeated), which shares its copy.
TEST(SmoothNormals3DS, AVertexOfManyCopiesGivesWhatItGaveBefore) {
  constexpr int kRim = 300;
  const auto build = [](Surface& s) {
    s.AddVertex(0, 0, 0);
    for (int i = 0; i < kRim; ++i) {
      const float a = float(i) * 0.02f;
      s.AddVertex(std::cos(a), std::sin(a), i == 100 ? std::numeric_limits<float>::infinity() : float(i % 5) * 0.1f);
    }
    for (int i = 1; i < kRim; ++i) s.AddTriangle(0, i, i + 1);
    s.AddTriangle(0, 50, 51);
  };
  for (const std::uint32_t word : {0u, 1u}) {
    std::vector<std::uint32_t> groups;
    for (int i = 1; i < kRim; ++i) groups.push_back(i % 2 ? 0u : word);
    groups.push_back(groups[49]);
    expect_as_before(build, groups, "group word " + std::to_string(word));
  }
}

// Past the sets of groups looked through in turn, at the apex of a cone of faces each in a word of
// its own, a corner takes the sum over its groups of the faces in each (a face sharing two of its
// groups counted twice); a corner of one group, the faces in it, as before.
TEST(SmoothNormals3DS, PastTheFewSetsACornerTakesEachOfItsGroupsSums) {
  constexpr int kFaces = 70;
  Surface s;
  s.AddVertex(0, 0, 1);
  for (int i = 0; i <= kFaces; ++i) {
    const float a = 6.2831853f * float(i) / float(kFaces + 1);
    s.AddVertex(std::cos(a), std::sin(a), 0);
  }
  std::vector<std::uint32_t> groups;
  for (int i = 0; i < kFaces; ++i) {
    s.AddTriangle(0, i + 1, i + 2);
    groups.push_back(std::uint32_t(i + 1));
  }
  std::vector<std::array<double, 3>> face;
  for (int t = 0; t < kFaces; ++t) {
    double p[3][3];
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) p[k][i] = s.vert_coords[std::size_t(s.tris[std::size_t(t * 3 + k)]) * 3 + std::size_t(i)];
    const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double e2[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
    std::array<double, 3> n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& c : n) c /= length;
    face.push_back(n);
  }
  m3ds::SmoothNormals(s, groups);
  for (int t = 0; t < kFaces; ++t) {
    std::array<double, 3> want = {0, 0, 0};
    for (int b = 0; b < 32; ++b)
      if (groups[std::size_t(t)] >> b & 1)
        for (int h = 0; h < kFaces; ++h)
          if (groups[std::size_t(h)] >> b & 1)
            for (int i = 0; i < 3; ++i) want[std::size_t(i)] += face[std::size_t(h)][std::size_t(i)];
    const double length = std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
    // The apex is corner 0 of each face (stored as c, b, a: the last of its three).
    const int apex = s.tris[std::size_t(t * 3 + 2)];
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(s.vert_norm[std::size_t(apex) * 3 + std::size_t(i)], want[std::size_t(i)] / length, 1e-5)
          << "face " << t << ", component " << i;
  }
}

// Files of a few hundred kilobytes made to multiply the smoothing work, each face its own group:
// faces stacked on three vertices at one place, and a flat fan around one vertex. They load with
// the normals their faces give (none for the stack's, which have no area; the disc's for the fan).
TEST(SmoothNormals3DS, FilesOfEveryFaceItsOwnGroupAtOnePointLoadWithTheirNormals) {
  b3dtest::TempDir dir;
  b3dtest::KeepResourceDir keep;
  const struct {
    const char* what;
    m3dsw::Object object;
    int verts;
    float z;  // every stored normal's z; x and y are 0
  } cases[] = {{"stack", m3dsw::SmoothingStack(65535), 3, 0.0f}, {"fan", m3dsw::SmoothingFan(65000), 65002, 1.0f}};
  for (const auto& c : cases) {
    m3dsw::Model model;
    model.objects = {c.object};
    Mesh* m = Load3DSMesh(dir.Put(std::string(c.what) + ".3ds", m3dsw::Write(model)), nullptr);
    ASSERT_NE(m, nullptr) << c.what;
    ASSERT_EQ(m->CountSurfaces(), 1) << c.what;
    const Surface& s = *m->GetSurface(1);
    EXPECT_EQ(s.no_verts, c.verts) << c.what;
    int wrong = 0;
    for (int v = 0; v < s.no_verts; ++v)
      wrong += s.vert_norm[std::size_t(v) * 3] != 0 || s.vert_norm[std::size_t(v) * 3 + 1] != 0 ||
               s.vert_norm[std::size_t(v) * 3 + 2] != c.z;
    EXPECT_EQ(wrong, 0) << c.what;
    m->FreeEntity();
  }
}

}  // namespace
