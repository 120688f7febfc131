// Geosphere and octree handles: fields bound to the core grid, creation and loading through the
// commands, the terrain mirror through copies and frees, filing meshes with the mirrors following,
// Null and freed handles, and the terrain dump they share.
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/special/geosphere.h"
#include "engine/core/special/octree.h"
#include "engine/objects/inspector/field_dump.h"
#include "engine/objects/tarnel.h"
#include "tests/objects/objects_fixture.h"
#include "tests/platform/test_dir.h"

namespace {

using R = HandleRegistry;

class GeoHandle : public objtest::ObjectsTest {};

bool mirror_matches_registry() {
  if (TTerrain::terrain_list.size() != Terrain::terrain_list.size()) return false;
  for (std::size_t i = 0; i < Terrain::terrain_list.size(); ++i)
    if (TTerrain::terrain_list[i]->instance != Terrain::terrain_list[i]) return false;
  return TTerrain::terrain_list_id == static_cast<int>(Terrain::terrain_list.size());
}

bool in_terrain_list(const TerrainH& h) {
  return std::find(TTerrain::terrain_list.begin(), TTerrain::terrain_list.end(), h) != TTerrain::terrain_list.end();
}

Entity* cell_mesh(const OcTreeNode* node) { return node->mesh; }

bool holds(const HandleList<TEntity>& list, const Ent& h) {
  return std::find(list.begin(), list.end(), h) != list.end();
}

TEST_F(GeoHandle, AGeosphereHandleReadsAndWritesTheCoreGrid) {
  GeosphereH g = CreateGeosphere(16);  // usable grid 16: an 8 x 8 square, quarter 4
  ASSERT_TRUE(g);
  EXPECT_EQ(typeid(*g), typeid(TGeosphere));
  EXPECT_EQ(g->exists, 1);
  auto* core = static_cast<Geosphere*>(g->instance);
  EXPECT_EQ(*g->size, 8);
  EXPECT_FLOAT_EQ(*g->vsize, 0.05f);
  EXPECT_EQ(g->HeightMap, core->HeightMap.data());
  EXPECT_EQ(g->NormalsMap, core->NormalsMap.data());
  EXPECT_EQ(g->level2dzsize, core->level2dzsize);
  // Image position (0, 0) is the north pole, grid point (4, 4) of 9 a row.
  ModifyGeosphere(g, 0, 0, 0.5f);
  EXPECT_EQ(g->HeightMap[4 * 9 + 4], 0.5f);
  EXPECT_EQ(core->GridHeight(4, 4), 0.5f);
  // Out of the image: nothing changes anywhere.
  ModifyGeosphere(g, 16, 0, 1);
  ModifyGeosphere(g, 0, -1, 1);
  float sum = 0;
  for (int i = 0; i < 81; ++i) sum += g->HeightMap[i];
  EXPECT_EQ(sum, 0.5f);
  EXPECT_EQ(GeosphereHeight(g, 0.25f), 0);
  EXPECT_EQ(*g->vsize, 0.25f);
  EXPECT_EQ(core->vsize, 0.25f);
  // No pass has run: no triangles, by both roads.
  EXPECT_EQ(g->CountTriangles(), 0);
  EXPECT_EQ(g->CountVertices(), 0);
  EXPECT_EQ(TerrainCountTriangles(g), 0);
  EXPECT_EQ(g->Update(), 0);
  FreeEntity(g);
  EXPECT_EQ(g->exists, 0);
}

TEST_F(GeoHandle, LoadingAGeosphereTakesTheImageOrFallsBackToTheFlatOne) {
  ptest::TempDir dir;
  const std::string path = dir.File("white.png");
  std::vector<unsigned char> grey(64 * 32, 255);
  ASSERT_NE(stbi_write_png(path.c_str(), 64, 32, 1, grey.data(), 64), 0);
  GeosphereH g = LoadGeosphere(path);
  ASSERT_TRUE(g);
  EXPECT_EQ(typeid(*g), typeid(TGeosphere));
  ASSERT_EQ(*g->size, 32);  // a 64-wide image: grid 64, square 32
  for (int i = 0; i < 33 * 33; ++i) ASSERT_NEAR(g->HeightMap[i], 1, 1e-5) << i;
  GeosphereH missing = LoadGeosphere(dir.File("none.png"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing->size, 128);
  EXPECT_TRUE(mirror_matches_registry());
  FreeEntity(g);
  FreeEntity(missing);
}

TEST_F(GeoHandle, TheThreeKindsShareTheTerrainMirrorThroughCopiesAndFrees) {
  TerrainH t = CreateTerrain(4);
  GeosphereH g = CreateGeosphere(8);
  OcTreeH o = CreateOcTree(4, 4, 4);
  ASSERT_TRUE(t && g && o);
  EXPECT_EQ(typeid(*o), typeid(TOcTree));
  ASSERT_EQ(TTerrain::terrain_list.size(), 3u);
  EXPECT_EQ(TTerrain::terrain_list[0], t);
  EXPECT_EQ(TTerrain::terrain_list[1], g);
  EXPECT_EQ(TTerrain::terrain_list[2], o);
  EXPECT_TRUE(mirror_matches_registry());
  EXPECT_EQ(o->Update(), 0);

  // Copies keep their kind; the terrain creator reached through a geosphere still makes a terrain.
  Ent g_copy = CopyEntity(g), o_copy = CopyEntity(o);
  ASSERT_TRUE(g_copy && o_copy);
  EXPECT_EQ(typeid(*g_copy), typeid(TGeosphere));
  EXPECT_EQ(typeid(*o_copy), typeid(TOcTree));
  TerrainH plain = TGeosphere::CreateTerrain(4);
  ASSERT_TRUE(plain);
  EXPECT_EQ(typeid(*plain), typeid(TTerrain));
  EXPECT_EQ(TTerrain::terrain_list.size(), 6u);
  EXPECT_TRUE(mirror_matches_registry());
  EXPECT_TRUE(objtest::MirrorsMatch());

  // The middle one of the first three goes: out of the mirror and the map, the cursor one lower.
  Entity* g_core = g->instance;
  FreeEntity(g);
  EXPECT_EQ(g->exists, 0);
  EXPECT_FALSE(in_terrain_list(g));
  EXPECT_EQ(R::ent_map.count(g_core), 0u);
  EXPECT_EQ(TTerrain::terrain_list_id, 5);
  EXPECT_TRUE(mirror_matches_registry());
  FreeEntity(g);  // twice does nothing
  EXPECT_EQ(TTerrain::terrain_list.size(), 5u);

  // Freed with their parent, by the core's road.
  Ent parent = CreatePivot();
  GeosphereH child_geo = CreateGeosphere(8, parent);
  OcTreeH child_tree = CreateOcTree(1, 2, 3, parent);
  ASSERT_TRUE(child_geo && child_tree);
  Entity* geo_core = child_geo->instance;
  Entity* tree_core = child_tree->instance;
  FreeEntity(parent);
  EXPECT_EQ(child_geo->exists, 0);
  EXPECT_EQ(child_tree->exists, 0);
  EXPECT_FALSE(in_terrain_list(child_geo));
  EXPECT_FALSE(in_terrain_list(child_tree));
  EXPECT_EQ(R::ent_map.count(geo_core), 0u);
  EXPECT_EQ(R::ent_map.count(tree_core), 0u);
  EXPECT_TRUE(mirror_matches_registry());
  EXPECT_TRUE(objtest::MirrorsMatch());

  for (const Ent& h : {Ent(t), Ent(o), g_copy, o_copy, Ent(plain)}) FreeEntity(h);
  EXPECT_TRUE(TTerrain::terrain_list.empty());
  EXPECT_EQ(TTerrain::terrain_list_id, 0);
}

TEST_F(GeoHandle, FilingMeshesMovesThemAndTheMirrorsFollow) {
  OcTreeH o = CreateOcTree(10, 10, 10);
  auto* tree = static_cast<OcTree*>(o->instance);
  MeshH member = CreateCube();
  MeshH block = CreateCube();

  // Level 1 at (2, 2, 2): the sub-cell on +x, +y, +z, number 7.
  EXPECT_EQ(OctreeMesh(o, member, 1, 2, 2, 2, 0, 100), 0);
  ASSERT_TRUE(tree->root.child[7]);
  EXPECT_EQ(cell_mesh(tree->root.child[7]), member->instance);
  EXPECT_EQ(tree->root.child[7]->block, 0);
  EXPECT_EQ(member->parent, o);
  EXPECT_TRUE(holds(o->child_list, member));
  EXPECT_EQ(*member->hide, 1);

  // Level 0: the root cell, as a block, which leaves the scene tree.
  EXPECT_EQ(OctreeBlock(o, block, 0, 0, 0, 0, 0, 100), 0);
  EXPECT_EQ(cell_mesh(&tree->root), block->instance);
  EXPECT_EQ(tree->root.block, 1);
  EXPECT_FALSE(block->parent);
  EXPECT_TRUE(objtest::MirrorsMatch());

  // A point outside the root, a Null mesh and a Null octree file nothing.
  MeshH stray = CreateCube();
  OctreeBlock(o, stray, 0, 20, 0, 0, 0, 100);
  EXPECT_EQ(cell_mesh(&tree->root), block->instance);
  OctreeBlock(o, nullptr, 0, 0, 0, 0, 0, 100);
  EXPECT_EQ(cell_mesh(&tree->root), block->instance);
  EXPECT_EQ(OctreeMesh(nullptr, stray, 0, 0, 0, 0, 0, 100), 0);
  EXPECT_FALSE(stray->parent);

  // A freed mesh is never passed on; a freed member leaves its cell.
  FreeEntity(stray);
  OctreeMesh(o, stray, 0, 0, 0, 0, 0, 100);
  EXPECT_EQ(cell_mesh(&tree->root), block->instance);
  FreeEntity(member);
  EXPECT_EQ(tree->root.child[7]->mesh, nullptr);
  EXPECT_FALSE(holds(o->child_list, member));
  EXPECT_TRUE(objtest::MirrorsMatch());

  // A freed octree takes nothing more.
  MeshH late = CreateCube();
  FreeEntity(o);
  EXPECT_EQ(OctreeMesh(o, late, 0, 0, 0, 0, 0, 100), 0);
  EXPECT_FALSE(late->parent);
  EXPECT_EQ(late->exists, 1);
  EXPECT_TRUE(objtest::MirrorsMatch());
  FreeEntity(block);
  FreeEntity(late);
}

// Filing follows each owner's mirror by the change: a member mesh leaves its old owner for the
// octree's end (or moves to that end when filed again), a block leaves its owner for no list.
// Siblings on both sides show that the mirrors keep the core's order.
TEST_F(GeoHandle, FilingFromEveryOwnerKeepsTheChildMirrorsInTheCoresOrder) {
  enum class From { kTopLevel, kPivot, kOctree };
  const struct {
    From from;
    bool block;
  } cases[] = {{From::kTopLevel, false}, {From::kPivot, false}, {From::kOctree, false},
               {From::kTopLevel, true},  {From::kPivot, true},  {From::kOctree, true}};
  for (const auto& c : cases) {
    OcTreeH o = CreateOcTree(10, 10, 10);
    Ent holder = CreatePivot();
    MeshH earlier = CreateCube(c.from == From::kPivot ? holder : nullptr);
    MeshH mesh = CreateCube(c.from == From::kPivot ? holder : nullptr);
    MeshH later = CreateCube(c.from == From::kPivot ? holder : nullptr);
    OctreeMesh(o, CreateCube(), 1, -2, -2, -2, 0, 100);
    if (c.from == From::kOctree) {
      OctreeMesh(o, earlier, 1, 2, -2, -2, 0, 100);
      OctreeMesh(o, mesh, 1, 2, 2, -2, 0, 100);
      OctreeMesh(o, later, 1, -2, 2, -2, 0, 100);
    }
    ASSERT_TRUE(objtest::MirrorsMatch());
    if (c.block)
      OctreeBlock(o, mesh, 1, 2, 2, 2, 0, 100);
    else
      OctreeMesh(o, mesh, 1, 2, 2, 2, 0, 100);
    const char* from[] = {"top level", "pivot", "octree"};
    EXPECT_TRUE(objtest::MirrorsMatch()) << from[int(c.from)] << (c.block ? ", as a block" : ", as a member");
    EXPECT_EQ(holds(o->child_list, mesh), !c.block);
    if (!c.block) {
      EXPECT_EQ(o->child_list.back(), mesh);
    }
    for (const Ent& h : {Ent(o), holder, Ent(earlier), Ent(mesh), Ent(later)}) FreeEntity(h);
    EXPECT_TRUE(objtest::MirrorsMatch());
  }
}

// A vertical pick finds the surface as closely from a thousand radii off as from just above it, on
// every grid size up to 1024 (the larger ones are in the pick benchmark: they take a second to
// make), on the pole and off it, on a plain sphere and on raised ones; a line that passes by finds
// nothing.
TEST_F(GeoHandle, AVerticalPickFindsTheSurfaceFromAfar) {
  struct Case {
    int grid;
    bool raised;
  };
  const Case cases[] = {{8, false}, {16, false}, {32, false}, {64, false},  {64, true},
                        {128, false}, {256, false}, {512, false}, {512, true}, {1024, false}};
  ptest::TempDir dir;
  for (const Case& c : cases) {
    GeosphereH geo;
    if (c.raised) {  // a white map raises every point by one unit
      const std::string path = dir.File("white.png");
      std::vector<unsigned char> white(static_cast<std::size_t>(c.grid) * c.grid / 2, 255);
      ASSERT_NE(stbi_write_png(path.c_str(), c.grid, c.grid / 2, 1, white.data(), c.grid), 0);
      geo = LoadGeosphere(path);
    } else {
      geo = CreateGeosphere(c.grid);
    }
    EntityPickMode(geo, 2);
    const float radius = 0.5f * static_cast<float>(c.grid) * (c.raised ? 1.05f : 1);  // 0.05 radii a unit
    // The surface is the finest refinement: each face's edge in 2^(h + 1) parts, h from the table.
    const int h = static_cast<int>(std::log(static_cast<double>(c.grid)) * 1.4426950408889634 - 3);
    const float part = 1.5707964f / static_cast<float>(1 << (h + 1));
    const float sag = radius * (1 - std::cos(2 * part));
    for (const float off : {0.0f, 0.05f, 0.3f}) {
      const float x = off * radius, z = 0.6f * off * radius;
      const std::string what = "grid " + std::to_string(c.grid) + (c.raised ? " raised" : "") + " off " +
                               std::to_string(off);
      const float sphere = std::sqrt(radius * radius - x * x - z * z);
      ASSERT_EQ(LinePick(x, 1.01f * radius, z, 0, -radius, 0), geo) << what;
      const float near_y = PickedY();
      EXPECT_LE(near_y, sphere + 1e-3f * radius) << what;
      EXPECT_GE(near_y, sphere - sag) << what;
      for (const float start : {1.5f, 10.0f, 60.0f, 100.0f, 300.0f, 1000.0f}) {
        const float y = start * radius;
        ASSERT_EQ(LinePick(x, y, z, 0, -y, 0), geo) << what << ", " << start << " radii off";
        // As close as the collision maths in floats can say where along a line that long it lies.
        EXPECT_NEAR(PickedY(), near_y, std::max(2e-3f, 1e-6f * y)) << what << ", " << start << " radii off";
      }
    }
    EXPECT_EQ(LinePick(3 * radius, 100 * radius, 0, 0, -200 * radius, 0), nullptr);
    FreeEntity(geo);
  }
}

// The terrain commands on a geosphere: heights by image position as ModifyGeosphere takes them (a
// height written reads back; a loaded map reads its own pixels), TerrainY the distance from the
// centre to the surface under a point, in the geosphere's own units; the detail and the terrain's
// normals leave the geosphere as it is.
TEST_F(GeoHandle, TheTerrainCommandsGiveAGeosphereItsOwnMeaning) {
  GeosphereH geo = CreateGeosphere(256);  // quarter 64: the image is 256 x 128
  const std::pair<int, int> spots[] = {{0, 0}, {0, 64}, {64, 64}, {128, 64}, {192, 64}, {0, 128},
                                       {32, 64}, {10, 20}, {77, 101}, {200, 33}, {255, 127}};
  for (const auto& [x, z] : spots) {
    ModifyGeosphere(geo, x, z, 0.5f);
    EXPECT_FLOAT_EQ(TerrainHeight(geo, x, z), 0.5f) << x << "," << z;
    ModifyTerrain(geo, x, z, 0.25f);
    EXPECT_FLOAT_EQ(TerrainHeight(geo, x, z), 0.25f) << x << "," << z;
    ModifyGeosphere(geo, x, z, 0);
  }
  EXPECT_EQ(TerrainHeight(geo, 256, 0), 0);  // off the image
  EXPECT_EQ(TerrainHeight(geo, 0, 129), 0);

  // Neither the detail nor the terrain's normals touch a geosphere's thresholds or map points.
  auto* core = static_cast<Geosphere*>(geo->instance);
  const std::vector<float> thresholds(core->level2dzsize, core->level2dzsize + 21), map = core->NormalsMap;
  TerrainDetail(geo, 50);
  TerrainUpdateNormals(geo);
  EXPECT_EQ(std::vector<float>(core->level2dzsize, core->level2dzsize + 21), thresholds);
  EXPECT_EQ(core->NormalsMap, map);
  TerrainDetail(geo, 100);

  // TerrainY: the plain sphere of radius 128 (the surface between the grid points lies a little
  // inside it), moved and scaled in the world: the units are the geosphere's own.
  PositionEntity(geo, 100, -50, 30);
  ScaleEntity(geo, 2, 2, 2);
  const float dirs[][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0.3f, -0.8f, 0.52f}, {-0.6f, 0.2f, 0.77f}, {0, -1, 0}};
  for (const auto& d : dirs) {
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float k = 500 / len;  // a world point 500 off the centre
    const float y = TerrainY(geo, 100 + d[0] * k, -50 + d[1] * k, 30 + d[2] * k);
    EXPECT_LE(y, 128.001f) << d[0] << "," << d[1] << "," << d[2];
    EXPECT_GE(y, 127.9f) << d[0] << "," << d[1] << "," << d[2];
    // A pick toward the centre meets the surface there: the pick refines down to the grid cells.
    EntityPickMode(geo, 2);
    ASSERT_EQ(LinePick(100 + d[0] * k, -50 + d[1] * k, 30 + d[2] * k, -d[0] * k, -d[1] * k, -d[2] * k), geo);
    const float px = PickedX() - 100, py = PickedY() + 50, pz = PickedZ() - 30;
    EXPECT_NEAR(std::sqrt(px * px + py * py + pz * pz), 2 * y, 0.01f) << d[0] << "," << d[1] << "," << d[2];
  }
  EXPECT_EQ(TerrainY(geo, 100, -50, 30), 0);  // the centre has no direction
  FreeEntity(geo);

  // A map black on its western half and white on its eastern: each height reads its own pixel, and
  // the surface stands a twentieth of the radius higher under the white half.
  ptest::TempDir dir;
  const std::string path = dir.File("half.png");
  std::vector<unsigned char> half(256 * 128);
  for (int r = 0; r < 128; ++r)
    for (int c = 0; c < 256; ++c) half[r * 256 + c] = c < 128 ? 0 : 255;
  ASSERT_NE(stbi_write_png(path.c_str(), 256, 128, 1, half.data(), 256), 0);
  GeosphereH halves = LoadGeosphere(path);
  int wrong = 0;
  for (int z = 4; z <= 124; ++z) {
    // Toward the poles the rings of grid points are fewer than the columns (4d points d rows from
    // a pole): a column reads its nearest point, up to 64 / d columns off.
    const int margin = 3 + 64 / std::min(z, 128 - z);
    for (int x = 0; x < 256; ++x) {
      if (std::abs(x - 128) < margin || x < margin || x >= 256 - margin) continue;  // the borders
      wrong += TerrainHeight(halves, x, z) != (x < 128 ? 0.0f : 1.0f);
    }
  }
  EXPECT_EQ(wrong, 0);
  // Image columns run from +x through -z, -x and +z as a program sees them: column 64 is -z, in the
  // black half, and column 192 is +z, in the white one.
  EXPECT_NEAR(TerrainY(halves, 0, 0, -500), 128, 0.1f);
  EXPECT_NEAR(TerrainY(halves, 0, 0, 500), 134.4f, 0.1f);
  EXPECT_NEAR(TerrainY(halves, 0, 300, 400), 134.4f, 0.1f);
  FreeEntity(halves);
}

TEST_F(GeoHandle, NullAndFreedHandlesDoNothing) {
  EXPECT_EQ(ModifyGeosphere(nullptr, 0, 0, 1), 0);
  EXPECT_EQ(GeosphereHeight(nullptr, 1), 0);
  EXPECT_EQ(OctreeBlock(nullptr, nullptr, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(CreateOcTree(0, 1, 1), nullptr);  // no extent
  EXPECT_EQ(CreateOcTree(1, -1, 1), nullptr);
  Ent gone = CreatePivot();
  FreeEntity(gone);
  EXPECT_EQ(CreateGeosphere(8, gone), nullptr);
  EXPECT_EQ(LoadGeosphere("none.png", gone), nullptr);
  EXPECT_EQ(CreateOcTree(1, 1, 1, gone), nullptr);
  GeosphereH g = CreateGeosphere(8);
  FreeEntity(g);
  EXPECT_EQ(ModifyGeosphere(g, 0, 0, 1), 0);
  EXPECT_EQ(GeosphereHeight(g, 1), 0);
  EXPECT_EQ(TerrainCountVertices(g), 0);
  EXPECT_EQ(CopyEntity(g), nullptr);
  EXPECT_TRUE(TTerrain::terrain_list.empty());
}

TEST_F(GeoHandle, TheDumpIsTheTerrainDumpFollowedByTheEntityPart) {
  GeosphereH g = CreateGeosphere(16);
  OcTreeH o = CreateOcTree(1, 1, 1);
  for (const TerrainH& h : {TerrainH(g), TerrainH(o)}) {
    objtest::LogCapture log;
    std::shared_ptr<TEntity> as_entity = h;
    EXPECT_EQ(as_entity->DebugFields(0, 1), 0);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0], " Terrain instance: " + address_text(h->instance));
    const std::string size_line = " size: " + std::string(h == g ? "8" : "0");
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), size_line), log.lines.end()) << size_line;
    const auto entity_part =
        std::find(log.lines.begin(), log.lines.end(), "   Entity instance: " + address_text(h->instance));
    EXPECT_NE(entity_part, log.lines.end());
  }
  FreeEntity(g);
  FreeEntity(o);
}

}  // namespace
