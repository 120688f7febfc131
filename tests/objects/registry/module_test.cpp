// The object layer's start-up: the start state of the settings, maps and mirrors, a second start
// that changes nothing, and display opening's binding that keeps the root's handle.
#include <gtest/gtest.h>

#include "engine/core/flat/accessors.h"
#include "tests/objects/objects_fixture.h"

namespace {

using R = HandleRegistry;

TEST(ModuleStart, LeavesTheDefaultsAndEmptyMapsAndNoHandle) {
  // A set root_ent shows that the display was opened in this process, after which the null checks
  // below cannot hold. GTEST_SKIP returns from the test body at once. The other two tests call
  // StartObjects, so this one does its work only when it runs before them.
  if (TGlobal3D::root_ent) GTEST_SKIP() << "the display was opened earlier in this process";
  InitEngineModule();
  EXPECT_EQ(TGlobal3D::Texture_Flags, 9);
  EXPECT_EQ(TGlobal3D::Texture_Loader, 1);
  EXPECT_EQ(TGlobal3D::Mesh_Loader, 1);
  EXPECT_EQ(TGlobal3D::Mesh_Flags, -1);
  EXPECT_EQ(TGlobal3D::Flip_Cubemap, 1);
  EXPECT_EQ(TGlobal3D::Log_New, 0);
  EXPECT_EQ(TGlobal3D::Log_Del, 0);
  EXPECT_EQ(TGlobal3D::txt_red, 255);
  for (int v : TGlobal3D::Cubemap_Face) EXPECT_EQ(v, 0);
  for (int v : TGlobal3D::Cubemap_Frame) EXPECT_EQ(v, 0);
  EXPECT_EQ(TGlobal3D::root_ent, nullptr);
  EXPECT_EQ(TGlobal3D::camera_in_use, nullptr);
  EXPECT_EQ(TGlobal3D::Matrix_MD2, nullptr);
  // These statics are pointers into the core's storage, so until display opening binds them they
  // are null and must not be read through.
  EXPECT_EQ(TGlobal3D::width, nullptr) << "world statics are bound at display opening";
  EXPECT_EQ(TEntity::tformed_x, nullptr);
  EXPECT_EQ(TPick::picked_x, nullptr);
  EXPECT_EQ(TLight::no_lights, nullptr);
  EXPECT_TRUE(R::ent_map.empty());
  EXPECT_TRUE(R::entity_list.empty());
  EXPECT_EQ(R::entity_list_id, 0);
  EXPECT_TRUE(R::child_list_queue.empty());
  for (const auto& row : TLight::position)
    for (float v : row) EXPECT_EQ(v, 0.0f);
}

// A live handle and a setting moved off its default come first, because a start that reset
// anything would show on one of them.
TEST(ModuleStart, ASecondStartChangesNothing) {
  objtest::StartObjects();
  auto p = CreatePivot();
  TGlobal3D::Log_New = 1;
  const auto* map = &R::ent_map;
  InitEngineModule();
  // The address shows that the registry still uses the same map object, and the lookup after it
  // shows that the entries survived.
  EXPECT_EQ(&R::ent_map, map);
  EXPECT_EQ(TEntity::GetObject(p->instance), p);
  EXPECT_EQ(TGlobal3D::Log_New, 1) << "settings keep their values";
  // The setting is static and outlives the test, so it goes back to 0.
  TGlobal3D::Log_New = 0;
  FreeEntity(p);
}

TEST(ModuleStart, DisplayOpeningBindsTheStaticsAndKeepsTheRootHandle) {
  objtest::StartObjects();
  auto root = TGlobal3D::root_ent;
  ASSERT_TRUE(root);
  EXPECT_EQ(static_cast<void*>(root->instance), static_cast<void*>(StaticPivotPtr(kClassGlobal, 15)));
  auto p = CreatePivot();
  EXPECT_EQ(p->parent, root);
  // The pivot is already a child of the root here. A new root handle would leave p->parent on the
  // old one and start with a child list that lacks p.
  TGlobal3D::InitGlobals();
  EXPECT_EQ(TGlobal3D::root_ent, root) << "a second opening keeps the root's handle";
  EXPECT_EQ(TEntity::GetObject(root->instance), root);
  EXPECT_TRUE(list_contains(root->child_list, p.get()));
  EXPECT_EQ(TGlobal3D::width, StaticIntPtr(kClassGlobal, 1));
  EXPECT_EQ(TEntity::tformed_x, StaticFloatPtr(kClassEntity, 71));
  EXPECT_EQ(TPick::picked_y, StaticFloatPtr(kClassPick, 3));
  const int faces[6] = {34070, 34073, 34069, 34074, 34071, 34072};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(TGlobal3D::Cubemap_Face[i], faces[i]);
    // Both tables were all zero after InitEngineModule alone; the opening fills them, with the
    // frames simply numbered 0 to 5.
    EXPECT_EQ(TGlobal3D::Cubemap_Frame[i], i);
  }
  // The reader matrices: the 3DS one flips z, the MD2 one turns z up into y.
  ASSERT_TRUE(TGlobal3D::Matrix_3DS && TGlobal3D::Matrix_MD2);
  EXPECT_EQ(TGlobal3D::Matrix_3DS->grid[10], -1);
  EXPECT_EQ(TGlobal3D::Matrix_MD2->grid[6], 1);
  // Opposite signs at 6 and 9 swap the two axes by a quarter turn, where equal signs would mirror
  // them.
  EXPECT_EQ(TGlobal3D::Matrix_MD2->grid[9], -1);
  EXPECT_EQ(TGlobal3D::Matrix_MD2->grid[15], 1);
  FreeEntity(p);
  EXPECT_TRUE(objtest::MirrorsMatch());
}

}  // namespace
