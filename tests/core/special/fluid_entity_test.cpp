// Fluids, blobs and field arrays as scene objects: creation, the two built-in densities, copies,
// freeing in either order, and the calls that must change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/mesh/surface.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/fluid.h"
#include "tests/core/special/fluid_test_util.h"

namespace {

using fluidtest::kSeeAll;

// Looks the entity up by address in the static list that all entities share, so it tells whether
// creating or copying an object also entered it there.
bool registered(const Entity* e) {
  return std::find(Entity::entity_list.begin(), Entity::entity_list.end(), e) != Entity::entity_list.end();
}

TEST(FluidEntity, AFluidStartsEmptyInBlobModeAndIsNeverCulled) {
  Fluid* fluid = Fluid::CreateFluid();
  EXPECT_EQ(fluid->class_name, "Fluid");
  EXPECT_TRUE(registered(fluid));
  // The single surface exists from creation, before a build, so surf_list.front() can be read at
  // once and only its vertex count is zero.
  EXPECT_EQ(fluid->no_surfs, 1);
  EXPECT_EQ(fluid->surf_list.front()->no_verts, 0);
  // With this default a lone blob's surface lies where radius / distance squared is 0.5: radius 2
  // gives sqrt(2 / 0.5) = 2 units from its centre. The later distance checks rest on it.
  EXPECT_FLOAT_EQ(fluid->threshold, 0.5f);
  EXPECT_EQ(fluid->mode, 0);
  EXPECT_EQ(fluid->density_func, &Fluid::BlobDensity);
  EXPECT_EQ(fluid->field_array, nullptr);
  fluid->GetBounds();
  EXPECT_GT(fluid->cull_radius, 1e9f);
}

TEST(FluidEntity, ABlobAddsRadiusOverSquaredDistanceAtItsInterfacePosition) {
  Fluid* fluid = Fluid::CreateFluid();
  Pivot* holder = Pivot::CreatePivot(nullptr);
  holder->PositionEntity(0, 0, 2, 0);
  Blob* blob = Blob::CreateBlob(fluid, 2, holder);
  blob->PositionEntity(0, 0, 3, 0);  // world (0, 0, 5)
  EXPECT_EQ(blob->class_name, "Blob");
  EXPECT_TRUE(registered(blob));
  EXPECT_EQ(blob->GetParent(), holder);
  // The half-diagonal of a cube reaching 2 each way from its centre: sqrt(4 + 4 + 4) = 3.46.
  EXPECT_NEAR(blob->cull_radius, 2 * std::sqrt(3.0f), 1e-5);
  ASSERT_EQ(fluid->blobs, std::vector<Blob*>{blob});
  EXPECT_EQ(Blob::CreateBlob(nullptr, 1, nullptr), nullptr);

  fluid->BuildIsosurface(0, 0, -20, kSeeAll, 100);  // makes the fluid's blobs the density's
  struct Case {
    float x, y, z, want;
  };
  // Squared distances from the world centre (0, 0, 5) are 4, 1, 25 and 100, so radius 2 gives 0.5,
  // 2, 0.08 and 0.02. Measured from the local position (0, 0, 3), the first would be 2 / 16 =
  // 0.125.
  for (const Case& k : {Case{0, 0, 7, 0.5f}, Case{0, 0, 6, 2}, Case{3, 4, 5, 0.08f}, Case{0, 0, -5, 0.02f}})
    EXPECT_NEAR(Fluid::BlobDensity(k.x, k.y, k.z), k.want, 1e-6) << k.x << " " << k.y << " " << k.z;
  // At the centre itself the squared distance is zero; the density must still come out as a large
  // finite number, not infinity or NaN.
  EXPECT_TRUE(std::isfinite(Fluid::BlobDensity(0, 0, 5)));
  EXPECT_GT(Fluid::BlobDensity(0, 0, 5), 1e6f);
}

TEST(FluidEntity, AFreedBlobLeavesItsFluidAtOnce) {
  Fluid* fluid = Fluid::CreateFluid();
  Blob* a = Blob::CreateBlob(fluid, 2, nullptr);
  Blob* b = Blob::CreateBlob(fluid, 2, nullptr);
  a->PositionEntity(0, 0, 6, 0);
  b->PositionEntity(20, 0, 6, 0);
  // This build makes active_blobs, the static list the density reads, hold both blobs. Freeing one
  // must therefore take it out of two lists, or the next build would reach a freed object.
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 100);
  b->FreeEntity();
  EXPECT_EQ(fluid->blobs, std::vector<Blob*>{a});
  EXPECT_EQ(Fluid::active_blobs, std::vector<Blob*>{a});
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 100);
  // The remaining blob's surface reaches about 2 from x = 0, while anything left of the freed one
  // would lie near x = 18 to 22, so a limit of 3 separates them.
  for (const fluidtest::Vec& p : fluidtest::soup_of(*fluid).p) EXPECT_LT(std::fabs(p[0]), 3);
  a->FreeEntity();
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 100);
  // A build with no blobs left must also clear the vertices of the build before it.
  EXPECT_EQ(fluid->surf_list.front()->no_verts, 0);
}

TEST(FluidEntity, FreeingAFluidBeforeItsBlobsLeavesThemWithoutAFluid) {
  Fluid* fluid = Fluid::CreateFluid();
  Blob* a = Blob::CreateBlob(fluid, 1, nullptr);
  Blob* b = Blob::CreateBlob(fluid, 1, nullptr);
  std::vector<float> grid(8, 1.0f);
  fluid->FluidArray(grid.data(), 2, 2, 2);
  // Building makes the fluid's grid the current static field, so that freeing the fluid has a
  // pointer to reset.
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 10);
  fluid->FreeEntity();
  EXPECT_EQ(Fluid::current_field_array, nullptr);
  EXPECT_EQ(a->fluid, nullptr);
  EXPECT_EQ(b->fluid, nullptr);
  Entity* copy = a->CopyEntity(nullptr);
  ASSERT_NE(dynamic_cast<Blob*>(copy), nullptr);
  EXPECT_EQ(static_cast<Blob*>(copy)->fluid, nullptr);
  // The blobs outlive their fluid here, so freeing them must cope with a null fluid pointer.
  a->FreeEntity();
  b->FreeEntity();
  copy->FreeEntity();
}

TEST(FluidEntity, ACopiedBlobJoinsTheSameFluidUnderItsNewParent) {
  Fluid* fluid = Fluid::CreateFluid();
  Blob* blob = Blob::CreateBlob(fluid, 1.5f, nullptr);
  blob->PositionEntity(1, 2, 3, 0);
  blob->NameEntity("drop");
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(10, 0, 0, 0);
  auto* copy = dynamic_cast<Blob*>(blob->CopyEntity(parent));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->fluid, fluid);
  EXPECT_FLOAT_EQ(copy->radius, 1.5f);
  EXPECT_EQ(copy->name, "drop");
  EXPECT_EQ(copy->GetParent(), parent);
  EXPECT_TRUE(registered(copy));
  // The copy keeps its local position (1, 2, 3) under the new parent at x = 10, which puts it at
  // world x = 11 with z still 3.
  EXPECT_NEAR(copy->EntityX(1), 11, 1e-5);
  EXPECT_NEAR(copy->EntityZ(1), 3, 1e-5);
  EXPECT_EQ(fluid->blobs, (std::vector<Blob*>{blob, copy}));
}

TEST(FluidEntity, ACopiedFluidIsAPlainMeshWithoutTrianglesAndAFieldArrayHasNoCopy) {
  Fluid* fluid = Fluid::CreateFluid();
  Blob::CreateBlob(fluid, 2, nullptr)->PositionEntity(0, 0, 6, 0);
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 100);
  const int drawn = fluid->surf_list.front()->no_verts;
  ASSERT_GT(drawn, 0);
  Entity* copy = fluid->CopyEntity(nullptr);
  ASSERT_NE(dynamic_cast<Mesh*>(copy), nullptr);
  EXPECT_EQ(dynamic_cast<Fluid*>(copy), nullptr);
  auto* mesh = static_cast<Mesh*>(copy);
  ASSERT_EQ(mesh->no_surfs, 1);
  EXPECT_EQ(mesh->surf_list.front()->no_verts, drawn);
  EXPECT_EQ(mesh->surf_list.front()->no_tris, 0);

  std::vector<float> grid(1, 0.0f);
  fluid->FluidArray(grid.data(), 1, 1, 1);
  ASSERT_NE(fluid->field_array, nullptr);
  EXPECT_EQ(fluid->field_array->CopyEntity(nullptr), nullptr);
  // The fluid goes first: its copy holds the surface until it goes too.
  fluid->FreeEntity();
  EXPECT_EQ(mesh->surf_list.front()->no_verts, drawn);
  mesh->FreeEntity();
}

float one(float, float, float) { return 1; }

TEST(FluidEntity, GridsOfNoSizeAndNullCallbacksChangeNothing) {
  Fluid* fluid = Fluid::CreateFluid();
  std::vector<float> grid(64, 1.0f);
  struct Case {
    float* grid;
    int w, h, d;
  };
  // The three negative sizes multiply to -64, and 2^30 cubed is 2^90, which wraps to 0 in 64 bits.
  // One fluid takes all the cases, so a refused call that left a trace would show in the checks.
  const Case bad[] = {{nullptr, 4, 4, 4}, {grid.data(), 0, 4, 4}, {grid.data(), 4, -1, 4},
                      {grid.data(), 4, 4, 0}, {grid.data(), -4, -4, -4}, {grid.data(), 1 << 30, 1 << 30, 1 << 30}};
  for (const Case& k : bad) {
    fluid->FluidArray(k.grid, k.w, k.h, k.d);
    EXPECT_EQ(fluid->mode, 0) << k.w << " " << k.h << " " << k.d;
    EXPECT_EQ(fluid->field_array, nullptr);
    EXPECT_EQ(fluid->density_func, &Fluid::BlobDensity);
  }
  fluid->FluidFunction(nullptr);
  EXPECT_EQ(fluid->density_func, &Fluid::BlobDensity);
  fluid->FluidFunction(&one);
  EXPECT_EQ(fluid->density_func, &one);
  EXPECT_EQ(fluid->mode, 0);
  // A null callback keeps the one already set; it does not bring back the blob density.
  fluid->FluidFunction(nullptr);
  EXPECT_EQ(fluid->density_func, &one);

  // A grid replacing another: the fluid's first field array goes (the leak check sees it).
  fluid->FluidArray(grid.data(), 4, 4, 4);
  fluid->FluidArray(grid.data(), 2, 2, 2);
  EXPECT_EQ(fluid->mode, 2);
  EXPECT_EQ(fluid->field_array->width, 2);
}

// A grid of value i + 10 j + 100 k, which trilinear sampling reproduces between grid points.
TEST(FluidEntity, TheFieldIsSampledInTheFluidsSpaceAndIsZeroOffTheGrid) {
  Fluid* fluid = Fluid::CreateFluid();
  // x runs fastest, then y, then z, so point (1, 2, 3) is element 1 + 8 + 48 = 57 and holds 321.
  std::vector<float> grid(64);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) grid[i + 4 * j + 16 * k] = float(i + 10 * j + 100 * k);
  fluid->FluidArray(grid.data(), 4, 4, 4);
  fluid->PositionEntity(10, 0, 0, 0);
  fluid->BuildIsosurface(0, 0, 0, kSeeAll, 0);  // no surface, but the field is set up
  struct Case {
    float x, y, z, want;
  };
  // World x less 10 is local x. The point between samples is local (1.5, 2.25, 0.5): 1.5 + 22.5 +
  // 50 = 74. Past the last sample the value is held, not extended: local x 3.5 gives 3, and y and
  // z both at 3.5 give 30 + 300.
  const Case cases[] = {
      {10, 0, 0, 0},            // grid point (0, 0, 0)
      {11, 2, 3, 321},          // grid point (1, 2, 3)
      {11.5f, 2.25f, 0.5f, 74}, // between points
      {9.5f, 0, 0, -0.5f},      // local x in (-1, 0): index 0, a negative fraction
      {9, 1, 1, 0},             // local x -1
      {14, 1, 1, 0},            // local x 4
      {13.5f, 0, 0, 3},         // the last cell of x holds its last value
      {10, 0, 3.5f, 300},       // the last layer of z, read no further than the grid
      {10, 3.5f, 3.5f, 330},
  };
  for (const Case& k : cases)
    EXPECT_NEAR(Fluid::ArrayDensity(k.x, k.y, k.z), k.want, 1e-3) << k.x << " " << k.y << " " << k.z;
  // NaN fails every ordered comparison, so a range test that only looks for too small or too large
  // would let it through to the index.
  EXPECT_EQ(Fluid::ArrayDensity(NAN, 0, 0), 0);
}

}  // namespace
