// The scene tree: pivots under the root, parenting with and without keeping the world transform,
// copying, freeing and walking, with every registry checked after each step.
#include "engine/core/scene/entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/collision/pick.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/motion/bone.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/light.h"
#include "engine/core/render/sprite.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "tests/support/gl_context.h"

namespace {

bool contains(const std::vector<Entity*>& list, const Entity* e) { return std::count(list.begin(), list.end(), e) > 0; }

int count_of(const std::vector<Entity*>& list, const Entity* e) {
  return static_cast<int>(std::count(list.begin(), list.end(), e));
}

// Interface-space world position of e (z mirrored back).
struct P3 {
  float x, y, z;
};
P3 world_pos(const Entity* e) { return {e->mat.grid[3][0], e->mat.grid[3][1], -e->mat.grid[3][2]}; }

void expect_pos(P3 got, P3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4) << what;
}

void expect_same_matrix(const Matrix& a, const Matrix& b, const std::string& what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.grid[i][j], b.grid[i][j], 1e-4) << what << " cell " << i << j;
}

// Every test leaves the world as it found it.
class SceneTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Global::root_ent, nullptr);
    root_children_ = Global::root_ent->child_list.size();
    entities_ = Entity::entity_list.size();
  }
  void TearDown() override {
    EXPECT_EQ(Global::root_ent->child_list.size(), root_children_) << "a test left entities under the root";
    EXPECT_EQ(Entity::entity_list.size(), entities_) << "a test left entities in the registry";
  }
  size_t root_children_ = 0, entities_ = 0;
};

// Records the order in which pivots are freed.
std::vector<std::string> freed;
class RecordingPivot : public Pivot {
 public:
  static RecordingPivot* Create(Entity* parent_ent, const std::string& n) {
    auto* p = new RecordingPivot;
    p->name = n;
    p->class_name = "Pivot";
    p->AddParent(parent_ent ? parent_ent : Global::root_ent);
    entity_list.push_back(p);
    return p;
  }
  void FreeEntity() override {
    freed.push_back(name);
    Pivot::FreeEntity();
  }
};

TEST_F(SceneTree, RootExistsBeforeTheProgramAndIsInNoRegistry) {
  Pivot* root = Global::root_ent;
  EXPECT_EQ(root->parent, nullptr);
  EXPECT_TRUE(root->class_name.empty());
  EXPECT_FALSE(contains(Entity::entity_list, root));
  EXPECT_FALSE(contains(Entity::animate_list, root));
  EXPECT_FALSE(contains(Pick::pick_list, root));
  root->FreeEntity();  // refused: the root lives as long as the process
  EXPECT_EQ(Global::root_ent, root);
  EXPECT_EQ(root->class_name, "");
}

TEST_F(SceneTree, CreatePivotUnderTheRoot) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  EXPECT_EQ(p->parent, Global::root_ent);
  EXPECT_EQ(p->class_name, "Pivot");
  EXPECT_EQ(Global::root_ent->child_list.back(), p);
  EXPECT_EQ(count_of(Entity::entity_list, p), 1);

  Pivot* child = Pivot::CreatePivot(p);
  EXPECT_EQ(child->parent, p);
  EXPECT_EQ(p->CountChildren(), 1);
  EXPECT_EQ(p->GetChild(1), child);
  EXPECT_EQ(p->GetChild(0), nullptr);
  EXPECT_EQ(p->GetChild(2), nullptr);
  EXPECT_EQ(Entity::entity_list.back(), child);

  p->FreeEntity();
  EXPECT_FALSE(contains(Global::root_ent->child_list, p));
}

TEST_F(SceneTree, AddParentWithNullKeepsParentNullButJoinsTheRoot) {
  auto* p = new Pivot;
  p->AddParent(nullptr);
  Entity::entity_list.push_back(p);
  EXPECT_EQ(p->parent, nullptr);
  EXPECT_TRUE(contains(Global::root_ent->child_list, p));
  p->FreeEntity();
  EXPECT_FALSE(contains(Global::root_ent->child_list, p));
}

TEST_F(SceneTree, FreeingTakesTheEntityOutOfEveryRegistry) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Pivot* c = Pivot::CreatePivot(p);
  c->collision_type = 7;
  Global::collision_lists[7].push_back(c);
  c->pick_mode = 2;
  Pick::pick_list.push_back(c);
  Entity::animate_list.push_back(c);
  Entity::entity_list.push_back(c);  // registries drop every occurrence

  p->FreeEntity();
  EXPECT_FALSE(contains(Entity::entity_list, c));
  EXPECT_FALSE(contains(Entity::animate_list, c));
  EXPECT_FALSE(contains(Global::collision_lists[7], c));
  EXPECT_FALSE(contains(Pick::pick_list, c));
  EXPECT_FALSE(contains(Entity::entity_list, p));
}

TEST_F(SceneTree, ChildrenAreFreedInListOrderEachWithItsSubtree) {
  freed.clear();
  auto* top = RecordingPivot::Create(nullptr, "top");
  auto* a = RecordingPivot::Create(top, "a");
  RecordingPivot::Create(a, "a1");
  RecordingPivot::Create(top, "b");
  auto* c = RecordingPivot::Create(top, "c");
  RecordingPivot::Create(c, "c1");
  RecordingPivot::Create(c, "c2");
  top->FreeEntity();
  EXPECT_EQ(freed, (std::vector<std::string>{"top", "a", "a1", "b", "c", "c1", "c2"}));
}

TEST_F(SceneTree, FreeingSurvivesAChildLinkedWithoutItsParent) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Pivot* stray = Pivot::CreatePivot(nullptr);
  p->child_list.push_back(stray);  // linked here, but its parent is still the root
  p->FreeEntity();                 // must end, and free the stray once
  EXPECT_FALSE(contains(Entity::entity_list, stray));
  EXPECT_FALSE(contains(Global::root_ent->child_list, stray));
}

TEST_F(SceneTree, FindChildSearchesDepthFirst) {
  Pivot* top = Pivot::CreatePivot(nullptr);
  Pivot* first = Pivot::CreatePivot(top);
  Pivot* deep = Pivot::CreatePivot(first);
  deep->name = "target";
  Pivot* second = Pivot::CreatePivot(top);
  second->name = "target";
  Pivot* other = Pivot::CreatePivot(second);
  other->name = "targe";

  EXPECT_EQ(top->FindChild("target"), deep);  // the first branch is searched before the sibling
  EXPECT_EQ(top->FindChild("targe"), other);
  EXPECT_EQ(top->FindChild("Target"), nullptr);
  EXPECT_EQ(top->FindChild(""), first);  // the empty name matches an unnamed entity

  EXPECT_EQ(top->CountAllChildren(0), 4);
  EXPECT_EQ(top->CountAllChildren(10), 14);
  const Entity* order[] = {first, deep, second, other};
  for (int n = 1; n <= 4; ++n) {
    int counter = 0;
    EXPECT_EQ(top->GetChildFromAll(n, counter, nullptr), order[n - 1]) << n;
  }
  int counter = 0;
  EXPECT_EQ(top->GetChildFromAll(5, counter, nullptr), nullptr);
  counter = 0;
  EXPECT_EQ(top->GetChildFromAll(1, counter, second), other);
  top->FreeEntity();
}

TEST_F(SceneTree, WalkTreeSkipsOnlyTheDescendantsOfHiddenEntities) {
  Pivot* shown = Pivot::CreatePivot(nullptr);
  Pivot* shown_child = Pivot::CreatePivot(shown);
  Pivot* hidden = Pivot::CreatePivot(nullptr);
  hidden->hide = 1;
  Pivot* hidden_child = Pivot::CreatePivot(hidden);
  Pivot* grandchild = Pivot::CreatePivot(hidden_child);

  std::vector<Entity*> seen;
  Global::root_ent->WalkTree([](Entity* e, void* arg) { static_cast<std::vector<Entity*>*>(arg)->push_back(e); },
                             &seen);
  EXPECT_TRUE(contains(seen, shown));
  EXPECT_TRUE(contains(seen, shown_child));
  EXPECT_TRUE(contains(seen, hidden));  // called for the hidden entity itself
  EXPECT_FALSE(contains(seen, hidden_child));
  EXPECT_FALSE(contains(seen, grandchild));

  EXPECT_EQ(grandchild->Hidden(), 1);
  EXPECT_EQ(shown_child->Hidden(), 0);
  hidden->hide = 2;  // only exactly 1 hides
  EXPECT_EQ(grandchild->Hidden(), 0);
  shown->FreeEntity();
  hidden->FreeEntity();
}

// A parent moved to (10, 0, 0), turned by yaw 90 and scaled by 2, as its matrices would be
// set by the transform commands.
Pivot* make_parent() {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->px = 10;
  p->rotmat.RotateYaw(90);
  p->sx = p->sy = p->sz = 2;
  p->UpdateMat();
  return p;
}

TEST_F(SceneTree, WorldMatrixIsLocalTimesParent) {
  Pivot* p = make_parent();
  Pivot* c = Pivot::CreatePivot(p);
  c->px = 1;
  c->pz = 3;
  c->UpdateMat();
  // Interface space: scaled by 2 to (2, 0, 6), yaw 90 turns +x to +z and +z to -x, then moved.
  expect_pos(world_pos(c), {10 - 6, 0, 2}, "child world position");
  p->px = 0;
  p->UpdateMat();  // refreshing the parent carries the child along
  expect_pos(world_pos(c), {-6, 0, 2}, "after the parent moved");
  p->FreeEntity();
}

// The world matrix as the products of plain matrices: scale, then the turn, then the move, then
// the parent's world matrix, computed afresh up the whole lineage.
Matrix reference_world(const Entity* e) {
  Matrix local;
  local.grid[0][0] = e->sx;
  local.grid[1][1] = e->sy;
  local.grid[2][2] = e->sz;
  local.Multiply2(e->rotmat);
  Matrix move;
  move.SetTranslate(e->px, e->py, -e->pz);
  local.Multiply2(move);
  if (e->parent) local.Multiply2(reference_world(e->parent));
  return local;
}

TEST_F(SceneTree, EveryPlacementCommandOnAnAncestorReachesTheGrandchildAtOnce) {
  struct Step {
    const char* what;
    void (*apply)(Pivot* top, Pivot* mid, Pivot* other);
  };
  const Step steps[] = {
      {"position", [](Pivot* t, Pivot*, Pivot*) { t->PositionEntity(3, -2, 5, 0); }},
      {"global position", [](Pivot*, Pivot* m, Pivot*) { m->PositionEntity(1, 1, 1, 1); }},
      {"move", [](Pivot* t, Pivot*, Pivot*) { t->MoveEntity(0, 0, 4); }},
      {"translate", [](Pivot*, Pivot* m, Pivot*) { m->TranslateEntity(-1, 2, 0, 1); }},
      {"turn", [](Pivot* t, Pivot*, Pivot*) { t->TurnEntity(10, 20, 30, 0); }},
      {"global turn", [](Pivot*, Pivot* m, Pivot*) { m->TurnEntity(0, 45, 0, 1); }},
      {"rotate", [](Pivot*, Pivot* m, Pivot*) { m->RotateEntity(5, -60, 0, 1); }},
      {"scale", [](Pivot* t, Pivot*, Pivot*) { t->ScaleEntity(2, 0.5f, -1, 0); }},
      {"point", [](Pivot*, Pivot* m, Pivot* o) { m->PointEntity(o, 15); }},
      {"align", [](Pivot* t, Pivot*, Pivot*) { t->AlignToVector(1, 1, 0, 2, 1); }},
      {"re-parent keeping", [](Pivot*, Pivot* m, Pivot* o) { m->EntityParent(o, 1); }},
      {"re-parent taking the local", [](Pivot* t, Pivot* m, Pivot*) { m->EntityParent(t, 0); }},
      {"a projective turn", [](Pivot* t, Pivot*, Pivot*) {
         t->rotmat.grid[0][3] = 0.25f;  // a fourth column other than (0, 0, 0, 1)
         t->UpdateMat();
       }},
  };
  Pivot* top = make_parent();
  Pivot* mid = Pivot::CreatePivot(top);
  mid->PositionEntity(0, 2, 1, 0);
  Pivot* leaf = Pivot::CreatePivot(mid);
  leaf->PositionEntity(1, 0, -3, 0);
  Pivot* other = Pivot::CreatePivot(nullptr);
  other->PositionEntity(-4, 6, 2, 0);
  other->TurnEntity(0, 30, 0, 0);
  for (const Step& step : steps) {
    step.apply(top, mid, other);
    const Matrix want = reference_world(leaf);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(leaf->mat.grid[i][j], want.grid[i][j], 1e-3f * (1 + std::fabs(want.grid[i][j])))
            << step.what << " cell " << i << j;
    // The readers of the world matrix see the same at once, with no render between (a point
    // is divided by the fourth column's sum, the position is read as it stands).
    const float f = 1.0f / want.ColumnSum();
    EXPECT_NEAR(leaf->EntityX(1), want.grid[3][0], 1e-3f * (1 + std::fabs(want.grid[3][0]))) << step.what;
    Entity::TFormPoint(0, 0, 0, leaf, nullptr);
    EXPECT_NEAR(Entity::TFormedY(), want.grid[3][1] * f, 1e-3f * (1 + std::fabs(want.grid[3][1] * f))) << step.what;
  }
  top->FreeEntity();
  other->FreeEntity();
}

// A wide tree whose entities carry every kind of turn: the ones the commands make, and ones
// written into the turn's cells with a fourth column or row other than the identity's. Moving or
// turning the root, or an entity below it, leaves every world matrix equal to the product of
// the plain matrices up its lineage.
TEST_F(SceneTree, EveryDescendantFollowsItsLineageWhateverItsTurn) {
  struct Turn {
    const char* what;
    void (*apply)(Pivot* e);
  };
  const Turn turns[] = {
      {"no turn", [](Pivot*) {}},
      {"a command's turn", [](Pivot* e) { e->TurnEntity(20, -35, 10, 0); }},
      {"a fourth column", [](Pivot* e) { e->rotmat.grid[1][3] = 0.2f; }},
      {"a corner other than one", [](Pivot* e) { e->rotmat.grid[3][3] = 0.5f; }},
      {"a fourth row", [](Pivot* e) { e->rotmat.grid[3][0] = 1.5f; }},
  };
  constexpr int kTurns = sizeof turns / sizeof turns[0];
  Pivot* top = make_parent();
  std::vector<Pivot*> all;
  std::vector<const char*> kind;
  for (int c = 0; c < 12; ++c) {  // more children than the walk fetches ahead of itself
    Pivot* child = Pivot::CreatePivot(top);
    child->PositionEntity(static_cast<float>(c), 1, -2, 0);
    child->ScaleEntity(1, c % 2 ? -1.0f : 0.5f, 2, 0);
    turns[c % kTurns].apply(child);
    child->UpdateMat();  // a turn written into the cells is taken up by a refresh
    all.push_back(child);
    kind.push_back(turns[c % kTurns].what);
    for (int g = 0; g < 2; ++g) {
      Pivot* grandchild = Pivot::CreatePivot(child);
      grandchild->PositionEntity(0, static_cast<float>(g), 3, 0);
      turns[(c + g + 1) % kTurns].apply(grandchild);
      grandchild->UpdateMat();
      all.push_back(grandchild);
      kind.push_back(turns[(c + g + 1) % kTurns].what);
    }
  }
  struct Step {
    const char* what;
    void (*apply)(Pivot* top, Pivot* child);
  };
  const Step steps[] = {
      {"the root moved", [](Pivot* t, Pivot*) { t->PositionEntity(-3, 4, 1, 0); }},
      {"the root turned", [](Pivot* t, Pivot*) { t->TurnEntity(0, 30, 15, 0); }},
      {"the root scaled", [](Pivot* t, Pivot*) { t->ScaleEntity(1, 3, -0.5f, 0); }},
      {"a child placed after its parent moved", [](Pivot*, Pivot* c) { c->PositionEntity(2, -1, 0, 0); }},
      {"a child turned after its parent moved", [](Pivot*, Pivot* c) { c->TurnEntity(5, 0, 40, 0); }},
      {"a child turned alone, then the root moved", [](Pivot* t, Pivot* c) {
         c->MQ_Turn(25, 0, 1, 0, 0);  // the turn alone, no refresh
         t->PositionEntity(1, 1, 1, 0);
       }},
      {"a child given a world matrix, then the root moved", [](Pivot* t, Pivot* c) {
         Matrix m;
         m.SetTranslate(4, -4, 2);
         c->MQ_SetMatrix(m);  // takes the position from it
         t->PositionEntity(-1, 0, 2, 0);
       }},
      {"a held field of a child written, then the root moved", [](Pivot* t, Pivot* c) {
         c->ShareFields();
         c->child_list[0]->ShareFields();
         c->px += 2;  // as through a field the program holds
         c->child_list[0]->rotmat.grid[2][0] = 0.3f;
         t->TurnEntity(0, 10, 0, 0);
       }},
      {"a field written and the world matrix marked, then the root moved", [](Pivot* t, Pivot* c) {
         c->child_list[1]->py -= 3;  // as a particle's step does
         c->child_list[1]->MarkPlaced();
         t->PositionEntity(0, 0, 0, 0);
       }},
  };
  for (const Step& step : steps) {
    step.apply(top, all[3 * 2]);  // a child whose turn has a fourth column
    for (std::size_t n = 0; n < all.size(); ++n) {
      const Matrix want = reference_world(all[n]);
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
          ASSERT_NEAR(all[n]->mat.grid[i][j], want.grid[i][j], 1e-3f * (1 + std::fabs(want.grid[i][j])))
              << step.what << ", entity " << n << " with " << kind[n] << ", cell " << i << j;
      // The refresh and a reader building the matrix afresh from the fields agree to the bit.
      Matrix fresh;
      all[n]->MQ_GetMatrix(fresh);
      ASSERT_EQ(std::memcmp(fresh.grid, all[n]->mat.grid, sizeof fresh.grid), 0)
          << step.what << ", entity " << n << " with " << kind[n];
    }
  }
  top->FreeEntity();
}

// Child lists that freed entries left holes in (at the front, at the back, in the middle) or
// emptied: a move of their parent reaches every entity still below it, and an emptied list is
// empty to the refresh, which then takes new children as before.
TEST_F(SceneTree, AMoveReachesEveryChildLeftAfterFrees) {
  struct Pattern {
    const char* what;
    bool (*doomed)(int index, int count);
  };
  const Pattern patterns[] = {
      {"the first ones", [](int i, int) { return i < 5; }},
      {"the last ones", [](int i, int n) { return i >= n - 5; }},
      {"the middle", [](int i, int n) { return i > 2 && i < n - 3; }},
      {"every other one", [](int i, int) { return i % 2 == 0; }},
      {"all but the last", [](int i, int n) { return i < n - 1; }},
      {"all but the first", [](int i, int) { return i > 0; }},
      {"all", [](int, int) { return true; }},
  };
  constexpr int kChildren = 14;  // more than the walk fetches ahead of itself
  for (const Pattern& pattern : patterns) {
    Pivot* top = make_parent();
    std::vector<Pivot*> children, kept;
    for (int c = 0; c < kChildren; ++c) {
      Pivot* child = Pivot::CreatePivot(top);
      child->PositionEntity(static_cast<float>(c), 1, 0, 0);
      child->TurnEntity(0, 10.0f * static_cast<float>(c), 0, 0);
      Pivot::CreatePivot(child)->PositionEntity(0, 0, 2, 0);
      children.push_back(child);
    }
    for (int c = 0; c < kChildren; ++c) {
      if (pattern.doomed(c, kChildren))
        children[c]->FreeEntity();
      else
        kept.push_back(children[c]);
    }
    EXPECT_EQ(top->child_list.empty(), kept.empty()) << pattern.what;
    if (kept.empty()) kept.push_back(Pivot::CreatePivot(top));
    top->PositionEntity(-2, 5, 1, 0);
    top->TurnEntity(0, 0, 25, 0);
    for (std::size_t k = 0; k < kept.size(); ++k) {
      std::vector<Entity*> lineage = {kept[k]};
      if (!kept[k]->child_list.empty()) lineage.push_back(kept[k]->child_list[0]);
      for (Entity* e : lineage) {
        const Matrix want = reference_world(e);
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j)
            ASSERT_NEAR(e->mat.grid[i][j], want.grid[i][j], 1e-3f * (1 + std::fabs(want.grid[i][j])))
                << pattern.what << ", kept child " << k << ", cell " << i << j;
      }
    }
    top->FreeEntity();
  }
}

// Every entity starts on a cache line with its world matrix on a line of its own, as the refresh
// of a subtree counts on: a leaf's refresh then touches three lines.
TEST_F(SceneTree, EntitiesStartOnACacheLine) {
  Pivot* pivot = Pivot::CreatePivot(nullptr);
  Mesh* cube = Mesh::CreateCube(pivot);
  Entity* copy = cube->CopyEntity(nullptr);
  for (const Entity* e : std::vector<const Entity*>{pivot, cube, copy}) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e) % Entity::kLine, 0u) << e->EntityClass();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&e->mat) % Entity::kLine, 0u) << e->EntityClass();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&e->local) % Entity::kLine, 0u) << e->EntityClass();
  }
  copy->FreeEntity();
  pivot->FreeEntity();
}

TEST_F(SceneTree, EntityParentKeepingTheWorldTransform) {
  struct Case {
    const char* name;
    bool to_null;
  };
  for (const Case& k : {Case{"to another parent", false}, Case{"to the top", true}}) {
    Pivot* old_parent = make_parent();
    Pivot* new_parent = Pivot::CreatePivot(nullptr);
    new_parent->py = -5;
    new_parent->rotmat.RotatePitch(30);
    new_parent->sy = 0.5f;
    new_parent->UpdateMat();
    Pivot* e = Pivot::CreatePivot(old_parent);
    e->px = 1;
    e->py = 2;
    e->pz = 3;
    e->rotmat.RotateRoll(20);
    e->UpdateMat();
    Pivot* grandchild = Pivot::CreatePivot(e);
    grandchild->px = 1;
    grandchild->UpdateMat();
    Matrix before = e->mat;
    Matrix grandchild_before = grandchild->mat;

    Entity* target = k.to_null ? nullptr : new_parent;
    e->EntityParent(target, 1);
    EXPECT_EQ(e->parent, target) << k.name;
    EXPECT_FALSE(contains(old_parent->child_list, e)) << k.name;
    EXPECT_TRUE(contains(k.to_null ? Global::root_ent->child_list : new_parent->child_list, e)) << k.name;
    expect_same_matrix(e->mat, before, k.name);
    expect_same_matrix(grandchild->mat, grandchild_before, k.name);

    // The locals rebuild the same world matrix on the next refresh.
    e->UpdateMat();
    expect_same_matrix(e->mat, before, std::string(k.name) + " after refresh");

    e->FreeEntity();
    old_parent->FreeEntity();
    new_parent->FreeEntity();
  }
}

TEST_F(SceneTree, EntityParentWithoutKeepingTakesTheLocalTransform) {
  Pivot* old_parent = make_parent();
  Pivot* e = Pivot::CreatePivot(old_parent);
  e->px = 1;
  e->UpdateMat();
  e->EntityParent(nullptr, 0);
  EXPECT_EQ(e->parent, nullptr);
  EXPECT_TRUE(contains(Global::root_ent->child_list, e));
  expect_pos(world_pos(e), {1, 0, 0}, "local alone");
  EXPECT_EQ(e->px, 1);
  e->FreeEntity();
  old_parent->FreeEntity();
}

TEST_F(SceneTree, EntityParentRefusesToMakeALoop) {
  Pivot* a = Pivot::CreatePivot(nullptr);
  Pivot* b = Pivot::CreatePivot(a);
  Pivot* c = Pivot::CreatePivot(b);
  a->EntityParent(a, 1);
  a->EntityParent(c, 0);
  EXPECT_EQ(a->parent, Global::root_ent);
  EXPECT_TRUE(contains(Global::root_ent->child_list, a));
  EXPECT_EQ(c->parent, b);
  EXPECT_EQ(a->CountAllChildren(0), 2);
  c->EntityParent(a, 0);  // moving down the other way is fine
  EXPECT_EQ(c->parent, a);
  EXPECT_EQ(b->CountChildren(), 0);
  a->FreeEntity();
}

TEST_F(SceneTree, CopyKeepsRotationAndAppliesTheAncestorsOnce) {
  Pivot* p = make_parent();
  Pivot* src = Pivot::CreatePivot(p);
  src->px = 1;
  src->rotmat.RotatePitch(40);
  src->sx = 3;
  src->name = "src";
  src->order = 4;
  src->hide = 1;
  src->collision_type = 5;
  Global::collision_lists[5].push_back(src);
  src->pick_mode = 1;
  Pick::pick_list.push_back(src);
  src->UpdateMat();
  Pivot* kid = Pivot::CreatePivot(src);
  kid->name = "kid";
  kid->pz = 2;
  kid->UpdateMat();

  Entity* copy = src->CopyEntity(p);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent, p);
  EXPECT_EQ(p->child_list.back(), copy);
  EXPECT_EQ(Entity::entity_list.back(), copy);
  EXPECT_TRUE(contains(Global::collision_lists[5], copy));
  EXPECT_TRUE(contains(Pick::pick_list, copy));
  EXPECT_EQ(copy->name, "src");
  EXPECT_EQ(copy->class_name, "Pivot");
  EXPECT_EQ(copy->order, 4);
  EXPECT_EQ(copy->hide, 0);
  expect_same_matrix(copy->mat, src->mat, "copy world matrix");
  expect_same_matrix(copy->rotmat, src->rotmat, "copy rotation");

  ASSERT_EQ(copy->CountChildren(), 1);
  Entity* kid_copy = copy->GetChild(1);
  EXPECT_EQ(kid_copy->name, "kid");
  EXPECT_EQ(kid_copy->parent, copy);
  expect_same_matrix(kid_copy->mat, kid->mat, "copied child world matrix");

  copy->UpdateMat();  // a refresh changes nothing: the locals were copied too
  expect_same_matrix(copy->mat, src->mat, "copy after refresh");

  p->FreeEntity();
  EXPECT_FALSE(contains(Global::collision_lists[5], copy));
  EXPECT_FALSE(contains(Pick::pick_list, copy));
  EXPECT_FALSE(contains(Pick::pick_list, src));
}

TEST_F(SceneTree, CopyUnderTheTop) {
  Pivot* src = Pivot::CreatePivot(nullptr);
  src->px = 5;
  src->UpdateMat();
  Entity* copy = src->CopyEntity(nullptr);
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_TRUE(contains(Global::root_ent->child_list, copy));
  expect_pos(world_pos(copy), {5, 0, 0}, "copy at the top");
  copy->FreeEntity();
  src->FreeEntity();
}

TEST_F(SceneTree, TFormPointBetweenSpaces) {
  Pivot* p = make_parent();
  Pivot* c = Pivot::CreatePivot(p);
  c->py = 1;
  c->UpdateMat();

  Entity::TFormPoint(0, 0, 0, c, nullptr);  // c's origin in world space
  expect_pos({Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()}, {10, 2, 0}, "to world");

  Entity::TFormPoint(10, 2, 0, nullptr, c);  // and back into c's space
  expect_pos({Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()}, {0, 0, 0}, "to local");

  Entity::TFormPoint(1, 0, 0, p, nullptr);
  float wx = Entity::TFormedX(), wy = Entity::TFormedY(), wz = Entity::TFormedZ();
  Entity::TFormPoint(wx, wy, wz, nullptr, c);
  float vx = Entity::TFormedX(), vy = Entity::TFormedY(), vz = Entity::TFormedZ();
  Entity::TFormPoint(1, 0, 0, p, c);  // directly equals going through world space
  expect_pos({Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()}, {vx, vy, vz}, "through world");

  Entity::TFormVector(1, 0, 0, p, nullptr);  // no translation, scale 2, yaw 90
  expect_pos({Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()}, {0, 0, 2}, "vector");
  Entity::TFormNormal(1, 0, 0, p, nullptr);
  expect_pos({Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()}, {0, 0, 1}, "normal");
  Entity::TFormNormal(0, 0, 0, p, nullptr);  // zero stays zero
  expect_pos({Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()}, {0, 0, 0}, "zero normal");
  p->FreeEntity();
}

TEST_F(SceneTree, InverseWorldMatrixUndoesTheWorldMatrix) {
  Pivot* p = make_parent();
  Pivot* c = Pivot::CreatePivot(p);
  c->px = 3;
  c->rotmat.Rotate(10, 20, 30);
  c->sy = 4;
  c->UpdateMat();
  Matrix inv;
  c->MQ_GetInvMatrix(inv);
  Matrix product = inv;
  product.Multiply(c->mat);  // mat x inv
  expect_same_matrix(product, Matrix(), "mat x inverse");
  float x, y, z;
  c->MQ_GetScaleXYZ(x, y, z);
  EXPECT_NEAR(x, 2, 1e-5);
  EXPECT_NEAR(y, 8, 1e-5);
  EXPECT_NEAR(z, 2, 1e-5);
  p->FreeEntity();
}


// Every kind of scene object is created by the same step: its class name, the last child of its
// parent (a pivot made without one goes under the root, the others stay parentless at the root's
// top level), the last entry of the registry, and the world matrix of its parent.
struct CreatorCase {
  const char* cls;
  bool root_when_parentless;
  Entity* (*create)(Entity* parent);
};
const CreatorCase kCreators[] = {
    {"Pivot", true, [](Entity* p) -> Entity* { return Pivot::CreatePivot(p); }},
    {"Mesh", false, [](Entity* p) -> Entity* { return Mesh::CreateMesh(p); }},
    {"Mesh", false,
     [](Entity* p) -> Entity* { return Mesh::CollapseLoadedHierarchy(Mesh::CreateMesh(nullptr), p); }},
    {"Sprite", false, [](Entity* p) -> Entity* { return Sprite::CreateSprite(p); }},
    {"Camera", false, [](Entity* p) -> Entity* { return Camera::CreateCamera(p); }},
    {"Light", false, [](Entity* p) -> Entity* { return Light::CreateLight(1, p); }},
};

using Creation = gltest::GLTest;  // lights switch GL lights on

void expect_registered(const Entity* e, const char* cls, const Entity* parent, const std::string& what) {
  EXPECT_EQ(e->class_name, cls) << what;
  EXPECT_EQ(e->parent, parent) << what;
  const Entity* holder = parent ? parent : Global::root_ent;
  ASSERT_FALSE(holder->child_list.empty()) << what;
  EXPECT_EQ(holder->child_list.back(), e) << what;
  EXPECT_EQ(count_of(Entity::entity_list, e), 1) << what;
  EXPECT_EQ(Entity::entity_list.back(), e) << what;
  expect_same_matrix(e->mat, parent ? parent->mat : Matrix(), what + ": the parent's world matrix");
}

TEST_F(Creation, EveryCreatorRegistersTheSameWay) {
  const size_t root_children = Global::root_ent->child_list.size(), entities = Entity::entity_list.size();
  for (const CreatorCase& c : kCreators) {
    Pivot* p = make_parent();
    Entity* under = c.create(p);
    ASSERT_NE(under, nullptr) << c.cls;
    expect_registered(under, c.cls, p, std::string(c.cls) + " under a parent");
    p->FreeEntity();

    Entity* alone = c.create(nullptr);
    ASSERT_NE(alone, nullptr) << c.cls;
    expect_registered(alone, c.cls, c.root_when_parentless ? Global::root_ent : nullptr,
                      std::string(c.cls) + " without a parent");
    alone->FreeEntity();
  }

  // A bone is the mesh's as well, listed in its bones before it enters the tree.
  Pivot* p = make_parent();
  Mesh* m = Mesh::CreateMesh(p);
  Bone* b = m->CreateBone(m);
  expect_registered(b, "Bone", m, "bone");
  ASSERT_FALSE(m->bones.empty());
  EXPECT_EQ(m->bones.back(), b);
  expect_same_matrix(b->mat, p->mat, "bone: the world matrix of the mesh's parent");
  p->FreeEntity();

  EXPECT_EQ(Global::root_ent->child_list.size(), root_children);
  EXPECT_EQ(Entity::entity_list.size(), entities);
}

}  // namespace
