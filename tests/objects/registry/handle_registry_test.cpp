// The handle contract: bound fields are the core's members, one handle per core address, lookups
// that never make handles, the creation and deletion lines, the queue of incomplete child-list
// mirrors, mirrors that follow their registries, and the handle side of frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/light.h"
#include "engine/core/scene/pivot.h"
#include "tests/objects/objects_fixture.h"

namespace {

using objtest::LogCapture;
using objtest::LogSwitches;
using objtest::MirrorsMatch;
using objtest::ObjectsTest;
using R = HandleRegistry;

class HandleModel : public ObjectsTest {};

template <typename H>
std::vector<const void*> instances_of(const HandleList<H>& list) {
  std::vector<const void*> out;
  for (const auto& h : list) out.push_back(h->instance);
  return out;
}

TEST_F(HandleModel, BoundFieldsAreTheCoreMembersBothWays) {
  auto p = CreatePivot();
  ASSERT_TRUE(p);
  *p->px = 4;
  *p->py = -2;
  *p->sx = 5;
  EXPECT_FLOAT_EQ(EntityX_(p->instance, 0), 4);
  EXPECT_FLOAT_EQ(EntityY_(p->instance, 0), -2);
  EXPECT_FLOAT_EQ(EntityScaleX_(p->instance, 0), 5);
  PositionEntity_(p->instance, 1, 2, 3, 0);
  EXPECT_FLOAT_EQ(*p->px, 1);
  EXPECT_FLOAT_EQ(*p->py, 2);
  EXPECT_FLOAT_EQ(*p->pz, 3);
  EXPECT_FLOAT_EQ(p->mat->grid[12], 1) << "the world matrix handle reads the core matrix";
  NameEntity_(p->instance, "a rather longer name than fits in place");
  EXPECT_STREQ(p->name(), "a rather longer name than fits in place");
  FreeEntity(p);
}

TEST_F(HandleModel, GetObjectGivesTheSameHandleAndNullForUnwrappedOrOtherTypes) {
  auto p = CreatePivot();
  EXPECT_EQ(TEntity::GetObject(p->instance), p);
  EXPECT_EQ(TEntity::GetObject(p->instance), p);
  EXPECT_EQ(find_handle<TPivot>(R::ent_map, p->instance), p);
  EXPECT_EQ(find_handle<TCamera>(R::ent_map, p->instance), nullptr);

  Pivot* bare = CreatePivot_(nullptr);
  EXPECT_EQ(TEntity::GetObject(bare), nullptr);
  EXPECT_EQ(TEntity::GetObject(bare), nullptr) << "a lookup never makes a handle";
  EXPECT_EQ(TEntity::GetObject(nullptr), nullptr);
  EXPECT_EQ(TEntity::GetInstance(nullptr), nullptr);
  FreeEntity_(bare);
  resync_registry_cursors();
  FreeEntity(p);
}

TEST_F(HandleModel, CreateObjectOnAWrappedAddressKeepsTheExistingHandle) {
  auto p = CreatePivot();
  EXPECT_EQ(TPivot::CreateObject(static_cast<Pivot*>(p->instance)), p);
  // Another type never replaces it: the map still names the pivot's handle.
  EXPECT_EQ(TCamera::CreateObject(reinterpret_cast<Camera*>(p->instance)), nullptr);
  EXPECT_EQ(TEntity::GetObject(p->instance), p);
  EXPECT_EQ(std::count(R::entity_list.begin(), R::entity_list.end(), p), 1);
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(p);
}

TEST_F(HandleModel, CreationAndDeletionLinesFollowTheSwitches) {
  LogCapture log;
  {
    LogSwitches on(1, 1);
    auto p = CreatePivot();
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], " New TEntity");
    EXPECT_EQ(log.lines[1], " New TPivot");
    // Its two matrices and its brush get handles when first read.
    EXPECT_EQ(log.lines, (std::vector<std::string>{" New TEntity", " New TPivot"}));
    EXPECT_TRUE(p->brush && p->mat);
    EXPECT_EQ(log.lines, (std::vector<std::string>{" New TEntity", " New TPivot", " New TBrush", " New TMatPtr"}));
    FreeEntity(p);
    log.lines.clear();
    p.reset();
    EXPECT_EQ(log.lines, (std::vector<std::string>{" Del TPivot", " Del TEntity"}));
  }
  log.lines.clear();
  auto quiet = CreatePivot();
  FreeEntity(quiet);
  quiet.reset();
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(HandleModel, DroppingTheProgramsReferenceFreesNothing) {
  LogCapture log;
  LogSwitches on(0, 1);
  Entity* core = CreatePivot()->instance;  // the program keeps no reference
  EXPECT_TRUE(log.lines.empty()) << "the map still holds the handle";
  auto again = TEntity::GetObject(core);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->exists, 1);
  FreeEntity(again);
}

// A core hierarchy built in one piece, then wrapped top-down.
struct CoreTree {
  Pivot* root = CreatePivot_(nullptr);
  Pivot* kids[3] = {CreatePivot_(root), CreatePivot_(root), CreatePivot_(root)};
  Pivot* grandchild = CreatePivot_(kids[1]);
};

TEST_F(HandleModel, AHierarchyWrappedTopDownEndsWithCompleteMirrorsAndAnEmptyQueue) {
  CoreTree tree;
  auto top = TPivot::CreateObject(tree.root);
  EXPECT_TRUE(list_contains(R::child_list_queue, top.get()));
  std::vector<std::shared_ptr<TPivot>> kids;
  for (Pivot* k : tree.kids) kids.push_back(TPivot::CreateObject(k));
  EXPECT_FALSE(list_contains(R::child_list_queue, top.get()));
  EXPECT_TRUE(list_contains(R::child_list_queue, kids[1].get())) << "its own child has no handle yet";
  auto grandchild = TPivot::CreateObject(tree.grandchild);

  EXPECT_TRUE(R::child_list_queue.empty());
  ASSERT_EQ(top->child_list.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(top->child_list[i], kids[i]) << i;
  EXPECT_EQ(top->child_list_id, 3);
  ASSERT_EQ(kids[1]->child_list.size(), 1u);
  EXPECT_EQ(kids[1]->child_list[0], grandchild);
  EXPECT_EQ(grandchild->parent, kids[1]);
  EXPECT_EQ(top->parent, TGlobal3D::root_ent);
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(top);
  for (const auto& k : kids) EXPECT_EQ(k->exists, 0);
  EXPECT_EQ(grandchild->exists, 0);
}

TEST_F(HandleModel, AQueuedEntityThatIsFreedLeavesTheQueue) {
  CoreTree tree;
  auto top = TPivot::CreateObject(tree.root);
  ASSERT_TRUE(list_contains(R::child_list_queue, top.get()));
  FreeEntity(top);
  EXPECT_TRUE(R::child_list_queue.empty());
  // The next rebuild walks the queue; under the sanitizers a freed entity there would show.
  auto next = CreatePivot();
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(next);
}

TEST_F(HandleModel, CopyListOfTheEntityMirrorSkipsUnwrappedEntitiesButCountsThem) {
  std::vector<std::shared_ptr<TPivot>> wrapped;
  Pivot* bare = nullptr;
  for (int i = 0; i < 5; ++i) {
    if (i == 2)
      bare = CreatePivot_(nullptr);
    else
      wrapped.push_back(CreatePivot());
  }
  CopyList(R::entity_list);
  EXPECT_EQ(R::entity_list.size(), 4u);
  EXPECT_EQ(R::entity_list_id, 5);
  EXPECT_TRUE(MirrorsMatch());

  // A list that is no registry mirror is left as it is.
  HandleList<TEntity> other{wrapped[0]};
  CopyList(other);
  EXPECT_EQ(other.size(), 1u);

  FreeEntity_(bare);
  resync_registry_cursors();
  for (auto& p : wrapped) FreeEntity(p);
}

TEST_F(HandleModel, FreeingTwiceDoesTheWorkOnceAndTheHandleStaysReadable) {
  auto p = CreatePivot();
  auto child = CreatePivot(p);
  Entity* address = p->instance;
  FreeEntity(p);
  EXPECT_EQ(p->exists, 0);
  EXPECT_EQ(child->exists, 0);
  EXPECT_EQ(TEntity::GetObject(address), nullptr);
  EXPECT_FALSE(list_contains(R::entity_list, p.get()));
  EXPECT_FALSE(list_contains(TGlobal3D::root_ent->child_list, p.get()));
  FreeEntity(p);
  FreeEntity(child);
  EXPECT_TRUE(MirrorsMatch());
}

// The handle side of a free may run more than once for one object (the object layer's own free
// and the core's notice); the second run changes nothing.
TEST_F(HandleModel, TheHandleSideOfAFreeCanRunAgainWithoutHarm) {
  auto keep = CreatePivot();
  auto p = CreatePivot(keep);
  auto child = CreatePivot(p);
  CoreTree unwrapped_below;
  EntityParent_(unwrapped_below.root, p->instance, 0);
  entity_subtree_freeing(p->instance);
  entity_subtree_freeing(p->instance);
  EXPECT_EQ(p->exists, 0);
  EXPECT_EQ(child->exists, 0);
  EXPECT_TRUE(keep->child_list.empty());
  EXPECT_EQ(keep->child_list_id, 0) << "the freed child no longer counts";
  FreeEntity_(p->instance);
  resync_registry_cursors();
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(keep);
}

// A new core object that lands where a freed one was must never meet the old handle. Many are
// freed and made again, so that the allocator hands some of the addresses out again (one freed
// entity's place is seldom the next one's: an entity's allocation is line-aligned).
using FreedHandles = std::vector<std::pair<std::shared_ptr<TEntity>, Entity*>>;

void expect_reuse_gives_no_old_handle(const FreedHandles& freed) {
  std::vector<Pivot*> made;
  int reused = 0;
  for (std::size_t i = 0; i < freed.size() * 4; ++i) {
    Pivot* p = CreatePivot_(nullptr);
    made.push_back(p);
    const auto at = std::find_if(freed.begin(), freed.end(), [p](const auto& f) { return f.second == p; });
    if (at == freed.end()) continue;
    ++reused;
    EXPECT_EQ(TEntity::GetObject(p), nullptr);
    auto fresh = TPivot::CreateObject(p);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, at->first);
    EXPECT_EQ(fresh->px, EntityFieldFloatPtr(p, 6));
    EXPECT_EQ(at->first->exists, 0);
    FreeEntity(fresh);
    made.pop_back();
  }
  for (Pivot* p : made) FreeEntity_(p);
  resync_registry_cursors();
  if (reused == 0) GTEST_SKIP() << "the allocator did not hand an address out again";
}

FreedHandles pivots_to_free(int count) {
  FreedHandles pivots;
  for (int i = 0; i < count; ++i) {
    auto p = CreatePivot();
    pivots.emplace_back(p, p->instance);
  }
  return pivots;
}

TEST_F(HandleModel, AFreedAddressReusedByTheCoreGivesNoOldHandle) {
  const FreedHandles freed = pivots_to_free(64);
  for (const auto& f : freed) FreeEntity(f.first);
  expect_reuse_gives_no_old_handle(freed);
}

// These free by the core's own roads and rely on the core's freed-object notice reaching the
// handle side.
TEST_F(HandleModel, AnEntityFreedByTheCoreAloneLeavesTheHandleSide) {
  auto p = CreatePivot();
  auto child = CreatePivot(p);
  Entity* address = p->instance;
  FreeEntity_(address);
  EXPECT_EQ(p->exists, 0);
  EXPECT_EQ(child->exists, 0);
  EXPECT_TRUE(MirrorsMatch());
  FreedHandles freed = pivots_to_free(64);
  for (const auto& f : freed) FreeEntity_(f.second);
  for (const auto& f : freed) EXPECT_EQ(f.first->exists, 0);
  EXPECT_TRUE(MirrorsMatch());
  freed.emplace_back(p, address);
  expect_reuse_gives_no_old_handle(freed);
}

TEST_F(HandleModel, ClearWorldByTheCoreLeavesNoLiveHandle) {
  auto a = CreatePivot();
  auto b = CreatePivot(a);
  auto brush = CreateBrush(10, 20, 30);
  ClearWorld_(1, 1, 0);
  EXPECT_EQ(a->exists, 0);
  EXPECT_EQ(b->exists, 0);
  EXPECT_EQ(brush->exists, 0);
  EXPECT_TRUE(R::entity_list.empty());
  EXPECT_TRUE(R::brush_list.empty());
  EXPECT_TRUE(MirrorsMatch());
}

}  // namespace

namespace {

// Handles and bare core objects of one kind made and freed in turn: each new handle joins its
// mirror at its core place, whether the mirror had seen every element before it or not.
template <typename MakeHandle, typename MakeBare, typename FreeBare, typename Mirror>
void makes_and_frees_mixed_with_the_core(MakeHandle make_handle, MakeBare make_bare, FreeBare free_bare,
                                         Mirror mirror) {
  auto first = make_handle();
  auto* bare = make_bare();
  auto second = make_handle();
  EXPECT_EQ(instances_of(mirror()), (std::vector<const void*>{first->instance, second->instance}));
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(first);
  auto third = make_handle();
  EXPECT_EQ(instances_of(mirror()), (std::vector<const void*>{second->instance, third->instance}));
  EXPECT_TRUE(MirrorsMatch());
  free_bare(bare);
  auto* bare2 = make_bare();
  auto fourth = make_handle();
  EXPECT_EQ(instances_of(mirror()),
            (std::vector<const void*>{second->instance, third->instance, fourth->instance}));
  EXPECT_TRUE(MirrorsMatch());
  free_bare(bare2);
  for (const auto& h : {second, third, fourth}) FreeEntity(h);
  EXPECT_TRUE(mirror().empty());
  EXPECT_TRUE(MirrorsMatch());
}

}  // namespace

TEST_F(HandleModel, CameraAndLightMirrorsFollowMakesAndFreesMixedWithTheCore) {
  makes_and_frees_mixed_with_the_core([] { return CreateCamera(); }, [] { return CreateCamera_(nullptr); },
                                      [](Camera* c) { FreeEntity_(c); }, [] { return R::cam_list; });
  makes_and_frees_mixed_with_the_core([] { return CreateLight(); }, [] { return CreateLight_(1, nullptr); },
                                      [](Light* l) { FreeEntity_(l); }, [] { return R::light_list; });
}

// A camera or light leaves its registry after its children are freed, so the cursors counted at
// each child's free must not count the parent's entry, still there then.
TEST_F(HandleModel, CameraAndLightMirrorsFollowTheFreeOfOneWithChildren) {
  using Make = std::function<std::shared_ptr<TEntity>(const std::shared_ptr<TEntity>&)>;
  const Make camera = [](const std::shared_ptr<TEntity>& parent) { return CreateCamera(parent); };
  const Make light = [](const std::shared_ptr<TEntity>& parent) { return CreateLight(1, parent); };
  const Make pivot = [](const std::shared_ptr<TEntity>& parent) { return CreatePivot(parent); };
  const struct {
    const char* what;
    Make parent, child, grandchild;
  } cases[] = {
      {"a camera under a camera", camera, camera, nullptr},
      {"a pivot under a camera", camera, pivot, nullptr},
      {"a light under a light", light, light, nullptr},
      {"a pivot under a light", light, pivot, nullptr},
      {"a camera under a pivot under a camera", camera, pivot, camera},
      {"a light under a camera", camera, light, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto keep = CreateCamera();
    auto keep_light = CreateLight();
    auto parent = c.parent(nullptr);
    auto child = c.child(parent);
    if (c.grandchild) c.grandchild(child);
    ASSERT_TRUE(MirrorsMatch());
    FreeEntity(parent);
    EXPECT_TRUE(MirrorsMatch());
    EXPECT_EQ(instances_of(R::cam_list), std::vector<const void*>{keep->instance});
    EXPECT_EQ(instances_of(R::light_list), std::vector<const void*>{keep_light->instance});
    FreeEntity(keep);
    FreeEntity(keep_light);
  }
}

// The moves a reader makes by the thousand: a mesh made bare (in no list) given a parent, a
// top-level entity put under a parent and back, and surfaces made around one the core made alone.
TEST_F(HandleModel, ListsTakeNoBlockWhileEmptyAndChildMirrorsHoldThroughFreesInAnyOrder) {
  auto pivot = CreatePivot();
  auto cube = CreateCube();
  EXPECT_EQ(pivot->child_list.capacity(), 0u);
  EXPECT_EQ(cube->child_list.capacity(), 0u);
  EXPECT_EQ(cube->anim_surf_list.capacity(), 0u);
  EXPECT_EQ(cube->bones.capacity(), 0u);
  EXPECT_EQ(cube->surf_list.size(), 1u);
  FreeEntity(cube);

  // Children freed from the middle, the oldest first, the newest first, and made again between.
  struct Round {
    const char* name;
    std::vector<int> order;  // indices into the children, in the order freed
  };
  const Round kRounds[] = {
      {"from the middle outwards", {12, 11, 13, 10, 14, 9, 15, 8, 16, 7, 17, 6, 18, 5, 19, 4, 20, 3, 21, 2, 22, 1, 23, 0}},
      {"oldest first", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
      {"newest first", {23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"every third, then the rest", {0, 3, 6, 9, 12, 15, 18, 21, 1, 4, 7, 10, 13, 16, 19, 22, 2, 5, 8, 11, 14, 17, 20, 23}},
  };
  for (const auto& round : kRounds) {
    std::vector<std::shared_ptr<TEntity>> children;
    for (int i = 0; i < 24; ++i) children.push_back(CreatePivot(pivot));
    for (std::size_t k = 0; k < round.order.size(); ++k) {
      FreeEntity(children[round.order[k]]);
      // A new child now and then joins the end while others are being freed.
      if (k % 8 == 3) children.push_back(CreatePivot(pivot));
      ASSERT_TRUE(MirrorsMatch()) << round.name << " after " << k + 1;
      std::vector<const void*> core;
      int cursor = 0;
      for (int i = 0, n = EntityFieldListSize(pivot->instance, 2); i < n; ++i)
        core.push_back(EntityFieldListNext(pivot->instance, 2, &cursor));
      ASSERT_EQ(instances_of(pivot->child_list), core) << round.name << " after " << k + 1;
    }
    for (std::size_t i = round.order.size(); i < children.size(); ++i) FreeEntity(children[i]);
    EXPECT_TRUE(pivot->child_list.empty()) << round.name;
  }
  FreeEntity(pivot);
}

TEST_F(HandleModel, BareEntitiesGivenParentsAndTopLevelMovesKeepEveryMirror) {
  auto parent = CreatePivot();
  auto bare = TMesh::NewMesh();
  EXPECT_TRUE(MirrorsMatch());
  bare->AddParent(parent);
  EXPECT_EQ(parent->child_list, (HandleList<TEntity>{bare}));
  EXPECT_TRUE(MirrorsMatch());
  auto top = CreatePivot();
  auto after = CreatePivot();
  EntityParent(top, parent);
  EXPECT_EQ(parent->child_list, (HandleList<TEntity>{bare, top}));
  EXPECT_FALSE(list_contains(TGlobal3D::root_ent->child_list, top.get()));
  EXPECT_TRUE(MirrorsMatch());
  EntityParent(top, nullptr);
  EXPECT_EQ(parent->child_list, (HandleList<TEntity>{bare}));
  EXPECT_EQ(TGlobal3D::root_ent->child_list.back(), top);
  EXPECT_TRUE(MirrorsMatch());

  auto mesh = CreateMesh();
  auto first = CreateSurface(mesh);
  Surface* alone = CreateSurface_(mesh->mesh(), nullptr);
  ASSERT_NE(alone, nullptr);
  auto second = CreateSurface(mesh);
  auto third = CreateSurface(mesh);
  // Reading the surfaces again gives the one made alone its handle, in its place.
  auto wrapped = TSurface::GetObject(alone);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(mesh->surf_list, (HandleList<TSurface>{first, wrapped, second, third}));
  EXPECT_EQ(mesh->surf_list_id, CountSurfaces(mesh));
  for (const std::shared_ptr<TEntity>& e : std::vector<std::shared_ptr<TEntity>>{parent, top, after, mesh}) FreeEntity(e);
}

namespace {

// The handles of a mirror in order, against the handles of its core registry's entries in order.
std::vector<const void*> texture_instances(const HandleList<TTexture>& mirror) {
  std::vector<const void*> out;
  for (const auto& t : mirror) out.push_back(t->instance);
  return out;
}
std::vector<const void*> wrapped_textures(int list) {
  std::vector<const void*> out;
  int cursor = 0;
  const int n = StaticListSize(kClassTexture, list);
  for (int i = 0; i < n; ++i)
    if (Texture* t = StaticListNextTexture(kClassTexture, list, &cursor); TTexture::GetObject(t)) out.push_back(t);
  return out;
}

// A world long enough that the mirrors keep their indexes: boned copies, bones of one mesh,
// cameras, pivots moved between parents and textures, made and freed in scattered order, with the
// mirrors compared with their registries, in order, between the steps.
TEST_F(HandleModel, AWorldMadeAndFreedInScatteredOrderKeepsEveryMirrorInOrder) {
  std::mt19937 random(72);
  auto pick = [&](auto& from) { return from[random() % from.size()]; };
  auto boned = CreateCube();
  CreateBone(boned, CreateBone(boned, boned));
  std::vector<Ent> copies, pivots, cameras;
  std::vector<std::shared_ptr<TBone>> bones;
  std::vector<Tex> textures;
  auto spine = CreateMesh();
  for (int i = 0; i < 60; ++i) {
    copies.push_back(CopyEntity(boned));
    pivots.push_back(CreatePivot(i % 3 ? nullptr : pick(copies)));
    cameras.push_back(CreateCamera());
    bones.push_back(CreateBone(spine, i % 2 || bones.empty() ? Ent(spine) : Ent(bones.back())));
    textures.push_back(CreateTexture(4, 4));
  }
  ASSERT_TRUE(MirrorsMatch());
  auto expect_textures = [&](const std::string& what) {
    EXPECT_EQ(texture_instances(R::tex_list), wrapped_textures(kTextureList_tex_list)) << what;
    EXPECT_EQ(texture_instances(R::tex_list_all), wrapped_textures(kTextureList_tex_list_all)) << what;
  };
  expect_textures("made");
  for (int step = 0; step < 120; ++step) {
    const std::string what = "step " + std::to_string(step);
    switch (step % 6) {
      case 0: {
        auto& c = copies[random() % copies.size()];
        FreeEntity(c);
        c = CopyEntity(boned, step % 4 ? nullptr : pick(pivots));
        break;
      }
      case 1: {
        auto& p = pivots[random() % pivots.size()];
        EntityParent(p, step % 4 ? pick(copies) : nullptr);
        if (step % 5 == 0) {
          FreeEntity(p);
          p = CreatePivot();
        }
        break;
      }
      case 2: {
        auto& c = cameras[random() % cameras.size()];
        FreeEntity(c);
        c = CreateCamera();
        break;
      }
      case 3: {
        auto& b = bones[random() % bones.size()];
        FreeEntity(b);
        b = CreateBone(spine, spine);
        break;
      }
      case 4: {
        auto& t = textures[random() % textures.size()];
        FreeTexture(t);
        t = CreateTexture(4, 4);
        break;
      }
      default: {
        auto& p = pivots[random() % pivots.size()];
        EntityListRemove(p, R::entity_list, nullptr);
        FreeEntity(p);
        p = CreatePivot(pick(copies));
      }
    }
    ASSERT_TRUE(MirrorsMatch()) << what;
    expect_textures(what);
    std::vector<const void*> core_bones, mirrored;
    int cursor = 0;
    const int n = MeshFieldListSize(static_cast<Mesh*>(spine->instance), kMesh_bones);
    for (int i = 0; i < n; ++i) core_bones.push_back(MeshFieldListNextBone(static_cast<Mesh*>(spine->instance), kMesh_bones, &cursor));
    for (const auto& b : spine->bones) mirrored.push_back(b->instance);
    ASSERT_EQ(mirrored, core_bones) << what;
  }
  for (const auto& t : textures) FreeTexture(t);
  for (const auto& e : copies) FreeEntity(e);
  for (const auto& e : cameras) FreeEntity(e);
  for (const auto& e : pivots) FreeEntity(e);
  FreeEntity(spine);
  FreeEntity(boned);
  EXPECT_TRUE(MirrorsMatch());
  expect_textures("freed");
}

}  // namespace
