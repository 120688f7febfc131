// A skinned surface's bone numbers and weights, handed out through its handle, hold a value for
// every vertex whatever road made the surface or grew its vertices: a write for each vertex stays
// within them (under the sanitizers a write past them fails the run).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/mesh/surface.h"
#include "engine/objects/registry/core_object.h"
#include "tests/objects/objects_fixture.h"

namespace {

class SurfaceSkinArrays : public objtest::ObjectsTest {};

void add_vertices(const SurfH& s, int n) {
  for (int i = 0; i < n; ++i) AddVertex(s, float(i), 0, 0);
}

// Gives the surface's eight arrays n values each, as a reader does through the fields table.
void skin(const SurfH& s, int n) {
  for (int k = 0; k < 4; ++k) {
    ASSERT_NE(s->SurfaceIntArrayResize(kSurface_vert_bone1_no + k, n), nullptr);
    ASSERT_NE(s->SurfaceFloatArrayResize(kSurface_vert_weight1 + k, n), nullptr);
  }
}

struct Road {
  const char* name;
  // The skinned surface, made in the mesh.
  std::function<SurfH(const MeshH&)> make;
};

const Road kRoads[] = {
    {"arrays resized to fewer values than vertices",
     [](const MeshH& m) {
       SurfH s = CreateSurface(m);
       add_vertices(s, 8);
       skin(s, 3);
       return s;
     }},
    {"vertices added after skinning",
     [](const MeshH& m) {
       SurfH s = CreateSurface(m);
       add_vertices(s, 3);
       skin(s, 3);
       add_vertices(s, 300);
       return s;
     }},
    {"vertices cleared and added again, more than before",
     [](const MeshH& m) {
       SurfH s = CreateSurface(m);
       add_vertices(s, 3);
       skin(s, 3);
       ClearSurface(s);
       add_vertices(s, 20);
       return s;
     }},
    {"a copy that grows",
     [](const MeshH& m) {
       SurfH s = CreateSurface(m);
       add_vertices(s, 2);
       skin(s, 2);
       SurfH copy = CopySurface(s);
       add_vertices(copy, 50);
       return copy;
     }},
};

TEST_F(SurfaceSkinArrays, EveryVertexHasItsBoneNumbersAndWeights) {
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    MeshH m = CreateMesh();
    SurfH s = road.make(m);
    const int verts = CountVertices(s);
    for (int k = 1; k <= 4; ++k) {
      int* bones = s->vert_bone_no(k);
      float* weights = s->vert_weight(k);
      ASSERT_NE(bones, nullptr);
      ASSERT_NE(weights, nullptr);
      for (int v = 0; v < verts; ++v) {
        bones[v] = 1;
        weights[v] = 0.25f;
      }
    }
    Surface* core = TSurface::GetInstance(s);
    for (const auto* bones : {&core->vert_bone1_no, &core->vert_bone2_no, &core->vert_bone3_no, &core->vert_bone4_no})
      EXPECT_GE(bones->size(), std::size_t(verts));
    for (const auto* w : {&core->vert_weight1, &core->vert_weight2, &core->vert_weight3, &core->vert_weight4})
      EXPECT_GE(w->size(), std::size_t(verts));
    FreeSurface(s);  // the copy is of no mesh; a surface of the mesh stays
    FreeEntity(m);
  }
}

// Without bone numbers the surface is not skinned: a vertex-animated surface's weight4 is its list
// of key frames, handed out as it stands.
TEST_F(SurfaceSkinArrays, AKeyFrameListIsNotGrownToTheVertices) {
  MeshH m = CreateMesh();
  SurfH s = CreateSurface(m);
  add_vertices(s, 10);
  ASSERT_NE(s->SurfaceFloatArrayResize(kSurface_vert_weight4, 2), nullptr);
  s->vert_weight(4)[1] = 5;
  AddVertex(s, 0, 1, 0);
  const Surface* core = TSurface::GetInstance(s);
  EXPECT_EQ(s->vert_weight(4), core->vert_weight4.data());
  EXPECT_EQ(core->vert_weight4.size(), 2u);
  EXPECT_EQ(core->vert_weight4[1], 5);
  EXPECT_TRUE(core->vert_bone1_no.empty());
  FreeEntity(m);
}

}  // namespace
