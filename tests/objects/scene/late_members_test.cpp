// A copy's bones get their matrix and brush handles when a program first reads them: a bone reached
// by any road reads and writes its core bone through them as a bone whose handles were read at
// once does, and a freed copy takes the handles made late out of every map.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/material/brush.h"
#include "engine/core/motion/bone.h"
#include "engine/core/scene/maths.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/scene/pivot.h"
#include "tests/objects/objects_fixture.h"

namespace {

using objtest::MirrorsMatch;
using R = HandleRegistry;

class LateMembers : public objtest::ObjectsTest {};

// The core parts a bone's member handles stand for.
struct Parts {
  std::vector<const void*> matrices;
  const void* brush = nullptr;
};
Parts parts_of(Entity* e) {
  auto* bone = static_cast<Bone*>(e);
  Parts p;
  p.matrices = {EntityFieldMatrixPtr(e, kEntity_mat), EntityFieldMatrixPtr(e, kEntity_rotmat),
                BoneFieldMatrixPtr(bone, kBone_mat2), BoneFieldMatrixPtr(bone, kBone_inv_mat),
                BoneFieldMatrixPtr(bone, kBone_tform_mat)};
  p.brush = EntityFieldBrushPtr(e, kEntity_brush);
  return p;
}
bool none_mapped(const Parts& p) {
  for (const void* m : p.matrices)
    if (R::matptr_map.contains(m)) return false;
  return !R::brush_map.contains(p.brush);
}
std::vector<std::shared_ptr<TMatPtr>> matrices_of(const TBone& b) {
  return {b.mat, b.rotmat, b.mat2, b.inv_mat, b.tform_mat};
}

// Reads each member handle and writes through it; what the core bone then holds.
void read_and_write(TBone& b, const Parts& parts) {
  const auto matrices = matrices_of(b);
  for (std::size_t i = 0; i < matrices.size(); ++i) {
    ASSERT_TRUE(matrices[i]) << i;
    EXPECT_EQ(matrices[i]->instance, parts.matrices[i]) << i;
    EXPECT_EQ(TMatPtr::GetObject(static_cast<Matrix*>(const_cast<void*>(parts.matrices[i]))), matrices[i]) << i;
    EXPECT_EQ(TMatPtr::LookupOrCreate(static_cast<Matrix*>(const_cast<void*>(parts.matrices[i]))), matrices[i]);
  }
  ASSERT_TRUE(b.brush);
  EXPECT_EQ(b.brush->instance, parts.brush);
  EXPECT_EQ(b.brush->exists, 1);
  const std::shared_ptr<TBrush> brush = b.brush;
  EXPECT_EQ(TBrush::GetObject(static_cast<Brush*>(const_cast<void*>(parts.brush))), brush);
  // Writes through the handles land in the core bone.
  *b.brush->alpha = 0.25f;
  EXPECT_FLOAT_EQ(EntityFieldBrushPtr(b.instance, kEntity_brush)->alpha, 0.25f);
  b.mat->grid[13] = 7.0f;
  EXPECT_FLOAT_EQ(GetMatElement(std::static_pointer_cast<TEntity>(b.shared_from_this()), 3, 1), 7.0f);
  b.mat2->grid[0] = 3.0f;
  EXPECT_FLOAT_EQ(BoneFieldMatrixPtr(static_cast<Bone*>(b.instance), kBone_mat2)->grid[0][0], 3.0f);
}

// A mesh with a chain of two named bones, the lower one pickable.
MeshH boned_mesh() {
  MeshH mesh = CreateCube();
  auto upper = CreateBone(mesh, mesh);
  NameEntity(upper, "upper");
  auto lower = CreateBone(mesh, upper);
  NameEntity(lower, "lower");
  PositionEntity(lower, 0, 4, 0);
  EntityRadius(lower, 1);
  EntityPickMode(lower, 1);
  return mesh;
}

struct Road {
  const char* name;
  std::function<Ent(const MeshH& copy)> reach;  // the copy's lower bone
};

TEST_F(LateMembers, ABoneReachedLaterReadsAndWritesItsBoneAsOneReadAtOnce) {
  const std::vector<Road> roads = {
      {"FindChild", [](const MeshH& copy) { return FindChild(copy, "lower"); }},
      {"GetChild", [](const MeshH& copy) { return GetChild(GetChild(copy, 1), 1); }},
      {"the mesh's bone list",
       [](const MeshH& copy) { return copy->bones.size() == 2 ? Ent(copy->bones[1]) : nullptr; }},
      {"a pick",
       [](const MeshH& copy) {
         PositionEntity(copy, 20, 0, 0);
         // A copy's bone is not pickable until made so; making it so reads none of its members.
         EntityPickMode(FindChild(copy, "lower"), 1);
         return LinePick(20, 10, 0, 0, -20, 0);
       }},
  };
  const std::size_t matrices = R::matptr_map.size(), brushes = R::brush_map.size();
  MeshH source = boned_mesh();
  // The source's bone, its members read at once.
  auto eager = std::dynamic_pointer_cast<TBone>(FindChild(source, "lower"));
  ASSERT_TRUE(eager);
  read_and_write(*eager, parts_of(eager->instance));
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    auto copy = std::dynamic_pointer_cast<TMesh>(CopyEntity(source));
    ASSERT_TRUE(copy);
    const std::size_t matrices_with_copy = R::matptr_map.size(), brushes_with_copy = R::brush_map.size();
    auto bone = std::dynamic_pointer_cast<TBone>(road.reach(copy));
    ASSERT_TRUE(bone);
    EXPECT_NE(bone, eager);
    ASSERT_EQ(EntityName(bone), "lower");
    const Parts parts = parts_of(bone->instance);
    EXPECT_TRUE(none_mapped(parts)) << "nothing read the copy's bone members yet";
    read_and_write(*bone, parts);
    EXPECT_EQ(R::matptr_map.size(), matrices_with_copy + 5);
    EXPECT_EQ(R::brush_map.size(), brushes_with_copy + 1);
    // The copy's bone is posed on its own: the write went to it, not to the source's.
    *bone->brush->alpha = 0.75f;
    EXPECT_FLOAT_EQ(*eager->brush->alpha, 0.25f);
    EXPECT_TRUE(MirrorsMatch());

    const auto kept_matrices = matrices_of(*bone);
    const std::shared_ptr<TBrush> kept_brush = bone->brush;
    FreeEntity(copy);
    EXPECT_TRUE(none_mapped(parts)) << "the freed copy's late handles left the maps";
    for (const auto& m : kept_matrices) {
      EXPECT_EQ(m->instance, nullptr);
      EXPECT_EQ(m->grid, nullptr);
    }
    EXPECT_EQ(kept_brush->exists, 0);
    EXPECT_EQ(kept_brush->instance, nullptr);
    EXPECT_FALSE(bone->mat) << "a freed bone's members reach nothing";
    EXPECT_FALSE(bone->brush);
    EXPECT_TRUE(MirrorsMatch());
  }
  FreeEntity(source);
  EXPECT_EQ(R::matptr_map.size(), matrices);
  EXPECT_EQ(R::brush_map.size(), brushes);
}

// A copy of a boned mesh makes no matrix or brush handle for its bones until they are read.
TEST_F(LateMembers, ACopyMakesNoMemberHandlesForItsBones) {
  MeshH source = boned_mesh();
  const std::size_t matrices = R::matptr_map.size(), brushes = R::brush_map.size();
  Ent copy = CopyEntity(source);
  ASSERT_TRUE(copy);
  EXPECT_EQ(R::matptr_map.size(), matrices + 1) << "the copy's mesh matrix only";
  EXPECT_EQ(R::brush_map.size(), brushes + 1) << "the copy's surface's brush only";
  FreeEntity(copy);
  FreeEntity(source);
}

// A member taken into a variable holds the handle as a shared pointer would, and one assigned over
// it holds the other's, each still the map's handle of its own entity's matrix.
TEST_F(LateMembers, AMemberTakenAndAssignedHoldsTheHandleItWasGiven) {
  auto a = CreatePivot();
  auto b = CreatePivot();
  auto m = a->mat;
  EXPECT_EQ(m.get(), a->mat.get());
  m = b->mat;
  ASSERT_TRUE(m);
  EXPECT_EQ(m.get(), b->mat.get());
  EXPECT_NE(m.get(), a->mat.get());
  EXPECT_EQ(m->instance, b->mat->instance);
  std::shared_ptr<TMatPtr> kept = m;
  FreeEntity(b);
  EXPECT_EQ(kept->instance, nullptr) << "b's matrix handle reaches nothing once b is freed";
  EXPECT_TRUE(a->mat && a->mat->instance) << "a's own stays";
  FreeEntity(a);
}

}  // namespace
