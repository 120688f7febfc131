// Octrees: filing into cells, what the drawing walk puts on the render list from chosen camera
// positions, the collision geometry near a sweep against every filed triangle, freeing filed
// meshes, copies and bad input.
#include "engine/core/scene/draw_marks.h"
#include "engine/core/special/octree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/collision/coltree.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "tests/core/render/render_scene.h"
#include "tests/support/gl_context.h"

namespace {

int count_cells(const OcTreeNode& n) {
  int c = 0;
  if (n.child[0])
    for (const OcTreeNode* ch : n.child) c += 1 + count_cells(*ch);
  return c;
}

const OcTreeNode* cell_of(const OcTreeNode& n, const Mesh* m) {
  if (n.mesh == m) return &n;
  if (n.child[0])
    for (const OcTreeNode* ch : n.child)
      if (const OcTreeNode* f = cell_of(*ch, m)) return f;
  return nullptr;
}

Camera* camera_at(float x, float y, float z) {
  Camera* cam = Camera::CreateCamera(nullptr);
  for (auto& plane : cam->frustum)
    for (float& c : plane) c = 0;  // culls nothing
  cam->PositionEntity(x, y, z, 1);
  return cam;
}

std::set<std::string> listed_names() {
  std::set<std::string> names;
  for (Mesh* m : Camera::render_list) names.insert(m->name);
  return names;
}

TEST(OcTree, FilingFindsTheOneCellOfItsLevel) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100, nullptr);
  ASSERT_NE(tree, nullptr);
  Mesh* top = Mesh::CreateCube(nullptr);
  tree->OctreeBlock(top, 0, 0, 0, 0, 0, 1000);
  EXPECT_EQ(tree->root.mesh, top);
  EXPECT_EQ(count_cells(tree->root), 0);
  Mesh* deep = Mesh::CreateCube(nullptr);
  tree->OctreeBlock(deep, 3, 10, -20, 30, 5, 60);
  EXPECT_EQ(count_cells(tree->root), 24);
  const OcTreeNode* cell = cell_of(tree->root, deep);
  ASSERT_NE(cell, nullptr);
  EXPECT_FLOAT_EQ(cell->half_x, 12.5f);
  EXPECT_FLOAT_EQ(cell->x, 12.5f);  // [0, 25)
  EXPECT_FLOAT_EQ(cell->y, -12.5f); // [-25, 0)
  EXPECT_FLOAT_EQ(cell->z, 37.5f);  // [25, 50)
  EXPECT_FLOAT_EQ(cell->near_sq, 25);
  EXPECT_FLOAT_EQ(cell->far_sq, 3600);
  EXPECT_EQ(cell->block, 1);
  // A block leaves the scene tree: no parent, in no child list.
  EXPECT_EQ(deep->parent, nullptr);
  EXPECT_FALSE(Global::root_ent->child_list.holds(deep));
  tree->FreeEntity();
}

TEST(OcTree, TheRootBoxIsHalfOpen) {
  OcTree* tree = OcTree::CreateOcTree(100, 50, 20, nullptr);
  Mesh* a = Mesh::CreateCube(nullptr);
  tree->OctreeBlock(a, 0, 100, 0, 0, 0, 1000);  // on the upper face: outside
  EXPECT_EQ(tree->root.mesh, nullptr);
  tree->OctreeBlock(a, 0, -100, -50, -20, 0, 1000);  // on the lower faces: inside
  EXPECT_EQ(tree->root.mesh, a);
  tree->FreeEntity();
}

TEST(OcTree, BadFilingAndCreationFileNothing) {
  EXPECT_EQ(OcTree::CreateOcTree(0, 10, 10, nullptr), nullptr);
  EXPECT_EQ(OcTree::CreateOcTree(10, -1, 10, nullptr), nullptr);
  EXPECT_EQ(OcTree::CreateOcTree(10, 10, std::nanf(""), nullptr), nullptr);
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100, nullptr);
  Mesh* m = Mesh::CreateCube(nullptr);
  tree->OctreeBlock(m, -1, 0, 0, 0, 0, 1000);
  tree->OctreeBlock(m, OcTree::kMaxLevel + 1, 0, 0, 0, 0, 1000);
  tree->OctreeMesh(nullptr, 0, 0, 0, 0, 0, 1000);
  EXPECT_EQ(count_cells(tree->root), 0);
  EXPECT_EQ(tree->root.mesh, nullptr);
  // A point outside: the member mesh is still a hidden child, and never drawn.
  tree->OctreeMesh(m, 1, 500, 0, 0, 0, 1000);
  EXPECT_EQ(m->parent, tree);
  EXPECT_EQ(m->hide, 1);
  EXPECT_EQ(count_cells(tree->root), 0);
  tree->eyepoint = camera_at(0, 0, -300);
  Camera::render_list.clear();
  tree->UpdateTerrain();
  EXPECT_TRUE(Camera::render_list.empty());
  tree->FreeEntity();  // frees m too, as its child
}

TEST(OcTree, WhatIsDrawnFromEachCameraPosition) {
  // A coarse mesh in the root (near 120, far 150) and a fine one in each of the eight cells of
  // level 1 (near 0); root half extent 100, so the cells' centres are at +-50.
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100, nullptr);
  Mesh* coarse = Mesh::CreateCube(nullptr);
  coarse->NameEntity("coarse");
  tree->OctreeMesh(coarse, 0, 0, 0, 0, 120, 150);
  for (int i = 0; i < 8; ++i) {
    Mesh* fine = Mesh::CreateCube(nullptr);
    fine->NameEntity("fine" + std::to_string(i));
    tree->OctreeMesh(fine, 1, (i & 1) ? 50 : -50, (i & 2) ? 50 : -50, (i & 4) ? 50 : -50, 0, 1000);
  }
  const std::set<std::string> all_fine = {"fine0", "fine1", "fine2", "fine3", "fine4", "fine5", "fine6", "fine7"};
  auto with = [&](std::set<std::string> s, const std::string& extra) {
    s.insert(extra);
    return s;
  };
  auto without = [&](std::set<std::string> s, const std::string& gone) {
    s.erase(gone);
    return s;
  };
  const struct {
    float x, y, z;
    bool cull_minus_x;
    std::set<std::string> drawn;
  } cases[] = {
      {0, 0, -500, false, {"coarse"}},                  // beyond the root's far distance
      {0, 0, -130, false, with(all_fine, "coarse")},    // between near and far: both
      {0, 0, -100, false, all_fine},                    // within the coarse mesh's near distance
      {50, 50, 50, false, without(all_fine, "fine7")},  // exactly at fine7's centre
      {0, 0, -100, true, {"fine1", "fine3", "fine5", "fine7"}},  // the -x cells outside the frustum
  };
  for (const auto& c : cases) {
    Camera* cam = camera_at(c.x, c.y, c.z);
    if (c.cull_minus_x) cam->frustum[0][0] = 1, cam->frustum[0][3] = -100;  // keeps world x >= 100 - r
    tree->eyepoint = cam;
    Camera::render_list.clear();
    tree->UpdateTerrain();
    EXPECT_EQ(listed_names(), c.drawn) << c.x << " " << c.y << " " << c.z;
    for (Mesh* m : Camera::render_list) EXPECT_EQ(m->hide, 1);
    cam->FreeEntity();
  }
  Camera::render_list.clear();
  tree->FreeEntity();
}

TEST(OcTree, TransparentBlocksDrawThroughTemporariesThatTheNextPassFrees) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100, nullptr);
  Mesh* block = Mesh::CreateCube(nullptr);
  block->EntityAlpha(0.5f, 0);
  for (int i = 0; i < 8; ++i)
    tree->OctreeBlock(block, 1, (i & 1) ? 50 : -50, (i & 2) ? 50 : -50, (i & 4) ? 50 : -50, 0, 1000);
  tree->eyepoint = camera_at(0, 0, -300);
  Camera::render_list.clear();
  tree->UpdateTerrain();
  ASSERT_EQ(tree->instance_list.size(), 8u);
  EXPECT_EQ(Camera::render_list.size(), 8u);
  for (Mesh* temp : tree->instance_list) {
    EXPECT_EQ(temp->surf_list, block->surf_list);
    EXPECT_FLOAT_EQ(temp->mat.grid[0][0], 50);  // the cube scaled onto its cell
  }
  tree->UpdateTerrain();
  EXPECT_EQ(tree->instance_list.size(), 8u);
  EXPECT_EQ(Camera::render_list.size(), 8u);  // the last pass's temporaries left the list
  // Freeing the block takes its cells and its temporaries with it; the octree draws nothing more.
  block->FreeEntity();
  EXPECT_TRUE(tree->instance_list.empty());
  EXPECT_TRUE(Camera::render_list.empty());
  tree->UpdateTerrain();
  EXPECT_TRUE(tree->instance_list.empty());
  tree->FreeEntity();
}

// The segment-point distance from p to the sweep from o to o + d.
float distance_to_sweep(const float o[3], const float d[3], const float p[3]) {
  const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  float t = ((p[0] - o[0]) * d[0] + (p[1] - o[1]) * d[1] + (p[2] - o[2]) * d[2]) / dd;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(o[0] + t * d[0] - p[0], o[1] + t * d[1] - p[1], o[2] + t * d[2] - p[2]);
}

TEST(OcTree, CollisionGeometryHoldsEveryFiledTriangleNearTheSweep) {
  // 64 cube blocks at level 2 (cells of half extent 25) under a moved, scaled octree.
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100, nullptr);
  Mesh* block = Mesh::CreateCube(nullptr);
  for (int ix = 0; ix < 4; ++ix)
    for (int iy = 0; iy < 4; ++iy)
      for (int iz = 0; iz < 4; ++iz)
        tree->OctreeBlock(block, 2, -75.0f + 50 * ix, -75.0f + 50 * iy, -75.0f + 50 * iz, 0, 1000);
  Mesh* distant = Mesh::CreateCube(nullptr);  // a cell with a near distance gives no geometry
  tree->OctreeBlock(distant, 0, 0, 0, 0, 10, 1000);
  tree->PositionEntity(10, 0, 5, 0);
  // Every filed triangle in the sweep's space: the cube's corners mapped onto each cell, moved.
  std::vector<std::vector<float>> filed;  // nine floats each
  const Surface* s = block->surf_list[0];
  for (int ix = 0; ix < 4; ++ix)
    for (int iy = 0; iy < 4; ++iy)
      for (int iz = 0; iz < 4; ++iz)
        for (int t = 0; t < s->no_tris; ++t) {
          std::vector<float> tri;
          for (int k = 0; k < 3; ++k) {
            const int v = s->tris[t * 3 + k];
            tri.push_back(s->vert_coords[v * 3] * 25 - 75 + 50 * ix + 10);
            tri.push_back(s->vert_coords[v * 3 + 1] * 25 - 75 + 50 * iy);
            tri.push_back(-75.0f + 50 * iz - s->vert_coords[v * 3 + 2] * 25 + 5);
          }
          filed.push_back(tri);
        }
  const struct {
    float o[3], d[3], reach;
  } sweeps[] = {{{-150, 10, 5}, {300, 0, 0}, 4}, {{40, 200, -30}, {0, -120, 0}, 3}, {{30, 30, 30}, {0, 0, -60}, 3}};
  for (const auto& sw : sweeps) {
    tree->BuildCollisionMesh(sw.o, sw.d, sw.reach);
    ASSERT_NE(tree->col_tree, nullptr);
    const ColTree& got = *tree->col_tree;
    std::multiset<std::vector<float>> gathered;
    for (const TreeTriangle& tri : got.triangles) {
      std::vector<float> key;
      // The tree's triangle (a, b, c) is the surface's stored (c, b, a): back to stored order.
      for (int v : {tri.vc, tri.vb, tri.va})
        for (int k = 0; k < 3; ++k) key.push_back(got.vertices[v * 3 + k] + (k == 0 ? 10.0f : k == 2 ? 5.0f : 0.0f));
      gathered.insert(key);
    }
    int near = 0;
    for (const auto& tri : filed) {
      bool is_near = false;
      // Points spread over the triangle: any within the mover's reach makes the triangle near.
      for (int i = 0; i <= 20 && !is_near; ++i)
        for (int j = 0; i + j <= 20 && !is_near; ++j) {
          const float a = i / 20.0f, b = j / 20.0f, c = 1 - a - b;
          const float p[3] = {a * tri[0] + b * tri[3] + c * tri[6], a * tri[1] + b * tri[4] + c * tri[7],
                              a * tri[2] + b * tri[5] + c * tri[8]};
          is_near = distance_to_sweep(sw.o, sw.d, p) <= sw.reach;
        }
      if (!is_near) continue;
      ++near;
      bool found = false;
      for (const auto& g : gathered) {
        bool same = true;
        for (int k = 0; k < 9 && same; ++k) same = std::fabs(g[k] - tri[k]) < 1e-3f;
        found = found || same;
      }
      EXPECT_TRUE(found) << "a triangle near the sweep is missing";
    }
    EXPECT_GT(near, 0);
    EXPECT_LT(got.triangles.size(), filed.size());  // not everything: only the cells near the line
    EXPECT_EQ(got.triangles.size() % 12, 0u);        // whole cubes, none from the near-10 cell
  }
  const float still[3] = {0, 0, 0}, from[3] = {0, 0, 0};
  tree->BuildCollisionMesh(from, still, 1);
  EXPECT_TRUE(tree->col_tree->triangles.empty());
  tree->FreeEntity();
}

TEST(OcTree, MemberMeshesNearASweepAreShownUntilTheNextDrawOrBuild) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100, nullptr);
  Mesh* near_mesh = Mesh::CreateCube(nullptr);
  Mesh* far_mesh = Mesh::CreateCube(nullptr);
  tree->OctreeMesh(near_mesh, 1, 50, 50, 50, 0, 1000);
  tree->OctreeMesh(far_mesh, 1, -50, -50, -50, 0, 1000);
  const float o[3] = {50, 50, -200}, d[3] = {0, 0, 200};
  tree->BuildCollisionMesh(o, d, 1);
  EXPECT_EQ(near_mesh->hide, 0);
  EXPECT_EQ(far_mesh->hide, 1);
  tree->eyepoint = camera_at(0, 0, -5000);
  const std::uint64_t shown = draw_marks::structure_version;
  tree->UpdateTerrain();
  EXPECT_EQ(near_mesh->hide, 1);
  // Hiding it again is a change of what the camera pass walks, as showing it was.
  EXPECT_NE(draw_marks::structure_version, shown);
  EXPECT_TRUE(tree->exposed_list.empty());
  // A freed member mesh leaves the exposed list and its cell.
  tree->BuildCollisionMesh(o, d, 1);
  near_mesh->FreeEntity();
  EXPECT_TRUE(tree->exposed_list.empty());
  EXPECT_EQ(cell_of(tree->root, near_mesh), nullptr);
  tree->BuildCollisionMesh(o, d, 1);
  Camera::render_list.clear();
  tree->FreeEntity();
}

TEST(OcTree, ACopyKeepsBlocksAndLeavesMemberCellsEmpty) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100, nullptr);
  Mesh* block = Mesh::CreateCube(nullptr);
  Mesh* member = Mesh::CreateCube(nullptr);
  tree->OctreeBlock(block, 1, 50, 50, 50, 0, 1000);
  tree->OctreeMesh(member, 1, -50, -50, -50, 0, 1000);
  auto* copy = dynamic_cast<OcTree*>(tree->CopyEntity(nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(count_cells(copy->root), 8);
  EXPECT_EQ(cell_of(copy->root, block), copy->root.child[7]);
  EXPECT_EQ(copy->root.child[0]->mesh, nullptr);
  EXPECT_EQ(copy->CountChildren(), 1);  // the member's copy, hidden, in no cell
  EXPECT_TRUE(std::find(Terrain::terrain_list.begin(), Terrain::terrain_list.end(), copy) != Terrain::terrain_list.end());
  EXPECT_TRUE(Entity::entity_list.holds(copy));
  tree->FreeEntity();
  // The block outlives the octree that filed it; the copy still draws it.
  EXPECT_TRUE(Entity::entity_list.holds(block));
  EXPECT_EQ(copy->root.child[7]->mesh, block);
  copy->FreeEntity();
  EXPECT_TRUE(Terrain::terrain_list.empty());
}

// A freed mesh leaves exactly the cells that still hold it: a block in many cells of this octree
// and of its copy, not the cell where a later filing replaced it; a member filed twice, neither.
TEST(OcTree, AFreedMeshLeavesTheCellsThatHoldItAndNoOther) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100, nullptr);
  Mesh* block = Mesh::CreateCube(nullptr);
  for (int i = 0; i < 8; ++i)
    tree->OctreeBlock(block, 1, (i & 1) ? 50 : -50, (i & 2) ? 50 : -50, (i & 4) ? 50 : -50, 0, 1000);
  Mesh* other = Mesh::CreateCube(nullptr);
  tree->OctreeBlock(other, 1, 50, 50, 50, 0, 1000);
  Mesh* member = Mesh::CreateCube(nullptr);
  tree->OctreeMesh(member, 2, 25, 25, 25, 0, 1000);
  tree->OctreeMesh(member, 2, -25, -25, -25, 0, 1000);
  auto* copy = dynamic_cast<OcTree*>(tree->CopyEntity(nullptr));
  ASSERT_NE(copy, nullptr);
  block->FreeEntity();
  for (OcTree* t : {tree, copy}) {
    for (int i = 0; i < 7; ++i) EXPECT_EQ(t->root.child[i]->mesh, nullptr) << i;
    EXPECT_EQ(t->root.child[7]->mesh, other);
  }
  member->FreeEntity();
  EXPECT_EQ(cell_of(tree->root, member), nullptr);
  other->FreeEntity();
  EXPECT_EQ(copy->root.child[7]->mesh, nullptr);
  EXPECT_TRUE(tree->cells_of.empty());
  EXPECT_TRUE(copy->cells_of.empty());
  tree->FreeEntity();
  copy->FreeEntity();
}

class OcTreeDraw : public RenderScene {};

// Through the world's render loop, not the octree's own update: the member mesh and the blended
// block the walk lists as it draws the octree are drawn from the pass's list.
TEST_F(OcTreeDraw, MemberMeshesAndBlendedBlocksAreDrawnByRenderWorld) {
  OcTree* tree = OcTree::CreateOcTree(10, 10, 10, nullptr);
  tree->PositionEntity(0, 0, 30, 0);
  Mesh* member = Mesh::CreateCube(nullptr);
  member->EntityColor(255, 0, 0, 0);
  member->EntityFX(1, 0);
  tree->OctreeMesh(member, 1, -5, -5, -5, 0, 1000);
  member->PositionEntity(-5, -5, -5, 0);
  Mesh* block = Mesh::CreateCube(nullptr);
  block->EntityColor(0, 255, 0, 0);
  block->EntityFX(1, 0);
  block->EntityAlpha(0.5f, 0);
  tree->OctreeBlock(block, 1, 5, -5, -5, 0, 1000);
  // An opaque block is drawn at once during the walk, on the camera's view.
  Mesh* opaque = Mesh::CreateCube(nullptr);
  opaque->EntityColor(0, 0, 255, 0);
  opaque->EntityFX(1, 0);
  tree->OctreeBlock(opaque, 1, 5, 5, -5, 0, 1000);

  for (int frame = 0; frame < 2; ++frame) {
    Global::RenderWorld();
    EXPECT_TRUE(gltest::ColorNear(at(-5, -5, 24), 255, 0, 0, 3)) << frame << ": " << at(-5, -5, 24);
    // Half the green over the grey background.
    EXPECT_TRUE(gltest::ColorNear(at(5, -5, 20), 64, 191, 64, 3)) << frame << ": " << at(5, -5, 20);
    EXPECT_TRUE(gltest::ColorNear(at(5, 5, 20), 0, 0, 255, 3)) << frame << ": " << at(5, 5, 20);
    EXPECT_TRUE(gltest::ColorNear(at(-5, 5, 20), 128, 128, 128, 1)) << frame;
  }
  EXPECT_EQ(Camera::render_list.size(), 2u);
  tree->FreeEntity();
  block->FreeEntity();
  opaque->FreeEntity();
}

// The root cell (level 0) draws what it holds like any other cell: a member mesh where it stands
// and a block filling the whole octree. The opaque block is drawn during the walk, outside the
// render list that the triangle count reads.
TEST_F(OcTreeDraw, TheRootCellDrawsItsMeshOrBlock) {
  OcTree* left = OcTree::CreateOcTree(5, 5, 5, nullptr);
  left->PositionEntity(-15, 0, 40, 0);
  Mesh* member = Mesh::CreateCube(nullptr);
  member->EntityColor(255, 0, 0, 0);
  member->EntityFX(1, 0);
  member->PositionEntity(-15, 0, 40, 0);
  left->OctreeMesh(member, 0, 0, 0, 0, 0, 1000);
  OcTree* right = OcTree::CreateOcTree(5, 5, 5, nullptr);
  right->PositionEntity(15, 0, 40, 0);
  Mesh* block = Mesh::CreateCube(nullptr);
  block->EntityColor(0, 255, 0, 0);
  block->EntityFX(1, 0);
  right->OctreeBlock(block, 0, 0, 0, 0, 0, 1000);
  for (int frame = 0; frame < 2; ++frame) {
    Global::RenderWorld();
    EXPECT_TRUE(gltest::ColorNear(at(-15, 0, 39), 255, 0, 0, 3)) << frame << ": " << at(-15, 0, 39);
    EXPECT_TRUE(gltest::ColorNear(at(15, 0, 35), 0, 255, 0, 3)) << frame << ": " << at(15, 0, 35);
    EXPECT_TRUE(gltest::ColorNear(at(0, 0, 40), 128, 128, 128, 1)) << frame;
    EXPECT_EQ(Camera::CountRenderedTriangles(), 12) << frame << ": the member mesh alone";
  }
  left->FreeEntity();
  right->FreeEntity();
  block->FreeEntity();
}

// A cube filed deep in a wide tree draws wherever it is, seen from close by: the cells on its
// way, which no filing stored into, are farther than a thousand units from the camera but must
// not stop the walk before the cell that holds it.
TEST_F(OcTreeDraw, AFiledMeshDrawsWhereverItsCellIsInView) {
  const struct {
    int level;
    float x, z;
  } cases[] = {{3, 0, 0}, {3, -900, -900}, {3, 300, 300}, {3, 1500, -1500}, {8, 0, 0}, {8, -900, 900}, {0, 300, 300}};
  for (const auto& c : cases) {
    OcTree* tree = OcTree::CreateOcTree(2000, 200, 2000, nullptr);
    Mesh* cube = Mesh::CreateCube(nullptr);
    cube->EntityColor(255, 0, 0, 0);
    cube->EntityFX(1, 0);
    cube->PositionEntity(c.x, 3, c.z, 0);
    tree->OctreeMesh(cube, c.level, c.x, 3, c.z, 0, 1e9f);
    cam->PositionEntity(c.x, 3, c.z - 20, 0);
    Global::RenderWorld();
    EXPECT_TRUE(gltest::ColorNear(at(c.x, 3, c.z - 1), 255, 0, 0, 3))
        << "level " << c.level << " at " << c.x << ", " << c.z << ": " << at(c.x, 3, c.z - 1);
    tree->FreeEntity();
  }
}

// A mesh taller than its cell, whose cell lies below the view while its top stands in it, draws:
// a member mesh scaled up where it stands, and a block whose vertices reach beyond its cube.
TEST_F(OcTreeDraw, AMeshReachingOutOfItsCellDrawsWhereItIsSeen) {
  for (const bool block : {false, true}) {
    OcTree* tree = OcTree::CreateOcTree(100, 10, 100, nullptr);
    tree->PositionEntity(0, -100, 40, 0);
    // Level 3 at the octree's centre: the cell from (0, 0, 0) to (25, 2.5, 25), world y -100.
    Mesh* mesh = Mesh::CreateCube(nullptr);
    mesh->EntityColor(255, 0, 0, 0);
    mesh->EntityFX(1, 0);
    if (block) {
      mesh->ScaleMesh(1, 100, 1);  // y +-125 over the cell's half height of 1.25
      tree->OctreeBlock(mesh, 3, 1, 1, 1, 0, 1000);
    } else {
      mesh->ScaleEntity(6, 60, 6, 0);
      mesh->PositionEntity(6, -40, 46, 0);
      tree->OctreeMesh(mesh, 3, 1, 1, 1, 0, 1000);
    }
    const float front = block ? 40 - 0.1f : 40;  // a block spans the cell's x and z, 40 to 65
    const float x = block ? 6.25f : 6;
    Global::RenderWorld();
    EXPECT_TRUE(gltest::ColorNear(at(x, 0, front + 1), 255, 0, 0, 3))
        << (block ? "block: " : "member: ") << at(x, 0, front + 1);
    tree->FreeEntity();
    if (block) mesh->FreeEntity();
  }
}

}  // namespace
