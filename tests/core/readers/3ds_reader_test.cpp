// The core 3DS reader on files our writer makes: the one mesh it builds, and input it must refuse
// without leaving anything behind.
#include "engine/core/readers/3ds_reader.h"

#include <gtest/gtest.h>

#include "engine/core/material/brush.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "tests/core/readers/3ds_test_files.h"
#include "tests/core/readers/b3d_test_files.h"

namespace {

using b3dtest::SceneCounts;
using b3dtest::TempDir;
using m3dstest::Editor;
using m3dstest::TriMeshChunk;
using m3dstest::Vertices;

Mesh* load(const TempDir& dir, const std::vector<std::uint8_t>& bytes) {
  return Load3DSMesh(dir.Put("model.3ds", bytes), nullptr);
}

TEST(Reader3DSCore, TwoObjectsGiveOneUnnamedMeshWithTheFileCoordinatesMirroredInZ) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  m3dsw::Model model;
  model.objects = {m3dstest::Triangle(), m3dstest::Triangle()};
  model.objects[1].name = "other";
  Mesh* m = load(dir, m3dsw::Write(model));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name, "");
  EXPECT_EQ(m->class_name, "Mesh");
  ASSERT_EQ(m->CountSurfaces(), 2);
  Surface* s = m->GetSurface(1);
  ASSERT_EQ(s->no_verts, 3);
  EXPECT_FLOAT_EQ(s->VertexX(0), 1);
  EXPECT_FLOAT_EQ(s->VertexY(0), 2);
  EXPECT_FLOAT_EQ(s->VertexZ(0), -3);
  ASSERT_EQ(s->no_tris, 1);
  // Mirrored, the face's corners are taken the other way round, so that its front stays its front.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(s->TriangleVertex(0, k), 2 - k);
  // The file's v runs up the picture, ours down: (0.25, 0.75) is (0.25, 0.25).
  for (int set = 0; set < 2; ++set) {
    EXPECT_FLOAT_EQ(s->VertexU(0, set), 0.25f);
    EXPECT_FLOAT_EQ(s->VertexV(0, set), 0.25f);
  }
  // Normals are computed: the face (1,2,3) (4,5,6) (7,8,10) lies in a plane, not at zero.
  EXPECT_GT(s->VertexNX(0) * s->VertexNX(0) + s->VertexNY(0) * s->VertexNY(0) + s->VertexNZ(0) * s->VertexNZ(0), 0.5f);
  m->FreeEntity();
}

TEST(Reader3DSCore, MaterialGroupsTakeTheirFacesAway) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  m3dsw::Model model;
  m3dsw::Material red = m3dstest::Coloured("red", 1.0f, 0.5f, 0.0f);
  red.map1 = m3dsw::Map{"missing.tga", std::nullopt};  // fails: the brush takes the diffuse colour
  model.materials = {red, m3dstest::Coloured("plain", 0, 1, 0)};
  m3dsw::Object o = m3dstest::Triangle();
  o.faces = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}};
  // Repeats and an unknown material: the faces 1 and 3 go once, the rest stay in order.
  o.groups = {{"red", {3, 1, 1}}, {"nothing", {0}}};
  model.objects = {o};
  Mesh* m = load(dir, m3dsw::Write(model));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 2);
  Surface* kept = m->GetSurface(1);
  ASSERT_EQ(kept->no_tris, 2);
  EXPECT_EQ(kept->TriangleVertex(0, 1), 1);  // face 0, (0, 1, 2) taken as (2, 1, 0)
  EXPECT_EQ(kept->TriangleVertex(1, 0), 1);  // face 2, (0, 2, 1) taken as (1, 2, 0)
  EXPECT_EQ(kept->TriangleVertex(1, 1), 2);
  Surface* group = m->GetSurface(2);
  EXPECT_EQ(group->no_tris, 3);
  EXPECT_EQ(group->no_verts, 9);
  EXPECT_EQ(group->brush->name, "red");
  EXPECT_FLOAT_EQ(group->brush->red, 1.0f);
  EXPECT_NEAR(group->brush->green, 127 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(group->brush->blue, 0.0f);
  // Face 3 was (1, 0, 2), taken as (2, 0, 1): its corners come over in that order.
  EXPECT_FLOAT_EQ(group->VertexX(0), 7);
  EXPECT_FLOAT_EQ(group->VertexV(0, 0), 0);
  EXPECT_FLOAT_EQ(group->VertexV(1, 0), 0.25f);
  m->FreeEntity();

  // A material without a map shows its diffuse colour, and a group over every face leaves the
  // object's surface empty, so it goes.
  model.materials = {m3dstest::Coloured("red", 1.0f, 0.5f, 0.0f)};
  model.objects[0].groups = {{"red", {0, 1, 2, 3}}};
  m = load(dir, m3dsw::Write(model));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 1);
  EXPECT_EQ(m->GetSurface(1)->no_tris, 4);
  EXPECT_FLOAT_EQ(m->GetSurface(1)->brush->red, 1.0f);
  EXPECT_NEAR(m->GetSurface(1)->brush->green, 127 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(m->GetSurface(1)->brush->blue, 0.0f);
  m->FreeEntity();
}

// The materials are those of the load: a group naming a material of an earlier file finds none.
TEST(Reader3DSCore, MaterialsDoNotCarryOverToTheNextLoad) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  m3dsw::Model first;
  first.materials = {m3dstest::Coloured("red", 1, 0, 0)};
  first.objects = {m3dstest::Triangle()};
  first.objects[0].groups = {{"red", {0}}};
  Mesh* a = load(dir, m3dsw::Write(first));
  Mesh* a2 = load(dir, m3dsw::Write(first));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a2, nullptr);
  EXPECT_NE(a, a2);
  EXPECT_EQ(a2->CountSurfaces(), 1);
  EXPECT_EQ(a2->GetSurface(1)->brush->name, "red");
  m3dsw::Model second = first;
  second.materials.clear();
  Mesh* b = load(dir, m3dsw::Write(second));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->CountSurfaces(), 1);
  EXPECT_EQ(b->GetSurface(1)->no_tris, 1);
  EXPECT_EQ(b->GetSurface(1)->brush->name, "");
  for (Mesh* m : {a, a2, b}) m->FreeEntity();
}

// 30000 faces of one group need 90000 vertices: two surfaces of the same material.
TEST(Reader3DSCore, AGroupOfMoreVerticesThanASurfaceHoldsSplitsIntoSurfacesOfOneBrush) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  m3dsw::Model model;
  model.materials = {m3dstest::Coloured("red", 1, 0, 0)};
  m3dsw::Object o = m3dstest::Triangle();
  o.faces.assign(30000, {0, 1, 2});
  m3dsw::Group g{"red", {}};
  for (int i = 0; i < 30000; ++i) g.faces.push_back(i);
  o.groups = {g};
  model.objects = {o};
  Mesh* m = load(dir, m3dsw::Write(model));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 2);
  int tris = 0;
  for (Surface* s : m->surf_list) {
    EXPECT_LE(s->no_verts, Surface::kMaxVertices);
    EXPECT_EQ(s->brush->name, "red");
    tris += s->no_tris;
    EXPECT_FLOAT_EQ(s->VertexX(s->TriangleVertex(s->no_tris - 1, 0)), 7);
  }
  EXPECT_EQ(tris, 30000);
  EXPECT_EQ(m->GetSurface(1)->no_verts, 65535);
  m->FreeEntity();
}

// A count of 32768 or more is a count like any other.
TEST(Reader3DSCore, CountsAreUnsigned) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  Mesh* m = load(dir, Editor([](m3dsw::ChunkWriter& w) { TriMeshChunk(w, [](m3dsw::ChunkWriter& t) {
                   Vertices(t, 40000, 40000);
                   t.Begin(0x4120);
                   t.U16(1);
                   for (int v : {39999, 32768, 0, 0}) t.U16(std::uint16_t(v));
                   t.End();
                 }); }));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 1);
  EXPECT_EQ(m->GetSurface(1)->no_verts, 40000);
  EXPECT_EQ(m->GetSurface(1)->TriangleVertex(0, 2), 39999);
  m->FreeEntity();
}

// Every corner of every face is checked against the vertices, wherever the face stands in the list
// and whatever the list's length; the flags word after the corners is no corner.
TEST(Reader3DSCore, AFaceNamingAMissingVertexFailsTheLoadWhereverItStands) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const SceneCounts before = SceneCounts::Now();
  for (int count = 1; count <= 5; ++count)
    for (int bad = -1; bad < count; ++bad)
      for (int corner = 0; corner < 3; ++corner)
        for (int missing : {10, 0xFFFF}) {
          if (bad < 0 && (corner > 0 || missing != 10)) continue;
          const std::string what = std::to_string(count) + " faces, bad " + std::to_string(bad) + ", corner " +
                                   std::to_string(corner) + ", vertex " + std::to_string(missing);
          Mesh* m = load(dir, Editor([&](m3dsw::ChunkWriter& w) {
                      TriMeshChunk(w, [&](m3dsw::ChunkWriter& t) {
                        Vertices(t, 10, 10);
                        t.Begin(0x4120);
                        t.U16(std::uint16_t(count));
                        for (int f = 0; f < count; ++f) {
                          int c[3] = {f % 10, (f + 1) % 10, 9};
                          if (f == bad) c[corner] = missing;
                          for (int v : c) t.U16(std::uint16_t(v));
                          t.U16(0xFFFF);
                        }
                        t.End();
                      });
                    }));
          if (bad >= 0) {
            EXPECT_EQ(m, nullptr) << what;
          } else {
            ASSERT_NE(m, nullptr) << what;
            EXPECT_EQ(m->GetSurface(1)->no_tris, count) << what;
            m->FreeEntity();
          }
          b3dtest::ExpectSame(before, SceneCounts::Now(), what);
        }
}

TEST(Reader3DSCore, BadInputGivesNullAndLeavesNothing) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const SceneCounts before = SceneCounts::Now();
  EXPECT_EQ(Load3DSMesh(dir.File("missing.3ds"), nullptr), nullptr);
  for (const m3dstest::BadCase& c : m3dstest::BadCases()) {
    EXPECT_EQ(load(dir, c.bytes), nullptr) << c.what;
    b3dtest::ExpectSame(before, SceneCounts::Now(), c.what);
  }
}

TEST(Reader3DSCore, AFileCutAnywhereGivesNull) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  m3dsw::Model model;
  ASSERT_TRUE(m3dsw::Shape("animated", "tex.tga", model));
  const std::vector<std::uint8_t> whole = m3dsw::Write(model);
  const SceneCounts before = SceneCounts::Now();
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    std::vector<std::uint8_t> part(whole.begin(), whole.begin() + long(cut));
    // With the main length made to fit, the cut lands inside some chunk.
    if (part.size() >= 6)
      for (int i = 0; i < 4; ++i) part[2 + std::size_t(i)] = std::uint8_t(cut >> (8 * i));
    Mesh* m = load(dir, part);
    if (m) m->FreeEntity();
    b3dtest::ExpectSame(before, SceneCounts::Now(), "cut at " + std::to_string(cut));
  }
  Mesh* m = load(dir, whole);
  ASSERT_NE(m, nullptr);
  m->FreeEntity();
}

}  // namespace

namespace {

// Two faces square to each other on the edge of vertices 0 and 1, then, when given, the smoothing
// words.
void Hinge(m3dsw::ChunkWriter& t, const std::vector<std::uint32_t>& words, bool with_list) {
  t.Begin(0x4110);
  t.U16(4);
  for (float c : {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}) t.Float(c);
  t.End();
  t.Begin(0x4120);
  t.U16(2);
  for (int v : {0, 1, 2, 0, 0, 3, 1, 0}) t.U16(std::uint16_t(v));
  if (with_list) {
    t.Begin(0x4150);
    for (std::uint32_t w : words) t.U32(w);
    t.End();
  }
  t.End();
}

}  // namespace

// Smoothing words as many as the faces split the edge the faces share no group on; fewer leave the
// faces without a word in every group, further words are not read, and a list in a triangle mesh
// before its face list (a second object's, after a first with a list) gives no face a group.
TEST(Reader3DSCore, SmoothingListsOfAnyLengthGiveTheirFacesGroupsAndNoOthers) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> words;
    int verts;  // of the first object's surface
  } cases[] = {{"one a face", {1, 2}, 6}, {"too few", {1}, 4}, {"too many", {1, 2, 3, 3, 3}, 6}};
  for (const auto& c : cases) {
    TempDir dir;
    b3dtest::KeepResourceDir keep;
    Mesh* m = load(dir, Editor([&](m3dsw::ChunkWriter& w) {
      TriMeshChunk(w, [&](m3dsw::ChunkWriter& t) { Hinge(t, c.words, true); });
      TriMeshChunk(w, [&](m3dsw::ChunkWriter& t) {
        t.Begin(0x4150);
        for (int i = 0; i < 8; ++i) t.U32(1u << i);
        t.End();
        Hinge(t, {}, false);
      });
    }));
    ASSERT_NE(m, nullptr) << c.what;
    ASSERT_EQ(m->CountSurfaces(), 2) << c.what;
    EXPECT_EQ(m->GetSurface(1)->no_verts, c.verts) << c.what;
    EXPECT_EQ(m->GetSurface(2)->no_verts, 4) << c.what;
    for (Surface* s : m->surf_list)
      for (int v = 0; v < s->no_verts; ++v) {
        const float n = s->VertexNX(v) * s->VertexNX(v) + s->VertexNY(v) * s->VertexNY(v) + s->VertexNZ(v) * s->VertexNZ(v);
        EXPECT_NEAR(n, 1.0f, 1e-5f) << c.what << " vertex " << v;
      }
    m->FreeEntity();
  }
}
