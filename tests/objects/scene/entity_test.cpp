// Entity handles: pitch as the program sees it, freeing subtrees, re-parenting, the pickable and
// animated mirrors, names, matrix cells, parents, and mirrors that follow their registries through
// creations, copies, re-parenting and frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/collision/pick.h"
#include "tests/objects/objects_fixture.h"

namespace {

using objtest::MirrorsMatch;
using R = HandleRegistry;

// Adds nothing to its base; the name groups the tests of handles. Some tests check the size of a
// whole static list, such as pick_list holding one entry, so they rely on no other pickable or
// animated entity being around. The tests that create entities free them at their end or clear the
// world.
class EntityHandle : public objtest::ObjectsTest {};

// Angles in degrees as the program passes them, before the sign of the pitch is turned for the
// core.
struct PitchCase {
  float pitch, yaw, roll;
};
// A pitch alone, a negative pitch mixed with yaw and roll, and no pitch at all, where yaw and roll
// must come back without a pitch creeping in.
const PitchCase kPitches[] = {{30, 0, 0}, {-45, 20, 10}, {0, -90, 33}};

// EntityPitch_ reads the core and EntityPitch the program's side: a pitch of 30 set by the program
// is -30 in the core and 30 again when read back. Yaw and roll keep their sign on both sides.
TEST_F(EntityHandle, PitchCrossesNegatedYawAndRollDoNot) {
  for (const auto& c : kPitches) {
    auto p = CreatePivot();
    RotateEntity(p, c.pitch, c.yaw, c.roll);
    EXPECT_NEAR(EntityPitch_(p->instance, 0), -c.pitch, 1e-3) << c.pitch;
    EXPECT_NEAR(EntityPitch(p), c.pitch, 1e-3) << c.pitch;
    // Two readings of the same rotation, so the tolerance is tighter than where an angle is
    // compared with the one put in.
    EXPECT_NEAR(EntityYaw(p), EntityYaw_(p->instance, 0), 1e-5);
    EXPECT_NEAR(EntityYaw(p), c.yaw, 1e-3);
    EXPECT_NEAR(EntityRoll(p), c.roll, 1e-3);
    // TurnEntity adds to the rotation already there, so it is zeroed first; the turn alone must
    // then give the pitch.
    RotateEntity(p, 0, 0, 0);
    TurnEntity(p, c.pitch, 0, 0);
    EXPECT_NEAR(EntityPitch(p), c.pitch, 1e-3) << "turn";
    FreeEntity(p);
  }
  auto a = CreatePivot();
  auto b = CreatePivot();
  // As far above a as in front of it, so the pitch between them is well away from zero. With a
  // zero angle the check of the opposite sign would hold even if nothing were negated, which is
  // why the test also asks for a nonzero value.
  PositionEntity(b, 0, 10, 10);
  EXPECT_NEAR(DeltaPitch(a, b), -DeltaPitch_(a->instance, b->instance), 1e-5);
  EXPECT_NE(DeltaPitch(a, b), 0.0f);
  EXPECT_NEAR(DeltaYaw(a, b), DeltaYaw_(a->instance, b->instance), 1e-5);
  FreeEntity(a);
  FreeEntity(b);
}

// Through the program's commands too: scale 2 along x and a yaw of 30 lean the normal (1, 1, 0)
// towards y, and the program reads it from TFormedX, Y and Z.
TEST_F(EntityHandle, TFormNormalStaysAtRightAnglesUnderAnUnevenScale) {
  // A normal is divided by the scale, not multiplied: (1, 1, 0) becomes (0.5, 1, 0), the yaw of 30
  // makes it (0.433, 1, 0.25), and dividing by its length 1.118 gives (0.3873, 0.8944, 0.2236). On
  // the way back the yaw is undone, x is doubled to 0.8944, equal to y, and the unit length leaves
  // 0.7071 in both.
  auto p = CreatePivot();
  ScaleEntity(p, 2, 1, 1);
  RotateEntity(p, 0, 30, 0);
  TFormNormal(1, 1, 0, p, nullptr);
  EXPECT_NEAR(TFormedX(), 0.3873f, 1e-4);
  EXPECT_NEAR(TFormedY(), 0.8944f, 1e-4);
  EXPECT_NEAR(TFormedZ(), 0.2236f, 1e-4);
  TFormNormal(0.3873f, 0.8944f, 0.2236f, nullptr, p);  // and back
  EXPECT_NEAR(TFormedX(), 0.7071f, 1e-4);
  EXPECT_NEAR(TFormedY(), 0.7071f, 1e-4);
  EXPECT_NEAR(TFormedZ(), 0, 1e-4);
  FreeEntity(p);
}

// Every bound member of a new handle is the core field the field accessor of its number gives,
// for handles of every kind made one after another (the places of the fields are learned once,
// from whichever entity was bound first), and for a mesh its mesh members too.
TEST_F(EntityHandle, BoundMembersAreTheAccessorsFields) {
  // Each pair joins a pointer-to-member of the handle with the number the core's accessor knows
  // the field by. The members are themselves pointers, so the checks below compare addresses:
  // equal values in two separate places would not pass.
  const std::pair<float* TEntity::*, int> floats[] = {
      {&TEntity::px, 6},           {&TEntity::py, 7},           {&TEntity::pz, 8},         {&TEntity::sx, 9},
      {&TEntity::sy, 10},          {&TEntity::sz, 11},          {&TEntity::rx, 12},        {&TEntity::ry, 13},
      {&TEntity::rz, 14},          {&TEntity::qw, 15},          {&TEntity::qx, 16},        {&TEntity::qy, 17},
      {&TEntity::qz, 18},          {&TEntity::alpha_order, 21}, {&TEntity::cull_radius, 23}, {&TEntity::anim_time, 30},
      {&TEntity::anim_speed, 31},  {&TEntity::radius_x, 41},    {&TEntity::radius_y, 42},  {&TEntity::box_x, 43},
      {&TEntity::box_y, 44},       {&TEntity::box_z, 45},       {&TEntity::box_w, 46},     {&TEntity::box_h, 47},
      {&TEntity::box_d, 48},
  };
  const std::pair<int* TEntity::*, int> ints[] = {
      {&TEntity::order, 20},          {&TEntity::hide, 22},           {&TEntity::anim, 27},
      {&TEntity::anim_render, 28},    {&TEntity::anim_mode, 29},      {&TEntity::anim_seq, 32},
      {&TEntity::anim_trans, 33},     {&TEntity::anim_dir, 34},       {&TEntity::no_seqs, 37},
      {&TEntity::anim_update, 38},    {&TEntity::anim_list, 39},      {&TEntity::collision_type, 40},
      {&TEntity::no_collisions, 49},  {&TEntity::pick_mode, 69},      {&TEntity::obscurer, 70},
  };
  // Mesh fields have a numbering of their own: 9 is sx to the entity accessor and min_x to the
  // mesh accessor, so these tables must go with the MeshField calls.
  const std::pair<int* TMesh::*, int> mesh_ints[] = {
      {&TMesh::no_surfs, 1},     {&TMesh::reset_col_tree, 7},    {&TMesh::reset_bounds, 8},
      {&TMesh::shared_surf, 15}, {&TMesh::shared_anim_surf, 16},
  };
  const std::pair<float* TMesh::*, int> mesh_floats[] = {
      {&TMesh::min_x, 9}, {&TMesh::min_y, 10}, {&TMesh::min_z, 11}, {&TMesh::max_x, 12}, {&TMesh::max_y, 13}, {&TMesh::max_z, 14},
  };
  auto first = CreatePivot();
  const std::pair<const char*, std::shared_ptr<TEntity>> made[] = {
      {"pivot", first},          {"child pivot", CreatePivot(first)}, {"cube", CreateCube()},
      {"camera", CreateCamera()}, {"light", CreateLight()},            {"sprite", CreateSprite()},
      {"mesh", CreateMesh(first)}, {"another pivot", CreatePivot()},
  };
  for (const auto& [what, h] : made) {
    ASSERT_TRUE(h) << what;
    Entity* e = h->instance;
    for (const auto& [member, id] : floats) {
      // Checked first because two null pointers would compare equal and hide a member that was not
      // bound.
      EXPECT_NE(h.get()->*member, nullptr) << what << " " << id;
      EXPECT_EQ(h.get()->*member, EntityFieldFloatPtr(e, id)) << what << " " << id;
    }
    for (const auto& [member, id] : ints) {
      EXPECT_NE(h.get()->*member, nullptr) << what << " " << id;
      EXPECT_EQ(h.get()->*member, EntityFieldIntPtr(e, id)) << what << " " << id;
    }
    EXPECT_TRUE(e->fields_shared) << what << ": the core knows its fields were handed out";
    // Only handles that are meshes by type have these members; the others skip the block.
    if (auto* m = dynamic_cast<TMesh*>(h.get())) {
      Mesh* core = m->mesh();
      for (const auto& [member, id] : mesh_ints) EXPECT_EQ(m->*member, MeshFieldIntPtr(core, id)) << what << " " << id;
      for (const auto& [member, id] : mesh_floats)
        EXPECT_EQ(m->*member, MeshFieldFloatPtr(core, id)) << what << " " << id;
    }
  }
  // Freeing the first pivot also frees the child pivot and the mesh made under it, so their
  // handles are already dead when the loop gets to them.
  for (const auto& [what, h] : made)
    if (h->exists) FreeEntity(h);
}

TEST_F(EntityHandle, FreeingAPivotTakesItsWholeSubtreeOutOfTheHandleSide) {
  // Taken before any pivot exists, so that equality at the end means every matrix handle added for
  // the three has gone again.
  const std::size_t matrices = R::matptr_map.size();
  auto p = CreatePivot();
  auto c1 = CreatePivot(p);
  auto c2 = CreatePivot(p);
  const int before = R::entity_list_id;
  // Copied out while the entities live; after the free they serve only as keys for GetObject, and
  // the test does not read through them.
  Entity* addresses[] = {p->instance, c1->instance, c2->instance};
  FreeEntity(p);
  EXPECT_EQ(R::entity_list_id, before - 3);
  for (Entity* a : addresses) EXPECT_EQ(TEntity::GetObject(a), nullptr);
  // The local shared pointers keep the three handle objects alive after the free, so their cleared
  // state can still be read.
  for (const auto& h : {p, c1, c2}) {
    EXPECT_EQ(h->exists, 0);
    EXPECT_FALSE(list_contains(R::entity_list, h.get()));
    EXPECT_EQ(h->mat, nullptr);
    EXPECT_EQ(h->brush, nullptr);
  }
  EXPECT_TRUE(p->child_list.empty());
  EXPECT_FALSE(list_contains(TGlobal3D::root_ent->child_list, p.get()));
  EXPECT_EQ(R::matptr_map.size(), matrices) << "the matrices' handles went with their entities";
}

// SetParent keeps the local position, so the global one changes: local x of 1 under a parent at 10
// is 11, at the top level it is 1, and back under the parent 11 again. At the top level the handle
// is in the root's child_list while its own parent member is null.
TEST_F(EntityHandle, SetParentNullMovesAChildToTheRootAndKeepsItsLocalPlace) {
  auto parent = CreatePivot();
  PositionEntity(parent, 10, 0, 0);
  auto child = CreatePivot(parent);
  PositionEntity(child, 1, 2, 3);
  child->SetParent(nullptr);
  EXPECT_FALSE(list_contains(parent->child_list, child.get()));
  EXPECT_TRUE(list_contains(TGlobal3D::root_ent->child_list, child.get()));
  EXPECT_EQ(child->parent, nullptr);
  EXPECT_FLOAT_EQ(EntityX(child, 1), 1) << "the world matrix follows the new parent at once";
  EXPECT_TRUE(MirrorsMatch());
  child->SetParent(parent);
  EXPECT_EQ(child->parent, parent);
  EXPECT_FLOAT_EQ(EntityX(child, 1), 11);
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(parent);
}

// Unlike SetParent above, EntityParent here keeps the global place: the child sits on a at x = 5
// and still reads 5 under b, which is at the origin. If a's child_list still held the child,
// freeing a would take it along.
TEST_F(EntityHandle, EntityParentKeepsTheMirrorsRightSoThatFreeingTheOldParentSparesTheChild) {
  auto a = CreatePivot();
  auto b = CreatePivot();
  PositionEntity(a, 5, 0, 0);
  auto child = CreatePivot(a);
  EntityParent(child, b);
  EXPECT_EQ(child->parent, b);
  EXPECT_FLOAT_EQ(EntityX(child, 1), 5) << "global place kept";
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(a);
  EXPECT_EQ(child->exists, 1);
  EXPECT_EQ(TEntity::GetObject(child->instance), child);
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(child);
  // The list and its cursor must fall together; a cursor left at 1 would no longer agree with the
  // empty list.
  EXPECT_TRUE(b->child_list.empty());
  EXPECT_EQ(b->child_list_id, 0);
  FreeEntity(b);
}

// The cursor pick_list_id has to equal the size of the core's pick registry after every change of
// mode, so asking for the same mode twice must add neither an entry nor a step.
TEST_F(EntityHandle, PickModeKeepsOnePickableHandleAndTheCursorAtTheRegistrySize) {
  auto p = CreatePivot();
  auto never = CreatePivot();
  EntityPickMode(p, 2, 0);
  EntityPickMode(p, 2, 0);
  EXPECT_EQ(std::count(R::pick_list.begin(), R::pick_list.end(), p), 1);
  EXPECT_EQ(R::pick_list_id, StaticListSize(kClassPick, 1));
  // Mode 0 on an entity that was not pickable has nothing to remove; it must leave p's entry and
  // the cursor of 1 alone.
  EntityPickMode(never, 0, 0);
  EXPECT_EQ(R::pick_list.size(), 1u);
  EXPECT_EQ(R::pick_list_id, 1);
  EntityPickMode(p, 0, 0);
  EXPECT_TRUE(R::pick_list.empty());
  EXPECT_EQ(R::pick_list_id, 0);
  FreeEntity(p);
  FreeEntity(never);
}

// The first Animate puts the pivot into the core's registry and the mirror; the second finds it
// there and must add to neither. Freeing it then brings the list and the cursor back to zero.
TEST_F(EntityHandle, AnimatingTwiceMirrorsTheEntityOnce) {
  auto p = CreatePivot();
  const int seq = AddAnimSeq(p, 10);
  Animate(p, 1, 1, seq);
  ASSERT_EQ(*p->anim_list, 1) << "the core took it into its animated registry";
  Animate(p, 1, 1, seq);
  EXPECT_EQ(std::count(R::animate_list.begin(), R::animate_list.end(), p), 1);
  EXPECT_EQ(R::animate_list_id, StaticListSize(kClassEntity, 26));
  FreeEntity(p);
  EXPECT_TRUE(R::animate_list.empty());
  EXPECT_EQ(R::animate_list_id, 0);
}

// A mesh's copy takes the source's animation flag but joins the animated registry only while the source
// is updating; animating the copy then adds nothing there, and nothing to the mirror.
TEST_F(EntityHandle, AnimatingACopyOfAStoppedAnimationKeepsTheAnimatedMirror) {
  auto p = CreateCube();
  const int seq = AddAnimSeq(p, 10);
  Animate(p, 1, 1, seq);
  // Setting the time by hand stops the updating, which gives the copy below the flag without a
  // place in the registry.
  SetAnimTime(p, 2, seq);
  auto copy = CopyEntity(p);
  // The case depends on this flag being copied. With it set, the core takes the copy for
  // registered already, so a mirror that added an entry on each Animate call would hold one the
  // registry lacks.
  ASSERT_EQ(*copy->anim_list, 1);
  Animate(copy, 1, 1, seq);
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(copy);
  FreeEntity(p);
}

// Among animated and pickable entities, freeing one that is neither, one that is animated and
// one that is pickable (each from the middle) leaves each mirror as its registry.
TEST_F(EntityHandle, FreeingAmongAnimatedAndPickableEntitiesKeepsTheirMirrors) {
  // The index modulo 3 picks the kind: 0, 3 and 6 are plain, 1, 4 and 7 animated, 2, 5 and 8
  // pickable.
  std::vector<std::shared_ptr<TPivot>> pivots;
  for (int i = 0; i < 9; ++i) {
    auto p = CreatePivot();
    if (i % 3 == 1) Animate(p, 1, 1, AddAnimSeq(p, 10));
    if (i % 3 == 2) EntityPickMode(p, 2, 0);
    pivots.push_back(p);
  }
  ASSERT_EQ(R::animate_list.size(), 3u);
  ASSERT_EQ(R::pick_list.size(), 3u);
  // One of each kind, with others of its kind before and after it. Freeing 3 must touch neither
  // list, 4 leaves 1 and 7 animated, and 5 leaves 2 and 8 pickable, hence the sizes of 2.
  for (int i : {3, 4, 5}) {
    SCOPED_TRACE(i);
    FreeEntity(pivots[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(MirrorsMatch());
  }
  EXPECT_EQ(R::animate_list.size(), 2u);
  EXPECT_EQ(R::pick_list.size(), 2u);
  EXPECT_EQ(R::animate_list_id, 2);
  EXPECT_EQ(R::pick_list_id, 2);
  for (int i : {0, 1, 2, 6, 7, 8}) FreeEntity(pivots[static_cast<std::size_t>(i)]);
  EXPECT_TRUE(MirrorsMatch());
  EXPECT_TRUE(R::animate_list.empty() && R::pick_list.empty());
}

TEST_F(EntityHandle, NamesAreReadAndSetThroughTheCore) {
  auto p = CreatePivot();
  // The pointer passed in tells SetString which field is meant. Since a long text can move the
  // characters, name() is asked for again before each later use instead of being kept.
  p->SetString(p->name(), "a name long enough to move the characters somewhere else");
  EXPECT_EQ(EntityName(p), "a name long enough to move the characters somewhere else");
  EXPECT_STREQ(p->name(), "a name long enough to move the characters somewhere else");
  EXPECT_EQ(p->GetString(p->name()), "a name long enough to move the characters somewhere else");
  EXPECT_EQ(p->GetString(p->class_name()), "Pivot");
  // A local array has an address that belongs to no field of the entity, so reading through it
  // gives an empty string and writing changes nothing.
  const char other[] = "not a field";
  EXPECT_EQ(p->GetString(other), "");
  p->SetString(other, "ignored");
  EXPECT_EQ(EntityClass(p), "Pivot");
  FreeEntity(p);
}

struct CellCase {
  int row, column;
  float expected;
};

// Row 3 holds the position. The z of 2 reads as -2 because the core's z axis points the other way,
// and the unrotated, unscaled pivot has 1 on the diagonal. Rows or columns of -1 and 4 give 0.
TEST_F(EntityHandle, MatrixCellsInRangeAndZeroOutside) {
  auto p = CreatePivot();
  PositionEntity(p, 7, -3, 2);
  const CellCase cells[] = {{3, 0, 7}, {3, 1, -3}, {3, 2, -2}, {0, 0, 1}, {3, 3, 1},
                            {4, 0, 0}, {-1, 2, 0}, {0, 4, 0},  {2, -1, 0}};
  for (const auto& c : cells)
    EXPECT_FLOAT_EQ(GetMatElement(p, c.row, c.column), c.expected) << c.row << "," << c.column;
  FreeEntity(p);
}

// Parents are listed from the nearest upwards, and the root pivot above top is left out. GetChild
// counts from 1, and FindChild reaches below the direct children: low is a grandchild of top.
TEST_F(EntityHandle, ListParentsStopsAtTheTopLevel) {
  auto top = CreatePivot();
  auto middle = CreatePivot(top);
  auto low = CreatePivot(middle);
  HandleList<TEntity> parents;
  low->ListParents(parents);
  ASSERT_EQ(parents.size(), 2u);
  EXPECT_EQ(parents[0], middle);
  EXPECT_EQ(parents[1], top);
  EXPECT_EQ(GetParent(low), middle);
  EXPECT_EQ(CountChildren(top), 1);
  EXPECT_EQ(GetChild(top, 1), middle);
  NameEntity(low, "low");
  EXPECT_EQ(FindChild(top, "low"), low);
  FreeEntity(top);
}

// The root pivot is nobody's parent to a program, whichever way a kind joins the top level.
TEST_F(EntityHandle, TopLevelEntitiesOfEveryKindHaveNoParent) {
  auto emitter = CreateParticleEmitter(CreatePivot());
  const std::pair<const char*, Ent> tops[] = {
      {"pivot", CreatePivot()},       {"cube", CreateCube()},
      {"camera", CreateCamera()},     {"light", CreateLight()},
      {"emitter", emitter},           {"emitter copy", CopyEntity(emitter)},
      {"pivot copy", CopyEntity(CreatePivot())},
  };
  // Both ways of asking must agree: GetParent gives null and ListParents adds nothing, although
  // the root lists these entities among its children.
  for (const auto& [kind, ent] : tops) {
    ASSERT_TRUE(ent) << kind;
    EXPECT_FALSE(GetParent(ent)) << kind;
    HandleList<TEntity> parents;
    ent->ListParents(parents);
    EXPECT_TRUE(parents.empty()) << kind;
  }
  // The counterpart: a real parent is still reported, so the checks above cannot pass merely
  // because GetParent gives null for everything.
  auto holder = CreatePivot();
  auto under = CreatePivot(holder);
  EXPECT_EQ(GetParent(under), holder);
  // Several pivots were made inside other calls and have no variable here, so the whole world is
  // cleared instead of freeing them one by one.
  ClearWorld(1, 1, 1);
}

// Commands called with no entity return the empty value of their type: 0, 0.0, null or an empty
// string.
TEST_F(EntityHandle, ANullReceiverDoesNothing) {
  EXPECT_EQ(PositionEntity(nullptr, 1, 2, 3), 0);
  EXPECT_EQ(EntityX(nullptr), 0.0f);
  EXPECT_EQ(GetParent(nullptr), nullptr);
  EXPECT_EQ(EntityName(nullptr), "");
  EXPECT_EQ(FreeEntity(nullptr), 0);
}

// One step of a scene's life and what it leaves; the mirrors are checked after every step.
TEST_F(EntityHandle, MirrorsFollowTheirRegistriesThroughCreationsCopiesReparentingAndFrees) {
  std::vector<std::shared_ptr<TEntity>> keep;
  // A chain, a over b over c, all pickable, so that one copy adds three entities to the pick
  // registry.
  auto a = CreatePivot();
  auto b = CreatePivot(a);
  auto c = CreatePivot(b);
  EntityPickMode(a, 2);
  EntityPickMode(b, 2);
  EntityPickMode(c, 2);
  // An assertion that ends the test, here and after the later steps: once a mirror is out of step
  // the following checks would fail too and hide which step caused it.
  ASSERT_TRUE(MirrorsMatch()) << "after creation";

  // A copy of a pickable hierarchy made by the core and wrapped alone (CopyEntity wraps every
  // descendant too): the copies of the descendants join the registries first and have no handles.
  std::shared_ptr<TEntity> copy = TPivot::CreateObject(static_cast<Pivot*>(CopyEntity_(a->instance, nullptr)));
  // Run after the wrapping and before the checks, which expect the new handle in the pick mirror.
  TPick::CopyList_(R::pick_list);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(list_contains(R::pick_list, copy.get()));
  EXPECT_TRUE(list_contains(R::child_list_queue, copy.get()));
  ASSERT_TRUE(MirrorsMatch()) << "after copying a hierarchy";

  // The new parent also has a core child without a handle, so d's place among the core's children
  // differs from its place among the handles.
  auto d = CreatePivot();
  EntityParent(d, copy);
  ASSERT_TRUE(MirrorsMatch()) << "after re-parenting under the copy";
  // Takes c from b, in the first tree, to d, in the copy's tree; from here on it goes with the
  // copy and no longer with b.
  c->SetParent(d);
  ASSERT_TRUE(MirrorsMatch()) << "after moving a wrapped child across trees";

  // The copy's subtree holds unwrapped copies, the wrapped d and, under d, c.
  FreeEntity(copy);
  EXPECT_EQ(d->exists, 0);
  EXPECT_EQ(c->exists, 0);
  EXPECT_TRUE(R::child_list_queue.empty());
  ASSERT_TRUE(MirrorsMatch()) << "after freeing a subtree with unwrapped descendants";

  auto e = CreatePivot(b);
  ASSERT_TRUE(MirrorsMatch()) << "after creating under a survivor";
  // b lost c earlier, so e is the only handle that goes with it; a stays, and its child list must
  // shrink accordingly.
  FreeEntity(b);
  EXPECT_EQ(e->exists, 0);
  ASSERT_TRUE(MirrorsMatch()) << "after freeing a child subtree";
  FreeEntity(a);
  ASSERT_TRUE(MirrorsMatch()) << "after freeing the rest";
  // The pickable entities a, b, c and the copy with its descendants are all freed by now, so
  // nothing may be left.
  EXPECT_TRUE(R::pick_list.empty());
}

}  // namespace
