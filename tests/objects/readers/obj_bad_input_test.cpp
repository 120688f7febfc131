// The OBJ reader on input it cannot take as it stands: bad indices and numbers, empty and missing
// files, long lines, and surfaces that would pass what 16-bit indices reach.
#include <gtest/gtest.h>

#include <cfloat>

#include "engine/core/material/brush.h"
#include "engine/core/scene/entity.h"
#include "engine/objects/readers/obj_reader.h"
#include "platform/stream.h"
#include "tests/objects/readers/obj_test_files.h"

namespace {

using objfiles::ObjTest;
using objfiles::surfaces_of;

// A corner naming a position that does not exist drops its triangle; a texture or normal index
// past its table is dropped from the corner.
TEST_F(ObjTest, IndicesOutOfRangeMakeNoTriangle) {
  struct Case {
    const char* face;
    int tris, verts;
  };
  const Case cases[] = {
      {"f 1 2 3", 1, 3},
      {"f -1 -2 -3", 0, 0},
      {"f -3/-1/-1 -2 -1", 0, 0},
      {"f 0 1 2", 0, 0},
      {"f 1 2 4", 0, 0},
      {"f 1 2 3 9", 1, 3},  // the fan's second triangle names vertex 9
      {"f 9 1 2 3", 0, 0},
      {"f 1 2 2000000000", 0, 0},
      {"f 1 2 99999999999", 0, 0},
      {"f 1/9/9 2/1/1 3", 1, 3},
      {"f 1/1/1/1/1 2 3", 1, 3},
      {"f x y z", 0, 0},
      {"f", 0, 0},
  };
  for (const Case& c : cases) {
    std::shared_ptr<TMesh> root = load(std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\nvn 0 0 1\n") + c.face + "\n");
    ASSERT_NE(root, nullptr) << c.face;
    const std::vector<Surface*> s = surfaces_of(root);
    int tris = 0, verts = 0;
    for (Surface* surf : s) {
      tris += surf->no_tris;
      verts += surf->no_verts;
      for (int t = 0; t < surf->no_tris; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_LT(surf->TriangleVertex(t, k), surf->no_verts) << c.face;
    }
    EXPECT_EQ(tris, c.tris) << c.face;
    EXPECT_EQ(verts, c.verts) << c.face;
    root->FreeEntity();
  }
  // The dropped texture index: that corner keeps coordinates 0, the others have theirs.
  std::shared_ptr<TMesh> root = load("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25\nf 1/1 2/9 3/1\n");
  Surface* s = surfaces_of(root).at(0);
  EXPECT_FLOAT_EQ(s->VertexU(0, 0), 0.5f);
  EXPECT_FLOAT_EQ(s->VertexU(1, 0), 0);
  EXPECT_FLOAT_EQ(s->VertexV(2, 0), 0.75f);
  root->FreeEntity();
}

TEST_F(ObjTest, NumbersThatDoNotParseReadAsZero) {
  std::shared_ptr<TMesh> root = load("v abc 1e999 -1e999\nv 1.5e 2,5 .25x\nv \nvn \nvt \nvn 1\nf 1//1 2 3\n");
  ASSERT_NE(root, nullptr);
  Surface* s = surfaces_of(root).at(0);
  ASSERT_EQ(s->no_verts, 3);
  EXPECT_EQ(s->VertexX(0), 0);
  EXPECT_EQ(s->VertexY(0), FLT_MAX);
  EXPECT_EQ(s->VertexZ(0), FLT_MAX);  // -1e999 negated
  EXPECT_EQ(s->VertexX(1), 1.5f);
  EXPECT_EQ(s->VertexY(1), 2);
  EXPECT_EQ(s->VertexZ(1), -0.25f);
  EXPECT_EQ(s->VertexX(2), 0);
  root->FreeEntity();
}

TEST_F(ObjTest, EmptyAndMissingFiles) {
  // An empty file, or one with nothing the reader knows, is a root without children.
  for (const std::string& text : {std::string(), std::string("\n\n\r\n"), std::string("# only a comment\n"),
                                  std::string(3, '\0'), std::string("junk line\n"), std::string("IDP3\0\0\0\0", 8)}) {
    objtest::LogCapture log;
    std::shared_ptr<TMesh> root = load(text);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log.lines.empty());  // no failed line: the reader took the file
    EXPECT_EQ(root->GetString(root->name()), "ROOT");
    EXPECT_EQ(root->CountChildren(), 0);
    root->FreeEntity();
  }
  const std::size_t entities = Entity::entity_list.size();
  {
    objtest::LogCapture log;
    const std::string gone = dir_.File("gone.obj");
    EXPECT_EQ(LoadAnimMesh(gone), nullptr);
    EXPECT_EQ(LoadMesh(gone), nullptr);
    EXPECT_EQ(log.lines, (std::vector<std::string>{" Invalid obj stream: " + gone,
                                                   "LoadAnimMesh: cannot load " + gone + ": no such file",
                                                   " Invalid obj stream: " + gone,
                                                   "LoadMesh: cannot load " + gone + ": no such file"}));
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(TOBJ::LoadOBJ(dir_.File("gone.obj"), nullptr, -1), nullptr);
  platform::MemoryStream stream(objfiles::bytes_of("v 0 0 0\n"));
  EXPECT_EQ(TOBJ::LoadOBJFromStream(stream, "models/", nullptr, -1), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: invalid .OBJ stream - " + dir_.File("gone.obj") + "\nError: file not found - models/\n");
  EXPECT_EQ(Entity::entity_list.size(), entities);
}

TEST_F(ObjTest, VeryLongLinesLoad) {
  // A face of 100 000 corners is a fan of 99 998 triangles on as many vertices as fit (smoothed,
  // so that its folded triangles share them).
  std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\ns 1\nf";
  for (int i = 0; i < 100000; ++i) text += " " + std::to_string(i % 3 + 1);
  text += "\nv " + std::string(1 << 20, '1') + " 2 3\n";
  text += "o " + std::string(1 << 16, 'n') + "\n";
  std::shared_ptr<TMesh> root = load(text);
  ASSERT_NE(root, nullptr);
  const std::vector<Surface*> s = surfaces_of(root);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0]->no_tris, 99998);
  EXPECT_EQ(s[0]->no_verts, 3);
  EXPECT_EQ(root->GetString(root->name()).size(), std::size_t(1) << 16);
  auto second = std::dynamic_pointer_cast<TMesh>(root->GetChild(2));
  ASSERT_NE(second, nullptr);
  root->FreeEntity();
}

// One material's faces past what a surface holds go on in a further surface of the same brush.
TEST_F(ObjTest, MoreVerticesThanASurfaceHoldsGoOnInFurtherSurfaces) {
  put("m.mtl", "newmtl Paint\nKd 0 0.5 1\n");
  constexpr int kTris = 23000;  // 69 000 vertices, none shared
  std::string text = "mtllib m.mtl\n";
  for (int t = 0; t < kTris; ++t)
    text += "v " + std::to_string(t) + " 0 0\nv " + std::to_string(t) + " 1 0\nv " + std::to_string(t) + " 0 1\n";
  text += "usemtl Paint\n";
  for (int t = 0; t < kTris; ++t)
    text += "f " + std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2) + " " + std::to_string(3 * t + 3) + "\n";
  const std::size_t brushes = Brush::brush_list.size();
  std::shared_ptr<TMesh> root = load(text);
  ASSERT_NE(root, nullptr);
  const std::vector<Surface*> s = surfaces_of(root);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0]->no_verts, 65535);  // 21 845 whole triangles
  EXPECT_EQ(s[0]->no_tris, 21845);
  EXPECT_EQ(s[1]->no_verts, 3 * kTris - 65535);
  EXPECT_EQ(s[1]->no_tris, kTris - 21845);
  for (Surface* surf : s) {
    EXPECT_EQ(surf->brush->name, "Paint");
    EXPECT_FLOAT_EQ(surf->brush->green, 0.5f);
  }
  // The second surface's first triangle is the file's triangle 21 845, with its own positions.
  Surface* b = s[1];
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(b->VertexX(b->TriangleVertex(0, k)), 21845);
  EXPECT_FLOAT_EQ(b->VertexY(b->TriangleVertex(0, 2)), 1);  // AddTriangle(a, c, b): corner 2 is the file's b
  root->FreeEntity();
  EXPECT_EQ(Brush::brush_list.size(), brushes);
}

}  // namespace
