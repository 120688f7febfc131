// Mesh copies, repeats and collapses: what each shares or copies, baking of vertex animation, and
// freeing copies, copies of copies, repeats and repeats of repeats in every order (the sanitizers
// catch any use after free or double free).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "engine/core/motion/bone.h"
#include "engine/core/material/brush.h"
#include "engine/core/collision/coltree.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/collision/pick.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/mesh/surface.h"

namespace {

bool contains(const std::vector<Entity*>& list, const Entity* e) {
  return std::find(list.begin(), list.end(), e) != list.end();
}

// The cube's geometry, to compare surfaces against after frees.
struct CubeData {
  std::vector<float> coords;
  std::vector<std::uint16_t> tris;
};
CubeData cube_data() {
  Mesh* c = Mesh::CreateCube(nullptr);
  const Surface& s = *c->GetSurface(1);
  CubeData d{std::vector<float>(s.vert_coords.begin(), s.vert_coords.begin() + 72),
             std::vector<std::uint16_t>(s.tris.begin(), s.tris.begin() + 36)};
  c->FreeEntity();
  return d;
}

// The surface still holds the cube's vertices and triangles.
void expect_cube(const Surface& s, const CubeData& d) {
  ASSERT_EQ(s.no_verts, 24);
  ASSERT_EQ(s.no_tris, 12);
  ASSERT_TRUE(std::equal(d.coords.begin(), d.coords.end(), s.vert_coords.begin()));
  ASSERT_TRUE(std::equal(d.tris.begin(), d.tris.end(), s.tris.begin()));
}

TEST(MeshCopy, CopyEntitySharesSurfacesAndCopiesTheRest) {
  Pivot* holder = Pivot::CreatePivot(nullptr);
  Mesh* src = Mesh::CreateCube(nullptr);
  src->NameEntity("crate");
  src->order = 3;
  src->PositionEntity(1, 2, 3, 0);
  src->brush.red = 0.5f;
  src->brush.gl_blend_src = 1;
  src->anim_speed = 2;
  src->anim_update = 1;
  Entity::animate_list.push_back(src);
  src->EntityType(7, 0);
  src->EntityPickMode(2, 1);
  Mesh* child = Mesh::CreateSphere(4, src);
  src->CreateBone(src);
  src->GetBounds();
  src->reset_bounds = 0;

  auto* copy = dynamic_cast<Mesh*>(src->CopyEntity(holder));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent, holder);
  EXPECT_EQ(copy->name, "crate");
  EXPECT_EQ(copy->order, 3);
  EXPECT_FLOAT_EQ(copy->EntityZ(1), 3);
  EXPECT_FLOAT_EQ(copy->brush.red, 0.5f);
  EXPECT_EQ(copy->brush.gl_blend_src, 1);
  EXPECT_FLOAT_EQ(copy->anim_speed, 2);
  EXPECT_TRUE(contains(Entity::animate_list, copy));
  EXPECT_TRUE(contains(Global::collision_lists[7], copy));
  EXPECT_TRUE(contains(Pick::pick_list, copy));
  EXPECT_TRUE(contains(Entity::entity_list, copy));
  EXPECT_FLOAT_EQ(copy->max_x, 1);
  EXPECT_EQ(copy->reset_bounds, 0);
  EXPECT_EQ(copy->col_tree, nullptr);

  // The surfaces are the source's own: painting the copy's paints the source's.
  EXPECT_EQ(copy->surf_list, src->surf_list);
  EXPECT_EQ(copy->CountSurfaces(), 1);
  EXPECT_EQ(copy->shared_surf, 1);
  EXPECT_EQ(src->shared_surf, 2);
  Brush blue;
  blue.blue = 0.25f;
  copy->GetSurface(1)->PaintSurface(&blue);
  EXPECT_FLOAT_EQ(src->GetSurface(1)->brush->blue, 0.25f);

  // Animated surfaces are the copy's own duplicates.
  ASSERT_EQ(copy->anim_surf_list.size(), 1u);
  EXPECT_NE(copy->anim_surf_list[0], src->anim_surf_list[0]);
  EXPECT_EQ(copy->anim_surf_list[0]->vert_coords, src->anim_surf_list[0]->vert_coords);
  EXPECT_EQ(copy->anim_surf_list[0]->vert_weight1.size(), src->anim_surf_list[0]->vert_weight1.size());
  EXPECT_EQ(copy->shared_anim_surf, 0);

  // The child mesh is copied too, sharing its own surfaces; the bone is copied and the copy's
  // bone vector names the copied bone, not the source's.
  ASSERT_EQ(copy->CountChildren(), 2);
  auto* child_copy = dynamic_cast<Mesh*>(copy->GetChild(1));
  ASSERT_NE(child_copy, nullptr);
  EXPECT_EQ(child_copy->surf_list, child->surf_list);
  ASSERT_EQ(copy->bones.size(), 1u);
  EXPECT_EQ(copy->bones[0], copy->GetChild(2));
  EXPECT_NE(copy->bones[0], src->bones[0]);

  // A copy of the copy keeps the copy a borrower.
  auto* second = dynamic_cast<Mesh*>(copy->CopyEntity(nullptr));
  EXPECT_EQ(copy->shared_surf, 1);
  EXPECT_EQ(second->shared_surf, 1);
  second->FreeEntity();
  src->FreeEntity();
  holder->FreeEntity();
}

TEST(MeshCopy, CopyMeshCopiesEverySurfaceWithItsOwnBrush) {
  const CubeData cube = cube_data();
  Mesh* src = Mesh::CreateCube(nullptr);
  Brush red;
  red.red = 0.75f;
  Surface* second = src->CreateSurface(&red);
  second->AddVertex(1, 2, 3, 0.5f, 0.25f, 0);
  second->AddVertex(4, 5, 6, 0, 0, 0);
  second->AddVertex(7, 8, 9, 0, 0, 0);
  second->AddTriangle(0, 1, 2);
  second->vert_bone1_no = {1, 2, 3};
  Mesh* kid = Mesh::CreateQuad(src);

  const size_t brushes = Brush::brush_list.size();
  Mesh* copy = Mesh::CopyMesh(src, nullptr);
  EXPECT_EQ(Brush::brush_list.size(), brushes);
  ASSERT_EQ(copy->CountSurfaces(), 2);
  EXPECT_EQ(copy->shared_surf, 0);
  for (int i = 1; i <= 2; ++i) {
    const Surface& a = *src->GetSurface(i);
    const Surface& b = *copy->GetSurface(i);
    EXPECT_NE(&a, &b);
    EXPECT_NE(a.brush, b.brush);
    EXPECT_EQ(Brush::CompareBrushes(a.brush, b.brush), 1);
    EXPECT_EQ(a.vert_coords, b.vert_coords);
    EXPECT_EQ(a.vert_norm, b.vert_norm);
    EXPECT_EQ(a.vert_tex_coords0, b.vert_tex_coords0);
    EXPECT_EQ(a.vert_col, b.vert_col);
    EXPECT_EQ(a.tris, b.tris);
    EXPECT_EQ(b.reset_vbo, Surface::kAll);
  }
  EXPECT_TRUE(copy->GetSurface(2)->vert_bone1_no.empty());
  ASSERT_EQ(copy->CountChildren(), 1);
  auto* kid_copy = dynamic_cast<Mesh*>(copy->GetChild(1));
  ASSERT_NE(kid_copy, nullptr);
  EXPECT_NE(kid_copy->GetSurface(1), kid->GetSurface(1));  // children are copied deeply too
  EXPECT_EQ(kid_copy->shared_surf, 0);

  src->FreeEntity();
  expect_cube(*copy->GetSurface(1), cube);
  EXPECT_FLOAT_EQ(copy->GetSurface(2)->VertexZ(2), 9);
  EXPECT_FLOAT_EQ(copy->GetSurface(2)->brush->red, 0.75f);
  EXPECT_EQ(kid_copy->GetSurface(1)->no_verts, 4);
  copy->FreeEntity();
}

TEST(MeshRepeat, ARepeatBorrowsTheSurfacesAndSkipsTheNumberedOperations) {
  const CubeData cube = cube_data();
  Pivot* holder = Pivot::CreatePivot(nullptr);
  Mesh* src = Mesh::CreateCube(nullptr);
  src->PositionEntity(5, 0, 0, 0);
  src->NameEntity("box");
  src->EntityType(3, 0);
  src->EntityPickMode(1, 0);
  src->anim_mode = 1;  // animation on, but nothing to animate
  Mesh* r = src->RepeatMesh(holder);
  EXPECT_EQ(r->parent, holder);
  EXPECT_EQ(r->name, "box");
  EXPECT_FLOAT_EQ(r->EntityX(1), 0);  // placement keeps the defaults of a new mesh
  EXPECT_TRUE(contains(Global::collision_lists[3], r));
  EXPECT_TRUE(contains(Pick::pick_list, r));
  EXPECT_EQ(r->CountSurfaces(), -1);
  EXPECT_EQ(r->GetSurface(1), src->GetSurface(1));
  EXPECT_EQ(r->shared_surf, 1);
  EXPECT_EQ(src->shared_surf, 2);
  EXPECT_EQ(r->anim_render, 0);  // no animated surfaces to draw positions from

  r->ScaleMesh(3, 3, 3);  // walks surfaces by number: none on a repeat
  r->FlipMesh();
  expect_cube(*src->GetSurface(1), cube);

  Mesh* rr = r->RepeatMesh(nullptr);
  EXPECT_EQ(rr->GetSurface(1), src->GetSurface(1));
  EXPECT_EQ(r->shared_surf, 1);
  src->FreeEntity();
  expect_cube(*r->GetSurface(1), cube);
  expect_cube(*rr->GetSurface(1), cube);
  holder->FreeEntity();
  expect_cube(*rr->GetSurface(1), cube);
  rr->FreeEntity();
}

TEST(MeshRepeat, VertexAnimationIsBakedIntoFramesOnBothMeshes) {
  Mesh* src = Mesh::CreateCylinder(5, 1, nullptr);
  src->CreateBone(src);  // two animated surfaces, anim 1
  src->anim_seqs_first[0] = 0;
  src->anim_seqs_last[0] = 9;
  src->anim_mode = 1;
  ASSERT_EQ(src->anim_surf_list.size(), 2u);
  const VertexArray first = src->anim_surf_list[0]->vert_coords;
  const VertexArray second = src->anim_surf_list[1]->vert_coords;

  Mesh* r = src->RepeatMesh(nullptr);
  EXPECT_EQ(src->anim, 64);
  EXPECT_EQ(r->anim, 64);
  ASSERT_EQ(src->anim_surf_list.size(), 20u);
  EXPECT_EQ(r->anim_surf_list, src->anim_surf_list);
  EXPECT_EQ(r->shared_anim_surf, 1);
  EXPECT_EQ(src->shared_anim_surf, 2);
  EXPECT_EQ(r->anim_render, 1);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(src->anim_surf_list[i]->vert_coords, i % 2 ? second : first) << i;

  // A repeat of a baked mesh borrows the frames without baking again.
  Mesh* again = src->RepeatMesh(nullptr);
  EXPECT_EQ(again->anim_surf_list, src->anim_surf_list);
  EXPECT_EQ(again->anim, 64);
  src->FreeEntity();
  EXPECT_EQ(r->anim_surf_list[19]->vert_coords, second);
  r->FreeEntity();
  EXPECT_EQ(again->anim_surf_list[0]->vert_coords, first);
  again->FreeEntity();
}

TEST(MeshRepeat, TheCollisionTreeOutlivesWhicheverMeshGoesFirst) {
  Mesh* src = Mesh::CreateCube(nullptr);
  auto* tree = new ColTree;
  tree->vertices = {1, 2, 3};
  src->col_tree = tree;
  src->reset_col_tree = 0;
  Mesh* r = src->RepeatMesh(nullptr);
  Mesh* rr = r->RepeatMesh(nullptr);
  EXPECT_EQ(r->col_tree, tree);
  EXPECT_EQ(rr->col_tree, tree);

  // Changing the repeat and checking its tree neither frees nor replaces the source's.
  r->ScaleMesh(2, 2, 2);
  r->TreeCheck();
  EXPECT_EQ(r->col_tree, tree);
  EXPECT_EQ(src->col_tree, tree);

  src->FreeEntity();
  ASSERT_EQ(r->col_tree, tree);
  EXPECT_EQ(r->col_tree->vertices.size(), 3u);  // still alive after its owner was freed
  r->TreeCheck();
  EXPECT_EQ(r->col_tree, tree);
  r->FreeEntity();
  EXPECT_EQ(rr->col_tree->vertices[2], 3);
  rr->FreeEntity();  // the last holder frees it (leak-checked under the sanitizers)

  // The source rebuilding its tree leaves the repeat's valid until the repeat follows.
  Mesh* p = Mesh::CreateCube(nullptr);
  auto* old_tree = new ColTree;
  old_tree->vertices = {4};
  p->col_tree = old_tree;
  p->reset_col_tree = 0;
  Mesh* q = p->RepeatMesh(nullptr);
  p->ScaleMesh(2, 2, 2);
  p->TreeCheck();
  EXPECT_NE(p->col_tree, old_tree);
  EXPECT_EQ(q->col_tree->vertices[0], 4);
  q->TreeCheck();
  EXPECT_EQ(q->col_tree, p->col_tree);
  q->FreeEntity();
  p->FreeEntity();
}

// Five meshes over one cube's surfaces: the source, a copy, a copy of the copy, a repeat and a
// repeat of the repeat; freed in each of the 120 orders, every mesh left keeps its geometry.
TEST(MeshSharing, FreeingInEveryOrderLeavesTheOthersWhole) {
  const CubeData cube = cube_data();
  std::array<int, 5> order;
  std::iota(order.begin(), order.end(), 0);
  int runs = 0;
  do {
    const size_t entities = Entity::entity_list.size();
    Mesh* src = Mesh::CreateCube(nullptr);
    src->CreateBone(src);  // animated surfaces: duplicated by copies, baked and shared by repeats
    auto* copy = dynamic_cast<Mesh*>(src->CopyEntity(nullptr));
    auto* copy2 = dynamic_cast<Mesh*>(copy->CopyEntity(nullptr));
    Mesh* rep = src->RepeatMesh(nullptr);
    Mesh* rep2 = rep->RepeatMesh(nullptr);
    std::array<Mesh*, 5> meshes = {src, copy, copy2, rep, rep2};
    for (size_t step = 0; step < order.size(); ++step) {
      meshes[size_t(order[step])]->FreeEntity();
      meshes[size_t(order[step])] = nullptr;
      for (Mesh* m : meshes) {
        if (!m) continue;
        ASSERT_EQ(m->surf_list.size(), 1u);
        expect_cube(*m->surf_list[0], cube);
        for (const Surface* frame : m->anim_surf_list) {
          ASSERT_EQ(frame->no_verts, 24);
          ASSERT_TRUE(std::equal(cube.coords.begin(), cube.coords.end(), frame->vert_coords.begin()));
        }
      }
    }
    ASSERT_EQ(Entity::entity_list.size(), entities);
    ++runs;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(runs, 120);
}

TEST(MeshCollapse, MergesEveryMeshBelowInWorldSpaceAndLeavesTheSourcesAlone) {
  Mesh* top = Mesh::CreateQuad(nullptr);
  top->PositionEntity(10, 0, 0, 0);
  Pivot* group = Pivot::CreatePivot(top);
  group->ScaleEntity(2, 2, 2, 0);
  Mesh* inner = Mesh::CreateQuad(group);
  inner->PositionEntity(0, 0, 1, 0);
  Brush red;
  red.red = 0.5f;
  inner->GetSurface(1)->PaintSurface(&red);
  Mesh* same_brush = Mesh::CreateQuad(inner);
  Mesh* repeat = top->RepeatMesh(group);  // a repeat adds nothing of its own
  const VertexArray before = inner->GetSurface(1)->vert_coords;

  Mesh* target = top->CollapseToNewMesh(nullptr);
  EXPECT_EQ(target->class_name, "");
  EXPECT_FALSE(contains(Entity::entity_list, target));
  ASSERT_EQ(target->CountSurfaces(), 2);  // white (top and same_brush), red (inner)
  const Surface& white = *target->GetSurface(1);
  const Surface& reddish = *target->GetSurface(2);
  ASSERT_EQ(white.CountVertices(), 8);
  ASSERT_EQ(reddish.CountVertices(), 4);
  // Quad vertex 2 is (1, 1, 0). top: (11, 1, 0); inner: 10 + 2 x (1, 1, 1) = (12, 2, 2);
  // same_brush, under inner at the origin of inner: the same point as inner's.
  EXPECT_FLOAT_EQ(white.VertexX(2), 11);
  EXPECT_FLOAT_EQ(reddish.VertexX(2), 12);
  EXPECT_FLOAT_EQ(reddish.VertexY(2), 2);
  EXPECT_FLOAT_EQ(reddish.VertexZ(2), 2);
  EXPECT_FLOAT_EQ(white.VertexX(6), 12);
  EXPECT_FLOAT_EQ(white.VertexZ(6), 2);
  EXPECT_EQ(inner->GetSurface(1)->vert_coords, before);

  // Into a given target, through CollapseChildren: the root itself is not added.
  Mesh* given = Mesh::CreateMesh(nullptr);
  EXPECT_EQ(Mesh::CollapseChildren(nullptr, top, given), given);
  ASSERT_EQ(given->CountSurfaces(), 2);
  EXPECT_EQ(given->GetSurface(1)->CountVertices(), 4);
  given->FreeEntity();
  target->FreeEntity();
  (void)repeat;
  (void)same_brush;
  top->FreeEntity();
}

}  // namespace
