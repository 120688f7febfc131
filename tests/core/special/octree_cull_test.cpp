// Octree culling against the meshes its cells hold: on random octrees (moved, turned and unevenly
// scaled) holding member meshes that stand anywhere and blocks whose vertices leave their cube,
// whatever shows in front of a plane of the camera's frustum is put on the render list.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/render/camera.h"
#include "engine/core/special/octree.h"

namespace {

using Corners = std::vector<std::array<float, 3>>;

// The corners of the mesh's stored bounds under a world matrix, in stored form.
Corners world_corners(const Mesh& mesh, const Matrix& m) {
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const Surface* s : mesh.surf_list)
    for (int v = 0; v < s->no_verts; ++v)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], s->vert_coords[std::size_t(v) * 3 + std::size_t(k)]);
        hi[k] = std::max(hi[k], s->vert_coords[std::size_t(v) * 3 + std::size_t(k)]);
      }
  Corners out;
  for (int i = 0; i < 8; ++i) {
    const float b[3] = {(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]};
    std::array<float, 3> w{};
    for (int j = 0; j < 3; ++j) w[j] = b[0] * m.grid[0][j] + b[1] * m.grid[1][j] + b[2] * m.grid[2][j] + m.grid[3][j];
    out.push_back(w);
  }
  return out;
}

// The world matrix a block is drawn with in a cell: the octree's axes scaled by the cell's half
// extents, at the cell's centre (interface z).
Matrix block_matrix(const Matrix& m, const OcTreeNode& n) {
  Matrix b;
  const float half[3] = {n.half_x, n.half_y, n.half_z};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) b.grid[r][c] = m.grid[r][c] * half[r];
  for (int j = 0; j < 3; ++j) b.grid[3][j] = n.x * m.grid[0][j] + n.y * m.grid[1][j] - n.z * m.grid[2][j] + m.grid[3][j];
  b.grid[3][3] = 1;
  return b;
}

void each_cell(const OcTreeNode& n, const std::function<void(const OcTreeNode&)>& f) {
  f(n);
  if (n.child[0])
    for (const OcTreeNode* c : n.child) each_cell(*c, f);
}

TEST(OcTreeCull, WhatShowsInFrontOfAFrustumPlaneIsListed) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  auto size = [&](float most) { return 1 + most * std::fabs(u(rng)); };
  int shown = 0;
  for (int round = 0; round < 300; ++round) {
    OcTree* tree = OcTree::CreateOcTree(100 * (1.2f + u(rng)), 100 * (1.2f + u(rng)), 100 * (1.2f + u(rng)), nullptr);
    tree->PositionEntity(50 * u(rng), 50 * u(rng), 50 * u(rng), 0);
    tree->RotateEntity(180 * u(rng), 180 * u(rng), 180 * u(rng), 0);
    tree->ScaleEntity(1.5f + u(rng), 1.5f + u(rng), 1.5f + u(rng), 0);
    std::vector<Mesh*> members;
    for (int i = 0; i < 6; ++i) {
      Mesh* m = Mesh::CreateCube(nullptr);
      m->ScaleMesh(size(3), size(20), size(3));
      m->PositionEntity(150 * u(rng), 150 * u(rng), 150 * u(rng), 0);
      m->RotateEntity(180 * u(rng), 180 * u(rng), 0, 0);
      m->ScaleEntity(size(1), size(1), 1, 0);
      tree->OctreeMesh(m, int(rng() % 5), 100 * u(rng), 100 * u(rng), 100 * u(rng), 0, 1e9f);
      members.push_back(m);
    }
    // Blended, so that each cell it shows in lists a temporary of its own.
    Mesh* block = Mesh::CreateCube(nullptr);
    block->ScaleMesh(size(3), size(3), size(3));
    block->PositionMesh(2 * u(rng), 2 * u(rng), 2 * u(rng));
    block->EntityAlpha(0.5f, 0);
    tree->OctreeBlock(block, int(rng() % 5), 100 * u(rng), 100 * u(rng), 100 * u(rng), 0, 1e9f);

    // One plane of random facing culls; the others, all zero, cull nothing.
    Camera* cam = Camera::CreateCamera(nullptr);
    for (auto& plane : cam->frustum)
      for (float& c : plane) c = 0;
    float n[3] = {u(rng), u(rng), u(rng)};
    const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k) cam->frustum[0][k] = n[k] / l;
    cam->frustum[0][3] = 100 * u(rng);
    cam->PositionEntity(500 * u(rng), 500 * u(rng), 500 * u(rng), 1);
    tree->eyepoint = cam;
    Camera::render_list.clear();
    tree->UpdateTerrain();
    const float* p = cam->frustum[0];
    auto shows = [&](const Corners& corners) {
      return std::any_of(corners.begin(), corners.end(),
                         [&](const auto& w) { return p[0] * w[0] + p[1] * w[1] + p[2] * w[2] + p[3] > 0.01f; });
    };
    auto listed = [](const Mesh* m) {
      return std::find(Camera::render_list.begin(), Camera::render_list.end(), m) != Camera::render_list.end();
    };
    for (const Mesh* m : members) {
      // A member that a later filing replaced in its cell is drawn by none.
      if (!tree->cells_of.count(m) || !shows(world_corners(*m, m->mat))) continue;
      ++shown;
      EXPECT_TRUE(listed(m)) << "round " << round << ", member " << m->EntityX(1) << ", " << m->EntityY(1) << ", "
                             << m->EntityZ(1);
    }
    int cells_shown = 0, temporaries = 0;
    each_cell(tree->root, [&](const OcTreeNode& c) {
      if (c.mesh == block && shows(world_corners(*block, block_matrix(tree->mat, c)))) ++cells_shown;
    });
    for (const Mesh* m : Camera::render_list) temporaries += m != block && m->surf_list == block->surf_list;
    shown += cells_shown;
    EXPECT_GE(temporaries, cells_shown) << "round " << round << ", block";
    Camera::render_list.clear();
    tree->eyepoint = nullptr;
    tree->FreeEntity();
    block->FreeEntity();
    cam->FreeEntity();
    if (::testing::Test::HasFailure()) return;
  }
  // Most of the meshes and cells show in front of the plane, so the cases test the culling.
  EXPECT_GT(shown, 500);
}

}  // namespace
