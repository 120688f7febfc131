// Geospheres without drawing: the threshold table, the folded grid's map coordinates and normals,
// heights loaded from an equirectangular image and set by image position, copying and freeing.
#include "engine/core/special/geosphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/scene/entity.h"

namespace {

bool in_terrain_list(const Terrain* t) {
  return std::find(Terrain::terrain_list.begin(), Terrain::terrain_list.end(), t) != Terrain::terrain_list.end();
}

bool in_entity_list(const Entity* e) { return Entity::entity_list.holds(e); }

// A binary grey PNM file of w x h pixels, pixel (row, col) = f(row, col).
template <class F>
std::string write_grey(const std::string& name, int w, int h, F f) {
  const auto path = std::filesystem::temp_directory_path() / ("tarnel_geosphere_" + name + ".pgm");
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << w << " " << h << "\n255\n";
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) out.put(static_cast<char>(f(r, c)));
  return path.string();
}

TEST(GeosphereGrid, CreateMakesTheFoldedGridOfHalfTheArgument) {
  Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
  ASSERT_NE(geo, nullptr);
  EXPECT_EQ(geo->size, 128);
  EXPECT_EQ(geo->quarter, 64);
  EXPECT_FLOAT_EQ(geo->vsize, 0.05f);
  const float expected[6] = {435200000, 204800000, 10240000, 2560000, 1280000, 256000};
  for (int i = 0; i < 21; ++i) EXPECT_FLOAT_EQ(geo->level2dzsize[i], i < 6 ? expected[i] : 0.0f) << i;
  EXPECT_EQ(geo->HeightMap.size(), 129u * 129u);
  EXPECT_TRUE(in_terrain_list(geo));
  EXPECT_TRUE(in_entity_list(geo));
  geo->FreeEntity();
}

TEST(GeosphereGrid, ThresholdTableEndsWhereTheFacesReachOneCell) {
  // Filled entries 0..h, h = log2 N - 3 as the double-precision log rounds it.
  const struct {
    int grid, filled;
  } cases[] = {{8, 1}, {64, 3}, {128, 4}, {256, 6}, {512, 7}, {4096, 9}};
  for (const auto& c : cases) {
    Geosphere* geo = Geosphere::CreateGeosphere(c.grid, nullptr);
    int filled = 0;
    while (filled < 21 && geo->level2dzsize[filled] != 0) ++filled;
    EXPECT_EQ(filled, c.filled) << c.grid;
    EXPECT_FLOAT_EQ(geo->level2dzsize[0], 1700000.0f * c.grid) << c.grid;
    geo->FreeEntity();
  }
}

TEST(GeosphereGrid, MapCoordinatesOfTheFoldsCorners) {
  Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
  const struct {
    int gx, gz;
    float u, v;
  } cases[] = {
      {64, 64, 0, 0},        // north pole
      {128, 64, 0, 64},      // +x on the equator
      {64, 128, -32, 64},    // +z
      {0, 64, -64, 64},      // -x
      {64, 0, -96, 64},      // -z
      {128, 128, 0, 128},    // a south-pole corner
      {96, 96, -16, 64},     // halfway from +x to +z on the equator
      {96, 64, 0, 32},       // halfway from the pole to +x
  };
  for (const auto& c : cases) {
    const float* mp = geo->MapPointAt(c.gx, c.gz);
    ASSERT_NE(mp, nullptr);
    EXPECT_NEAR(mp[3], c.u, 1e-3) << c.gx << "," << c.gz;
    EXPECT_NEAR(mp[4], c.v, 1e-3) << c.gx << "," << c.gz;
  }
  geo->FreeEntity();
}

TEST(GeosphereGrid, ACreatedGeosphereIsLitByItsOutwardNormals) {
  Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
  const struct {
    int gx, gz;
    float nx, ny, nz;
  } cases[] = {{64, 64, 0, 1, 0}, {128, 64, 1, 0, 0}, {64, 128, 0, 0, 1}, {0, 64, -1, 0, 0}, {64, 0, 0, 0, -1},
               {128, 96, 0.7071f, -0.7071f, 0}};  // the seam gx = n, which the fold shares
  for (const auto& c : cases) {
    const float* mp = geo->MapPointAt(c.gx, c.gz);
    EXPECT_NEAR(mp[0], c.nx, 0.02) << c.gx << "," << c.gz;
    EXPECT_NEAR(mp[1], c.ny, 0.02) << c.gx << "," << c.gz;
    EXPECT_NEAR(mp[2], c.nz, 0.02) << c.gx << "," << c.gz;
  }
  geo->FreeEntity();
}

TEST(GeosphereGrid, EveryGridPointGetsMapCoordinatesWhateverTheArgument) {
  // 1000 is built as 512; the only point at latitude 0 is the north pole.
  Geosphere* geo = Geosphere::CreateGeosphere(1000, nullptr);
  ASSERT_EQ(geo->size, 256);
  int at_pole = 0;
  for (int gx = 0; gx <= 256; ++gx)
    for (int gz = 0; gz <= 256; ++gz) at_pole += geo->MapPointAt(gx, gz)[4] == 0;
  EXPECT_EQ(at_pole, 1);
  geo->FreeEntity();
}

TEST(GeosphereGrid, SmallAndEmptyGridArguments) {
  Geosphere* tiny = Geosphere::CreateGeosphere(3, nullptr);
  EXPECT_EQ(tiny->size, 4);
  EXPECT_EQ(tiny->quarter, 2);
  tiny->ModifyGeosphere(0, 0, 1);
  EXPECT_FLOAT_EQ(tiny->GridHeight(2, 2), 1);
  tiny->FreeEntity();
  Geosphere* none = Geosphere::CreateGeosphere(0, nullptr);
  EXPECT_EQ(none->size, 0);
  EXPECT_TRUE(none->HeightMap.empty());
  none->ModifyGeosphere(0, 0, 1);  // nothing to store into
  EXPECT_FALSE(none->UpdateLOD());
  Entity* copy = none->CopyEntity(nullptr);
  copy->FreeEntity();
  none->FreeEntity();
}

TEST(GeosphereGrid, ModifyByImagePositionReachesTheFoldedGridPoint) {
  const struct {
    int x, z, gx, gz;
  } cases[] = {{0, 0, 64, 64},   {0, 64, 128, 64}, {64, 64, 64, 128}, {128, 64, 0, 64},
               {192, 64, 64, 0}, {0, 128, 128, 128}, {32, 64, 96, 96}};
  for (const auto& c : cases) {
    Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
    int gx = -1, gz = -1;
    ASSERT_TRUE(geo->ImageToGrid(c.x, c.z, gx, gz));
    EXPECT_EQ(gx, c.gx) << c.x << "," << c.z;
    EXPECT_EQ(gz, c.gz) << c.x << "," << c.z;
    geo->ModifyGeosphere(c.x, c.z, 0.75f);
    EXPECT_FLOAT_EQ(geo->GridHeight(c.gx, c.gz), 0.75f);
    EXPECT_FLOAT_EQ(geo->TerrainHeight(c.x, c.z), 0.75f);  // read back by the same image position
    geo->FreeEntity();
  }
}

// Every map position written raises the whole planet: no grid point is left where it was.
TEST(GeosphereGrid, AWholeMapWrittenReachesEveryGridPoint) {
  for (int grid : {8, 64, 256, 512, 1024, 2048}) {
    Geosphere* geo = Geosphere::CreateGeosphere(grid, nullptr);
    const int q = static_cast<int>(geo->quarter), n = static_cast<int>(geo->size);
    for (int z = 0; z <= 2 * q; ++z)
      for (int x = 0; x < 4 * q; ++x) geo->ModifyGeosphere(x, z, 1);
    int left = 0;
    for (int gx = 0; gx <= n; ++gx)
      for (int gz = 0; gz <= n; ++gz) left += geo->GridHeight(gx, gz) != 1;
    EXPECT_EQ(left, 0) << "grid " << grid;
    geo->FreeEntity();
  }
}

// A point the fold lays on no map position goes with the position under its own map
// coordinates; every position still writes the point it folds onto and reads it back.
TEST(GeosphereGrid, APointNoPositionFoldsOntoGoesWithThePositionUnderIt) {
  Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
  const int q = static_cast<int>(geo->quarter), n = static_cast<int>(geo->size);
  std::vector<int> folded(static_cast<std::size_t>((n + 1) * (n + 1)), 0);
  for (int z = 0; z <= 2 * q; ++z)
    for (int x = 0; x < 4 * q; ++x) {
      int gx = -1, gz = -1;
      ASSERT_TRUE(geo->ImageToGrid(x, z, gx, gz));
      folded[static_cast<std::size_t>(gx * (n + 1) + gz)] = 1;
    }
  int checked = 0;
  for (int gx = 1; gx < n && checked < 10; ++gx)
    for (int gz = 1; gz < n && checked < 10; ++gz) {
      if (folded[static_cast<std::size_t>(gx * (n + 1) + gz)]) continue;
      const float* mp = geo->MapPointAt(gx, gz);
      const int x = std::clamp(static_cast<int>(-2 * mp[3]), 0, 4 * q - 1), z = std::clamp(static_cast<int>(mp[4]), 0, 2 * q);
      int fx = -1, fz = -1;
      ASSERT_TRUE(geo->ImageToGrid(x, z, fx, fz));
      geo->ModifyGeosphere(x, z, 0.5f + checked);
      EXPECT_FLOAT_EQ(geo->GridHeight(gx, gz), 0.5f + checked) << gx << "," << gz;
      EXPECT_FLOAT_EQ(geo->TerrainHeight(x, z), 0.5f + checked) << x << "," << z;
      ++checked;
    }
  EXPECT_EQ(checked, 10);
  geo->FreeEntity();
}

TEST(GeosphereGrid, AFoldedEdgePointKeepsOneHeightOnBothSidesAndNoOtherPoint) {
  Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
  geo->SetGridHeight(40, 128, 0.5f);  // on the +z meridian below the equator
  EXPECT_FLOAT_EQ(geo->GridHeight(88, 128), 0.5f);
  EXPECT_FLOAT_EQ(geo->GridHeight(41, 0), 0.0f);  // the -z meridian is another place
  geo->SetGridHeight(0, 0, 0.25f);                 // the south pole
  for (int gx : {0, 128})
    for (int gz : {0, 128}) EXPECT_FLOAT_EQ(geo->GridHeight(gx, gz), 0.25f);
  geo->ModifyGeosphere(64, 64, 1);  // +z on the equator
  EXPECT_FLOAT_EQ(geo->GridHeight(65, 0), 0.0f);
  geo->FreeEntity();
}

TEST(GeosphereGrid, ModifyOutsideTheImageChangesNothing) {
  Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
  for (auto [x, z] : {std::pair{256, 0}, {-1, 0}, {0, 129}, {0, -1}, {100000, 100000}}) geo->ModifyGeosphere(x, z, 1);
  float sum = 0;
  for (float h : geo->HeightMap) sum += h;
  EXPECT_EQ(sum, 0);
  geo->FreeEntity();
}

TEST(GeosphereGrid, LoadedHeightsFollowLongitudeAcrossAndLatitudeDown) {
  // Pixel value by band: 20 per 32 columns, 4 per 32 rows (bands centred on multiples of 32).
  auto f = [](int r, int c) { return ((c + 16) / 32) * 20 + ((r + 16) / 32) * 4; };
  std::string file = write_grey("bands", 256, 128, f);
  Geosphere* geo = Geosphere::LoadGeosphere(file, nullptr);
  ASSERT_EQ(geo->size, 128);
  const struct {
    int gx, gz, value;
  } cases[] = {
      {64, 64, 0},    // north pole: row 0, column 0
      {128, 64, 8},   // +x, equator: row 64, column 0
      {96, 96, 28},   // 45 degrees on: column 32
      {64, 128, 48},  // +z: column 64
      {0, 64, 88},    // -x: column 128
      {64, 0, 128},   // -z: column 192
      {96, 64, 4},    // 45 degrees north on the +x meridian: row 32
      {128, 128, 16}, // south pole: the last row
  };
  for (const auto& c : cases)
    EXPECT_NEAR(geo->GridHeight(c.gx, c.gz), c.value / 255.0f, 1e-5) << c.gx << "," << c.gz;
  // The image position that ModifyGeosphere reads is the one the loader sampled there.
  int gx = 0, gz = 0;
  ASSERT_TRUE(geo->ImageToGrid(32, 64, gx, gz));
  EXPECT_NEAR(geo->GridHeight(gx, gz), f(64, 32) / 255.0f, 1e-5);
  geo->FreeEntity();
  std::filesystem::remove(file);
}

TEST(GeosphereGrid, AWhiteImageRaisesEveryPointToOne) {
  std::string file = write_grey("white", 64, 32, [](int, int) { return 255; });
  Geosphere* geo = Geosphere::LoadGeosphere(file, nullptr);
  ASSERT_EQ(geo->size, 32);
  for (float h : geo->HeightMap) ASSERT_NEAR(h, 255 * 0.003921569f, 1e-6);
  // A flat image leaves the normals outward.
  const float* pole = geo->MapPointAt(16, 16);
  EXPECT_NEAR(pole[1] / std::sqrt(pole[0] * pole[0] + pole[1] * pole[1] + pole[2] * pole[2]), 1, 1e-4);
  geo->FreeEntity();
  std::filesystem::remove(file);
}

TEST(GeosphereGrid, AFileThatCannotBeDecodedGivesTheFlatSphereOf256) {
  for (const std::string& contents : {std::string(), std::string("not an image at all")}) {
    const auto path = std::filesystem::temp_directory_path() / "tarnel_geosphere_junk.png";
    std::ofstream(path, std::ios::binary) << contents;
    std::string file = path.string();
    Geosphere* geo = Geosphere::LoadGeosphere(file, nullptr);
    ASSERT_NE(geo, nullptr);
    EXPECT_EQ(geo->size, 128);
    for (float h : geo->HeightMap) ASSERT_EQ(h, 0);
    geo->FreeEntity();
    std::filesystem::remove(path);
  }
  Geosphere* missing = Geosphere::LoadGeosphere(std::string("tarnel_no_such_geosphere.png"), nullptr);
  EXPECT_EQ(missing->size, 128);
  missing->FreeEntity();
}

TEST(GeosphereGrid, ACopyKeepsTheGridIndependentlyAndJoinsBothRegistries) {
  Geosphere* geo = Geosphere::CreateGeosphere(64, nullptr);
  geo->ModifyGeosphere(0, 0, 0.5f);
  auto* copy = dynamic_cast<Geosphere*>(geo->CopyEntity(nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->quarter, 16);
  EXPECT_FLOAT_EQ(copy->GridHeight(16, 16), 0.5f);
  EXPECT_TRUE(in_terrain_list(copy));
  EXPECT_TRUE(in_entity_list(copy));
  copy->ModifyGeosphere(0, 0, 0.25f);
  EXPECT_FLOAT_EQ(geo->GridHeight(16, 16), 0.5f);
  copy->FreeEntity();
  EXPECT_TRUE(in_terrain_list(geo));
  geo->FreeEntity();
  EXPECT_TRUE(Terrain::terrain_list.empty());
}

}  // namespace
