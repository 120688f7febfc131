// The B3D writer: the bytes of its chunks, worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/b3d_writer/b3d_shapes.h"
#include "tools/b3d_writer/b3d_writer.h"

namespace {

// Puts four bytes together least significant first whatever the host's byte order, and gives them
// signed so that a stored -1 compares as -1. The index is not checked: at + 3 must lie inside b.
std::int32_t int_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::int32_t(std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
                      std::uint32_t(b[at + 3]) << 24);
}

// The length of 4 is given because a tag has no zero after it; the next byte is already the
// chunk's length.
std::string tag_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

TEST(B3DWriter, ABareNodeIsTheHeaderAndOneNodeChunk) {
  b3dw::Model m;
  m.version = 7;
  m.root.name = "a";
  m.root.position[2] = 2.5f;
  const std::vector<std::uint8_t> b = b3dw::Write(m);
  // NODE content: "a" and its zero (2), 10 floats (40); the chunk 8 more; the header 12.
  ASSERT_EQ(b.size(), 62u);
  EXPECT_EQ(tag_at(b, 0), "BB3D");
  // A chunk's length leaves out its own tag and length field, so the outer one is 62 - 8 = 54 and
  // NODE's is 62 - 20 = 42.
  EXPECT_EQ(int_at(b, 4), 54);
  EXPECT_EQ(int_at(b, 8), 7);
  EXPECT_EQ(tag_at(b, 12), "NODE");
  EXPECT_EQ(int_at(b, 16), 42);
  EXPECT_EQ(b[20], 'a');
  EXPECT_EQ(b[21], 0);
  EXPECT_EQ(int_at(b, 22), 0);                  // x 0.0
  EXPECT_EQ(int_at(b, 30), 0x40200000);         // z 2.5
  EXPECT_EQ(int_at(b, 34), 0x3f800000);         // scale x 1.0
  // The rotation starts at 22 + 12 + 12 = 46 with w first, so z is the last float, at 58.
  EXPECT_EQ(int_at(b, 46), 0x3f800000);         // rotation w 1.0
  EXPECT_EQ(int_at(b, 58), 0);                  // rotation z
}

TEST(B3DWriter, ChunksNestAndBrushesShareAChunkPerSlotCount) {
  b3dw::Model m;
  m.textures.push_back({"t.png", 0x10009, 3, {0, 0}, {1, 1}, 0});
  b3dw::Brush one, two, three;
  one.textures = {0};
  // A slot of -1 names no texture but still takes a place, so this brush shares a chunk with the
  // first, while the third has no slots at all.
  two.textures = {-1};
  m.brushes = {one, two, three};
  m.root.name = "";
  b3dw::Mesh mesh;
  mesh.flags = 0;
  mesh.tex_coord_sets = 0;
  mesh.vertices.resize(3);
  mesh.surfaces.push_back({-1, {{0, 1, 2}}});
  m.root.mesh = mesh;
  const std::vector<std::uint8_t> b = b3dw::Write(m);

  // TEXS: "t.png\0" (6) + 7 fields (28).
  EXPECT_EQ(tag_at(b, 12), "TEXS");
  EXPECT_EQ(int_at(b, 16), 34);
  // The flags follow the name: 12 + 8 for the chunk's head and 6 for "t.png" with its zero give
  // 26.
  EXPECT_EQ(int_at(b, 26), 0x10009);
  // The first BRUS holds the two brushes of one slot: count (4) + 2 x (name 1 + 28 + slot 4).
  const std::size_t brus = 12 + 8 + 34;
  EXPECT_EQ(tag_at(b, brus), "BRUS");
  EXPECT_EQ(int_at(b, brus + 4), 4 + 2 * 33);
  EXPECT_EQ(int_at(b, brus + 8), 1);
  const std::size_t brus2 = brus + 8 + 70;
  EXPECT_EQ(tag_at(b, brus2), "BRUS");
  // Without slots a brush is its empty name's zero and 28 bytes of fields.
  EXPECT_EQ(int_at(b, brus2 + 4), 4 + 29);
  EXPECT_EQ(int_at(b, brus2 + 8), 0);
  // NODE holds MESH, which holds VRTS (3 ints + 3 x 12) and TRIS (4 + 12).
  const std::size_t node = brus2 + 8 + 33;
  EXPECT_EQ(tag_at(b, node), "NODE");
  // The empty name and 10 floats make 41, MESH's head 8 and its leading integer 4, then VRTS 56
  // and TRIS 24: 133 in all.
  EXPECT_EQ(int_at(b, node + 4), 41 + 8 + 4 + (8 + 12 + 36) + (8 + 16));
  const std::size_t meshpos = node + 8 + 41;
  EXPECT_EQ(tag_at(b, meshpos), "MESH");
  EXPECT_EQ(int_at(b, meshpos + 4), 4 + 56 + 24);
  EXPECT_EQ(tag_at(b, meshpos + 12), "VRTS");
  EXPECT_EQ(tag_at(b, meshpos + 12 + 56), "TRIS");
  EXPECT_EQ(int_at(b, meshpos + 12 + 56 + 4), 16);
  EXPECT_EQ(int_at(b, meshpos + 12 + 56 + 8), -1);
  // The triangle starts after 8 bytes of head and the 4-byte brush number, so offset 20 is its
  // third index.
  EXPECT_EQ(int_at(b, meshpos + 12 + 56 + 20), 2);
  EXPECT_EQ(b.size(), meshpos + 12 + 56 + 24);
}

TEST(B3DWriter, TheShapesAreNamedAndOthersAreRefused) {
  for (const std::string& name : b3dw::ShapeNames()) {
    // A fresh model for every name keeps one shape from passing on what an earlier one filled in.
    b3dw::Model m;
    EXPECT_TRUE(b3dw::Shape(name, "", m)) << name;
    EXPECT_FALSE(m.root.name.empty()) << name;
  }
  b3dw::Model m;
  EXPECT_FALSE(b3dw::Shape("teapot", "", m));
  b3dw::Model cube = b3dw::Cube("");
  ASSERT_TRUE(cube.root.mesh.has_value());
  // Six faces of four corners each, with no corner shared between faces, and two triangles to a
  // face.
  EXPECT_EQ(cube.root.mesh->vertices.size(), 24u);
  EXPECT_EQ(cube.root.mesh->surfaces[0].tris.size(), 12u);
  EXPECT_TRUE(cube.textures.empty());
  EXPECT_EQ(b3dw::Cube("x.png").textures.size(), 1u);
}

}  // namespace
