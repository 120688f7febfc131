// Fluid and blob handles: creation through the commands, the settings reaching the core fluid,
// copies of both kinds, freeing in either order, and Null or freed handles taking no setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/special/fluid.h"
#include "tests/objects/objects_fixture.h"

namespace {

class FluidHandles : public objtest::ObjectsTest {};

Fluid* core(const FluidH& h) { return static_cast<Fluid*>(h->instance); }

float half(float, float, float) { return 0.5f; }

TEST_F(FluidHandles, AFluidHandleMirrorsItsOneSurfaceAndLogsItsParts) {
  objtest::LogSwitches logs(1, 0);
  objtest::LogCapture log;
  auto fluid = CreateFluid();
  ASSERT_TRUE(fluid);
  // The handle's own parts come first; its surface, brushes and matrices follow.
  ASSERT_GE(log.lines.size(), 2u);
  const std::vector<std::string> made = {" New TEntity", " New TMesh"};
  EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 2), made);
  EXPECT_EQ(TEntity::GetObject(fluid->instance), fluid);
  EXPECT_EQ(EntityClass(fluid), "Fluid");
  ASSERT_EQ(fluid->surf_list.size(), 1u);
  EXPECT_EQ(fluid->surf_list.front()->instance, core(fluid)->surf_list.front());
  EXPECT_EQ(CountSurfaces(fluid), 1);
  EXPECT_TRUE(objtest::MirrorsMatch());
  FreeEntity(fluid);
}

TEST_F(FluidHandles, SettingsReachTheCoreFluid) {
  auto fluid = CreateFluid();
  Fluid* f = core(fluid);
  EXPECT_EQ(FluidThreshold(fluid, 0.25f), 0);
  EXPECT_FLOAT_EQ(f->threshold, 0.25f);
  EXPECT_EQ(FluidFunction(fluid, &half), 0);
  EXPECT_EQ(f->density_func, &half);
  FluidFunction(fluid, nullptr);
  EXPECT_EQ(f->density_func, &half);

  std::vector<float> grid(27, 1.0f);
  FluidArray(fluid, grid.data(), 3, 0, 3);  // no size: nothing changes
  EXPECT_EQ(f->mode, 0);
  EXPECT_EQ(FluidArray(fluid, grid.data(), 3, 3, 3), 0);
  EXPECT_EQ(f->mode, 2);
  ASSERT_NE(f->field_array, nullptr);
  EXPECT_EQ(f->field_array->grid, grid.data());
  EXPECT_EQ(f->field_array->depth, 3);
  FreeEntity(fluid);
}

TEST_F(FluidHandles, BlobsAreMadeCopiedAndUpdatedAsBlobs) {
  auto fluid = CreateFluid();
  auto parent = CreatePivot();
  auto blob = CreateBlob(fluid, 2, parent);
  ASSERT_TRUE(blob);
  EXPECT_EQ(EntityClass(blob), "Blob");
  EXPECT_EQ(GetParent(blob), parent);
  EXPECT_EQ(blob->Update(), 0);
  EXPECT_EQ(core(fluid)->blobs, std::vector<Blob*>{static_cast<Blob*>(blob->instance)});

  auto copy = blob->CopyEntity();
  ASSERT_TRUE(std::dynamic_pointer_cast<TBlob>(copy));
  EXPECT_EQ(core(fluid)->blobs.size(), 2u);
  EXPECT_TRUE(objtest::MirrorsMatch());

  EXPECT_FALSE(CreateBlob(nullptr, 1));
  FreeEntity(copy);
  EXPECT_EQ(core(fluid)->blobs.size(), 1u);
  FreeEntity(parent);  // and the blob with it
  EXPECT_TRUE(core(fluid)->blobs.empty());
  FreeEntity(fluid);
}

// The core copy of a fluid is a plain mesh holding the last frame's vertices: its handle is a mesh
// handle, whose commands all fit it.
TEST_F(FluidHandles, ACopiedFluidIsAMeshHandle) {
  auto fluid = CreateFluid();
  auto copy = CopyEntity(fluid);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(std::dynamic_pointer_cast<TMesh>(copy));
  EXPECT_FALSE(std::dynamic_pointer_cast<TFluid>(copy));
  EXPECT_EQ(EntityClass(copy), "Fluid");
  EXPECT_TRUE(objtest::MirrorsMatch());
  FreeEntity(fluid);
  FreeEntity(copy);
}

TEST_F(FluidHandles, FreeingTheFluidFirstLeavesItsBlobsAndHandlesSound) {
  auto fluid = CreateFluid();
  auto blob = CreateBlob(fluid, 1);
  Blob* b = static_cast<Blob*>(blob->instance);
  FreeEntity(fluid);
  EXPECT_EQ(fluid->exists, 0);
  EXPECT_EQ(b->fluid, nullptr);
  // A freed fluid takes no setting and makes no blob.
  EXPECT_EQ(FluidThreshold(fluid, 0.1f), 0);
  EXPECT_EQ(FluidFunction(fluid, &half), 0);
  EXPECT_FALSE(CreateBlob(fluid, 1));
  FreeEntity(blob);
  EXPECT_EQ(blob->exists, 0);
  EXPECT_TRUE(objtest::MirrorsMatch());
}

TEST_F(FluidHandles, NullHandlesTakeNoSetting) {
  std::vector<float> grid(8, 1.0f);
  EXPECT_EQ(FluidThreshold(nullptr, 1), 0);
  EXPECT_EQ(FluidFunction(nullptr, &half), 0);
  EXPECT_EQ(FluidArray(nullptr, grid.data(), 2, 2, 2), 0);
  EXPECT_FALSE(CreateBlob(nullptr, 1, nullptr));
}

}  // namespace
