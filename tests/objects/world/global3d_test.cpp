// Settings and world functions: the switches and their codes, both copies of the cube-map orders,
// the reader matrices, freeing and clearing the world with the handle side, the collision helper
// pivots' handles, and the list dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/collision/collision.h"
#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/terrain.h"
#include "tests/objects/objects_fixture.h"

namespace {

using objtest::MirrorsMatch;
using R = HandleRegistry;
using G = TGlobal3D;

// The object layer's own settings, put back when the test ends.
class SavedSettings {
 public:
  // The members are filled in their order of declaration, and ints_ takes its order from
  // pointers().
  SavedSettings()
      : ints_(read()), frames_(std::begin(G::Cubemap_Frame), std::end(G::Cubemap_Frame)),
        faces_(std::begin(G::Cubemap_Face), std::end(G::Cubemap_Face)) {}
  // Slot i of ints_ belongs to entry i of pointers(), so the values go back to where they were
  // read.
  ~SavedSettings() {
    auto p = pointers();
    for (std::size_t i = 0; i < p.size(); ++i) *p[i] = ints_[i];
    std::copy(frames_.begin(), frames_.end(), G::Cubemap_Frame);
    std::copy(faces_.begin(), faces_.end(), G::Cubemap_Face);
  }

 private:
  // Saving and restoring both walk this one list, which keeps their order in step. A setting that
  // is missing here is not put back, so a test that changes another one has to restore it itself.
  static std::vector<int*> pointers() {
    return {&G::Log_New,      &G::Log_Del,     &G::Log_3DS,        &G::Log_B3D,       &G::Log_MD2,
            &G::Log_Assimp,   &G::Log_OBJ,     &G::Texture_Loader, &G::Mesh_Loader,   &G::Mesh_Flags,
            &G::Mesh_Transform, &G::Loader_3DS2, &G::Flip_Cubemap,   &G::Texture_Flags, &G::pivots_exist};
  }
  static std::vector<int> read() {
    std::vector<int> v;
    for (int* p : pointers()) v.push_back(*p);
    return v;
  }
  std::vector<int> ints_, frames_, faces_;
};

// GoogleTest makes a new fixture object for each test, so the member reads the settings before
// SetUp runs and puts them back after TearDown.
class Settings : public objtest::ObjectsTest {
 protected:
  SavedSettings saved_;
};

// The call is wrapped in a function object because the switches take different numbers of
// arguments.
struct SwitchCase {
  const char* what;
  std::function<int()> call;
  std::vector<std::pair<int*, int>> expected;  // settings and the values they must hold after
};

// An expected 77 means the call must leave that setting alone. LibraryMeshes(2), for example, is
// an unknown code and keeps 77, while LibraryMeshes(1) writes 2. AssimpStreamMeshes with a bad
// first argument must not store its flags either, and MeshTextureFlags takes even a negative value
// as it is.
TEST_F(Settings, EachSwitchSetsItsSettingsAndIgnoresOtherCodes) {
  const SwitchCase cases[] = {
      {"LibraryMeshes(0)", [] { return LibraryMeshes(0); }, {{&G::Mesh_Loader, 1}}},
      {"LibraryMeshes(1)", [] { return LibraryMeshes(1); }, {{&G::Mesh_Loader, 2}}},
      {"LibraryMeshes(2)", [] { return LibraryMeshes(2); }, {{&G::Mesh_Loader, 77}}},
      {"LibraryTextures(1)", [] { return LibraryTextures(1); }, {{&G::Texture_Loader, 2}}},
      {"LibraryTextures(0)", [] { return LibraryTextures(0); }, {{&G::Texture_Loader, 1}}},
      {"LibraryTextures(-1)", [] { return LibraryTextures(-1); }, {{&G::Texture_Loader, 77}}},
      {"AssimpStreamMeshes(1, 3)", [] { return AssimpStreamMeshes(1, 3); }, {{&G::Mesh_Loader, 8}, {&G::Mesh_Flags, 3}}},
      {"AssimpStreamMeshes(0, 5)", [] { return AssimpStreamMeshes(0, 5); }, {{&G::Mesh_Loader, 4}, {&G::Mesh_Flags, 5}}},
      {"AssimpStreamMeshes(2, 5)", [] { return AssimpStreamMeshes(2, 5); },
       {{&G::Mesh_Loader, 77}, {&G::Mesh_Flags, 77}}},
      {"MeshDebugLog(1)", [] { return MeshDebugLog(1); },
       {{&G::Log_3DS, 1}, {&G::Log_B3D, 1}, {&G::Log_MD2, 1}, {&G::Log_Assimp, 1}, {&G::Log_OBJ, 1}, {&G::Log_New, 77},
        {&G::Log_Del, 77}}},
      {"MeshDebugLog(0)", [] { return MeshDebugLog(0); }, {{&G::Log_3DS, 0}, {&G::Log_OBJ, 0}, {&G::Log_New, 77}}},
      {"MeshDebugLog(2)", [] { return MeshDebugLog(2); }, {{&G::Log_B3D, 77}}},
      {"MeshTransform(1)", [] { return MeshTransform(1); }, {{&G::Mesh_Transform, 1}}},
      {"MeshTransform(5)", [] { return MeshTransform(5); }, {{&G::Mesh_Transform, 77}}},
      {"CubemapFlip(0)", [] { return CubemapFlip(0); }, {{&G::Flip_Cubemap, 0}}},
      {"CubemapFlip(9)", [] { return CubemapFlip(9); }, {{&G::Flip_Cubemap, 77}}},
      {"MeshTextureFlags(-5)", [] { return MeshTextureFlags(-5); }, {{&G::Texture_Flags, -5}}},
  };
  for (const auto& c : cases) {
    // Every setting a case names starts at a value no switch writes, so "unchanged" shows.
    for (const auto& [setting, value] : c.expected) *setting = 77;
    // The return value is 0 for refused codes too, so it does not tell a caller whether the
    // setting changed.
    EXPECT_EQ(c.call(), 0) << c.what;
    for (const auto& [setting, value] : c.expected) EXPECT_EQ(*setting, value) << c.what;
  }
}

// Reversed arguments must give the default order read backwards: 34070, in slot 0 by default, is
// expected in slot 5, and 34072 moves from slot 5 to slot 0. The object layer and the core hold
// separate arrays, and both must agree.
TEST_F(Settings, TextureFacesPutsEachFaceInItsSlotInBothCopies) {
  TextureFaces(5, 4, 3, 2, 1, 0);
  const int expected[6] = {34072, 34071, 34074, 34069, 34073, 34070};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(G::Cubemap_Face[i], expected[i]) << "slot " << i;
    EXPECT_EQ(Global::cube_faces[i], expected[i]) << "core slot " << i;
  }
  // The object layer's array has entries beyond the six slots; they stay 0.
  for (int i = 6; i < 12; ++i) EXPECT_EQ(G::Cubemap_Face[i], 0) << "slot " << i;
}

// The bad slot is tried as the first and as the last argument. With it last, five good values come
// before it, so writing slots before all six are checked would leave a half changed order. 11 is a
// valid index of the longer array but still not a valid slot.
TEST_F(Settings, TextureFacesWithASlotOutsideTheSixChangesNeitherCopy) {
  const int defaults[6] = {34070, 34073, 34069, 34074, 34071, 34072};
  for (int bad : {6, -1, 11}) {
    TextureFaces(bad, 4, 3, 2, 1, 0);
    TextureFaces(5, 4, 3, 2, 1, bad);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(G::Cubemap_Face[i], defaults[i]) << bad << ", slot " << i;
      EXPECT_EQ(Global::cube_faces[i], defaults[i]) << bad << ", core slot " << i;
    }
    for (int i = 6; i < 12; ++i) EXPECT_EQ(G::Cubemap_Face[i], 0) << bad << ", slot " << i;
  }
}

// Frame i becomes 5 - i in both copies, and InitGlobals must bring both back to i. Resetting one
// alone would let the two layers disagree.
TEST_F(Settings, TextureFramesSetsBothCopiesAndDisplayOpeningResetsThem) {
  TextureFrames(5, 4, 3, 2, 1, 0);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(G::Cubemap_Frame[i], 5 - i);
    EXPECT_EQ(Global::cube_frames[i], 5 - i);
  }
  TGlobal3D::InitGlobals();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(G::Cubemap_Frame[i], i);
    EXPECT_EQ(Global::cube_frames[i], i);
  }
}

// Display opening binds the statics of the other handle types, terrains' shared detail among them,
// whether or not any terrain handle was ever made.
TEST_F(Settings, InitGlobalsBindsTheStaticsOfOtherHandleTypes) {
  // SavedSettings does not hold this value, so the test keeps it and writes it back itself.
  const float saved_detail = Terrain::Roam_Detail;
  // The pointers are cleared first, since bindings left from an earlier InitGlobals would
  // otherwise satisfy the checks.
  TTerrain::Roam_Detail = nullptr;
  TTexture::AnIsoSupport = nullptr;
  TTexture::global_aniso = nullptr;
  TCamera::projected_x = nullptr;
  TGlobal3D::InitGlobals();
  EXPECT_EQ(TTerrain::Roam_Detail, &Terrain::Roam_Detail);
  EXPECT_EQ(TTexture::AnIsoSupport, StaticIntPtr(kClassTexture, 22));
  EXPECT_EQ(TTexture::global_aniso, StaticFloatPtr(kClassTexture, 23));
  EXPECT_EQ(TCamera::projected_x, StaticFloatPtr(kClassCamera, 26));
  // A fatal check, because the next statement writes through the pointer.
  ASSERT_NE(TTerrain::Roam_Detail, nullptr);
  *TTerrain::Roam_Detail = 123;
  EXPECT_EQ(Terrain::Roam_Detail, 123) << "a write through the pointer reaches the core's static";
  Terrain::Roam_Detail = saved_detail;
}

// Three values fill the first three entries of each group of four: 1, 2, 3 go to grid 0 to 2, then
// 4, 5, 6 to grid 4 to 6, and 7, 8, 9 to grid 8 to 10. The rest must match the identity matrix.
TEST_F(Settings, ReaderMatricesTakeTheNineValuesRowByRowAndLoseTheirTranslation) {
  ASSERT_TRUE(G::Matrix_3DS && G::Matrix_MD2);
  // The defaults: 3DS mirrors z, MD2 swaps y and z.
  const float md2[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(G::Matrix_MD2->grid[i], md2[i]) << i;
  EXPECT_EQ(G::Matrix_3DS->grid[10], -1);

  // Entry 12 is part of the translation. It gets a nonzero value so that the 0 expected below
  // shows it was cleared.
  G::Matrix_3DS->grid[12] = 7;
  Matrix3DS(1, 2, 3, 4, 5, 6, 7, 8, 9);
  MatrixMD2(9, 8, 7, 6, 5, 4, 3, 2, 1);
  const float m3ds[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
  const float m_md2[16] = {9, 8, 7, 0, 6, 5, 4, 0, 3, 2, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(G::Matrix_3DS->grid[i], m3ds[i]) << i;
    EXPECT_EQ(G::Matrix_MD2->grid[i], m_md2[i]) << i;
  }
  // SavedSettings holds neither matrix, so its destructor cannot put these back.
  TGlobal3D::InitGlobals();
}

// The step is the distance to the target times the rate: from 0 to 10 at 0.25 gives 2.5, from 10
// to 0 at 0.5 gives 5, and a rate of 1 lands on the target.
TEST(Utility, UpdateValueStepsTowardsTheTarget) {
  EXPECT_FLOAT_EQ(TUtility::UpdateValue(0, 10, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(TUtility::UpdateValue(10, 0, 0.5f), 5);
  EXPECT_FLOAT_EQ(TUtility::UpdateValue(3, 3, 0.7f), 3);
  EXPECT_FLOAT_EQ(TUtility::UpdateValue(-2, 2, 1), 2);
}

class World : public objtest::ObjectsTest {
 protected:
  SavedSettings saved_;
};

// The count is passed by reference and goes down with each pass: 2 ends at -1 after three passes
// and 0 after one. A count that is already negative still gets one pass, so -3 ends at -4 and the
// world is freed all the same.
TEST_F(World, FreeAllEntitiesMakesPassesUntilTheCountIsBelowZero) {
  const int starts[] = {2, 0, -3};
  const int ends[] = {-1, -1, -4};
  for (int i = 0; i < 3; ++i) {
    auto top = CreatePivot();
    CreatePivot(top);
    CreatePivot();
    int passes = starts[i];
    TGlobal3D::FreeAllEntities(passes);
    EXPECT_EQ(passes, ends[i]) << starts[i];
    EXPECT_EQ(top->exists, 0);
    EXPECT_TRUE(R::entity_list.empty());
    // The handle list is empty while the core's own list is back to the size the fixture noted, so
    // both sides are checked.
    EXPECT_EQ(Entity::entity_list.size(), entities_before_);
    EXPECT_TRUE(MirrorsMatch());
  }
}

// The world is filled so that each list checked below has something to lose: a camera, an entity
// with a pick mode, an animated child and a plain tree. UpdateWorld adds the collision helper
// pivots, whose flag ClearWorld has to reset.
TEST_F(World, ClearWorldOfEntitiesFreesTopLevelTreesAndUnwrappedEntitiesAndKeepsBrushes) {
  auto top = CreatePivot();  // its parent is the root's handle
  auto child = CreatePivot(top);
  auto cam = CreateCamera();
  auto pickable = CreatePivot();
  EntityPickMode(pickable, 2);
  Animate(child, 1);
  // Made through the core function, this pivot has no handle, so walking the handles alone would
  // miss it.
  Pivot* unwrapped = CreatePivot_(nullptr);
  auto brush = CreateBrush(10, 20, 30);
  ASSERT_EQ(top->parent, TGlobal3D::root_ent);

  TGlobal3D::UpdateWorld(1);
  ASSERT_EQ(TGlobal3D::pivots_exist, 1);
  EXPECT_EQ(ClearWorld(1, 0, 0), 0);

  for (const Ent& h : std::vector<Ent>{top, child, cam, pickable}) EXPECT_EQ(h->exists, 0);
  EXPECT_EQ(TEntity::GetObject(unwrapped), nullptr);
  EXPECT_EQ(StaticListSize(kClassEntity, 1), 0);
  EXPECT_TRUE(R::entity_list.empty() && R::animate_list.empty() && R::cam_list.empty() && R::pick_list.empty());
  // The root's handle outlives the clearing and must not keep handles of freed children.
  EXPECT_TRUE(TGlobal3D::root_ent->child_list.empty());
  EXPECT_EQ(TGlobal3D::camera_in_use, nullptr);
  EXPECT_EQ(TGlobal3D::pivots_exist, 0);
  EXPECT_TRUE(MirrorsMatch());
  // The second and third arguments of ClearWorld were 0, so the brush stays usable and listed.
  EXPECT_EQ(brush->exists, 1);
  EXPECT_TRUE(list_contains(R::brush_list, brush.get()));

  // The next update wraps the helper pivots again.
  TGlobal3D::UpdateWorld(1);
  EXPECT_EQ(TGlobal3D::pivots_exist, 1);
  // The update above made the helper pivots again, so they are freed before the test ends.
  TGlobal3D::FreeCollisionPivots();
  FreeBrush(brush);
}

// The core's six helper pivots, in the order of the handles.
std::vector<Pivot**> core_pivots() {
  // The addresses of the statics are returned, not their present values, so a caller that
  // dereferences them later sees pivots made or cleared in between.
  return {&CollisionPivots::piv1o, &CollisionPivots::piv1,  &CollisionPivots::piv11,
          &CollisionPivots::piv111, &CollisionPivots::piv2o, &CollisionPivots::piv2};
}

TEST_F(World, UpdateWorldWrapsTheCollisionPivotsOnceAndFreeingThemTakesTheirHandlesOff) {
  TGlobal3D::UpdateWorld(1);
  ASSERT_EQ(TGlobal3D::pivots_exist, 1);
  // These copies keep the handle objects alive after the statics are cleared, which lets the test
  // look at exists once the pivots are freed.
  const std::shared_ptr<TPivot> handles[] = {G::piv1o, G::piv1, G::piv11, G::piv111, G::piv2o, G::piv2};
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(handles[i]) << i;
    EXPECT_EQ(handles[i]->instance, static_cast<Entity*>(*core_pivots()[i])) << i;
    EXPECT_EQ(TEntity::GetObject(handles[i]->instance), handles[i]) << i;
  }
  EXPECT_EQ(G::piv1->parent, G::piv1o);
  // Counted with the six handles in place. A second update must leave the count as it is, and
  // after freeing it must be exactly 6 lower, even though the free is called twice.
  const auto handles_before = objtest::EntityHandles();
  TGlobal3D::UpdateWorld(1);
  EXPECT_EQ(objtest::EntityHandles(), handles_before) << "a second update wraps nothing";
  EXPECT_EQ(G::piv1, handles[1]);

  TGlobal3D::FreeCollisionPivots();
  EXPECT_EQ(TGlobal3D::pivots_exist, 0);
  for (const auto& h : handles) {
    EXPECT_EQ(h->exists, 0);
    EXPECT_EQ(TEntity::GetObject(h->instance), nullptr);
  }
  EXPECT_EQ(G::piv1, nullptr);
  for (Pivot** p : core_pivots()) EXPECT_EQ(*p, nullptr) << "the core's pivots went with them";
  TGlobal3D::FreeCollisionPivots();  // a second free does nothing
  EXPECT_EQ(objtest::EntityHandles(), handles_before - 6);
}

// The flag and the handles are separate: wrapping sets pivots_exist to 1 even when the core has no
// pivots to wrap. Code that uses a handle therefore cannot rely on the flag alone.
TEST_F(World, WithoutHelperPivotsWrappingLeavesTheirHandlesNull) {
  ASSERT_EQ(CollisionPivots::pivots_exist, 0);
  TGlobal3D::InitCollisionPivots();
  EXPECT_EQ(TGlobal3D::pivots_exist, 1);
  for (const auto& h : {G::piv1o, G::piv1, G::piv11, G::piv111, G::piv2o, G::piv2}) EXPECT_EQ(h, nullptr);
  TGlobal3D::FreeCollisionPivots();
  EXPECT_EQ(TGlobal3D::pivots_exist, 0);
}

// An update whose collision work a CollideWith call skipped still makes the pivots, so the handle
// side never marks them wrapped while it holds none.
TEST_F(World, AnUpdateSkippedByCollideWithStillWrapsThePivots) {
  auto a = CreatePivot();
  auto b = CreatePivot();
  // CollideWith has to come before the update, as it is what makes that update skip its collision
  // work.
  CollideWith(a, b, 1, 1);
  TGlobal3D::UpdateWorld(1);
  EXPECT_EQ(TGlobal3D::pivots_exist, 1);
  const std::shared_ptr<TPivot> handles[] = {G::piv1o, G::piv1, G::piv11, G::piv111, G::piv2o, G::piv2};
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(handles[i]) << i;
    EXPECT_EQ(handles[i]->instance, static_cast<Entity*>(*core_pivots()[i])) << i;
  }
  TGlobal3D::FreeCollisionPivots();
  EXPECT_EQ(TGlobal3D::pivots_exist, 0);
  FreeEntity(a);
  FreeEntity(b);
}

// The private list runs child first, the reverse of the order of creation, so refilling it from
// the registry would show. The child list is compared with a copy for the same reason.
TEST_F(World, CopyListLeavesListsThatMirrorNoRegistryAlone) {
  auto parent = CreatePivot();
  auto child = CreatePivot(parent);
  HandleList<TEntity> own{child, parent};
  CopyList(own);
  EXPECT_EQ(own, (HandleList<TEntity>{child, parent}));
  HandleList<TEntity> children = parent->child_list;
  CopyList(parent->child_list);
  EXPECT_EQ(parent->child_list, children);

  // A registry mirror is read again, in registry order.
  std::reverse(R::entity_list.begin(), R::entity_list.end());
  R::entity_list_id = 0;
  CopyList(R::entity_list);
  EXPECT_EQ(R::entity_list, (HandleList<TEntity>{parent, child}));
  EXPECT_EQ(R::entity_list_id, 2);
  FreeEntity(parent);
}

TEST_F(World, RenderCameraAndUpdateEntityAnimIgnoreNullAndOtherTypes) {
  auto pivot = CreatePivot();
  EXPECT_EQ(TGlobal3D::RenderCamera(nullptr), 0);
  EXPECT_EQ(TGlobal3D::UpdateEntityAnim(nullptr), 0);
  EXPECT_EQ(TGlobal3D::UpdateEntityAnim(pivot), 0);
  FreeEntity(pivot);
  // The local variable still refers to the handle after FreeEntity, so this call passes a handle
  // that is not null but whose entity is gone.
  EXPECT_EQ(TGlobal3D::UpdateEntityAnim(pivot), 0) << "a freed handle is ignored";
}

}  // namespace
