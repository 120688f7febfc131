// Voxel sprites without drawing: the slices of the three stacks, the coarser levels in the index
// arrays, the refused slice counts and volumes, and the stack and level chosen for a view.
#include "engine/core/special/voxel_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/material/texture.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

namespace {

struct StoredVertex {
  float x, y, z, u, v, w;
};

StoredVertex stored(const Surface& s, int vid) {
  const std::size_t i = static_cast<std::size_t>(vid);
  return {s.vert_coords[i * 3],         s.vert_coords[i * 3 + 1],     s.vert_coords[i * 3 + 2],
          s.vert_tex_coords1[i * 3],    s.vert_tex_coords1[i * 3 + 1], s.vert_tex_coords1[i * 3 + 2]};
}

void expect_vertex(const StoredVertex& got, const StoredVertex& want, const char* what) {
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
  EXPECT_FLOAT_EQ(got.z, want.z) << what;
  EXPECT_FLOAT_EQ(got.u, want.u) << what;
  EXPECT_FLOAT_EQ(got.v, want.v) << what;
  EXPECT_FLOAT_EQ(got.w, want.w) << what;
}

// A model-view matrix as GL returns it, column-major: the third row of the rotation (how far each
// of the sprite's axes points along the view) and the eye-space z of the sprite's centre.
std::vector<float> view(float ax, float ay, float az, float eye_z) {
  std::vector<float> m(16, 0.0f);
  m[0] = m[5] = m[15] = 1;
  m[2] = ax;
  m[6] = ay;
  m[10] = az;
  m[14] = eye_z;
  return m;
}

TEST(VoxelSprite, SlicesOfTwoEachSideFollowTheTable) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(3, 0, 0, 0);
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, parent);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->class_name, "VoxelSprite");
  EXPECT_EQ(v->parent, parent);
  EXPECT_TRUE(Entity::entity_list.holds(v));
  EXPECT_FLOAT_EQ(v->mat.grid[3][0], 3) << "starts from the parent's matrix";
  EXPECT_FLOAT_EQ(v->cull_radius, -1.7320508f);
  EXPECT_EQ(v->no_materials, 0);
  ASSERT_EQ(v->CountSurfaces(), 3);

  // Slice j = -1 (p = -0.5, t = 0.25) is quad 1, vertices 4 to 7; stored coordinates.
  const StoredVertex want[3][4] = {
      {{-0.5f, -1, 1, 0.25f, 0, 0}, {-0.5f, 1, 1, 0.25f, 1, 0}, {-0.5f, 1, -1, 0.25f, 1, 1}, {-0.5f, -1, -1, 0.25f, 0, 1}},
      {{-1, -0.5f, 1, 0, 0.25f, 0}, {1, -0.5f, 1, 1, 0.25f, 0}, {1, -0.5f, -1, 1, 0.25f, 1}, {-1, -0.5f, -1, 0, 0.25f, 1}},
      {{-1, -1, 0.5f, 0, 0, 0.25f}, {1, -1, 0.5f, 1, 0, 0.25f}, {1, 1, 0.5f, 1, 1, 0.25f}, {-1, 1, 0.5f, 0, 1, 0.25f}},
  };
  const float p[5] = {-1, -0.5f, 0, 0.5f, 1}, t[5] = {0, 0.25f, 0.5f, 0.75f, 1};
  for (int s = 0; s < 3; ++s) {
    const Surface& surf = *v->GetSurface(s + 1);
    EXPECT_EQ(surf.no_verts, 20);
    EXPECT_EQ(surf.no_tris, 5) << "the full-detail quads";
    ASSERT_EQ(surf.vert_tex_coords1.size(), 60u) << "three texture coordinates a vertex";
    for (int k = 0; k < 4; ++k) expect_vertex(stored(surf, 4 + k), want[s][k], "slice -1");
    // The slice positions and coordinates along the stack's axis, every slice.
    for (int j = 0; j < 5; ++j) {
      const StoredVertex a = stored(surf, 4 * j);
      const float pos[3] = {a.x, a.y, -a.z}, tex[3] = {a.u, a.v, a.w};
      EXPECT_FLOAT_EQ(pos[s], p[j]) << "stack " << s << " slice " << j;
      EXPECT_FLOAT_EQ(tex[s], t[j]) << "stack " << s << " slice " << j;
    }
    for (int vid = 0; vid < 20; ++vid) {
      EXPECT_FLOAT_EQ(surf.vert_norm[vid * 3 + 2], -1);
      EXPECT_FLOAT_EQ(surf.vert_col[vid * 4 + 3], 1);
    }
    // Full detail, then level 1 (quads 0, 2, 4), then level 2 (quads 0, 4).
    std::vector<std::uint16_t> indices;
    for (int q : {0, 1, 2, 3, 4, 0, 2, 4, 0, 4})
      for (int c = 0; c < 4; ++c) indices.push_back(static_cast<std::uint16_t>(q * 4 + c));
    EXPECT_EQ(surf.tris, indices) << "stack " << s;
    EXPECT_EQ(v->lod_start[s][0], 0);
    EXPECT_EQ(v->lod_start[s][1], 20);
    EXPECT_EQ(v->lod_start[s][2], 32);
    for (int l = 3; l < VoxelSprite::kMaxLevels; ++l) EXPECT_EQ(v->lod_start[s][l], 0);
    EXPECT_EQ(v->lod_count[s], 3);
  }

  // Fixed bounds, never recomputed from the vertices.
  EXPECT_FLOAT_EQ(v->MeshWidth(), 2);
  EXPECT_FLOAT_EQ(v->MeshDepth(), 2);
  parent->FreeEntity();
}

TEST(VoxelSprite, LevelsStopAtTheFirstStepBeyondTheSliceCount) {
  struct Case {
    int n;
    std::vector<int> starts;  // levels 1 on
  };
  // Every v-th of the 2n + 1 quads, for v = 2, 4, ... up to the first v above n.
  const Case cases[] = {
      {1, {12}},                   // 3 quads; v = 2: quads 0, 2
      {3, {28, 44}},               // 7 quads; v = 2: 0, 2, 4, 6; v = 4: 0, 4
      {4, {36, 56, 68}},           // 9 quads; v = 2: 5 quads; v = 4: 3; v = 8: 2
  };
  for (const Case& c : cases) {
    VoxelSprite* v = VoxelSprite::CreateVoxelSprite(c.n, nullptr);
    EXPECT_EQ(v->lod_count[2], static_cast<int>(c.starts.size()) + 1) << c.n;
    for (std::size_t l = 0; l < c.starts.size(); ++l) EXPECT_EQ(v->lod_start[2][l + 1], c.starts[l]) << c.n;
    v->FreeEntity();
  }
}

TEST(VoxelSprite, RefusedSliceCountsGiveEmptyStacks) {
  for (int n : {-1, 0, VoxelSprite::kMaxSlices + 1}) {
    VoxelSprite* v = VoxelSprite::CreateVoxelSprite(n, nullptr);
    ASSERT_EQ(v->CountSurfaces(), 3) << n;
    for (int s = 1; s <= 3; ++s) {
      EXPECT_EQ(v->GetSurface(s)->no_verts, 0) << n;
      EXPECT_TRUE(v->GetSurface(s)->tris.empty()) << n;
    }
    const std::vector<float> m = view(0, 0, 1, -5);
    EXPECT_EQ(v->PlanDraw(m.data(), 1000).count, 0) << n;
    v->FreeEntity();
  }
  // The largest count still fits 16-bit indices: 4 (2n + 1) vertices.
  VoxelSprite* big = VoxelSprite::CreateVoxelSprite(VoxelSprite::kMaxSlices, nullptr);
  const Surface& s = *big->GetSurface(3);
  EXPECT_EQ(s.no_verts, 65532);
  EXPECT_EQ(*std::max_element(s.tris.begin(), s.tris.end()), 65531);
  big->FreeEntity();
}

TEST(VoxelSprite, PlanPicksTheStackFacingTheEyeAndTheLevelByDistance) {
  struct Case {
    float ax, ay, az, eye_z, range_far;
    int stack, level, first, count;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0, 0, 1, -5, 1000, 2, 0, 0, 20},            // straight down z, near: every slice
      {0.7f, 0.7f, 0.1f, -5, 1000, 0, 0, 0, 20},   // x and y tie: x
      {0.1f, 0.7f, 0.7f, -5, 1000, 1, 0, 0, 20},   // y and z tie: y
      {-0.9f, 0.1f, 0.3f, -5, 1000, 0, 0, 0, 20},  // the sign does not count
      {0, 0, 1, -99, 1600, 2, 0, 0, 20},           // nearer than a sixteenth of the far range
      {0, 0, 1, -100, 1600, 2, 1, 20, 12},         // at a sixteenth: level 1, all three of its quads
      {0, 0, 1, -200, 1600, 2, 2, 32, 8},          // level 2 keeps both end slices
      {0, 0, 1, -1e6f, 1600, 2, 2, 32, 8},         // beyond the levels built: the coarsest
      {0, 0, 1, 5, 1000, 2, 0, 0, 20},             // behind the eye
      {0, 0, 1, -5, 0, 2, 2, 32, 8},               // a far range of 0
      {0, 0, 1, 0, 0, 2, 0, 0, 20},                // 0 / 0
      {0, 0, 1, -inf, 1000, 2, 2, 32, 8},
  };
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, nullptr);
  for (const Case& c : cases) {
    const std::vector<float> m = view(c.ax, c.ay, c.az, c.eye_z);
    const VoxelSprite::DrawPlan plan = v->PlanDraw(m.data(), c.range_far);
    EXPECT_EQ(plan.stack, c.stack) << c.ax << " " << c.ay << " " << c.az;
    EXPECT_EQ(plan.level, c.level) << c.eye_z << " / " << c.range_far;
    EXPECT_EQ(plan.first, c.first) << c.eye_z << " / " << c.range_far;
    EXPECT_EQ(plan.count, c.count) << c.eye_z << " / " << c.range_far;
  }
  v->FreeEntity();
}

TEST(VoxelSprite, OnlyThreeDimensionalVolumesAreTakenUpToEight) {
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(1, nullptr);
  Texture* flat = Texture::NewTexture();
  Texture* volume = Texture::NewTexture();
  volume->is3D = 1;

  v->VoxelSpriteMaterial(nullptr);
  v->VoxelSpriteMaterial(flat);
  EXPECT_EQ(v->no_materials, 0) << "a null or 2D texture is refused";
  for (int i = 0; i < 9; ++i) v->VoxelSpriteMaterial(volume);
  EXPECT_EQ(v->no_materials, VoxelSprite::kMaxMaterials) << "a ninth has no slot";
  for (Texture* t : v->materials) EXPECT_EQ(t, volume);

  // A freed volume leaves every slot that named it.
  Texture* other = Texture::NewTexture();
  other->is3D = 1;
  v->no_materials = 0;
  v->VoxelSpriteMaterial(volume);
  v->VoxelSpriteMaterial(other);
  v->VoxelSpriteMaterial(volume);
  VoxelSprite::TextureFreed(volume);
  EXPECT_EQ(v->no_materials, 1);
  EXPECT_EQ(v->materials[0], other);
  for (int i = 1; i < VoxelSprite::kMaxMaterials; ++i) EXPECT_EQ(v->materials[i], nullptr);

  v->FreeEntity();
  delete flat;
  delete volume;
  delete other;
}

TEST(VoxelSprite, ACopyIsAPlainMesh) {
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, nullptr);
  Entity* copy = v->CopyEntity(nullptr);
  EXPECT_EQ(dynamic_cast<VoxelSprite*>(copy), nullptr);
  ASSERT_NE(dynamic_cast<Mesh*>(copy), nullptr);
  EXPECT_EQ(dynamic_cast<Mesh*>(copy)->CountSurfaces(), 3);
  v->FreeEntity();
  copy->FreeEntity();
}

}  // namespace
