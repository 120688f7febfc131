// Picks through handles: results through the entity map, the pointers into the core's pick
// statics, the picked entity, and the pickable mirror.
#include "engine/core/collision/pick.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/pivot.h"
#include "tests/objects/objects_fixture.h"

namespace {

using objtest::MirrorsMatch;
using R = HandleRegistry;

class PickHandle : public objtest::ObjectsTest {};

// A pivot picked as a sphere of radius 1 at the origin.
std::shared_ptr<TPivot> pickable_sphere() {
  auto p = CreatePivot();
  EntityRadius(p, 1);
  EntityPickMode(p, 1);
  return p;
}

// The core names the picked entity in its statics; the handle side reads them where they are.
TEST_F(PickHandle, PickResultsAreReadFromTheCoreStatics) {
  auto p = CreatePivot();
  const float saved_y = Pick::picked_y;
  Entity* saved_ent = Pick::picked_ent;
  Pick::picked_y = 4.5f;
  Pick::picked_ent = p->instance;
  ASSERT_TRUE(TPick::picked_y);
  EXPECT_FLOAT_EQ(*TPick::picked_y, 4.5f);
  EXPECT_FLOAT_EQ(PickedY(), 4.5f);
  EXPECT_EQ(TPick::picked_ent, nullptr) << "refreshed only by PickedEntity";
  EXPECT_EQ(PickedEntity(), p);
  EXPECT_EQ(TPick::picked_ent, p);
  FreeEntity(p);
  EXPECT_EQ(TPick::picked_ent, nullptr) << "a freed entity is no longer the picked one";
  Pick::picked_y = saved_y;
  Pick::picked_ent = saved_ent;
}

TEST_F(PickHandle, ALinePickGivesTheHandleAndThePointersReadTheNewValues) {
  auto p = pickable_sphere();
  auto hit = LinePick(0, 10, 0, 0, -20, 0);
  EXPECT_EQ(hit, p);
  ASSERT_TRUE(TPick::picked_y);
  EXPECT_FLOAT_EQ(*TPick::picked_y, PickedY());
  EXPECT_NEAR(PickedY(), 1, 1e-4) << "the top of the sphere";
  EXPECT_EQ(TPick::picked_ent, nullptr) << "refreshed only by PickedEntity";
  EXPECT_EQ(PickedEntity(), p);
  EXPECT_EQ(TPick::picked_ent, p);
  FreeEntity(p);
  EXPECT_EQ(TPick::picked_ent, nullptr) << "a freed entity is no longer the picked one";
}

// A miss is told by the picked entity alone: the point stays the last hit's, and the time reads 1
// as it would for a hit at the line's very end.
TEST_F(PickHandle, AMissIsToldByThePickedEntity) {
  auto p = pickable_sphere();
  ASSERT_EQ(LinePick(0, 10, 0, 0, -20, 0), p);
  const float hit_y = PickedY();
  EXPECT_EQ(LinePick(50, 10, 0, 0, -20, 0), nullptr);
  EXPECT_EQ(PickedEntity(), nullptr);
  EXPECT_FLOAT_EQ(PickedTime(), 1);
  EXPECT_FLOAT_EQ(PickedY(), hit_y);
  FreeEntity(p);
}

TEST_F(PickHandle, EntityVisibleLeavesTheLastPickAsItWas) {
  auto p = pickable_sphere();
  auto a = CreatePivot();
  auto b = CreatePivot();
  PositionEntity(a, 5, 0, 0);
  PositionEntity(b, 5, 5, 0);
  ASSERT_EQ(LinePick(0, 10, 0, 0, -20, 0), p);
  const float x = PickedX(), y = PickedY();
  EXPECT_EQ(EntityVisible(a, b), 1);
  EXPECT_EQ(PickedX(), x);
  EXPECT_EQ(PickedY(), y);
  EXPECT_EQ(PickedEntity(), p);
  for (const Ent& h : std::vector<Ent>{p, a, b}) FreeEntity(h);
}

TEST_F(PickHandle, APickOfAnUnwrappedEntityGivesNull) {
  Pivot* bare = CreatePivot_(nullptr);
  EntityRadius_(bare, 1, 0);
  EntityPickMode_(bare, 1, 1);
  EXPECT_EQ(LinePick(0, 10, 0, 0, -20, 0), nullptr);
  EXPECT_EQ(PickedEntity(), nullptr);
  FreeEntity_(bare);
  resync_registry_cursors();
}

TEST_F(PickHandle, CopyListOfThePickableMirrorSkipsUnwrappedButCountsThem) {
  auto a = pickable_sphere();
  Pivot* bare = CreatePivot_(nullptr);
  EntityPickMode_(bare, 1, 1);
  auto b = pickable_sphere();
  TPick::CopyList_(R::pick_list);
  EXPECT_EQ(R::pick_list.size(), 2u);
  EXPECT_EQ(R::pick_list_id, 3);
  HandleList<TEntity> other{a};
  TPick::AddList_(other);
  EXPECT_EQ(other.size(), 1u);
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity_(bare);
  resync_registry_cursors();
  FreeEntity(a);
  FreeEntity(b);
}

}  // namespace

namespace {

// Among enough pickables that picks go through the grids, what the handles do to one (its
// parent moved, its radius grown, hidden, freed, made unpickable) is what the next pick sees.
TEST_F(PickHandle, APickSeesWhatTheCommandsDidToAPickable) {
  std::vector<std::shared_ptr<TPivot>> crowd;
  for (int i = 0; i < 40; ++i) {
    crowd.push_back(pickable_sphere());
    PositionEntity(crowd.back(), float(i) * 5, 0, 20);
  }
  auto parent = CreatePivot();
  auto child = pickable_sphere();
  EntityParent(child, parent);
  EXPECT_EQ(LinePick(-30, 10, 0, 0, -20, 0), nullptr);
  PositionEntity(parent, -30, 0, 0);
  EXPECT_EQ(LinePick(-30, 10, 0, 0, -20, 0), child);
  EXPECT_EQ(LinePick(-26, 10, 0, 0, -20, 0), nullptr);
  EntityRadius(child, 5);
  EXPECT_EQ(LinePick(-26, 10, 0, 0, -20, 0), child);
  HideEntity(parent);
  EXPECT_EQ(LinePick(-26, 10, 0, 0, -20, 0), nullptr);
  ShowEntity(parent);
  EntityPickMode(child, 0);
  EXPECT_EQ(LinePick(-26, 10, 0, 0, -20, 0), nullptr);
  EntityPickMode(child, 1);
  EXPECT_EQ(LinePick(-26, 10, 0, 0, -20, 0), child);
  FreeEntity(parent);
  EXPECT_EQ(LinePick(-26, 10, 0, 0, -20, 0), nullptr);
  EXPECT_EQ(LinePick(5, 10, 20, 0, -20, 0), crowd[1]);
  for (const auto& p : crowd) FreeEntity(p);
}

// Copies of pickables, with pickable, unpickable and unwrapped descendants, join the pickable
// mirror where the core's registry has them, among frees and other pickables made on the way.
TEST_F(PickHandle, CopiesOfPickablesJoinTheMirrorInTheRegistrysOrder) {
  std::vector<Ent> crowd;
  for (int i = 0; i < 40; ++i) crowd.push_back(pickable_sphere());
  auto mesh = CreateCube();
  EntityPickMode(mesh, 2);
  auto child = CreateCube(mesh);
  EntityPickMode(child, 2);
  CreateCube(mesh);                    // a child no pick sees
  auto grandchild = CreatePivot(child);
  EntityPickMode(grandchild, 1);
  CreateCamera(child);                 // a descendant of another registry
  auto camera = CreateCamera();
  EntityPickMode(camera, 1);
  auto sprite = CreateSprite();
  EntityPickMode(sprite, 2);
  auto terrain = CreateTerrain(8);
  EntityPickMode(terrain, 2);
  const Ent sources[] = {mesh, child, crowd[3], camera, sprite, terrain, mesh};
  int round = 0;
  for (const Ent& source : sources) {
    crowd.push_back(CopyEntity(source));
    ASSERT_TRUE(crowd.back()) << round;
    EXPECT_TRUE(MirrorsMatch()) << "copy " << round;
    FreeEntity(crowd[round * 5]);  // a hole before the copies
    crowd.push_back(pickable_sphere());
    EXPECT_TRUE(MirrorsMatch()) << "after a free, round " << round;
    ++round;
  }
  crowd.push_back(CopyEntity(mesh, crowd[7]));
  crowd.push_back(CopyEntity(crowd.back(), mesh));
  EXPECT_TRUE(crowd.back() && MirrorsMatch()) << "copies under other entities";
  FreeEntity(mesh);
  EXPECT_TRUE(MirrorsMatch());
  for (const Ent& e : crowd) FreeEntity(e);
  for (const Ent& e : {Ent(camera), Ent(sprite), Ent(terrain)}) FreeEntity(e);
  EXPECT_TRUE(MirrorsMatch());
}

}  // namespace
