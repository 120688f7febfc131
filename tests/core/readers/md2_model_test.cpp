// The MD2 model building on its own, through a builder that records what it is asked for: the
// order of its calls and the mesh the stores become.
#include "engine/core/readers/md2_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "tests/core/readers/md2_many_frames.h"
#include "tools/md2_writer/md2_writer.h"

namespace {

// Logs each builder call as a string while still making real objects, so one run of BuildMesh
// shows both the order of its requests and the mesh that results.
class RecordingBuilder : public md2::Builder {
 public:
  std::vector<std::string> calls;

  Mesh* MakeMesh() override {
    calls.push_back("mesh");
    return Mesh::CreateMesh(nullptr);
  }
  Surface* MakeSurface(Mesh& mesh) override {
    calls.push_back("surface");
    return mesh.CreateSurface(nullptr);
  }
  Surface* MakeAnimSurface(Mesh& mesh) override {
    calls.push_back("anim surface");
    // The caller finds this surface through the mesh's own list, so it is pushed there as well as
    // returned.
    mesh.anim_surf_list.push_back(new Surface);
    return mesh.anim_surf_list.back();
  }
  void FrameRead(Mesh&, std::size_t k, const md2::Frame& f) override {
    // Five characters hold "walk" and one digit, enough for frames 0 to 9.
    calls.push_back("frame " + std::to_string(k) + " " + std::string(f.name.substr(0, 5)));
  }
};

TEST(MD2Model, BuildsOneMeshOfEveryFrameThroughTheBuilder) {
  const std::vector<std::uint8_t> bytes = md2w::Write(md2test::many_frames(3));
  md2::Model model;
  ASSERT_EQ(md2::Parse(bytes.data(), bytes.size(), false, model), md2::Problem::kNone);
  md2::Stores stores;
  // A null turn leaves the positions unturned; a normal index outside the table would make this
  // return false.
  ASSERT_TRUE(md2::WriteFrameStores(model, nullptr, stores.pos, stores.nrm));
  const std::size_t nv = model.vertex_position.size();
  // One colour per vertex, not per frame; 0.5 rather than 1 shows below that the surface took its
  // colours from the stores.
  stores.col.assign(nv * 4, 0.5f);
  stores.tex1.assign(nv * 2, 0.0f);
  // Copied before the build, so the comparison does not depend on what BuildMesh leaves in stores.
  const VertexArray pos = stores.pos;

  RecordingBuilder make;
  Mesh* mesh = md2::BuildMesh(model, stores, make);
  const std::vector<std::string> want = {"mesh", "surface", "anim surface", "frame 0 walk0", "frame 1 walk1",
                                         "frame 2 walk2"};
  EXPECT_EQ(make.calls, want);
  EXPECT_EQ(mesh->no_surfs, -1);
  EXPECT_EQ(mesh->anim, 2);
  EXPECT_EQ(mesh->anim_seqs_first.at(0), 0);
  // Both ends are inclusive: three frames run from 0 to 2.
  EXPECT_EQ(mesh->anim_seqs_last.at(0), 2);
  const Surface& s = *mesh->surf_list.at(0);
  EXPECT_EQ(std::size_t(s.no_verts), nv);
  EXPECT_EQ(std::size_t(s.no_tris), model.corners.size());
  EXPECT_EQ(s.TriangleVertex(0, 0), model.corners[0][0]);
  EXPECT_TRUE(md2test::same_bits(s.vert_coords, pos));
  EXPECT_EQ(s.vert_col.size(), nv * 4);
  EXPECT_FLOAT_EQ(s.vert_col[0], 0.5f);
  const Surface& a = *mesh->anim_surf_list.at(0);
  EXPECT_EQ(std::size_t(a.no_verts), nv);
  // One entry per frame, holding the frame's number; the size must hold before entry 2 is read.
  ASSERT_EQ(a.vert_weight4.size(), 3u);
  EXPECT_FLOAT_EQ(a.vert_weight4[2], 2.0f);
  mesh->FreeEntity();
}

}  // namespace
