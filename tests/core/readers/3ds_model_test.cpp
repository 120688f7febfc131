// The flat 3DS model building on its own, through a builder that records what it is asked for:
// the order of the builder's calls and notices, and the two rules by which the layers' readers
// differ.
#include "engine/core/readers/3ds_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/surface.h"
#include "tests/core/readers/3ds_test_files.h"

namespace {

using m3dsw::ChunkWriter;

// Bare objects, owned by the builder; each call and notice is written down as a line.
class RecordingBuilder : public m3ds::Builder {
 public:
  std::vector<std::string> calls;
  std::vector<std::unique_ptr<Surface>> surfaces;
  std::vector<std::unique_ptr<Brush>> brushes;
  std::vector<std::unique_ptr<Texture>> textures;
  // The map files that load, by name.
  std::vector<std::string> loadable;

  Surface* MakeTriMesh(const std::string* name) override {
    calls.push_back("trimesh " + (name ? *name : std::string("-")));
    return surface();
  }
  void CloseTriMesh(Surface& s, m3ds::SurfaceWork&, const m3ds::Smoothing&) override { calls.push_back("close " + std::to_string(s.no_tris)); }
  Surface* MakeGroupSurface(const std::string* name, bool first) override {
    calls.push_back(std::string(first ? "group " : "more ") + (name ? *name : std::string("-")));
    return surface();
  }
  void PaintGroup(int brush) override { calls.push_back("paint " + std::to_string(brush)); }
  Brush* MakeBrush() override {
    calls.push_back("brush");
    brushes.push_back(std::make_unique<Brush>());
    return brushes.back().get();
  }
  void BrushColor(int brush, const std::uint8_t rgb[3]) override {
    calls.push_back("colour " + std::to_string(brush) + " " + std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) +
                    " " + std::to_string(rgb[2]));
  }
  Texture* LoadMap(const std::string& file) override {
    calls.push_back("load " + file);
    for (const std::string& f : loadable)
      if (f == file) {
        textures.push_back(std::make_unique<Texture>());
        return textures.back().get();
      }
    return nullptr;
  }
  void BrushTexture(int brush, int index) override {
    calls.push_back("texture " + std::to_string(brush) + " " + std::to_string(index));
  }

  void ObjectRead(const std::string& name) override { calls.push_back("read object " + name); }
  void TriMeshRead(bool had) override { calls.push_back(std::string("read trimesh ") + (had ? "1" : "0")); }
  void VertexListRead(std::size_t n) override { calls.push_back("read vertices " + std::to_string(n)); }
  void FaceListRead(std::size_t n) override { calls.push_back("read faces " + std::to_string(n)); }
  void GroupRead(const std::string& m) override { calls.push_back("read group " + m); }
  void MaterialNamed(const std::string& m) override { calls.push_back("read name " + m); }

 private:
  Surface* surface() {
    surfaces.push_back(std::make_unique<Surface>());
    return surfaces.back().get();
  }
};

// Opens an object "obj" and its triangle mesh.
void begin_object_trimesh(ChunkWriter& w) {
  w.Begin(0x4000);
  w.CString("obj");
  w.Begin(0x4100);
}

// A material "red" of diffuse (255, 0, 0) with one map, then an object "obj" of one triangle
// (1, 2, 3) (4, 5, 6) (7, 8, 9) that the material's group takes.
std::vector<std::uint8_t> one_group_file() {
  return m3dstest::Editor([](ChunkWriter& w) {
    w.Begin(0xAFFF);
    w.Begin(0xA000);
    w.CString("red");
    w.End();
    w.Begin(0xA020);
    w.Begin(0x0011);
    for (const std::uint8_t c : {255, 0, 0}) w.U8(c);
    w.End();
    w.End();
    w.Begin(0xA200);
    w.Begin(0xA300);
    w.CString("missing.tga");
    w.End();
    w.End();
    w.End();
    begin_object_trimesh(w);
    w.Begin(0x4110);
    w.U16(3);
    for (int i = 1; i <= 9; ++i) w.Float(float(i));
    w.End();
    w.Begin(0x4120);
    w.U16(1);
    for (const std::uint16_t v : {0, 1, 2, 0}) w.U16(v);
    w.Begin(0x4130);
    w.CString("red");
    w.U16(1);
    w.U16(0);
    w.End();
    w.End();
    w.End();
    w.End();
  });
}

void walk(const std::vector<std::uint8_t>& bytes, RecordingBuilder& make, m3ds::Rules rules) {
  m3ds::FlatModel model(make, rules, bytes.size());
  m3ds::ByteReader in(bytes.data(), bytes.size());
  m3ds::WalkFlat(in, model, false);
  model.Finish();
}

TEST(Flat3DSModel, CallsTheBuilderInFileOrderEachNoticeBeforeItsWork) {
  RecordingBuilder make;
  walk(one_group_file(), make, {});
  const std::vector<std::string> want = {"brush",           "read name red",  "load missing.tga", "colour 0 255 0 0",
                                         "read object obj", "read trimesh 0", "trimesh obj",      "read vertices 3",
                                         "read faces 1",    "read group red", "colour 0 255 0 0", "group obj",
                                         "paint 0",         "close 0"};
  EXPECT_EQ(make.calls, want);
}

TEST(Flat3DSModel, MirrorZTurnsTheVerticesAndReversesTheCorners) {
  for (const bool mirror : {false, true}) {
    RecordingBuilder make;
    walk(one_group_file(), make, {.mirror_z = mirror, .failed_map_clears = false});
    // The group's surface holds the face's three corners, copied in the triangle mesh's order.
    const Surface& group = *make.surfaces.at(1);
    ASSERT_EQ(group.no_verts, 3) << mirror;
    EXPECT_FLOAT_EQ(group.VertexX(0), mirror ? 7 : 1) << mirror;
    EXPECT_FLOAT_EQ(group.VertexZ(0), mirror ? -9 : 3) << mirror;
    EXPECT_FLOAT_EQ(group.VertexZ(2), mirror ? -3 : 9) << mirror;
  }
}

// A map whose first file loads and whose second does not, then a u scale of 2.
TEST(Flat3DSModel, AFailedMapFileClearsTheMapsTextureOnlyUnderItsRule) {
  const std::vector<std::uint8_t> bytes = m3dstest::Editor([](ChunkWriter& w) {
    w.Begin(0xAFFF);
    w.Begin(0xA200);
    for (const char* file : {"a.tga", "b.tga"}) {
      w.Begin(0xA300);
      w.CString(file);
      w.End();
    }
    w.Begin(0xA356);
    w.Float(2);
    w.End();
    w.End();
    w.End();
  });
  for (const bool clears : {false, true}) {
    RecordingBuilder make;
    make.loadable = {"a.tga"};
    walk(bytes, make, {.mirror_z = false, .failed_map_clears = clears});
    ASSERT_EQ(make.textures.size(), 1u);
    EXPECT_FLOAT_EQ(make.textures[0]->u_scale, clears ? 1.0f : 2.0f) << clears;
  }
}

// A material "red", then an object of five vertices with texture coordinates and four faces, of
// which a group of the material names the faces 2, 0 and 3.
std::vector<std::uint8_t> mapped_group_file(const char* group_material) {
  return m3dstest::Editor([group_material](ChunkWriter& w) {
    w.Begin(0xAFFF);
    w.Begin(0xA000);
    w.CString("red");
    w.End();
    w.End();
    begin_object_trimesh(w);
    w.Begin(0x4110);
    w.U16(5);
    for (int i = 1; i <= 15; ++i) w.Float(float(i) * 0.5f);
    w.End();
    w.Begin(0x4140);
    w.U16(5);
    for (int i = 1; i <= 10; ++i) w.Float(float(i) * 0.125f);
    w.End();
    w.Begin(0x4120);
    w.U16(4);
    for (const std::uint16_t v : {0, 1, 2, 0, 1, 2, 3, 0, 2, 3, 4, 0, 4, 0, 1, 0}) w.U16(v);
    w.Begin(0x4130);
    w.CString(group_material);
    w.U16(3);
    for (const std::uint16_t f : {2, 0, 3}) w.U16(f);
    w.End();
    w.End();
    w.End();
    w.End();
  });
}

// The group's surface holds what adding its faces' corners one by one (AddVertex, AddTriangle)
// gives, arrays and their lengths included.
TEST(Flat3DSModel, AGroupSurfaceHoldsWhatAddingItsCornersOneByOneGives) {
  for (const bool mirror : {false, true}) {
    const m3ds::Rules rules{.mirror_z = mirror, .failed_map_clears = false};
    // With a material that no brush has, the triangle mesh keeps every face.
    RecordingBuilder whole;
    walk(mapped_group_file("none"), whole, rules);
    const Surface& from = *whole.surfaces.at(0);
    ASSERT_EQ(from.no_tris, 4);
    Surface want;
    for (const int f : {2, 0, 3}) {
      int n[3];
      for (int j = 0; j < 3; ++j) {
        const int v = from.TriangleVertex(f, j);
        n[j] = want.AddVertex(from.VertexX(v), from.VertexY(v), from.VertexZ(v), from.VertexU(v, 0),
                              from.VertexV(v, 0), from.VertexW(v, 0));
      }
      want.AddTriangle(n[0], n[1], n[2]);
    }
    RecordingBuilder make;
    walk(mapped_group_file("red"), make, rules);
    const Surface& group = *make.surfaces.at(1);
    EXPECT_EQ(group.no_verts, want.no_verts) << mirror;
    EXPECT_EQ(group.vert_array_size, want.vert_array_size) << mirror;
    EXPECT_EQ(group.vert_coords, want.vert_coords) << mirror;
    EXPECT_EQ(group.vert_norm, want.vert_norm) << mirror;
    EXPECT_EQ(group.vert_tex_coords0, want.vert_tex_coords0) << mirror;
    EXPECT_EQ(group.vert_tex_coords1, want.vert_tex_coords1) << mirror;
    EXPECT_EQ(group.vert_col, want.vert_col) << mirror;
    EXPECT_EQ(group.no_tris, want.no_tris) << mirror;
    EXPECT_EQ(group.tri_array_size, want.tri_array_size) << mirror;
    EXPECT_EQ(group.tris, want.tris) << mirror;
    EXPECT_EQ(group.reset_vbo, want.reset_vbo) << mirror;
  }
}

}  // namespace
