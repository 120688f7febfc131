// A copy's descendants through the commands: every one reachable by GetChild and FindChild with a
// handle of its own, its parent the copy's, and a pickable one found by a pick, for copies of
// pivots, meshes and loaded models on both readers' roads.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/objects/tarnel.h"
#include "engine/objects/world/global3d.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tools/b3d_writer/b3d_shapes.h"

namespace {

class CopyChildren : public objtest::ObjectsTest {};

// Walks the copy and its source side by side: the same names and counts at every level, every
// copied child a handle of its own whose parent is the copy's node. The number of nodes below.
int expect_reachable(const Ent& copy, const Ent& source, const std::string& path) {
  int nodes = 0;
  const int n = CountChildren(source);
  EXPECT_EQ(CountChildren(copy), n) << path;
  for (int i = 1; i <= n; ++i) {
    const Ent from = GetChild(source, i);
    const Ent child = GetChild(copy, i);
    const std::string at = path + "/" + EntityName(from);
    EXPECT_TRUE(child) << at;
    if (!child) continue;
    EXPECT_NE(child, from) << at;
    EXPECT_EQ(GetParent(child), copy) << at;
    EXPECT_EQ(EntityName(child), EntityName(from)) << at;
    EXPECT_EQ(EntityClass(child), EntityClass(from)) << at;
    if (!EntityName(from).empty()) {
      EXPECT_TRUE(FindChild(copy, EntityName(from))) << at;
    }
    nodes += 1 + expect_reachable(child, from, at);
  }
  return nodes;
}

TEST_F(CopyChildren, EveryDescendantOfACopyIsReachable) {
  b3dtest::TempDir dir;
  const std::string hierarchy = dir.Put("hierarchy.b3d", b3dw::Write(b3dw::Hierarchy()));
  const std::string skinned = dir.Put("skinned.b3d", b3dw::Write(b3dw::Skinned()));
  objtest::KeepInt keep(TGlobal3D::Mesh_Loader);
  struct Case {
    const char* what;
    int loader;  // Mesh_Loader for the loads
    std::function<Ent()> make;
    int nodes;  // below the top
  };
  const Case cases[] = {
      {"pivot", 0,
       [] {
         Ent p = CreatePivot();
         Ent kid = CreateCube(p);
         NameEntity(kid, "kid");
         NameEntity(CreateSphere(6, kid), "grandchild");
         NameEntity(CreatePivot(p), "second");
         return p;
       },
       3},
      {"mesh", 0,
       [] {
         Ent m = CreateCube();
         NameEntity(CreateCamera(m), "eye");
         NameEntity(CreateLight(1, m), "lamp");
         return m;
       },
       2},
      {"b3d hierarchy, object layer", 1, [&] { return Ent(LoadAnimMesh(hierarchy)); }, 3},
      {"b3d hierarchy, core", 2, [&] { return Ent(LoadAnimMesh(hierarchy)); }, 3},
      {"skinned b3d, object layer", 1, [&] { return Ent(LoadAnimMesh(skinned)); }, -1},
      {"skinned b3d, core", 2, [&] { return Ent(LoadAnimMesh(skinned)); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGlobal3D::Mesh_Loader = c.loader;
    Ent source = c.make();
    ASSERT_TRUE(source);
    Ent copy = CopyEntity(source);
    ASSERT_TRUE(copy);
    const int nodes = expect_reachable(copy, source, c.what);
    if (c.nodes >= 0) {
      EXPECT_EQ(nodes, c.nodes);
    }
    EXPECT_GT(nodes, 0);
    EXPECT_TRUE(objtest::MirrorsMatch());
    // A copy of the copy reaches its children as well.
    Ent second = CopyEntity(copy, source);
    ASSERT_TRUE(second);
    EXPECT_EQ(expect_reachable(second, copy, c.what), nodes);
    EXPECT_TRUE(objtest::MirrorsMatch());
    FreeEntity(copy);
    FreeEntity(source);
    EXPECT_TRUE(objtest::MirrorsMatch());
  }
}

// A pickable child of a copy is what the pick returns, and the pickable mirror holds it.
TEST_F(CopyChildren, APickHitsACopysPickableChild) {
  Ent p = CreatePivot();
  Ent kid = CreateCube(p);
  EntityPickMode(kid, 2);
  Ent copy = CopyEntity(p);
  PositionEntity(copy, 10, 0, 0);
  const Ent copied_kid = GetChild(copy, 1);
  ASSERT_TRUE(copied_kid);
  EXPECT_EQ(LinePick(10, 5, 0, 0, -10, 0), copied_kid);
  EXPECT_EQ(PickedEntity(), copied_kid);
  EXPECT_EQ(LinePick(0, 5, 0, 0, -10, 0), kid);
  EXPECT_TRUE(objtest::MirrorsMatch());
  FreeEntity(copy);
  FreeEntity(p);
}

}  // namespace
