// The core MD2 reader on files our writer makes: the mesh, its frames and its animation surface,
// and input it must refuse without reading outside the file or leaving anything behind.
#include "engine/core/readers/md2_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/md2_format.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tools/md2_writer/md2_writer.h"

namespace {

using b3dtest::SceneCounts;
using b3dtest::TempDir;

constexpr float kEps = 1e-5f;

Mesh* load(const TempDir& dir, const std::vector<std::uint8_t>& bytes, Entity* parent = nullptr) {
  return LoadMD2Mesh(dir.Put("model.md2", bytes), parent);
}

TEST(MD2Format, NormalTableHoldsThePublishedEntries) {
  const struct {
    int entry;
    float x, y, z;
  } cases[] = {{0, -0.525731f, 0, 0.850651f}, {1, -0.442863f, 0.238856f, 0.864188f},
               {161, -0.688191f, -0.587785f, -0.425325f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(md2::kNormals[3 * c.entry], c.x) << c.entry;
    EXPECT_FLOAT_EQ(md2::kNormals[3 * c.entry + 1], c.y) << c.entry;
    EXPECT_FLOAT_EQ(md2::kNormals[3 * c.entry + 2], c.z) << c.entry;
  }
  // Every entry is a unit vector.
  for (int i = 0; i < md2::kNormalCount; ++i) {
    const float* n = &md2::kNormals[3 * i];
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-4f) << i;
  }
}

TEST(MD2Format, MagicIsReadLittleEndianAndFramesAreSizedByTheirVertices) {
  std::vector<std::uint8_t> bytes = md2w::Write(md2w::Sample());
  std::int32_t magic;
  std::memcpy(&magic, bytes.data(), 4);
  EXPECT_EQ(magic, md2::kMagic);
  // A framesize field that says something else changes nothing.
  md2w::set_int(bytes, md2w::kFrameSize, 3);
  md2::Model model;
  ASSERT_EQ(md2::Parse(bytes.data(), bytes.size(), true, model), md2::Problem::kNone);
  ASSERT_EQ(model.frames.size(), 3u);
  const auto p = model.frames[0].Position(1);  // bytes 255, 0, 10; scale 0.5, 1, 2; translate -10, 0, 5
  EXPECT_FLOAT_EQ(p[0], 117.5f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  EXPECT_FLOAT_EQ(p[2], 25.0f);
  EXPECT_FLOAT_EQ(model.U(1), 0.5f);  // s 128 of 256
  EXPECT_EQ(model.skins, (std::vector<std::string>{"skins/red.pcx", "skins/blue.pcx"}));
}

TEST(MD2ReaderCore, TheSampleComesBackAsWritten) {
  TempDir dir;
  Mesh* m = load(dir, md2w::Write(md2w::Sample()));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name, "");  // frame names are not read
  EXPECT_EQ(m->class_name, "Mesh");
  EXPECT_TRUE(Global::root_ent->child_list.holds(m));
  EXPECT_EQ(m->no_surfs, -1);
  ASSERT_EQ(m->surf_list.size(), 1u);
  ASSERT_EQ(m->anim_surf_list.size(), 1u);
  const Surface& s = *m->surf_list[0];
  // Position 2 is drawn with two coordinates (entries 2 and 3): its second corner has a vertex
  // of its own, number 4.
  EXPECT_EQ(s.no_verts, 5);
  ASSERT_EQ(s.no_tris, 4);
  // Added in the file's order (a, b, c), stored reversed.
  EXPECT_EQ(std::vector<std::uint16_t>(s.tris.begin(), s.tris.begin() + 12),
            (std::vector<std::uint16_t>{2, 1, 0, 3, 2, 0, 1, 3, 0, 4, 3, 1}));
  EXPECT_EQ(s.TriangleVertex(0, 0), 0);

  // Three frames of five vertices: the file's (x, y, z) of (byte * scale + translate) stands as our
  // (x, z, y), stored (x, z, -y).
  ASSERT_EQ(s.vert_coords.size(), 45u);
  const struct {
    int frame, vertex;
    float x, y, z;  // stored
  } positions[] = {{0, 1, 117.5f, 25, 0}, {0, 2, -9.5f, 11, -2}, {1, 1, 372.5f, 25, -1},
                   {2, 3, 15, 65, -22},    {2, 0, -10, 5, -2}};
  for (const auto& c : positions) {
    const std::size_t i = std::size_t(c.frame * 5 + c.vertex) * 3;
    EXPECT_NEAR(s.vert_coords[i], c.x, kEps) << c.frame << " " << c.vertex;
    EXPECT_NEAR(s.vert_coords[i + 1], c.y, kEps) << c.frame << " " << c.vertex;
    EXPECT_NEAR(s.vert_coords[i + 2], c.z, kEps) << c.frame << " " << c.vertex;
  }
  // Normals turned as the positions are, stored (x, z, -y) of the table entry: entry 0 for vertex
  // 0, entry 161 for vertex 2.
  ASSERT_EQ(s.vert_norm.size(), 45u);
  EXPECT_NEAR(s.vert_norm[0], -0.525731f, kEps);
  EXPECT_NEAR(s.vert_norm[1], 0.850651f, kEps);
  EXPECT_NEAR(s.vert_norm[2], 0.0f, kEps);
  EXPECT_NEAR(s.vert_norm[6], -0.688191f, kEps);
  EXPECT_NEAR(s.vert_norm[7], -0.425325f, kEps);
  EXPECT_NEAR(s.vert_norm[8], 0.587785f, kEps);
  // Each vertex has the coordinates of its corners: vertex 2 entry 2, the seam vertex 4 entry 3.
  const float uv[5][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {1, 1}, {1, 1}};
  for (int v = 0; v < 5; ++v) {
    EXPECT_NEAR(s.VertexU(v, 0), uv[v][0], kEps) << v;
    EXPECT_NEAR(s.VertexV(v, 0), uv[v][1], kEps) << v;
  }
  // The seam vertex is its position's copy in every frame.
  for (int frame = 0; frame < 3; ++frame)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(s.vert_coords[std::size_t(frame * 5 + 4) * 3 + std::size_t(c)],
                s.vert_coords[std::size_t(frame * 5 + 2) * 3 + std::size_t(c)]);
  EXPECT_EQ(s.vert_col, std::vector<float>(60, 1.0f));
  EXPECT_EQ(s.vert_tex_coords1, std::vector<float>(30, 0.0f));

  // The animation surface: room for the posed vertices, the frame numbers as key times.
  const Surface& a = *m->anim_surf_list[0];
  EXPECT_EQ(a.no_verts, 5);
  EXPECT_EQ(a.vert_coords, std::vector<float>(15, 0.0f));
  EXPECT_EQ(a.vert_weight4, (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(m->anim, 2);
  EXPECT_EQ(m->anim_seqs_first[0], 0);
  EXPECT_EQ(m->anim_seqs_last[0], 2);
  m->FreeEntity();
}

TEST(MD2ReaderCore, FramesAndVerticesSizeTheArraysAndTheSequence) {
  const struct {
    int frames, vertices, anim, last;
  } cases[] = {{10, 50, 2, 9}, {1, 5, 0, 0}, {0, 3, 0, -1}};
  for (const auto& c : cases) {
    TempDir dir;
    Pivot* parent = Pivot::CreatePivot(nullptr);
    Mesh* m = load(dir, md2w::Write(md2w::Grid(c.frames, c.vertices)), parent);
    ASSERT_NE(m, nullptr) << c.frames;
    EXPECT_EQ(m->parent, parent);
    const Surface& s = *m->surf_list[0];
    const std::size_t stored = std::size_t(c.frames > 0 ? c.frames : 1) * std::size_t(c.vertices);
    EXPECT_EQ(s.no_verts, c.vertices);
    EXPECT_EQ(s.vert_coords.size(), stored * 3) << c.frames;
    EXPECT_EQ(s.vert_norm.size(), stored * 3) << c.frames;
    const Surface& a = *m->anim_surf_list[0];
    EXPECT_EQ(a.vert_coords.size(), std::size_t(c.vertices) * 3);
    std::vector<float> times;
    for (int k = 0; k < c.frames; ++k) times.push_back(float(k));
    EXPECT_EQ(a.vert_weight4, times) << c.frames;
    EXPECT_EQ(m->anim, c.anim) << c.frames;
    EXPECT_EQ(m->anim_seqs_last[0], c.last) << c.frames;
    parent->FreeEntity();
  }
}

TEST(MD2ReaderCore, TheRemainingFrameVertexComesFromTheByteAndTheTranslate) {
  // Frame k of the grid: vertex i at bytes (i, k, i + k) with unit scale, stored (x, z, -y).
  TempDir dir;
  Mesh* m = load(dir, md2w::Write(md2w::Grid(10, 50)));
  ASSERT_NE(m, nullptr);
  const Surface& s = *m->surf_list[0];
  const std::size_t i = (7 * 50 + 20) * 3;
  EXPECT_FLOAT_EQ(s.vert_coords[i], 20.0f);
  EXPECT_FLOAT_EQ(s.vert_coords[i + 1], 27.0f);
  EXPECT_FLOAT_EQ(s.vert_coords[i + 2], -7.0f);
  m->FreeEntity();
}

// One header field of the sample set to a value, or the bytes of one record changed.
struct Damage {
  const char* what;
  std::size_t at;
  std::int32_t value;
};

std::vector<std::uint8_t> damaged(const Damage& d) {
  std::vector<std::uint8_t> bytes = md2w::Write(md2w::Sample());
  md2w::set_int(bytes, d.at, d.value);
  return bytes;
}

// Offsets of the sample's tables: header 68, 2 skins, 4 texture coordinates, 4 triangles.
constexpr std::size_t kSampleTris = 68 + 128 + 16;
constexpr std::size_t kSampleFrames = kSampleTris + 48;

const Damage kDamages[] = {
    {"lower-case magic", md2w::kIdent, 0x32706469},
    {"version 7", md2w::kVersion, 7},
    {"negative vertex count", md2w::kNumVertices, -1},
    {"vertex count past 16-bit indices", md2w::kNumVertices, 70000},
    {"huge vertex count", md2w::kNumVertices, 0x7FFFFFFF},
    {"negative frame count", md2w::kNumFrames, -5},
    {"huge frame count", md2w::kNumFrames, 0x7FFFFFFF},
    {"negative triangle count", md2w::kNumTris, -1},
    {"triangles past the end", md2w::kNumTris, 1000},
    {"texture coordinates past the end", md2w::kNumSt, 0x10000000},
    {"negative texture-coordinate count", md2w::kNumSt, -1},
    {"triangle offset past the end", md2w::kOffsetTris, 100000},
    {"negative frame offset", md2w::kOffsetFrames, -40},
    {"frame offset near the end", md2w::kOffsetFrames, 0x7FFFFFF0},
    {"texture offset past the end", md2w::kOffsetSt, 0x7FFFFFFF},
    {"zero skin width", md2w::kSkinWidth, 0},
    {"zero skin height", md2w::kSkinHeight, 0},
    {"vertex index not below the count", kSampleTris, 4},
    {"texture index not below the count", kSampleTris + 6, 4},
    {"normal index past the table", kSampleFrames + 40 + 3, 162},
    {"texture coordinates over the header", md2w::kOffsetSt, 0},
    {"texture coordinates over the triangles", md2w::kOffsetSt, kSampleTris},
    {"frames over the triangles", md2w::kOffsetFrames, kSampleTris + 24},
};

TEST(MD2ReaderCore, InputItCannotTakeGivesNullAndLeavesNothing) {
  TempDir dir;
  for (const Damage& d : kDamages) {
    const SceneCounts before = SceneCounts::Now();
    EXPECT_EQ(load(dir, damaged(d)), nullptr) << d.what;
    b3dtest::ExpectSame(before, SceneCounts::Now(), d.what);
  }
  EXPECT_EQ(LoadMD2Mesh(dir.File("missing.md2"), nullptr), nullptr);
}

TEST(MD2ReaderCore, TablesLaidOverEachOtherAreRefusedWhateverTheirIndices) {
  TempDir dir;
  const SceneCounts before = SceneCounts::Now();
  for (const int frames : {1, 16, 64}) EXPECT_EQ(load(dir, md2w::OverlappingTables(frames)), nullptr) << frames;
  b3dtest::ExpectSame(before, SceneCounts::Now(), "overlapping tables");
}

// The sample's bytes with its tables in another order: frames, triangles, texture coordinates.
std::vector<std::uint8_t> reordered_sample() {
  const std::vector<std::uint8_t> plain = md2w::Write(md2w::Sample());
  const auto piece = [&](std::size_t from, std::size_t to) {
    return std::vector<std::uint8_t>(plain.begin() + long(from), plain.begin() + long(to));
  };
  const std::size_t st = kSampleTris - 16;
  std::vector<std::uint8_t> out = piece(0, st);
  for (const auto& [from, to, field] : {std::tuple{kSampleFrames, plain.size(), md2w::kOffsetFrames},
                                        std::tuple{kSampleTris, kSampleFrames, md2w::kOffsetTris},
                                        std::tuple{st, kSampleTris, md2w::kOffsetSt}}) {
    md2w::set_int(out, field, std::int32_t(out.size()));
    const std::vector<std::uint8_t> p = piece(from, to);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

TEST(MD2ReaderCore, TablesInAnotherOrderReadAsInTheWritersOrder) {
  TempDir dir;
  Mesh* a = load(dir, md2w::Write(md2w::Sample()));
  Mesh* b = LoadMD2Mesh(dir.Put("reordered.md2", reordered_sample()), nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const Surface &sa = *a->surf_list.at(0), &sb = *b->surf_list.at(0);
  EXPECT_EQ(sa.no_verts, sb.no_verts);
  EXPECT_EQ(sa.tris, sb.tris);
  EXPECT_EQ(sa.vert_tex_coords0, sb.vert_tex_coords0);
  EXPECT_EQ(sa.vert_coords, sb.vert_coords);
  EXPECT_EQ(sa.vert_norm, sb.vert_norm);
  EXPECT_GT(sa.no_tris, 0);
  a->FreeEntity();
  b->FreeEntity();
}

TEST(MD2ReaderCore, AClosedGLCommandListAfterTheFramesChangesNothingRead) {
  TempDir dir;
  md2w::Model with_list = md2w::Sample();
  with_list.closed_gl_list = true;
  const std::vector<std::uint8_t> plain = md2w::Write(md2w::Sample()), listed = md2w::Write(with_list);
  ASSERT_EQ(listed.size(), plain.size() + 4);
  Mesh* a = load(dir, plain);
  Mesh* b = LoadMD2Mesh(dir.Put("listed.md2", listed), nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (const auto lists : {&Mesh::surf_list, &Mesh::anim_surf_list}) {
    ASSERT_EQ((a->*lists).size(), (b->*lists).size());
    for (std::size_t i = 0; i < (a->*lists).size(); ++i) {
      const Surface &sa = *(a->*lists)[i], &sb = *(b->*lists)[i];
      EXPECT_EQ(sa.no_verts, sb.no_verts);
      EXPECT_EQ(sa.no_tris, sb.no_tris);
      EXPECT_EQ(sa.vert_coords, sb.vert_coords);
      EXPECT_EQ(sa.vert_norm, sb.vert_norm);
      EXPECT_EQ(sa.vert_tex_coords0, sb.vert_tex_coords0);
      EXPECT_EQ(sa.tris, sb.tris);
    }
  }
  EXPECT_GT(a->surf_list.at(0)->no_tris, 0);
  a->FreeEntity();
  b->FreeEntity();
}

TEST(MD2ReaderCore, AFileCutAnywhereGivesNull) {
  TempDir dir;
  const std::vector<std::uint8_t> whole = md2w::Write(md2w::Sample());
  const SceneCounts before = SceneCounts::Now();
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + long(n));
    EXPECT_EQ(load(dir, cut), nullptr) << n;
  }
  b3dtest::ExpectSame(before, SceneCounts::Now(), "cut files");
  Mesh* m = load(dir, whole);
  ASSERT_NE(m, nullptr);
  m->FreeEntity();
}

}  // namespace
