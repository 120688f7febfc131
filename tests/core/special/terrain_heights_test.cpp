// Terrains without drawing: creation and its thresholds, heights from height images (good, odd and
// bad), ModifyTerrain, the height and coordinate queries, normals, detail, copying and freeing.
#include "engine/core/special/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "tests/support/peak_memory.h"
#include "tests/support/png_files.h"

namespace {

// A binary grey PGM, rows top to bottom; the heights' image row x is grid row x.
std::string write_pgm(const std::string& name, int w, int h, const std::vector<unsigned char>& grey) {
  const auto path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << w << " " << h << "\n255\n";
  out.write(reinterpret_cast<const char*>(grey.data()), static_cast<std::streamsize>(grey.size()));
  return path;
}

std::string write_bytes(const std::string& name, const std::string& bytes) {
  const auto path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

bool listed(const Terrain* t) {
  return std::find(Terrain::terrain_list.begin(), Terrain::terrain_list.end(), t) != Terrain::terrain_list.end();
}

bool in_entity_list(const Entity* e) {
  return std::find(Entity::entity_list.begin(), Entity::entity_list.end(), e) != Entity::entity_list.end();
}

// Roam_Detail is shared by all terrains: every test here leaves it as it found it.
class TerrainTest : public ::testing::Test {
 protected:
  void TearDown() override { Terrain::Roam_Detail = saved_detail; }
  float saved_detail = Terrain::Roam_Detail;
};

TEST_F(TerrainTest, CreateGivesAFlatGridInBothRegistries) {
  Terrain* t = Terrain::CreateTerrain(64, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size, 64);
  EXPECT_EQ(t->vsize, 30);
  ASSERT_EQ(t->HeightMap.size(), 65u * 65u);
  ASSERT_EQ(t->NormalsMap.size(), 3u * 65u * 65u);
  EXPECT_TRUE(std::all_of(t->HeightMap.begin(), t->HeightMap.end(), [](float h) { return h == 0; }));
  EXPECT_TRUE(std::all_of(t->NormalsMap.begin(), t->NormalsMap.end(), [](float n) { return n == 0; }));
  for (int i = 0; i <= 10; ++i) EXPECT_GT(t->level2dzsize[i], 0) << i;
  for (int i = 11; i <= 20; ++i) EXPECT_EQ(t->level2dzsize[i], 0) << i;
  EXPECT_TRUE(listed(t));
  EXPECT_TRUE(in_entity_list(t));
  EXPECT_EQ(t->TerrainY(10, 0, -10), 0);
  t->FreeEntity();
  EXPECT_FALSE(listed(t));
}

// Entry i is (n / 256)^2 / (k 2^i) with k = 2000 / detail, up to depth n / 100 + 10.
TEST_F(TerrainTest, ThresholdsHalveFromDepthToDepth) {
  struct Case { int n; float detail; int last; double first; };
  const Case cases[] = {
      {128, 100, 11, 0.0125},  // k 20
      {256, 100, 12, 0.05},
      {64, 2000, 10, 0.0625},  // k 1
      {1000, 100, 20, 0.762939453125},
  };
  for (const auto& c : cases) {
    Terrain::Roam_Detail = c.detail;
    Terrain* t = Terrain::CreateTerrain(c.n, nullptr);
    for (int i = 0; i <= 20; ++i) {
      const double expected = i <= c.last ? c.first / static_cast<double>(1 << i) : 0.0;
      EXPECT_NEAR(t->level2dzsize[i], expected, expected * 1e-5) << "n " << c.n << " depth " << i;
    }
    t->FreeEntity();
  }
}

TEST_F(TerrainTest, ThresholdsStayFiniteForADetailWrittenOutOfRange) {
  for (float detail : {0.0f, -5.0f, 1e9f}) {
    Terrain::Roam_Detail = detail;
    Terrain* t = Terrain::CreateTerrain(64, nullptr);
    for (float e : t->level2dzsize) EXPECT_TRUE(std::isfinite(e)) << detail;
    t->FreeEntity();
  }
}

TEST_F(TerrainTest, DetailIsTakenOnlyInItsRangeAndRebuildsOnlyThisTerrain) {
  Terrain* a = Terrain::CreateTerrain(64, nullptr);
  Terrain* b = Terrain::CreateTerrain(64, nullptr);
  const float before = b->level2dzsize[0];
  struct Case { float asked, kept; };
  const Case cases[] = {{3, 100}, {2001, 100}, {2000, 2000}, {4, 4}};
  for (const auto& c : cases) {
    Terrain::Roam_Detail = 100;
    a->TerrainDetail(c.asked);
    EXPECT_EQ(Terrain::Roam_Detail, c.kept) << c.asked;
    const int k = static_cast<int>(2000 / c.kept);
    EXPECT_NEAR(a->level2dzsize[0], 0.0625 / k, 1e-7) << c.asked;
  }
  EXPECT_EQ(b->level2dzsize[0], before);
  a->FreeEntity();
  b->FreeEntity();
}

TEST_F(TerrainTest, SizesOutsideTheGridLimitsMakeNoTerrain) {
  EXPECT_EQ(Terrain::CreateTerrain(-5, nullptr), nullptr);
  EXPECT_EQ(Terrain::CreateTerrain(Terrain::kMaxSize + 1, nullptr), nullptr);
  Terrain* empty = Terrain::CreateTerrain(0, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->HeightMap.empty());
  EXPECT_EQ(empty->TerrainHeight(0, 0), 0);
  EXPECT_EQ(empty->TerrainY(0, 0, 0), 0);
  empty->ModifyTerrain(0, 0, 1);
  empty->UpdateNormals();
  Entity* copy = empty->CopyEntity(nullptr);
  EXPECT_TRUE(static_cast<Terrain*>(copy)->HeightMap.empty());
  copy->FreeEntity();
  empty->FreeEntity();
}

// Grey levels of a 4 x 4 image, image row x being grid row x.
const std::vector<unsigned char> kImage4 = {
    0,   51,  102, 153,  //
    255, 0,   51,  102,  //
    10,  20,  30,  40,   //
    200, 100, 50,  25,
};

TEST_F(TerrainTest, ImageGreyLevelsBecomeHeightsAndTheLastRowAndColumnRepeat) {
  const std::string path = write_pgm("tarnel_terrain_4x4.pgm", 4, 4, kImage4);
  Terrain* t = Terrain::LoadTerrain(path, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size, 4);
  EXPECT_EQ(t->vsize, 30);
  for (int x = 0; x <= 4; ++x)
    for (int z = 0; z <= 4; ++z) {
      const int ix = std::min(x, 3), iz = std::min(z, 3);
      EXPECT_NEAR(t->TerrainHeight(x, z), kImage4[ix * 4 + iz] / 255.0f, 1e-6) << x << "," << z;
    }
  EXPECT_EQ(t->TerrainHeight(4, 4), t->TerrainHeight(4, 3));
  t->FreeEntity();
  std::filesystem::remove(path);
}

TEST_F(TerrainTest, AnImageWithFewerRowsThanColumnsGivesAsManyGridRows) {
  const std::vector<unsigned char> grey = {10, 20, 30, 40, 50, 60, 70, 80};  // 4 wide, 2 high
  const std::string path = write_pgm("tarnel_terrain_4x2.pgm", 4, 2, grey);
  Terrain* t = Terrain::LoadTerrain(path, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size, 2);
  EXPECT_NEAR(t->TerrainHeight(0, 1), 20 / 255.0f, 1e-6);
  EXPECT_NEAR(t->TerrainHeight(1, 0), 50 / 255.0f, 1e-6);
  EXPECT_NEAR(t->TerrainHeight(2, 2), 60 / 255.0f, 1e-6);
  t->FreeEntity();
  std::filesystem::remove(path);
}

// A file of a few kilobytes whose image is wider and higher than the largest grid: refused from its
// header, its 64 million pixels never decoded.
TEST_F(TerrainTest, AnImageLargerThanTheLargestGridIsRefusedBeforeItIsDecoded) {
  pngfiles::Spec s;
  s.width = s.height = 2 * Terrain::kMaxSize;
  s.depth = 1;
  const pngfiles::Bytes png = pngfiles::Make(s);
  const std::string path = write_bytes("tarnel_terrain_packed.png", std::string(png.begin(), png.end()));
  peak_memory::Growth growth;
  if (!growth.ok()) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
  Terrain* t = Terrain::LoadTerrain(path, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size, 128);
  EXPECT_LT(growth.Mb(), 32) << "the image was decoded";
  t->FreeEntity();
  std::filesystem::remove(path);
}

TEST_F(TerrainTest, AMissingOrUndecodableImageGivesAFlatGridOf128) {
  const std::string junk = write_bytes("tarnel_terrain_junk.png", std::string("\x89PNG\r\n\x1a\n garbage", 17));
  const std::string cut = write_bytes("tarnel_terrain_empty.pgm", "P5\n0 0\n255\n");
  for (const std::string& path : {std::string("/nonexistent/terrain.png"), junk, cut}) {
    Terrain* t = Terrain::LoadTerrain(path, nullptr);
    ASSERT_NE(t, nullptr) << path;
    EXPECT_EQ(t->size, 128) << path;
    EXPECT_EQ(t->vsize, 30) << path;
    EXPECT_TRUE(std::all_of(t->HeightMap.begin(), t->HeightMap.end(), [](float h) { return h == 0; })) << path;
    t->FreeEntity();
  }
  std::filesystem::remove(junk);
  std::filesystem::remove(cut);
}

TEST_F(TerrainTest, ModifyTerrainChangesOnePointAndIgnoresPointsOffTheGrid) {
  Terrain* t = Terrain::CreateTerrain(4, nullptr);
  t->ModifyTerrain(3, 4, 0.5f);
  EXPECT_EQ(t->TerrainHeight(3, 4), 0.5f);
  EXPECT_EQ(t->TerrainHeight(4, 0), 0);  // the last column is no alias of the next row
  for (auto [x, z] : {std::pair{-1, 0}, {0, -1}, {5, 0}, {0, 5}, {1000000, 1000000}}) {
    t->ModifyTerrain(x, z, 9);
    EXPECT_EQ(t->TerrainHeight(x, z), 0) << x << "," << z;
  }
  EXPECT_EQ(std::count(t->HeightMap.begin(), t->HeightMap.end(), 9.0f), 0);
  t->FreeEntity();
}

TEST_F(TerrainTest, TerrainXAndZAreTheLocalCoordinatesOfAWorldPoint) {
  Terrain* t = Terrain::CreateTerrain(16, nullptr);
  t->PositionEntity(10, 0, 5, 1);
  EXPECT_NEAR(t->TerrainX(13, 7, 2), 3, 1e-5);
  EXPECT_NEAR(t->TerrainZ(13, 7, 2), -3, 1e-5);
  t->ScaleEntity(2, 2, 2, 1);
  EXPECT_NEAR(t->TerrainX(14, 0, 1), 2, 1e-5);
  EXPECT_NEAR(t->TerrainZ(14, 0, 1), -2, 1e-5);
  t->FreeEntity();
}

// One raised point (1, 2) of height 1 on a 4 grid, heights times 30: worked by hand on the
// triangles of the unit cells, halved from (x0, z1) to (x1, z0).
TEST_F(TerrainTest, TerrainYInterpolatesBetweenGridPoints) {
  Terrain* t = Terrain::CreateTerrain(4, nullptr);
  t->ModifyTerrain(1, 2, 1);
  struct Case { float x, z, y; };
  const Case cases[] = {
      {1, -2, 30},      // on the point
      {1, -1.5f, 15},   // half way along the grid line towards (1, 1)
      {1.5f, -2, 15},   // half way towards (2, 2)
      {0.5f, -1.5f, 0}, // in cell (0, 1) on the diagonal from (0, 2) to (1, 1), both at 0
      {0.75f, -1.75f, 15},  // cell (0, 1), far triangle: corner (1, 2) weighted 0.5
      {0.25f, -1.25f, 0},   // near triangle of cell (0, 1), which (1, 2) is no corner of
      {3, -3, 0},
      {4, -4, 0},       // the far corner
      {5, -1, 0},       // off the grid
      {1, 1, 0},        // off the grid on the other side of z = 0
  };
  for (const auto& c : cases) EXPECT_NEAR(t->TerrainY(c.x, 0, c.z), c.y, 1e-4) << c.x << "," << c.z;
  t->FreeEntity();
}

TEST_F(TerrainTest, TerrainYFollowsRampsExactlyAcrossTheGrid) {
  Terrain* t = Terrain::CreateTerrain(8, nullptr);
  for (int x = 0; x <= 8; ++x)
    for (int z = 0; z <= 8; ++z) t->ModifyTerrain(x, z, 0.1f * x + 0.05f * z);
  for (float x : {0.0f, 0.3f, 2.5f, 7.9f, 8.0f})
    for (float gz : {0.0f, 0.7f, 4.25f, 8.0f})
      EXPECT_NEAR(t->TerrainY(x, 0, -gz), 30 * (0.1f * x + 0.05f * gz), 1e-3) << x << "," << gz;
  t->FreeEntity();
}

// Heights rising by 1/4 a grid step along x: central differences (h(x-1) - h(x+1)) = -0.5 inside,
// with y = 2 vsize / size = 15; every border point, the last row too, points straight up.
TEST_F(TerrainTest, NormalsFollowTheRampInsideAndPointUpAtTheBorder) {
  Terrain* t = Terrain::CreateTerrain(4, nullptr);
  for (int x = 0; x <= 4; ++x)
    for (int z = 0; z <= 4; ++z) t->ModifyTerrain(x, z, x / 4.0f);
  t->UpdateNormals();
  for (int x = 0; x <= 4; ++x)
    for (int z = 0; z <= 4; ++z) {
      const float* n = &t->NormalsMap[3 * (x * 5 + z)];
      const bool border = x == 0 || z == 0 || x == 4 || z == 4;
      EXPECT_NEAR(n[0], border ? 0 : -0.5f, 1e-6) << x << "," << z;
      EXPECT_NEAR(n[1], 15, 1e-5) << x << "," << z;
      EXPECT_NEAR(n[2], 0, 1e-6) << x << "," << z;
    }
  t->FreeEntity();
}

TEST_F(TerrainTest, CopiesOwnTheirHeightsAndStartWithUnitDivisors) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Terrain* t = Terrain::CreateTerrain(8, nullptr);
  t->ModifyTerrain(2, 3, 0.25f);
  t->vsize = 12;
  t->TerrainScaleTexCoords(4, 5, 0);
  t->TerrainScaleTexCoords(6, 7, 1);
  t->EntityColor(10, 20, 30, 0);
  auto* copy = static_cast<Terrain*>(t->CopyEntity(parent));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(listed(copy));
  EXPECT_EQ(copy->GetParent(), parent);
  EXPECT_EQ(copy->size, 8);
  EXPECT_EQ(copy->vsize, 12);
  EXPECT_EQ(copy->TerrainHeight(2, 3), 0.25f);
  EXPECT_NEAR(copy->brush.green, 20 / 255.0f, 1e-6);
  for (float d : {copy->u_scale0, copy->v_scale0, copy->u_scale1, copy->v_scale1}) EXPECT_EQ(d, 1);
  EXPECT_EQ(t->u_scale0, 4);
  EXPECT_EQ(t->v_scale1, 7);
  copy->ModifyTerrain(2, 3, 0.75f);
  EXPECT_EQ(t->TerrainHeight(2, 3), 0.25f);
  t->FreeEntity();
  EXPECT_EQ(copy->TerrainHeight(2, 3), 0.75f);
  parent->FreeEntity();  // frees the copy with it
  EXPECT_TRUE(Terrain::terrain_list.empty());
}

TEST_F(TerrainTest, FreeingATerrainFreesItsChildrenAndLeavesTheList) {
  Terrain* t = Terrain::CreateTerrain(4, nullptr);
  Pivot* child = Pivot::CreatePivot(t);
  t->FreeEntity();
  EXPECT_FALSE(listed(t));
  EXPECT_FALSE(in_entity_list(child));
}

}  // namespace
