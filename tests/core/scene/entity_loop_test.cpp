// Links that would make an entity its own ancestor are refused by every road that links.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/pivot.h"

namespace {

// Walks the child list, field 2, by cursor. The size is read first and bounds the loop, so the
// search ends even if the entity is absent.
bool lists_child(Entity* ent, const Entity* child) {
  const int n = EntityFieldListSize(ent, 2);
  int cursor = 0;
  for (int i = 0; i < n; ++i)
    if (EntityFieldListNext(ent, 2, &cursor) == child) return true;
  return false;
}

TEST(EntityLoop, ALinkThatWouldMakeALoopIsRefused) {
  struct Case {
    const char* road;
    int from;  // 0 the top, 1 its child, 2 the grandchild
    int to;
    bool by_list;  // EntityFieldListAdd(to, 2, from) instead of AddParent_(from, to)
  };
  const Case cases[] = {
      {"AddParent_ under itself", 0, 0, false},
      {"AddParent_ under its child", 0, 1, false},
      {"AddParent_ under its grandchild", 0, 2, false},
      {"EntityFieldListAdd into its own list", 0, 0, true},
      {"EntityFieldListAdd into its child's list", 0, 1, true},
      {"EntityFieldListAdd into its grandchild's list", 1, 2, true},
  };
  // Each case builds a fresh chain, so a link wrongly made in one cannot affect the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    Pivot* top = CreatePivot_(nullptr);
    Pivot* child = CreatePivot_(top);
    Pivot* grandchild = CreatePivot_(child);
    Entity* chain[] = {top, child, grandchild};
    Entity* from = chain[c.from];
    Entity* to = chain[c.to];
    Entity* parent_before = GetParent_(from);
    // Taken before the attempt, since a refused link must leave both the parent and the length of
    // the target's list as they were.
    const int children_before = EntityFieldListSize(to, 2);
    if (c.by_list)
      EntityFieldListAdd(to, 2, from);
    else
      AddParent_(from, to);
    EXPECT_EQ(GetParent_(from), parent_before);
    EXPECT_EQ(EntityFieldListSize(to, 2), children_before);
    // Being listed under the target is a failure only when the target is not the entity's real
    // parent, which keeps a legitimate link from being reported.
    EXPECT_FALSE(lists_child(to, from) && to != GetParent_(from));
    EXPECT_EQ(Hidden_(grandchild), 0);       // the walk up ends
    PositionEntity_(top, 1, 0, 0, 0);        // the walk down ends
    EXPECT_FLOAT_EQ(EntityX_(grandchild, 1), 1);
    FreeEntity_(top);
  }
}

TEST(EntityLoop, AListLinkThatMakesNoLoopStillHappens) {
  Pivot* a = CreatePivot_(nullptr);
  Pivot* b = CreatePivot_(a);
  Pivot* c = CreatePivot_(nullptr);
  // c is a root and no ancestor of b, so this link closes no loop and must go through.
  EntityFieldListAdd(b, 2, c);
  EXPECT_TRUE(lists_child(b, c));
  // c has to leave b's list before a is freed: freeing a takes b and its children along, and c
  // would then be freed a second time below.
  EntityFieldListRemove(b, 2, c);
  EXPECT_FALSE(lists_child(b, c));
  FreeEntity_(a);
  FreeEntity_(c);
}

}  // namespace
