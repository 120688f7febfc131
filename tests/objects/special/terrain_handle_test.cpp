// Terrain handles: the bound height data, the terrain mirror through creation, copying and
// freeing by either road, and the commands against the core's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/flat/accessors.h"
#include "engine/core/special/terrain.h"
#include "engine/objects/tarnel.h"
#include "tests/objects/objects_fixture.h"

namespace {

class TerrainHandle : public objtest::ObjectsTest {
 protected:
  void TearDown() override { Terrain::Roam_Detail = saved_detail; }
  float saved_detail = Terrain::Roam_Detail;
};

bool mirror_matches_registry() {
  if (TTerrain::terrain_list.size() != Terrain::terrain_list.size()) return false;
  for (std::size_t i = 0; i < Terrain::terrain_list.size(); ++i)
    if (TTerrain::terrain_list[i]->instance != Terrain::terrain_list[i]) return false;
  return TTerrain::terrain_list_id == static_cast<int>(Terrain::terrain_list.size());
}

TEST_F(TerrainHandle, FieldsPointIntoTheCoreTerrain) {
  TerrainH t = CreateTerrain(8);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->exists, 1);
  auto* core = static_cast<Terrain*>(t->instance);
  EXPECT_EQ(*t->size, 8);
  EXPECT_EQ(*t->vsize, 30);
  EXPECT_EQ(t->HeightMap, core->HeightMap.data());
  EXPECT_EQ(t->NormalsMap, core->NormalsMap.data());
  EXPECT_EQ(t->level2dzsize, core->level2dzsize);
  EXPECT_EQ(t->Roam_Detail, &Terrain::Roam_Detail);
  EXPECT_FALSE(t->eyepoint);
  // A write through the handle is a write to the core: grid point (2, 3) of 9 a row.
  t->HeightMap[2 * 9 + 3] = 0.5f;
  EXPECT_EQ(TerrainHeight(t, 2, 3), 0.5f);
  ModifyTerrain(t, 8, 8, 0.25f);
  EXPECT_EQ(t->HeightMap[8 * 9 + 8], 0.25f);
  EXPECT_NEAR(TerrainY(t, 8, 0, -8), 7.5f, 1e-5);
  FreeEntity(t);
}

TEST_F(TerrainHandle, TheMirrorFollowsCreationCopyingAndFreeing) {
  TerrainH a = CreateTerrain(4), b = CreateTerrain(4), c = CreateTerrain(4);
  EXPECT_TRUE(mirror_matches_registry());
  auto copy = std::dynamic_pointer_cast<TTerrain>(CopyEntity(b));
  ASSERT_TRUE(copy);
  EXPECT_EQ(TTerrain::terrain_list.size(), 4u);
  EXPECT_TRUE(mirror_matches_registry());
  FreeEntity(b);  // the middle one
  EXPECT_EQ(b->exists, 0);
  EXPECT_TRUE(mirror_matches_registry());
  EXPECT_EQ(TTerrain::terrain_list_id, 3);
  // Freed with its parent, by the core's road.
  Ent parent = CreatePivot();
  TerrainH child = CreateTerrain(4, parent);
  EXPECT_TRUE(mirror_matches_registry());
  FreeEntity(parent);
  EXPECT_EQ(child->exists, 0);
  EXPECT_TRUE(mirror_matches_registry());
  FreeEntity(b);  // twice does nothing
  EXPECT_EQ(TerrainHeight(b, 0, 0), 0);
  for (const auto& h : {a, c, copy}) FreeEntity(h);
  EXPECT_TRUE(TTerrain::terrain_list.empty());
}

// A copy's terrain child has no handle; freeing the copy takes both out of the registry, and the
// cursor counts neither.
TEST_F(TerrainHandle, TheCursorForgetsATerrainFreedWithoutAHandle) {
  TerrainH parent = CreateTerrain(4);
  TerrainH child = CreateTerrain(4, parent);
  auto copy = std::dynamic_pointer_cast<TTerrain>(CopyEntity(parent));
  ASSERT_TRUE(copy);
  EXPECT_EQ(Terrain::terrain_list.size(), 4u);
  FreeEntity(copy);
  EXPECT_EQ(Terrain::terrain_list.size(), 2u);
  EXPECT_EQ(TTerrain::terrain_list_id, 2);
  EXPECT_TRUE(mirror_matches_registry());
  FreeEntity(parent);
  EXPECT_TRUE(TTerrain::terrain_list.empty());
  EXPECT_EQ(TTerrain::terrain_list_id, 0);
}

// The module's CopyList rebuilds the terrain registry's mirror only; a program's own list of
// terrain handles keeps what it holds.
TEST_F(TerrainHandle, CopyListLeavesAProgramsOwnListAlone) {
  TerrainH t = CreateTerrain(4);
  HandleList<TTerrain> mine{t, t};
  CopyList(mine);
  EXPECT_EQ(mine, (HandleList<TTerrain>{t, t}));
  TTerrain::terrain_list.clear();
  CopyList(TTerrain::terrain_list);
  EXPECT_TRUE(mirror_matches_registry());
  FreeEntity(t);
}

TEST_F(TerrainHandle, CommandsGiveTheCoreAnswers) {
  TerrainH t = CreateTerrain(16);
  PositionEntity(t, 10, 0, 5);
  EXPECT_NEAR(TerrainX(t, 13, 0, 2), 3, 1e-5);
  EXPECT_NEAR(TerrainZ(t, 13, 0, 2), -3, 1e-5);
  TerrainDetail(t, 2000);
  EXPECT_EQ(*t->Roam_Detail, 2000);
  TerrainDetail(t, 3);
  EXPECT_EQ(*t->Roam_Detail, 2000);
  TerrainScaleTexCoords(t, 4, 5, 1);
  EXPECT_EQ(static_cast<Terrain*>(t->instance)->u_scale1, 4);
  EXPECT_EQ(TerrainCountTriangles(t), 0);
  EXPECT_EQ(TerrainCountVertices(t), 0);
  UpdateTerrain(t);  // no eye camera yet: nothing refined
  EXPECT_EQ(TerrainCountTriangles(t), 0);
  EXPECT_EQ(CreateTerrain(-1), nullptr);
  FreeEntity(t);
  EXPECT_EQ(TerrainX(t, 1, 2, 3), 0);  // a freed terrain answers nothing
}

// A vertical pick finds the surface at the height TerrainY gives, whether it starts just above the
// terrain or far above it; a pick whose line passes by the terrain finds nothing.
TEST_F(TerrainHandle, AVerticalPickFindsTheSurfaceFromAnyHeight) {
  TerrainH t = CreateTerrain(64);
  for (int x = 0; x <= 64; ++x)
    for (int z = 0; z <= 64; ++z) ModifyTerrain(t, x, z, 0.5f + 0.5f * std::sin(x / 7.0f) * std::cos(z / 5.0f));
  EntityPickMode(t, 2);
  struct Spot {
    float x, z;
  };
  const Spot spots[] = {{10.3f, -20.6f}, {33.7f, -12.2f}, {50.5f, -50.5f}, {5.1f, -60.9f}};
  for (const Spot& s : spots) {
    const float surface = TerrainY(t, s.x, 0, s.z);
    for (const float start : {31.0f, 400.0f, 1000.0f, 4000.0f}) {
      ASSERT_EQ(LinePick(s.x, start, s.z, 0, -start - 100, 0), t) << s.x << "," << s.z << " from " << start;
      EXPECT_NEAR(PickedY(), surface, 0.2f) << s.x << "," << s.z << " from " << start;
      EXPECT_NEAR(PickedX(), s.x, 1e-3f);
      EXPECT_NEAR(PickedZ(), s.z, 1e-3f);
    }
  }
  // The same from far above a moved, scaled terrain (TerrainY gives the height in the terrain's
  // own space).
  PositionEntity(t, 100, -20, 50);
  ScaleEntity(t, 2, 1.5f, 2);
  const float x = 100 + 2 * 33.7f, z = 50 - 2 * 12.2f;
  const float surface = -20 + 1.5f * TerrainY(t, x, 0, z);
  for (const float start : {30.0f, 3000.0f}) {
    ASSERT_EQ(LinePick(x, start, z, 0, -start - 100, 0), t) << start;
    EXPECT_NEAR(PickedY(), surface, 0.4f) << start;
  }
  EXPECT_EQ(LinePick(x + 500, 3000, z, 0, -4000, 0), nullptr);
  FreeEntity(t);
}

}  // namespace
