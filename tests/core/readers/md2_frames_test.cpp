// MD2 models with many frames: the frame stores equal bit for bit to the plain reading of the
// format's rules, the core reader's mesh made of them, and bad files refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/md2_format.h"
#include "engine/core/readers/md2_reader.h"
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

constexpr int kFrames = 60;

// A turn with every cell in use and a fourth column that does not sum to 1.
Matrix odd_turn() {
  Matrix t;
  const float cells[4][4] = {{0.8f, -0.6f, 0.1f, 0.0f}, {0.6f, 0.8f, -0.2f, 0.0f}, {0.05f, 0.3f, 1.1f, 0.0f},
                             {1.5f, -2.25f, 7.0f, 2.0f}};
  std::memcpy(t.grid, cells, sizeof cells);
  return t;
}

TEST(MD2Frames, ManyFramesGiveThePlainRulesStores) {
  const std::vector<std::uint8_t> bytes = md2w::Write(many_frames(kFrames));
  md2::Model model;
  ASSERT_EQ(md2::Parse(bytes.data(), bytes.size(), false, model), md2::Problem::kNone);
  ASSERT_GT(model.vertex_position.size(), 1021u);  // the seams' copies
  const std::size_t rows = model.frames.size() * model.vertex_position.size();
  const Matrix turn = odd_turn();
  for (const Matrix* t : {static_cast<const Matrix*>(nullptr), &turn}) {
    VertexArray want_pos, want_nrm;
    plain_stores(model, t, want_pos, want_nrm);
    VertexArray pos{1, 2, 3}, nrm, col, tex;  // what an array held before goes
    ASSERT_TRUE(md2::WriteFrameStores(model, t, pos, nrm, {{&col, rows * 4, 1.0f}, {&tex, rows * 2, 0.0f}}));
    const std::string road = t ? "turned" : "plain";
    EXPECT_TRUE(same_bits(pos, want_pos)) << road;
    EXPECT_TRUE(md2test::near_all(nrm, want_nrm, 1e-5f)) << road;
    EXPECT_TRUE(same_bits(col, std::vector<float>(rows * 4, 1.0f))) << road;
    EXPECT_TRUE(same_bits(tex, std::vector<float>(rows * 2, 0.0f))) << road;
  }
}

TEST(MD2Frames, TheCoreReadersMeshHoldsThePlainRulesStores) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = md2w::Write(many_frames(kFrames));
  const std::string path = dir.Put("walk.md2", bytes);
  md2::Model model;
  ASSERT_EQ(md2::Parse(bytes.data(), bytes.size(), false, model), md2::Problem::kNone);
  VertexArray want_pos, want_nrm;
  const Matrix start = md2::StartTurn();
  plain_stores(model, &start, want_pos, want_nrm);
  Mesh* m = LoadMD2Mesh(path, nullptr);
  ASSERT_NE(m, nullptr);
  const Surface& s = *m->surf_list.at(0);
  const std::size_t rows = std::size_t(kFrames) * std::size_t(s.no_verts);
  EXPECT_EQ(std::size_t(s.no_verts), model.vertex_position.size());
  EXPECT_EQ(s.vert_coords.size(), rows * 3);
  EXPECT_TRUE(same_bits(s.vert_coords, want_pos));
  EXPECT_TRUE(md2test::near_all(s.vert_norm, want_nrm, 1e-5f));
  EXPECT_TRUE(same_bits(s.vert_col, std::vector<float>(rows * 4, 1.0f)));
  EXPECT_TRUE(same_bits(s.vert_tex_coords1, std::vector<float>(rows * 2, 0.0f)));
  std::vector<float> tex0;
  for (std::size_t v = 0; v < model.vertex_position.size(); ++v) {
    tex0.push_back(model.VertexU(v));
    tex0.push_back(model.VertexV(v));
  }
  EXPECT_TRUE(same_bits(s.vert_tex_coords0, tex0));
  std::vector<float> weights;
  for (int k = 0; k < kFrames; ++k) weights.push_back(float(k));
  EXPECT_TRUE(same_bits(m->anim_surf_list.at(0)->vert_weight4, weights));
  // Each triangle made as AddTriangle(c[0], c[1], c[2]), which stores its corners in reverse.
  std::vector<std::uint16_t> tris;
  for (const std::array<int, 3>& c : model.corners)
    for (int k = 2; k >= 0; --k) tris.push_back(std::uint16_t(c[std::size_t(k)]));
  EXPECT_EQ(std::vector<std::uint16_t>(s.tris.begin(), s.tris.begin() + long(std::min(s.tris.size(), tris.size()))),
            tris);
  m->FreeEntity();
}

TEST(MD2Frames, BadManyFrameFilesGiveNullAndLeaveNothing) {
  TempDir dir;
  const md2w::Model good = many_frames(kFrames);
  const std::vector<std::uint8_t> whole = md2w::Write(good);
  const std::size_t frames_at = 68 + 4 * good.st.size() + 12 * good.tris.size(),
                    frame_size = 40 + 4 * std::size_t(good.num_vertices);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  // A normal index past the table in the first frame's first vertex, in two frames in the middle
  // (on a file position and on one near the last) and in the last frame's last vertex.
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
  const SceneCounts before = SceneCounts::Now();
  for (const auto& [what, bytes] : files) {
    EXPECT_EQ(LoadMD2Mesh(dir.Put("bad.md2", bytes), nullptr), nullptr) << what;
    md2::Model model;
    VertexArray pos, nrm;
    const md2::Problem problem = md2::Parse(bytes.data(), bytes.size(), false, model);
    EXPECT_TRUE(problem != md2::Problem::kNone || !md2::WriteFrameStores(model, nullptr, pos, nrm)) << what;
  }
  b3dtest::ExpectSame(before, SceneCounts::Now(), "bad files");
  Mesh* m = LoadMD2Mesh(dir.Put("good.md2", whole), nullptr);
  ASSERT_NE(m, nullptr);
  m->FreeEntity();
}

}  // namespace
