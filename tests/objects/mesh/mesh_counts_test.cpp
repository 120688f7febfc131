// Counts and extents through the commands agree with the surfaces GetSurface reaches: vertex-
// animated MD2 models on both readers' roads, the roots of loaded hierarchies and meshes without
// vertices; a repeated mesh numbers none of the surfaces it borrows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/objects/tarnel.h"
#include "engine/objects/world/global3d.h"
#include "tests/core/readers/3ds_test_files.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tools/md2_writer/md2_writer.h"

namespace {

class MeshCounts : public objtest::ObjectsTest {};

struct Reached {
  int surfaces = 0, vertices = 0;
  float extent[3] = {0, 0, 0};
};

// What walking GetSurface from 1 finds: the surfaces, their vertices and the vertices' extents.
Reached reached(const MeshH& m) {
  Reached r;
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (SurfH s; (s = GetSurface(m, r.surfaces + 1)); ++r.surfaces) {
    for (int v = 0; v < CountVertices(s); ++v) {
      const float p[3] = {VertexX(s, v), VertexY(s, v), VertexZ(s, v)};
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
    r.vertices += CountVertices(s);
  }
  for (int k = 0; k < 3; ++k) r.extent[k] = r.vertices > 0 ? hi[k] - lo[k] : 0;
  return r;
}

TEST_F(MeshCounts, CountsAndExtentsSeeTheSurfacesGetSurfaceWalks) {
  b3dtest::TempDir dir;
  const std::string md2 = dir.Put("tetra.md2", md2w::Write(md2w::Sample()));
  m3dsw::Model model;
  model.objects = {m3dstest::Triangle()};
  const std::string m3ds = dir.Put("one.3ds", m3dsw::Write(model));
  const std::string obj_text = "v 0 0 0\nv 2 0 0\nv 0 3 1\nf 1 2 3\n";
  const std::string obj = dir.Put("one.obj", {obj_text.begin(), obj_text.end()});
  objtest::KeepInt keep(TGlobal3D::Mesh_Loader);
  struct Case {
    const char* what;
    int loader;  // Mesh_Loader for the loads
    std::function<MeshH()> make;
    int surfaces;
    bool has_vertices;
  };
  const Case cases[] = {
      {"md2, object layer", 1, [&] { return LoadAnimMesh(md2); }, 1, true},
      {"md2, core", 2, [&] { return LoadAnimMesh(md2); }, 1, true},
      {"LoadMD2", 0, [&] { return LoadMD2(md2); }, 1, true},
      {"3ds root, object layer", 1, [&] { return LoadAnimMesh(m3ds); }, 0, false},
      {"3ds, core", 2, [&] { return LoadAnimMesh(m3ds); }, 1, true},
      {"obj root", 0, [&] { return LoadAnimMesh(obj); }, 0, false},
      {"mesh without vertices", 0, [] {
         MeshH m = CreateMesh();
         CreateSurface(m);
         return m;
       }, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGlobal3D::Mesh_Loader = c.loader;
    MeshH m = c.make();
    ASSERT_TRUE(m);
    const Reached r = reached(m);
    EXPECT_EQ(r.surfaces, c.surfaces);
    EXPECT_EQ(r.vertices > 0, c.has_vertices);
    EXPECT_EQ(CountSurfaces(m), r.surfaces);
    EXPECT_EQ(m->CountVertices(), r.vertices);
    EXPECT_FLOAT_EQ(MeshWidth(m), r.extent[0]);
    EXPECT_FLOAT_EQ(MeshHeight(m), r.extent[1]);
    EXPECT_FLOAT_EQ(MeshDepth(m), r.extent[2]);
    if (c.has_vertices) {
      EXPECT_GT(MeshWidth(m) + MeshHeight(m) + MeshDepth(m), 0);
    }
    FreeEntity(m);
  }
}

// A repeat counts the surfaces it borrows and draws, as GetSurface walks them, merges none into
// another mesh and takes none merged into it, and keeps the lender's extents.
TEST_F(MeshCounts, ARepeatCountsTheSurfacesItDrawsAndMergesNone) {
  MeshH lender = CreateCube();
  MeshH repeat = RepeatMesh(lender);
  MeshH other = CreateCube();
  EXPECT_EQ(CountSurfaces(repeat), 1);
  EXPECT_TRUE(GetSurface(repeat, 1));
  EXPECT_FALSE(GetSurface(repeat, 2));
  EXPECT_EQ(repeat->CountVertices(), lender->CountVertices());
  EXPECT_FLOAT_EQ(MeshWidth(repeat), 2);
  AddMesh(other, repeat);
  EXPECT_EQ(CountSurfaces(repeat), 1);
  EXPECT_FALSE(GetSurface(repeat, 2));
  EXPECT_EQ(CountSurfaces(lender), 1);
  const int other_vertices = other->CountVertices();
  AddMesh(repeat, other);
  EXPECT_EQ(CountSurfaces(other), 1);
  EXPECT_EQ(other->CountVertices(), other_vertices);
  // A surface the lender gains afterwards is not the repeat's.
  CreateSurface(lender);
  EXPECT_EQ(CountSurfaces(lender), 2);
  EXPECT_EQ(CountSurfaces(repeat), 1);
  EXPECT_FALSE(GetSurface(repeat, 2));
  FreeEntity(repeat);
  FreeEntity(lender);
  FreeEntity(other);
}

}  // namespace
