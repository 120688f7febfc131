// Triangles that name a vertex their surface lacks: AddTriangle refuses one with a log line, and a
// surface that holds such triangles anyway (indices written by hand, vertices cleared under its
// triangles, a copy or a repeat of either) is read by every command within its vertices: under the
// sanitizers a read past them fails the run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/objects/registry/core_object.h"
#include "tests/objects/render/render_handles_fixture.h"

namespace {

// The cube's first surface gets a triangle naming vertex 99 of its 24 (kept among its own, so
// that every reader meets it) by one of the roads that bypass AddTriangle.
struct Road {
  const char* name;
  std::function<void(const SurfH&)> spoil;
};

const Road kRoads[] = {
    {"an index written through the tris array",
     [](const SurfH& s) {
       unsigned short* tris = s->tris();
       ASSERT_NE(tris, nullptr);
       tris[4] = 99;
     }},
    {"the vertices cleared under the triangles",
     [](const SurfH& s) {
       ClearSurface(s, 1, 0);
       AddVertex(s, -1, -1, -1);
       AddVertex(s, 1, -1, -1);
       AddVertex(s, 1, 1, -1);
     }},
};

struct Reader {
  const char* name;
  std::function<void(const MeshH& spoilt, const MeshH& clean, const std::shared_ptr<TCamera>& cam)> read;
};

const Reader kReaders[] = {
    {"MeshCSG", [](const MeshH& m, const MeshH& c, auto&) {
       for (int method = 0; method < 3; ++method) {
         MeshH r = MeshCSG(m, c, method);
         MeshH s = MeshCSG(c, m, method);
         if (r) FreeEntity(r);
         if (s) FreeEntity(s);
       }
     }},
    {"UpdateNormals", [](const MeshH& m, auto&, auto&) { UpdateNormals(m); }},
    {"mesh bounds", [](const MeshH& m, auto&, auto&) {
       EXPECT_GE(MeshWidth(m) + MeshHeight(m) + MeshDepth(m), 0);
     }},
    {"FitMesh", [](const MeshH& m, auto&, auto&) { FitMesh(m, -1, -1, -1, 2, 2, 2, 1); }},
    {"FlipMesh", [](const MeshH& m, auto&, auto&) { FlipMesh(m); }},
    {"CopyMesh", [](const MeshH& m, auto&, auto&) { FreeEntity(CopyMesh(m)); }},
    {"AddMesh", [](const MeshH& m, const MeshH& c, auto&) { AddMesh(m, c); }},
    {"MeshesIntersect", [](const MeshH& m, const MeshH& c, auto&) {
       MeshesIntersect(m, c);
       MeshesIntersect(c, m);
     }},
    {"LightMesh", [](const MeshH& m, auto&, auto&) { LightMesh(m, 255, 0, 0, 5, 0, 0, 0); }},
    {"triangle queries", [](const MeshH& m, auto&, auto&) {
       SurfH s = GetSurface(m, 1);
       for (int t = 0; t < CountTriangles(s); ++t) {
         TriangleVertex(s, t, 0);
         s->TriangleNX(t);
       }
     }},
    {"RemoveTri", [](const MeshH& m, auto&, auto&) { GetSurface(m, 1)->RemoveTri(0); }},
    {"LinePick over picked triangles", [](const MeshH& m, auto&, auto&) {
       EntityPickMode(m, 2);
       for (float x = -1.5f; x <= 1.5f; x += 0.25f) LinePick(x, 0.3f, -5, 0, 0, 10);
     }},
    {"collisions with its triangles", [](const MeshH& m, auto&, auto&) {
       EntityType(m, 2);
       auto ball = CreateSphere();
       EntityRadius(ball, 0.5f);
       PositionEntity(ball, 0, 0, -4);
       EntityType(ball, 1);
       Collisions(1, 2, 2, 2);
       for (int i = 0; i < 8; ++i) {
         MoveEntity(ball, 0, 0, 0.5f);
         UpdateWorld();
       }
     }},
    {"RenderWorld", [](const MeshH&, auto&, auto&) { RenderWorld(); }},
    {"a shadow", [](const MeshH& m, auto&, auto&) {
       CreateLight();
       CreateShadow(m);
       RenderWorld();
     }},
};

class SurfaceMissingVertex : public objtest::RenderHandlesTest {};

TEST_F(SurfaceMissingVertex, AddTriangleRefusesAVertexTheSurfaceLacks) {
  const struct {
    int a, b, c;
  } refused[] = {{0, 1, 99}, {24, 0, 1}, {0, -1, 2}, {65536, 1, 2}, {0, 65537, 2}};
  MeshH cube = CreateCube();
  SurfH s = GetSurface(cube, 1);
  const int tris = CountTriangles(s);
  for (const auto& t : refused) {
    objtest::LogCapture log;
    EXPECT_EQ(AddTriangle(s, t.a, t.b, t.c), 0) << t.a << ", " << t.b << ", " << t.c;
    EXPECT_EQ(CountTriangles(s), tris);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("AddTriangle"), std::string::npos) << log.lines[0];
  }
  objtest::LogCapture log;
  EXPECT_EQ(AddTriangle(s, 0, 1, 23), tris + 1) << "every vertex there: the new count";
  EXPECT_TRUE(log.lines.empty());
  FreeEntity(cube);
}

// Read as the origin, the missing corner would make a face from the cube's side to its centre,
// through a small cube there that no face of the whole cube meets.
TEST_F(SurfaceMissingVertex, ATriangleNamingOneIsNoFace) {
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    MeshH spoilt = CreateCube();
    road.spoil(GetSurface(spoilt, 1));
    MeshH centre = CreateCube();
    ScaleMesh(centre, 0.1f, 0.1f, 0.1f);
    EXPECT_EQ(MeshesIntersect(spoilt, centre), 0);
    FreeEntity(spoilt);
    FreeEntity(centre);
  }
}

TEST_F(SurfaceMissingVertex, EveryReaderStaysWithinTheVertices) {
  PositionEntity(cam, 0, 0, -6);
  for (const Road& road : kRoads)
    for (const Reader& reader : kReaders) {
      SCOPED_TRACE(std::string(road.name) + ", " + reader.name);
      MeshH spoilt = CreateCube();
      road.spoil(GetSurface(spoilt, 1));
      MeshH clean = CreateCube();
      PositionEntity(clean, 0.5f, 0.5f, 0.5f);
      reader.read(spoilt, clean, cam);
      // A copy holds the triangles as they are, a repeat shares the surface: their readers are
      // held to the vertices too.
      MeshH copy = CopyMesh(spoilt);
      reader.read(copy, clean, cam);
      MeshH repeat = RepeatMesh(spoilt);
      reader.read(repeat, clean, cam);
      ClearWorld(1, 1, 1);
      cam = CreateCamera();
      PositionEntity(cam, 0, 0, -6);
    }
}

}  // namespace
