// The handle-list commands keep ownership whole: a surface is held by one mesh's list at most, a
// child list holds only children of its owner, and an animation added to a mesh shows in its mirror.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/world/global3d.h"
#include "tests/objects/objects_fixture.h"

namespace {

using ListCommands = objtest::ObjectsTest;

MeshH Triangle(const Ent& parent = nullptr) {
  auto mesh = CreateMesh(parent);
  auto surf = CreateSurface(mesh);
  AddVertex(surf, 0, 0, 0);
  AddVertex(surf, 1, 0, 0);
  AddVertex(surf, 0, 1, 0);
  AddTriangle(surf, 0, 1, 2);
  return mesh;
}

int Listed(const MeshH& mesh, int animated) {
  return static_cast<int>((animated ? mesh->anim_surf_list : mesh->surf_list).size());
}

// Each road once put a surface in a second list; freeing both holders then deleted it twice.
TEST_F(ListCommands, ASurfaceHeldByAMeshIsNotAddedAgain) {
  struct Case {
    const char* road;
    bool repeat;   // the second mesh is a repeat of the first, else a mesh of its own
    bool same;     // added to the first mesh itself
    int animated;  // into the animation-surface list
    bool loose;    // a surface of no mesh, taken by the first mesh before
  };
  const Case cases[] = {
      {"a second mesh", false, false, 0, false},
      {"a second mesh's animation list", false, false, 1, false},
      {"its own mesh again", false, true, 0, false},
      {"its own mesh's animation list", false, true, 1, false},
      {"a repeated copy", true, false, 0, false},
      {"a repeated copy's animation list", true, false, 1, false},
      {"a second mesh, taken loose first", false, false, 0, true},
  };
  for (const Case& c : cases) {
    for (bool first_freed_first : {true, false}) {
      SCOPED_TRACE(std::string(c.road) + (first_freed_first ? ", first freed first" : ", second freed first"));
      auto first = Triangle();
      SurfH surf = GetSurface(first, 1);
      if (c.loose) {
        surf = NewSurface();
        AddVertex(surf, 2, 2, 2);
        MeshSurfaceListAdd(first, surf, 0);
      }
      auto second = c.same ? first : c.repeat ? RepeatMesh(first) : CreateMesh();
      const int before = Listed(second, c.animated);
      EXPECT_EQ(MeshSurfaceListAdd(second, surf, c.animated), 0);
      EXPECT_EQ(Listed(second, c.animated), before) << "held by a mesh already";
      // Whichever goes first, the other's surfaces stay whole until it goes too.
      auto gone = first_freed_first ? first : second;
      auto kept = first_freed_first ? second : first;
      FreeEntity(gone);
      if (kept != gone) {
        for (Surface* s : kept->mesh()->surf_list) EXPECT_GE(s->no_verts, 0);
      }
      FreeEntity(kept);
      EXPECT_EQ(surf->exists, 0);
      EXPECT_TRUE(objtest::MirrorsMatch());
    }
  }
}

// A surface let go of by a copy that shared it is still its first mesh's, and goes with it.
TEST_F(ListCommands, ASurfaceLetGoByASharingCopyStaysItsMeshs) {
  auto first = Triangle();
  SurfH surf = GetSurface(first, 1);
  auto copy = std::dynamic_pointer_cast<TMesh>(CopyEntity(first));
  ASSERT_TRUE(copy);
  copy->MeshListRemove(copy->surf_list, surf);
  EXPECT_TRUE(copy->surf_list.empty());
  auto other = CreateMesh();
  MeshSurfaceListAdd(other, surf, 0);
  EXPECT_TRUE(other->surf_list.empty()) << "the first mesh holds it still";
  FreeEntity(copy);
  FreeEntity(other);
  EXPECT_FLOAT_EQ(VertexX(surf, 1), 1);
  FreeEntity(first);
  EXPECT_EQ(surf->exists, 0) << "the sanitizers' leak check sees it otherwise";
}

Ent Root() { return TGlobal3D::root_ent; }

// A child taken out of its parent's list once kept naming the parent: the parent's free then left
// it pointing at freed memory. Every list command on a child list leaves each entity in the one
// list of its parent.
TEST_F(ListCommands, ChildListCommandsKeepTheTreeWhole) {
  struct Case {
    const char* road;
    std::function<void(const Ent& a, const Ent& b, const Ent& child)> command;
    bool under_b;  // where the child is afterwards: under b, else top-level
  };
  const Case cases[] = {
      {"removed from its parent's list",
       [](const Ent& a, const Ent&, const Ent& child) { EntityListRemove(a, a->child_list, child); }, false},
      {"added to another entity's list",
       [](const Ent&, const Ent& b, const Ent& child) { b->EntityListAdd(b->child_list, child); }, true},
      {"added to the root's list",
       [](const Ent&, const Ent&, const Ent& child) { Root()->EntityListAdd(Root()->child_list, child); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    auto a = CreatePivot();
    auto b = CreatePivot();
    auto child = Triangle(a);
    PositionEntity(a, 5, 0, 0);
    c.command(a, b, child);
    EXPECT_EQ(CountChildren(a), 0);
    EXPECT_EQ(CountChildren(b), c.under_b ? 1 : 0);
    EXPECT_EQ(child->parent, c.under_b ? b : nullptr);
    EXPECT_FLOAT_EQ(EntityX(child, 1), 0) << "placed by its new parent";
    EXPECT_TRUE(objtest::MirrorsMatch());
    FreeEntity(a);
    EXPECT_EQ(child->exists, 1);
    EXPECT_EQ(CountTriangles(GetSurface(child, 1)), 1);
    FreeEntity(child);
    FreeEntity(b);
    EXPECT_TRUE(objtest::MirrorsMatch());
  }
}

TEST_F(ListCommands, AChildListedAlreadyIsListedOnce) {
  auto a = CreatePivot();
  auto child = CreatePivot(a);
  a->EntityListAdd(a->child_list, child);
  EXPECT_EQ(CountChildren(a), 1);
  EXPECT_EQ(a->child_list.size(), 1u);
  FreeEntity(a);
  EXPECT_EQ(child->exists, 0);
  EXPECT_TRUE(objtest::MirrorsMatch());
}

// Taken out of the root's list, a top-level entity is bare: not drawn, still freed by its own free
// and by ClearWorld; listed again by the root, it is top-level once more.
TEST_F(ListCommands, ATopLevelEntityOutOfTheRootsListIsBare) {
  auto top = CreatePivot();
  auto below = CreatePivot(top);
  EntityListRemove(top, Root()->child_list, top);
  EXPECT_TRUE(objtest::MirrorsMatch());
  Root()->EntityListAdd(Root()->child_list, top);
  Root()->EntityListAdd(Root()->child_list, top);
  int listed = 0;
  for (const auto& e : Root()->child_list) listed += e == top;
  EXPECT_EQ(listed, 1);
  EXPECT_TRUE(objtest::MirrorsMatch());
  FreeEntity(top);
  EXPECT_EQ(below->exists, 0);
}

// The core gives a mesh without animation one animated surface for each surface; the handle's
// mirror shows them as they were appended.
TEST_F(ListCommands, AddAnimSeqOnAMeshWithoutAnimationFillsTheMirror) {
  auto mesh = Triangle();
  CreateSurface(mesh);
  ASSERT_TRUE(mesh->anim_surf_list.empty());
  EXPECT_EQ(AddAnimSeq(mesh, 10), 0);
  ASSERT_EQ(mesh->anim_surf_list.size(), 2u);
  ASSERT_EQ(mesh->anim_surf_list_id, 2);
  for (const auto& s : mesh->anim_surf_list) EXPECT_EQ(s->exists, 1);
  EXPECT_EQ(CountVertices(mesh->anim_surf_list[0]), 3);
  EXPECT_EQ(AddAnimSeq(mesh, 5), 1);
  EXPECT_EQ(mesh->anim_surf_list.size(), 2u) << "a second sequence adds no surface";
  FreeEntity(mesh);
  for (const auto& s : mesh->anim_surf_list) EXPECT_EQ(s->exists, 0);
}

}  // namespace
