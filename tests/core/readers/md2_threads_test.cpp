// MD2 models with many frames, whose frame stores are written on several threads: the same stores
// bit for bit whatever the thread count, equal to the plain reading of the format's rules, and bad
// files refused at every count.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/md2_format.h"
#include "engine/core/readers/md2_reader.h"
#include "engine/core/readers/reader_threads.h"
#include "engine/core/scene/maths.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/core/readers/md2_many_frames.h"
#include "tools/md2_writer/md2_writer.h"

namespace {

using b3dtest::SceneCounts;
using b3dtest::TempDir;
using md2test::many_frames;
using md2test::plain_stores;
using md2test::same_bits;

constexpr unsigned kThreadCounts[] = {1, 2, 8};
// Enough frames for eight threads and more pieces than threads.
constexpr int kFrames = 60;

using MostThreads = md2test::MostThreads;

// A turn with every cell in use and a fourth column that does not sum to 1.
Matrix odd_turn() {
  Matrix t;
  const float cells[4][4] = {{0.8f, -0.6f, 0.1f, 0.0f}, {0.6f, 0.8f, -0.2f, 0.0f}, {0.05f, 0.3f, 1.1f, 0.0f},
                             {1.5f, -2.25f, 7.0f, 2.0f}};
  std::memcpy(t.grid, cells, sizeof cells);
  return t;
}

TEST(MD2Threads, ModelsBelowTheThresholdStayOnOneThread) {
  reader_threads::SetMost(8);
  EXPECT_EQ(md2::ThreadsFor(md2::kThreadsFromRows - 1), 1u);
  EXPECT_EQ(md2::ThreadsFor(198 * 1024), 1u);  // the benchmark's model: faster on one
  EXPECT_EQ(md2::ThreadsFor(md2::kThreadsFromRows), 2u);
  EXPECT_EQ(md2::ThreadsFor(100 * md2::kThreadRows), 8u);
  reader_threads::SetMost(0);
}

TEST(MD2Threads, ManyFramesGiveTheSameStoresOnEveryThreadCountAsThePlainRules) {
  const std::vector<std::uint8_t> bytes = md2w::Write(many_frames(kFrames));
  md2::Model model;
  ASSERT_EQ(md2::Parse(bytes.data(), bytes.size(), false, model), md2::Problem::kNone);
  ASSERT_GT(model.vertex_position.size(), 1021u);  // the seams' copies
  const std::size_t rows = model.frames.size() * model.vertex_position.size();
  const Matrix turn = odd_turn();
  // Both roads of the positions and normals, where the processor has the wide one: the narrow one
  // is what a processor without it takes.
  for (const bool wide : {true, false}) {
    const bool taken = md2::AllowWidePositions(wide);
    EXPECT_TRUE(!taken || wide);
    for (const Matrix* t : {static_cast<const Matrix*>(nullptr), &turn}) {
      VertexArray want_pos, want_nrm;
      plain_stores(model, t, want_pos, want_nrm);
      for (const unsigned n : kThreadCounts) {
        MostThreads most(n);
        EXPECT_EQ(md2::ThreadsFor(rows), n) << n;
        VertexArray pos{1, 2, 3}, nrm, col, tex;  // what an array held before goes
        ASSERT_TRUE(md2::WriteFrameStores(model, t, pos, nrm, {{&col, rows * 4, 1.0f}, {&tex, rows * 2, 0.0f}}))
            << n;
        const std::string road = std::to_string(n) + (t ? " turned" : "") + (taken ? " wide" : " narrow");
        EXPECT_TRUE(same_bits(pos, want_pos)) << road;
        EXPECT_TRUE(same_bits(nrm, want_nrm)) << road;
        EXPECT_TRUE(same_bits(col, std::vector<float>(rows * 4, 1.0f))) << road;
        EXPECT_TRUE(same_bits(tex, std::vector<float>(rows * 2, 0.0f))) << road;
      }
    }
  }
  md2::AllowWidePositions(true);
}

TEST(MD2Threads, TheCoreReaderGivesTheSameMeshBitForBitOnEveryThreadCount) {
  TempDir dir;
  const std::string path = dir.Put("walk.md2", md2w::Write(many_frames(kFrames)));
  std::vector<VertexArray> first;
  std::vector<std::uint16_t> first_tris;
  for (const unsigned n : kThreadCounts) {
    MostThreads most(n);
    Mesh* m = LoadMD2Mesh(path, nullptr);
    ASSERT_NE(m, nullptr) << n;
    const Surface& s = *m->surf_list.at(0);
    const std::vector<VertexArray> arrays = {s.vert_coords,      s.vert_norm,
                                             s.vert_col,         s.vert_tex_coords0,
                                             s.vert_tex_coords1, m->anim_surf_list.at(0)->vert_weight4};
    EXPECT_EQ(s.vert_coords.size(), std::size_t(kFrames) * std::size_t(s.no_verts) * 3) << n;
    if (first.empty()) {
      first = arrays;
      first_tris = s.tris;
    }
    for (std::size_t a = 0; a < arrays.size(); ++a) EXPECT_TRUE(same_bits(arrays[a], first[a])) << n << " " << a;
    EXPECT_EQ(s.tris, first_tris) << n;
    m->FreeEntity();
  }
}

TEST(MD2Threads, BadManyFrameFilesGiveNullOnEveryThreadCountAndLeaveNothing) {
  TempDir dir;
  const md2w::Model good = many_frames(kFrames);
  const std::vector<std::uint8_t> whole = md2w::Write(good);
  const std::size_t frames_at = 68 + 4 * good.st.size() + 12 * good.tris.size(),
                    frame_size = 40 + 4 * std::size_t(good.num_vertices);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  // A normal index past the table in the first frame's first vertex, in a frame in the middle (on
  // a vertex inside a run of sixteen, and on one past the last whole four) and in the last frame's
  // last vertex.
  for (const std::size_t at : {frames_at + 40, frames_at + kFrames / 3 * frame_size + 40 + 4 * 37,
                               frames_at + kFrames / 2 * frame_size + 40 + 4 * 1020,
                               frames_at + kFrames * frame_size - 4}) {
    for (const std::uint8_t index : {std::uint8_t(md2::kNormalCount), std::uint8_t(255)}) {
      std::vector<std::uint8_t> bytes = whole;
      bytes[at + 3] = index;
      files.emplace_back("normal " + std::to_string(index) + " at " + std::to_string(at), bytes);
    }
  }
  // Cut in the last frame, in the middle of the frames, and by one byte.
  for (const std::size_t keep : {whole.size() - 1, frames_at + kFrames / 2 * frame_size + 17, whole.size() - frame_size})
    files.emplace_back("cut to " + std::to_string(keep),
                       std::vector<std::uint8_t>(whole.begin(), whole.begin() + long(keep)));
  // On both roads of the normals, where the processor has the wide one.
  for (const bool wide : {true, false}) {
    const std::string road = md2::AllowWidePositions(wide) ? ", wide" : ", narrow";
    for (const unsigned n : kThreadCounts) {
      MostThreads most(n);
      const SceneCounts before = SceneCounts::Now();
      for (const auto& [what, bytes] : files) {
        EXPECT_EQ(LoadMD2Mesh(dir.Put("bad.md2", bytes), nullptr), nullptr) << what << ", " << n << " threads" << road;
        md2::Model model;
        VertexArray pos, nrm;
        const md2::Problem problem = md2::Parse(bytes.data(), bytes.size(), false, model);
        EXPECT_TRUE(problem != md2::Problem::kNone || !md2::WriteFrameStores(model, nullptr, pos, nrm))
            << what << ", " << n << " threads" << road;
      }
      b3dtest::ExpectSame(before, SceneCounts::Now(), "bad files");
      Mesh* m = LoadMD2Mesh(dir.Put("good.md2", whole), nullptr);
      ASSERT_NE(m, nullptr) << n << road;
      m->FreeEntity();
    }
  }
  md2::AllowWidePositions(true);
}

}  // namespace
