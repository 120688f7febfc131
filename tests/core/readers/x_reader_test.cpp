// The core DirectX text reader on text files the tests write: frames and their transforms, meshes
// with normals, texture coordinates and materials, and input it must refuse.
#include "engine/core/readers/reader_threads.h"
#include "engine/core/readers/x_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/scene/pivot.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/support/gl_context.h"

namespace {

using b3dtest::SceneCounts;
using b3dtest::TempDir;

constexpr float kEps = 1e-5f;
const std::string kHeader = "xof 0302txt 0032\n";

std::vector<std::uint8_t> bytes_of(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

Mesh* load(const TempDir& dir, const std::string& text, Entity* parent = nullptr) {
  return LoadXMesh(dir.Put("model.x", bytes_of(text)), parent);
}

const std::string kTriangle = "Mesh Tri {\n 3;\n 0.0; 0.0; 0.0;,\n 1.0; 0.0; 0.0;,\n 0.0; 1.0; 0.0;;\n 1;\n 3;0,1,2;;\n";

// Vertex positions of a surface as (x, y, z) in the engine's frame.
std::vector<float> positions(const Surface& s) {
  std::vector<float> out;
  for (int v = 0; v < s.no_verts; ++v) out.insert(out.end(), {s.VertexX(v), s.VertexY(v), s.VertexZ(v)});
  return out;
}

// A move by (5, 6, 7), and a mesh of one vertex at (1, 2, 3).
const std::string kTranslate = "FrameTransformMatrix{1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1;;}";
const std::string kPoint = "Mesh P{1;1;2;3;;0;;}";

// A file's text after the header and every surface's vertices it gives, in order.
struct PlacedCase {
  const char* what;
  std::string text;
  std::vector<float> want;
};

void expect_placed(std::span<const PlacedCase> cases) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  for (const auto& c : cases) {
    Mesh* m = load(dir, kHeader + c.text);
    ASSERT_NE(m, nullptr) << c.what;
    std::vector<float> got;
    for (int i = 1; i <= m->CountSurfaces(); ++i) {
      const auto p = positions(*m->GetSurface(i));
      got.insert(got.end(), p.begin(), p.end());
    }
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-4f) << c.what << " " << i;
    m->FreeEntity();
  }
}

TEST(XReaderCore, AMaterialFrameAndMeshLoadAsOneSurface) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  Pivot* parent = Pivot::CreatePivot(nullptr);
  const SceneCounts before = SceneCounts::Now();
  Mesh* m = load(dir,
                 kHeader + "// made by hand\n\n# a second comment\n"
                           "Material Red {\n 1.0;0.0;0.0;1.0;;\n 0.0;\n 0.0;0.0;0.0;;\n 0.0;0.0;0.0;;\n}\n"
                           "Frame Root {\n FrameTransformMatrix {\n 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;;\n }\n" +
                     kTriangle + " MeshMaterialList {\n 1;\n 1;\n 0;;\n {Red}\n }\n }\n}\n",
                 parent);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->parent, parent);
  ASSERT_EQ(m->CountSurfaces(), 1);
  const Surface& s = *m->GetSurface(1);
  EXPECT_EQ(s.CountVertices(), 3);
  EXPECT_EQ(s.CountTriangles(), 1);
  EXPECT_EQ(positions(s), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
  EXPECT_NEAR(s.brush->red, 1.0f, kEps);  // 255 given to the brush
  EXPECT_NEAR(s.brush->green, 0.0f, kEps);
  EXPECT_NEAR(s.brush->alpha, 1.0f, kEps);
  // Without normals in the file, the face's own normal: +z or -z, of unit length.
  EXPECT_NEAR(std::fabs(s.VertexNZ(0)), 1.0f, 1e-4f);
  // The file's brushes are not left in the brush list; the surfaces hold copies.
  EXPECT_EQ(Brush::brush_list.size(), before.brushes);
  parent->FreeEntity();
}

TEST(XReaderCore, FramesMoveTheirMeshesAndNestedFramesAddUp) {
  const PlacedCase cases[] = {
      {"one frame", "Frame A{" + kTranslate + kPoint + "}", {6, 8, 10}},
      {"no frame", kTranslate + kPoint, {6, 8, 10}},
      {"world is skipped", "Frame WoRlD{" + kPoint + "Frame B{" + kTranslate + kPoint + "}}", {6, 8, 10}},
      {"world's transform places the frames below it",
       "Frame World{" + kTranslate + kPoint + "Frame B{" + kPoint + "}}",
       {6, 8, 10}},
      // Built once, through both frames' transforms.
      {"nested", "Frame A{" + kTranslate + "Frame B{" + kTranslate + kPoint + "}}", {11, 14, 17}},
      {"second transform for the second mesh",
       "Frame A{" + kTranslate + "FrameTransformMatrix{2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1;;}" + kPoint + kPoint + kPoint +
           "}",
       {6, 8, 10, 2, 4, 6, 2, 4, 6}},
      {"exponents", "Frame A{Mesh E{1;1.0e+1;2E-1;3.5e0;;0;;}}", {10, 0.2f, 3.5f}},
  };
  expect_placed(cases);
}

// A "//" or "#" comment may stand wherever blanks may, and is read as if it were not there.
TEST(XReaderCore, CommentsAnywhereAreSkipped) {
  const PlacedCase cases[] = {
      {"before a transform", "Frame A{\n  // where it stands\n  " + kTranslate + kPoint + "}", {6, 8, 10}},
      {"inside a transform",
       "Frame A{FrameTransformMatrix{\n# by rows\n1,0,0,0, // x\n0,1,0,0,\n0,0,1,0,\n5,6,7,1;; # moved\n}" + kPoint +
           "}",
       {6, 8, 10}},
      {"before a mesh in a frame", "Frame A{" + kTranslate + "\n// the mesh\n" + kPoint + "}", {6, 8, 10}},
      {"before a top-level frame", "Frame A{" + kTranslate + kPoint + "}\n# the next\nFrame B{" + kPoint + "}",
       {6, 8, 10, 1, 2, 3}},
      {"inside a mesh's lists", "Mesh P { // a point\n 1; # one\n 1; 2; 3;; // at 1, 2, 3\n 0;;\n}", {1, 2, 3}},
      {"holding braces and quotes", "Frame A{ // } { \"\n" + kTranslate + kPoint + "# }\n}", {6, 8, 10}},
      {"ending the file", "Frame A{" + kTranslate + kPoint + "} // no line end", {6, 8, 10}},
      {"after carriage returns", "Frame A{\r\n// transform\r\n" + kTranslate + "\r\n#\r" + kPoint + "}", {6, 8, 10}},
  };
  expect_placed(cases);
}

// Inside a string, "//" and "#" are the string's own.
TEST(XReaderCore, CommentSignsInsideAStringAreItsOwn) {
  ASSERT_NE(gltest::Window(), nullptr);
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const std::vector<std::uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0, 0, 0, 255, 255};
  dir.Put("tex#1.tga", tga);
  Mesh* m = LoadXMesh(dir.Put("m.x", bytes_of(kHeader + "Material T{1;1;1;1;;0;0;0;0;;0;0;0;;\n"
                                                        "TextureFilename{\"art//tex#1.tga\";} // a texture\n}\n"
                                                        "Frame F{" +
                                              kTriangle + "MeshMaterialList{1;1;0;;{T}}}}")),
                      nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 1);
  Texture* t = m->GetSurface(1)->brush->tex[0];
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->file, dir.File("tex#1.tga"));
  m->FreeEntity();
}

TEST(XReaderCore, FacesNormalsAndTextureCoordinates) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  // A quad and a five-index face; normals and coordinates per vertex; the frame turns x into y.
  Mesh* m = load(dir, kHeader +
                          "Frame F{FrameTransformMatrix{0,1,0,0,-1,0,0,0,0,0,1,0,0,0,0,1;;}"
                          "Mesh Q{5;0;0;0;,1;0;0;,1;1;0;,0;1;0;,2;2;2;;2;4;0,1,2,3;,5;0,1,2,3,4;;"
                          "MeshNormals{5;1;0;0;,0;0;1;,0;0;1;,0;0;1;,0;0;1;;1;4;0,0,0,0;;}"
                          "MeshTextureCoords{5;0.0;0.0;,1.0;0.0;,1.0;1.0;,0.0;1.0;,0.5;0.5;;}}}");
  ASSERT_NE(m, nullptr);
  const Surface& s = *m->GetSurface(1);
  ASSERT_EQ(s.CountTriangles(), 2);
  const int tris[2][3] = {{0, 1, 2}, {2, 3, 0}};
  for (int t = 0; t < 2; ++t)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s.TriangleVertex(t, c), tris[t][c]);
  // Vertex 1 (1, 0, 0) turns to (0, 1, 0); normal (1, 0, 0) turns with it.
  EXPECT_NEAR(s.VertexX(1), 0, kEps);
  EXPECT_NEAR(s.VertexY(1), 1, kEps);
  EXPECT_NEAR(s.VertexNX(0), 0, kEps);
  EXPECT_NEAR(s.VertexNY(0), 1, kEps);
  // The normals' face names normal 0 at every corner of the quad; vertex 4, in no triangle, keeps
  // the normal of its own index.
  EXPECT_NEAR(s.VertexNY(1), 1, kEps);
  EXPECT_NEAR(s.VertexNZ(4), 1, kEps);
  EXPECT_NEAR(s.VertexU(2, 0), 1, kEps);
  EXPECT_NEAR(s.VertexV(3, 0), 1, kEps);
  EXPECT_NEAR(s.VertexU(4, 0), 0.5f, kEps);
  m->FreeEntity();
}

// A normals block names a normal for each corner through faces of its own: each corner takes its
// normal, and a vertex whose corners name different normals is split, each copy keeping the
// vertex's position, coordinates and faces' materials.
TEST(XReaderCore, NormalsGoToTheCornersTheirFacesName) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  // Two faces folded along the edge 0-2 and a quad; three normals, more vertices than normals.
  const std::string verts = "7;0;0;0;,1;0;0;,1;1;0;,0;1;1;,2;0;0;,3;0;0;,3;1;0;;";
  const std::string faces = "3;3;0,1,2;,3;0,2,3;,4;4,5,6,2;;";
  const std::string normals = "MeshNormals{3;0;0;-1;,-1;0;0;,0;1;0;;3;3;0,0,0;,3;1,1,1;,4;2,0,2,2;;}";
  const std::string coords = "MeshTextureCoords{7;0;0;,0.125;0;,0.25;0;,0.375;0;,0.5;0;,0.625;0;,0.75;0;;}";
  const float file_normals[3][3] = {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}};
  // Each triangle's file vertices and the normals its corners name.
  const int corner_verts[4][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {6, 2, 4}};
  const int corner_normals[4][3] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 2}, {2, 2, 2}};
  const struct {
    const char* what;
    std::string list;
    std::vector<int> tris, verts;  // per surface
  } cases[] = {
      // Vertex 0 takes two normals, vertex 2 three: seven vertices and three copies.
      {"no materials", "", {4}, {10}},
      {"one material", "MeshMaterialList{1;3;0,0,0;;Material A{1;1;1;1;;}}", {4}, {12}},
      {"two materials", "MeshMaterialList{2;3;1,0,0;;Material A{1;1;1;1;;}Material B{0;0;1;1;;}}", {3, 1}, {9, 3}},
  };
  for (const auto& c : cases) {
    Mesh* m = load(dir, kHeader + "Frame F{Mesh M{" + verts + faces + normals + coords + c.list + "}}");
    ASSERT_NE(m, nullptr) << c.what;
    ASSERT_EQ(m->CountSurfaces(), int(c.tris.size())) << c.what;
    // The triangles in file order, whichever surface holds them.
    std::vector<std::pair<const Surface*, int>> tris;
    for (int i = 1; i <= m->CountSurfaces(); ++i) {
      const Surface* s = m->GetSurface(i);
      EXPECT_EQ(s->CountTriangles(), c.tris[std::size_t(i - 1)]) << c.what;
      EXPECT_EQ(s->CountVertices(), c.verts[std::size_t(i - 1)]) << c.what;
      for (int t = 0; t < s->no_tris; ++t) tris.push_back({s, t});
    }
    if (c.tris.size() == 2) std::rotate(tris.begin(), tris.end() - 1, tris.end());  // face 0 went to material B
    ASSERT_EQ(tris.size(), 4u) << c.what;
    const float xyz[7][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}};
    for (int t = 0; t < 4; ++t)
      for (int k = 0; k < 3; ++k) {
        const auto& [s, tri] = tris[std::size_t(t)];
        const int v = s->TriangleVertex(tri, k), f = corner_verts[t][k];
        const float* n = file_normals[corner_normals[t][k]];
        EXPECT_NEAR(s->VertexX(v), xyz[f][0], kEps) << c.what << " " << t << " " << k;
        EXPECT_NEAR(s->VertexY(v), xyz[f][1], kEps) << c.what << " " << t << " " << k;
        EXPECT_NEAR(s->VertexZ(v), xyz[f][2], kEps) << c.what << " " << t << " " << k;
        EXPECT_NEAR(s->VertexU(v, 0), 0.125f * float(f), kEps) << c.what << " " << t << " " << k;
        EXPECT_NEAR(s->VertexNX(v), n[0], kEps) << c.what << " " << t << " " << k;
        EXPECT_NEAR(s->VertexNY(v), n[1], kEps) << c.what << " " << t << " " << k;
        EXPECT_NEAR(s->VertexNZ(v), n[2], kEps) << c.what << " " << t << " " << k;
      }
    m->FreeEntity();
  }
}

TEST(XReaderCore, AMeshWithoutNormalsLeavesTheNormalsOfEarlierMeshes) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  Mesh* m = load(dir, kHeader + "Frame F{Mesh A{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;MeshNormals{3;1;0;0;,1;0;0;,1;0;0;;}}" +
                          "Mesh B{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;}}");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 2);
  EXPECT_NEAR(m->GetSurface(1)->VertexNX(0), 1, kEps);
  EXPECT_NEAR(std::fabs(m->GetSurface(2)->VertexNZ(0)), 1, 1e-4f);
  m->FreeEntity();
}

TEST(XReaderCore, MaterialListsSplitTheMeshIntoSurfaces) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const std::string materials = "Material Red{1;0;0;1;;0;0;0;0;;0;0;0;;}Material Blue{0;0;1;1;;0;0;0;0;;0;0;0;;}";
  const std::string quads = "Mesh Q{6;0;0;0;,1;0;0;,1;1;0;,0;1;0;,2;0;0;,2;1;0;;2;4;0,1,2,3;,4;1,4,5,2;;";
  const std::string four_tris = "Mesh T{4;0;0;0;,1;0;0;,1;1;0;,0;1;0;;4;3;0,1,2;,3;0,2,3;,3;1,2,3;,3;0,1,3;;";
  const struct {
    const char* what;
    std::string text;
    std::vector<int> tris, verts;  // per surface in order
    std::vector<float> blue;        // per surface
  } cases[] = {
      {"two quads", materials + "Frame F{" + quads + "MeshMaterialList{2;2;0,1;;{Red}{Blue}}}}", {2, 2}, {6, 6}, {0, 1}},
      {"four triangles", materials + "Frame F{" + four_tris + "MeshMaterialList{2;4;0,0,1,1;;{Red}{Blue}}}}",
       {2, 2}, {6, 6}, {0, 1}},
      {"an unused material", materials + "Frame F{" + four_tris + "MeshMaterialList{2;4;0,0,0,0;;{Red}{Blue}}}}",
       {4, 0}, {12, 0}, {0, 1}},
      {"an index past the materials",
       materials + "Frame F{" + four_tris + "MeshMaterialList{2;4;0,5,1,1;;{Red}{Blue}}}}", {1, 1, 2}, {4, 3, 6},
       {1, 0, 1}},
      {"inline materials",
       "Frame F{" + quads + "MeshMaterialList{2;2;1,0;;Material A{0;1;0;1;;}Material B{0;0;1;1;;}}}}", {2, 2},
       {6, 6}, {0, 1}},
  };
  for (const auto& c : cases) {
    Mesh* m = load(dir, kHeader + c.text);
    ASSERT_NE(m, nullptr) << c.what;
    ASSERT_EQ(m->CountSurfaces(), int(c.tris.size())) << c.what;
    for (int i = 0; i < m->CountSurfaces(); ++i) {
      const Surface& s = *m->GetSurface(i + 1);
      EXPECT_EQ(s.CountTriangles(), c.tris[std::size_t(i)]) << c.what << " " << i;
      EXPECT_EQ(s.CountVertices(), c.verts[std::size_t(i)]) << c.what << " " << i;
      EXPECT_NEAR(s.brush->blue, c.blue[std::size_t(i)], kEps) << c.what << " " << i;
    }
    m->FreeEntity();
  }
}

// The face indices of a material list end as the file writes them, in ";" (as the format has it)
// or ";;" (as many exporters write), a "," or line end before the references or not.
TEST(XReaderCore, AMaterialListsIndicesEndAsTheFileWritesThem) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const std::string materials = "Material Red{1;0;0;1;;0;0;0;0;;0;0;0;;}Material Blue{0;0;1;1;;0;0;0;0;;0;0;0;;}";
  const std::string two_tris = "Mesh T{4;0;0;0;,1;0;0;,1;1;0;,0;1;0;;2;3;0,1,2;,3;0,2,3;;";
  const struct {
    const char* list;
    std::string paints;  // per material surface: R red, B blue (a white brush is neither)
  } cases[] = {
      {"2;2;0,1;;{Red}{Blue}", "RB"},
      {"2;2;0,1;\n{Red}\n{Blue}", "RB"},
      {"2;2;0,\n1;\n { Red }\n { Blue }\n", "RB"},
      {"2;2;1,0;,{Red}{Blue}", "RB"},
      {"2;2;0,1;;,{Blue}{Red}", "BR"},
      {"1;0;{Red}", "R"},  // no face takes the material: the mesh keeps its own surface
  };
  for (const auto& c : cases) {
    Mesh* m = load(dir, kHeader + materials + "Frame F{" + two_tris + "MeshMaterialList{" + c.list + "}}}");
    ASSERT_NE(m, nullptr) << c.list;
    const int own = c.paints.size() == 1 ? 1 : 0;
    ASSERT_EQ(m->CountSurfaces(), int(c.paints.size()) + own) << c.list;
    for (std::size_t i = 0; i < c.paints.size(); ++i) {
      const Brush& b = *m->GetSurface(int(i) + 1 + own)->brush;
      EXPECT_NEAR(b.red, c.paints[i] == 'R' ? 1 : 0, kEps) << c.list << " " << i;
      EXPECT_NEAR(b.blue, c.paints[i] == 'B' ? 1 : 0, kEps) << c.list << " " << i;
    }
    m->FreeEntity();
  }
}

// Every counted list may be closed by one ";" instead of ";;": the mesh comes out as the one whose
// lists the file closes with ";;".
TEST(XReaderCore, ListsClosedByOneSemicolonReadAsThoseClosedByTwo) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const auto mesh = [](const char* verts, const char* faces, const char* normals, const char* coords) {
    return kHeader + "Material Red{1;0;0;1;;0;0;0;0;;0;0;0;;}Frame F{Mesh Q{4;0;0;0;,1;0;0;,1;1;0;,0;1;0;" + verts +
           "\n2;3;0,1,2;,3;0,2,3;" + faces + "MeshNormals{4;0;0;1;,0;1;0;,1;0;0;,0;0;1;" + normals +
           "2;3;0,1,2;,3;0,2,3;;}MeshTextureCoords{4;0;0;,1;0;,1;1;,0;1;" + coords +
           "}MeshMaterialList{1;2;0,0;{Red}}}}";
  };
  const auto summary = [](Mesh* m) {
    std::vector<float> out;
    for (int i = 1; i <= m->CountSurfaces(); ++i) {
      const Surface& s = *m->GetSurface(i);
      for (int v = 0; v < s.no_verts; ++v)
        out.insert(out.end(), {s.VertexX(v), s.VertexY(v), s.VertexZ(v), s.VertexNX(v), s.VertexNY(v), s.VertexNZ(v),
                               s.VertexU(v, 0), s.VertexV(v, 0)});
      for (int t = 0; t < s.no_tris; ++t)
        for (int c = 0; c < 3; ++c) out.push_back(float(s.TriangleVertex(t, c)));
      out.push_back(s.brush->blue);
    }
    return out;
  };
  Mesh* want = load(dir, mesh(";", ";", ";", ";"));
  ASSERT_NE(want, nullptr);
  const std::vector<float> expected = summary(want);
  ASSERT_EQ(want->CountSurfaces(), 1);
  EXPECT_EQ(want->GetSurface(1)->no_tris, 2);
  EXPECT_NEAR(want->GetSurface(1)->brush->blue, 0, kEps);
  want->FreeEntity();
  for (const auto& c :
       {mesh("", "", "", ""), mesh("", ";", ";", ""), mesh(";", "", "", ";"), mesh(";,", ",", "", "")}) {
    Mesh* m = load(dir, c);
    ASSERT_NE(m, nullptr) << c;
    EXPECT_EQ(summary(m), expected) << c;
    m->FreeEntity();
  }
}

TEST(XReaderCore, ATextureNamedInAMaterialResolvesBesideTheModel) {
  ASSERT_NE(gltest::Window(), nullptr);
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  std::filesystem::create_directory(dir.File("models"));
  // A 1 x 1 uncompressed true-colour TGA of one red pixel (BGRA).
  const std::vector<std::uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0, 0, 0, 255, 255};
  dir.Put("models/tex.tga", tga);
  const SceneCounts before = SceneCounts::Now();
  Mesh* m = LoadXMesh(dir.Put("models/m.x", bytes_of(kHeader + "Material T{1;1;1;1;;0;0;0;0;;0;0;0;;"
                                                              "TextureFilename{\"C:\\\\art\\\\tex.tga\";}}"
                                                              "Frame F{" +
                                                    kTriangle + "MeshMaterialList{1;1;0;;{T}}}}")),
                      nullptr);
  ASSERT_NE(m, nullptr);
  Texture* t = m->GetSurface(1)->brush->tex[0];
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->file, dir.File("models/tex.tga"));
  EXPECT_EQ(Texture::tex_list.size(), before.textures + 1);
  m->FreeEntity();
}

// Exporters write an empty name for a material without a texture: the brush is left without one,
// and nothing is reported missing (looked up, the name gave the model's folder as a missing file).
TEST(XReaderCore, AnEmptyTextureNameLeavesTheBrushUntexturedWithoutAMessage) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  std::filesystem::create_directory(dir.File("models"));
  const SceneCounts before = SceneCounts::Now();
  testing::internal::CaptureStdout();
  Mesh* m = LoadXMesh(dir.Put("models/m.x", bytes_of(kHeader + "Material T{1;1;1;1;;0;0;0;0;;0;0;0;;"
                                                              "TextureFilename{\"\";}}"
                                                              "Frame F{" +
                                                    kTriangle + "MeshMaterialList{1;1;0;;{T}}}}")),
                      nullptr);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetSurface(1)->brush->tex[0], nullptr);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(Texture::tex_list.size(), before.textures);
  m->FreeEntity();
}

TEST(XReaderCore, AnotherHeaderGivesACubeAtTopLevel) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  Pivot* parent = Pivot::CreatePivot(nullptr);
  for (const std::string header :
       {"xof 0201txt 0032", "xof 0303bin 0032", "xof 0302bin 0032", "xof 0302tzip0032", "abc"}) {
    Mesh* m = load(dir, header + "\nFrame F{" + kTriangle + "}}", parent);
    ASSERT_NE(m, nullptr) << header;
    EXPECT_EQ(m->parent, nullptr) << header;
    EXPECT_EQ(m->GetSurface(1)->CountVertices(), 24) << header;
    EXPECT_NE(XHeaderProblem(header), "") << header;
    m->FreeEntity();
  }
  EXPECT_EQ(XHeaderProblem(kHeader), "");
  EXPECT_EQ(LoadXMesh(dir.File("missing.x"), parent), nullptr);
  parent->FreeEntity();
}

// Version 0303 writes its text as 0302 does: the same file under either header, with either float
// size, gives the same mesh.
TEST(XReaderCore, TextOfVersion0303ReadsAs0302) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const std::string body = "\nMaterial Red{1;0;0;1;;0;0;0;0;;0;0;0;;}Frame F{" + kTriangle +
                           "MeshTextureCoords{3;0;0;,1;0;,0;1;;}MeshMaterialList{1;1;0;;{Red}}}}";
  for (const std::string header : {"xof 0303txt 0032", "xof 0303txt 0064", "xof 0302txt 0064"}) {
    EXPECT_EQ(XHeaderProblem(header), "") << header;
    Mesh* m = load(dir, header + body);
    ASSERT_NE(m, nullptr) << header;
    ASSERT_EQ(m->CountSurfaces(), 1) << header;
    const Surface& s = *m->GetSurface(1);
    EXPECT_EQ(positions(s), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0})) << header;
    EXPECT_EQ(s.CountTriangles(), 1) << header;
    EXPECT_NEAR(s.VertexU(1, 0), 1, kEps) << header;
    EXPECT_NEAR(s.brush->green, 0, kEps) << header;
    m->FreeEntity();
  }
}

TEST(XReaderCore, OnlyCommentsGiveAnEmptyMesh) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  Mesh* m = load(dir, kHeader + "// nothing\n\n#\n   \n");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->CountSurfaces(), 0);
  m->FreeEntity();
}

TEST(XReaderCore, CountsBeyondTheDataGiveNullAndLeaveNothing) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const std::string red = "Material Red{1;0;0;1;;}";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"vertices", "Mesh M{4;0;0;0;,1;0;0;;0;;}"},
      {"faces", "Mesh M{3;0;0;0;,1;0;0;,0;1;0;;2;3;0,1,2;;}"},
      {"a face index past the vertices", "Mesh M{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,3;;}"},
      {"a negative face index", "Mesh M{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,-1,2;;}"},
      {"normals", "Mesh M{1;0;0;0;;0;;MeshNormals{2;1;0;0;;}}"},
      {"normal faces", "Mesh M{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;MeshNormals{1;1;0;0;;2;3;0,0,0;;}}"},
      {"a normal index past the normals",
       "Mesh M{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;MeshNormals{1;1;0;0;;1;3;0,1,0;;}}"},
      {"texture coordinates", "Mesh M{1;0;0;0;;0;;MeshTextureCoords{9;0;0;;}}"},
      {"material faces", red + "Frame F{Mesh M{1;0;0;0;;0;;MeshMaterialList{1;3;0;;{Red}}}}"},
      {"huge material count", red + "Frame F{Mesh M{1;0;0;0;;0;;MeshMaterialList{2000000000;0;;{Red}}}}"},
      {"a short transform", "Frame F{FrameTransformMatrix{1,0,0;;}Mesh M{1;0;0;0;;0;;}}"},
      {"a short colour", "Material Red{1;0;;}"},
      {"too many vertices", "Mesh M{70000;;}"},
      {"cut short", red + "Frame F{Mesh M{3;0;0;0;,1;0"},
  };
  for (const auto& c : cases) {
    const SceneCounts before = SceneCounts::Now();
    EXPECT_EQ(load(dir, kHeader + c.text), nullptr) << c.what;
    b3dtest::ExpectSame(before, SceneCounts::Now(), c.what);
  }
}

// A mesh of count vertices in a row of triangles (3i, 3i + 1, 3i + 2), vertex i at (i, i % 7, 0);
// materials gives each face's material (none: no material list).
std::string row_mesh(int count, const std::string& materials_text, int materials) {
  std::string text = "Frame F{Mesh M{" + std::to_string(count) + ";";
  for (int i = 0; i < count; ++i)
    text += std::to_string(i) + ";" + std::to_string(i % 7) + ";0;" + (i + 1 < count ? "," : ";");
  const int faces = count / 3;
  text += std::to_string(faces) + ";";
  for (int f = 0; f < faces; ++f)
    text += "3;" + std::to_string(3 * f) + "," + std::to_string(3 * f + 1) + "," + std::to_string(3 * f + 2) +
            (f + 1 < faces ? ";," : ";;");
  if (materials > 0) {
    text += "MeshMaterialList{" + std::to_string(materials) + ";" + std::to_string(faces) + ";";
    for (int f = 0; f < faces; ++f) text += std::to_string(f % materials) + (f + 1 < faces ? "," : ";;");
    text += materials_text + "}";
  }
  return text + "}}";
}

TEST(XReaderCore, AMeshOfMoreVerticesThanASurfaceHoldsContinuesInFurtherSurfaces) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  constexpr int kCount = 70002;  // 23334 triangles
  const std::string red_blue = "Material Red{1;0;0;1;;0;0;0;0;;0;0;0;;}Material Blue{0;0;1;1;;0;0;0;0;;0;0;0;;}";
  const struct {
    const char* what;
    std::string text;
    int materials;
  } cases[] = {{"no materials", row_mesh(kCount, "", 0), 0},
               {"two materials", red_blue + row_mesh(kCount, "{Red}{Blue}", 2), 2}};
  for (const auto& c : cases) {
    Mesh* m = load(dir, kHeader + c.text);
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_GE(m->CountSurfaces(), 2) << c.what;
    int tris = 0;
    for (int i = 1; i <= m->CountSurfaces(); ++i) {
      const Surface& s = *m->GetSurface(i);
      EXPECT_LE(s.CountVertices(), Surface::kMaxVertices) << c.what;
      tris += s.CountTriangles();
      // Each triangle keeps its own three file vertices: x runs 3i, 3i + 1, 3i + 2.
      for (int t = 0; t < s.CountTriangles(); ++t) {
        const float x0 = s.VertexX(s.TriangleVertex(t, 0));
        EXPECT_EQ(std::fmod(x0, 3.0f), 0.0f) << c.what;
        for (int k = 1; k < 3; ++k) {
          const int v = s.TriangleVertex(t, k);
          EXPECT_NEAR(s.VertexX(v), x0 + float(k), kEps) << c.what;
          EXPECT_NEAR(s.VertexY(v), std::fmod(x0 + float(k), 7.0f), kEps) << c.what;
        }
        if (HasFailure()) break;
      }
      if (c.materials > 0 && s.CountTriangles() > 0) {
        // The material of face f is f % 2: red on even x0 / 3, blue on odd.
        const int face = int(s.VertexX(s.TriangleVertex(0, 0))) / 3;
        EXPECT_NEAR(s.brush->blue, float(face % 2), kEps) << c.what << " surface " << i;
      }
    }
    EXPECT_EQ(tris, kCount / 3) << c.what;
    m->FreeEntity();
  }
}

// Vertices split by their normals' faces past what a surface holds continue in further surfaces:
// a strip of triangles (i, i + 1, i + 2), face i naming normal i % 2 at its corners, so that every
// vertex but the ends takes both normals.
TEST(XReaderCore, VerticesSplitByTheirNormalsPastASurfacesLimitContinueInFurtherSurfaces) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  constexpr int kCount = 40000, kFaces = kCount - 2;
  std::string text = "Mesh M{" + std::to_string(kCount) + ";";
  for (int i = 0; i < kCount; ++i)
    text += std::to_string(i) + ";" + std::to_string(i % 7) + ";0;" + (i + 1 < kCount ? "," : ";");
  std::string faces = std::to_string(kFaces) + ";", normal_faces = faces;
  for (int f = 0; f < kFaces; ++f) {
    const std::string end = f + 1 < kFaces ? ";," : ";;";
    faces += "3;" + std::to_string(f) + "," + std::to_string(f + 1) + "," + std::to_string(f + 2) + end;
    const std::string p = std::to_string(f % 2);
    normal_faces += "3;" + p + "," + p + "," + p + end;
  }
  text += faces + "MeshNormals{2;1;0;0;,0;1;0;;" + normal_faces + "}}";
  Mesh* m = load(dir, kHeader + text);
  ASSERT_NE(m, nullptr);
  EXPECT_GE(m->CountSurfaces(), 2);
  int tris = 0;
  for (int i = 1; i <= m->CountSurfaces(); ++i) {
    const Surface& s = *m->GetSurface(i);
    EXPECT_LE(s.CountVertices(), Surface::kMaxVertices);
    tris += s.CountTriangles();
    for (int t = 0; t < s.CountTriangles() && !HasFailure(); ++t) {
      const int face = int(s.VertexX(s.TriangleVertex(t, 0)));
      for (int k = 0; k < 3; ++k) {
        const int v = s.TriangleVertex(t, k);
        EXPECT_NEAR(s.VertexX(v), float(face + k), kEps);
        EXPECT_NEAR(s.VertexY(v), float((face + k) % 7), kEps);
        EXPECT_NEAR(s.VertexNX(v), face % 2 == 0 ? 1 : 0, kEps) << face;
        EXPECT_NEAR(s.VertexNY(v), face % 2 == 0 ? 0 : 1, kEps) << face;
      }
    }
  }
  EXPECT_EQ(tris, kFaces);
  m->FreeEntity();
}

TEST(XReaderCore, ManyMaterialsEachTakeTheirFaces) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  std::string names, refs;
  constexpr int kMaterials = 50;
  for (int i = 0; i < kMaterials; ++i) {
    names += "Material M" + std::to_string(i) + "{" + std::to_string(float(i) / kMaterials) + ";0;0;1;;0;0;0;0;;0;0;0;;}";
    refs += "{M" + std::to_string(i) + "}";
  }
  Mesh* m = load(dir, kHeader + names + row_mesh(3 * 200, refs, kMaterials));
  ASSERT_NE(m, nullptr);
  // The mesh's own surface went when every face moved; a surface of four faces a material.
  ASSERT_EQ(m->CountSurfaces(), kMaterials);
  for (int i = 1; i <= kMaterials; ++i) {
    const Surface& s = *m->GetSurface(i);
    EXPECT_EQ(s.CountTriangles(), 200 / kMaterials) << i;
    EXPECT_NEAR(s.brush->red, float(i - 1) / kMaterials, 1e-4f) << i;
  }
  m->FreeEntity();
}

TEST(XReaderCore, ListsReadThroughTheirSeparatorsAndAnUnusedMaterialHoldsNothing) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  // Numbers broken by spaces, entries parted by runs of commas, faces by ";,,,"; material B takes
  // no face.
  Mesh* m = load(dir, kHeader +
                          "Mesh M{4; 0.5; -1 .25; 2e1;, 1;0;0;,,1;1;0;, 0;1;0;;\n2; 3;0, 1,2;,,, 3;2,3,0;;\n"
                          "MeshMaterialList{2;2;0,0;;Material A{1;0;0;1;;0;0;0;0;;0;0;0;;}"
                          "Material B{0;1;0;1;;0;0;0;0;;0;0;0;;}}}");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 2);
  const Surface& a = *m->GetSurface(1);
  ASSERT_EQ(a.CountTriangles(), 2);
  EXPECT_EQ(positions(a), (std::vector<float>{0.5f, -1.25f, 20, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0.5f, -1.25f, 20}));
  const Surface& b = *m->GetSurface(2);
  EXPECT_EQ(b.CountVertices(), 0);
  EXPECT_EQ(b.CountTriangles(), 0);
  EXPECT_TRUE(b.vert_coords.empty() && b.vert_norm.empty() && b.vert_col.empty() && b.tris.empty());
  m->FreeEntity();
}

// A mesh whose four lists each run past the length read on several threads: vertex i at
// (i + 0.125, 5i as "0.5e1"-style text, -(i % 9)), some written with a comma or a space inside a
// number, faces alternating triangles and quads, a normal and texture coordinates each.
// bad_face, when not negative, names a face whose last index lies past the vertices.
std::string long_mesh(int count, int bad_face) {
  std::string text = "Mesh M{" + std::to_string(count) + ";\n";
  text.reserve(std::size_t(count) * 100);
  for (int i = 0; i < count; ++i) {
    const std::string x = std::to_string(i) + ".125";
    text += (i % 1000 == 7 ? x.substr(0, 1) + "," + x.substr(1) : i % 1000 == 8 ? x.substr(0, 1) + " " + x.substr(1) : x);
    text += ";" + std::to_string(i) + "0e-1;-" + std::to_string(i % 9) + (i + 1 < count ? ";,\n" : ";;\n");
  }
  const int faces = count - 3;
  text += std::to_string(faces) + ";\n";
  for (int f = 0; f < faces; ++f) {
    const int last = f == bad_face ? count : f + 3;
    text += f % 2 == 0 ? "3;" + std::to_string(f) + "," + std::to_string(f + 1) + "," + std::to_string(last)
                       : "4;" + std::to_string(f) + "," + std::to_string(f + 1) + "," + std::to_string(f + 2) + "," +
                             std::to_string(last);
    text += f + 1 < faces ? ";,\n" : ";;\n";
  }
  text += "MeshNormals{" + std::to_string(count) + ";\n";
  for (int i = 0; i < count; ++i)
    text += "0.000000;" + std::to_string(1 + i % 5) + ".000000;0.000000" + (i + 1 < count ? ";,\n" : ";;\n");
  text += "}\nMeshTextureCoords{" + std::to_string(count) + ";\n";
  for (int i = 0; i < count; ++i)
    text += "0." + std::to_string(100000 + i) + ";0.250000000" + (i + 1 < count ? ";,\n" : ";;\n");
  return text + "}\n}\n";
}

// Every vertex and index array of every surface, as bytes.
std::vector<std::vector<std::uint8_t>> arrays_of(const Mesh& m) {
  std::vector<std::vector<std::uint8_t>> out;
  const auto add = [&](const auto& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(v.data());
    out.emplace_back(p, p + v.size() * sizeof(v[0]));
  };
  for (const Surface* s : m.surf_list) {
    add(s->vert_coords);
    add(s->vert_norm);
    add(s->vert_tex_coords0);
    add(s->vert_tex_coords1);
    add(s->vert_col);
    add(s->tris);
  }
  return out;
}

// m's arrays against those of the loop's first load (kept in first the first time); then m is
// freed and each bad file is refused with nothing left behind.
void expect_as_first_then_refused(std::vector<std::vector<std::uint8_t>>& first, Mesh* m, unsigned threads,
                                  std::initializer_list<std::string> bad) {
  const auto arrays = arrays_of(*m);
  if (first.empty()) {
    first = arrays;
  } else {
    EXPECT_TRUE(arrays == first) << threads << " threads";
  }
  m->FreeEntity();
  const SceneCounts before = SceneCounts::Now();
  for (const std::string& file : bad) EXPECT_EQ(LoadXMesh(file, nullptr), nullptr) << file << ", " << threads;
  b3dtest::ExpectSame(before, SceneCounts::Now(), std::to_string(threads) + " threads");
}

TEST(XReaderCore, LongListsReadOnAnyNumberOfThreadsGiveTheSameMeshAndTheSameFailures) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  constexpr int kCount = 200000;
  const std::string good = dir.Put("long.x", bytes_of(kHeader + long_mesh(kCount, -1)));
  const std::string bad_early = dir.Put("early.x", bytes_of(kHeader + long_mesh(kCount, 10)));
  const std::string bad_late = dir.Put("late.x", bytes_of(kHeader + long_mesh(kCount, kCount - 4)));
  ASSERT_GT(std::filesystem::file_size(good), std::uintmax_t(16) << 20);  // each list past 4 MB
  std::vector<std::vector<std::uint8_t>> first;
  for (const unsigned threads : {1u, 2u, 3u, 8u}) {
    reader_threads::SetMost(threads);
    Mesh* m = LoadXMesh(good, nullptr);
    ASSERT_NE(m, nullptr) << threads;
    int verts = 0, tris = 0;
    for (const Surface* s : m->surf_list) {
      verts += s->CountVertices();
      tris += s->CountTriangles();
    }
    // The triangles use every vertex; each quad gives two triangles.
    EXPECT_EQ(tris, (kCount - 3) / 2 * 3 + (kCount - 3) % 2) << threads;
    EXPECT_GE(verts, kCount) << threads;
    // Every vertex is the file vertex its x names, read whole: position, unit normal, coordinates.
    int wrong = 0;
    for (const Surface* s : m->surf_list)
      for (int v = 0; v < s->CountVertices(); ++v) {
        const float i = s->VertexX(v) - 0.125f;
        const int k = int(i);
        wrong += float(k) != i || k < 0 || k >= kCount || s->VertexY(v) != i || s->VertexZ(v) != -float(k % 9) ||
                         s->VertexNX(v) != 0 || s->VertexNY(v) != 1 || s->VertexNZ(v) != 0 ||
                         std::fabs(s->VertexU(v, 0) - (0.1f + i * 1e-6f)) > 1e-6f || s->VertexV(v, 0) != 0.25f
                     ? 1
                     : 0;
      }
    EXPECT_EQ(wrong, 0) << threads;
    expect_as_first_then_refused(first, m, threads, {bad_early, bad_late});
  }
  reader_threads::SetMost(0);
}

// long_mesh with a list of three materials (two inline, one named file material), faces taking
// them in turns with every fifth face left to the mesh's own surfaces.
std::string long_painted_mesh(int count) {
  std::string text = long_mesh(count, -1);
  text.resize(text.size() - 2);  // the mesh's closing brace
  const int faces = count - 3;
  text += "MeshMaterialList{3;" + std::to_string(faces) + ";\n";
  for (int f = 0; f < faces; ++f) text += std::to_string(f % 5 == 4 ? 9 : f % 3) + (f + 1 < faces ? "," : ";;\n");
  text += "Material{0.5;0.25;1.0;1.0;;5.0;0;0;0;;0;0;0;;}Material{1.0;0.0;0.0;0.5;;5.0;0;0;0;;0;0;0;;}}\n";
  return text + "}\n";
}

// A file whose first mesh is built on the load's threads (its surfaces filled as jobs) and whose
// second mesh fails: nothing is left of the load, on any thread count; without the bad mesh the
// painted surfaces come out the same whatever the count.
TEST(XReaderCore, ALoadFailingAfterItsThreadedSurfacesFreesEverything) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  constexpr int kCount = 120000;  // more vertices than one surface holds
  const std::string painted = long_painted_mesh(kCount);
  const std::string good = dir.Put("good.x", bytes_of(kHeader + "Frame F{" + painted + "}\n"));
  const std::string bad = dir.Put("bad.x", bytes_of(kHeader + "Frame F{" + painted + long_mesh(3000, 2990) + "}\n"));
  ASSERT_GT(std::filesystem::file_size(good), std::uintmax_t(8) << 20);
  std::vector<std::vector<std::uint8_t>> first;
  std::vector<float> first_colours;
  for (const unsigned threads : {1u, 2u, 8u}) {
    reader_threads::SetMost(threads);
    Mesh* m = LoadXMesh(good, nullptr);
    ASSERT_NE(m, nullptr) << threads;
    std::vector<float> colours;
    for (const Surface* s : m->surf_list)
      if (s->brush) colours.insert(colours.end(), {s->brush->red, s->brush->green, s->brush->blue, s->brush->alpha});
    // The painted surfaces take a brush of each material (the own surfaces one of the mesh).
    EXPECT_GT(m->CountSurfaces(), 4) << threads;
    const auto arrays = arrays_of(*m);
    if (first.empty()) {
      first = arrays;
      first_colours = colours;
    } else {
      EXPECT_TRUE(arrays == first) << threads << " threads";
      EXPECT_EQ(colours, first_colours) << threads << " threads";
    }
    m->FreeEntity();
    const SceneCounts before = SceneCounts::Now();
    EXPECT_EQ(LoadXMesh(bad, nullptr), nullptr) << threads;
    b3dtest::ExpectSame(before, SceneCounts::Now(), std::to_string(threads) + " threads");
  }
  reader_threads::SetMost(0);
}

// The split of a mesh past one surface's vertices is worked out while its normals and texture
// coordinates are read: a mesh without normals (each surface working out its own) comes out the
// same on every thread count, and a normal or coordinate list that holds fewer entries than its
// count fails on every count with nothing left, the split waited for.
TEST(XReaderCore, ASplitMeshReadBesideItsNormalsAndCoordinatesGivesTheSameMeshAndTheSameFailures) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  constexpr int kCount = 150000;  // more vertices than two surfaces hold
  const std::string mesh = long_mesh(kCount, -1);
  const std::size_t normals_at = mesh.find("MeshNormals{"), coords_at = mesh.find("}\nMeshTextureCoords{");
  ASSERT_NE(normals_at, std::string::npos);
  ASSERT_NE(coords_at, std::string::npos);
  // Without its normals; with one normal fewer than it counts; with one coordinate fewer.
  const std::string plain = dir.Put("plain.x", bytes_of(kHeader + mesh.substr(0, normals_at) + mesh.substr(coords_at + 2)));
  std::string few_normals = mesh;
  few_normals.replace(normals_at, 12 + std::to_string(kCount).size(), "MeshNormals{" + std::to_string(kCount + 1));
  std::string few_coords = mesh;
  const std::string coords_head = "MeshTextureCoords{" + std::to_string(kCount);
  few_coords.replace(few_coords.find(coords_head), coords_head.size(), "MeshTextureCoords{" + std::to_string(kCount + 1));
  const std::string bad_normals = dir.Put("normals.x", bytes_of(kHeader + few_normals));
  const std::string bad_coords = dir.Put("coords.x", bytes_of(kHeader + few_coords));
  ASSERT_GT(std::filesystem::file_size(plain), std::uintmax_t(8) << 20);
  std::vector<std::vector<std::uint8_t>> first;
  for (const unsigned threads : {1u, 2u, 3u, 8u}) {
    reader_threads::SetMost(threads);
    Mesh* m = LoadXMesh(plain, nullptr);
    ASSERT_NE(m, nullptr) << threads;
    EXPECT_GE(m->CountSurfaces(), 3) << threads;
    int unit = 0;
    for (const Surface* s : m->surf_list)
      for (int v = 0; v < s->CountVertices(); ++v) {
        const float nx = s->VertexNX(v), ny = s->VertexNY(v), nz = s->VertexNZ(v);
        unit += std::fabs(nx * nx + ny * ny + nz * nz - 1) < 1e-3f ? 1 : 0;
      }
    EXPECT_GT(unit, 0) << threads;  // worked out, not left at zero
    expect_as_first_then_refused(first, m, threads, {bad_normals, bad_coords});
  }
  reader_threads::SetMost(0);
}

}  // namespace
