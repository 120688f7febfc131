// Entity handles whose map entries (their own and their matrices') wait to be entered: every kind
// of question the maps answer, asked first thing after a handle is made, after it is freed, after
// a new handle over the same address, and after a handle let go of its entity and a new one took
// it up, gets the answer of maps that entered each entry at once. The same for brush handles
// (free-standing, an entity's own, a surface's) and for a mesh's own matrix.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/scene/maths_handles.h"
#include "tests/objects/objects_fixture.h"

namespace {

using objtest::MirrorsMatch;
using objtest::ObjectsTest;
using R = HandleRegistry;

class WaitingEntries : public ObjectsTest {};

// What a question is asked about: the core entity's address, the handle the maps should give for
// it and for its two matrices (null when none), and the map sizes before the step.
struct Scene {
  Entity* entity = nullptr;
  Matrix *mat_key = nullptr, *rotmat_key = nullptr;  // read while the entity lived
  std::shared_ptr<TEntity> handle;
  std::shared_ptr<TMatPtr> mat, rotmat;
  std::size_t entities_before = 0, matrices_before = 0;
  std::vector<std::shared_ptr<TEntity>> kept;  // handles that stand in the way of an address
};

template <typename H>
bool walk_finds(const HandleMap<H>& map, const void* key, const std::shared_ptr<H>& value) {
  int met = 0;
  bool right = true;
  for (const auto& [address, h] : map)
    if (address == key) {
      ++met;
      right = right && h == value;
    }
  return value ? met == 1 && right : met == 0;
}

template <typename S>
struct QuestionAbout {
  const char* name;
  std::function<bool(const S&)> answers_right;
};
using Question = QuestionAbout<Scene>;

const std::vector<Question>& questions() {
  static const std::vector<Question> all = {
      {"GetObject", [](const Scene& s) { return TEntity::GetObject(s.entity) == s.handle; }},
      {"find_handle as a pivot",
       [](const Scene& s) { return find_handle<TPivot>(R::ent_map, s.entity) == s.handle; }},
      {"count", [](const Scene& s) { return R::ent_map.count(s.entity) == (s.handle ? 1u : 0u); }},
      {"contains", [](const Scene& s) { return R::ent_map.contains(s.entity) == bool(s.handle); }},
      {"find",
       [](const Scene& s) {
         auto it = R::ent_map.find(s.entity);
         return s.handle ? it != R::ent_map.end() && it->second == s.handle : it == R::ent_map.end();
       }},
      {"walk", [](const Scene& s) { return walk_finds(R::ent_map, s.entity, s.handle); }},
      {"size",
       [](const Scene& s) { return R::ent_map.size() == s.entities_before + (s.handle ? 1 : 0); }},
      {"empty", [](const Scene&) { return !R::ent_map.empty(); }},
      {"matrix GetObject", [](const Scene& s) { return TMatPtr::GetObject(s.mat_key) == s.mat; }},
      {"matrix count", [](const Scene& s) { return R::matptr_map.count(s.rotmat_key) == (s.rotmat ? 1u : 0u); }},
      {"matrix walk", [](const Scene& s) { return walk_finds(R::matptr_map, s.mat_key, s.mat); }},
      {"matrix size",
       [](const Scene& s) {
         return R::matptr_map.size() == s.matrices_before + (s.mat ? 1 : 0) + (s.rotmat ? 1 : 0);
       }},
      {"matrix lookup makes nothing new",
       [](const Scene& s) { return !s.mat || TMatPtr::LookupOrCreate(s.mat_key) == s.mat; }},
  };
  return all;
}

void sizes_before(Scene& s) {
  s.entities_before = R::ent_map.size();
  s.matrices_before = R::matptr_map.size();
}

// The entity the questions are about, while it lives.
void about(Scene& s, Entity* e) {
  s.entity = e;
  s.mat_key = EntityFieldMatrixPtr(e, 4);
  s.rotmat_key = EntityFieldMatrixPtr(e, 5);
}

void expect_handle(Scene& s, const std::shared_ptr<TEntity>& h) {
  s.handle = h;
  s.mat = h ? h->mat.handle() : nullptr;
  s.rotmat = h ? h->rotmat.handle() : nullptr;
}

// The steps a question is asked after; each sets the scene up afresh, so that the question is the
// maps' first call since the step.
constexpr int kSetUp = 1, kWrong = 0, kNotHere = -1;
int set_up_if(bool right) { return right ? kSetUp : kWrong; }

template <typename S>
struct StepOf {
  const char* name;
  // kSetUp, kWrong when the step went otherwise than it should, or kNotHere when this build does not
  // allow it (a sanitizer build gives no freed address back soon).
  std::function<int(S&)> run;
};
using Step = StepOf<Scene>;

const std::vector<Step>& steps() {
  static const std::vector<Step> all = {
      {"made",
       [](Scene& s) {
         sizes_before(s);
         auto p = CreatePivot();
         about(s, p->instance);
         expect_handle(s, p);
         return kSetUp;
       }},
      {"freed",
       [](Scene& s) {
         sizes_before(s);
         auto p = CreatePivot();
         about(s, p->instance);
         FreeEntity(p);
         expect_handle(s, nullptr);
         // The freed handle keeps the address for the question only; nothing is read there.
         s.kept.push_back(p);
         return set_up_if(p->exists == 0 && !p->mat && !p->rotmat);
       }},
      {"freed and made again at the address",
       [](Scene& s) {
         sizes_before(s);
         auto p = CreatePivot();
         Entity* address = p->instance;
         FreeEntity(p);
         for (int tries = 0; tries < 16; ++tries) {
           auto again = CreatePivot();
           if (again->instance == address) {
             about(s, address);
             expect_handle(s, again);
             s.kept.push_back(again);
             // The pivots made before it stand in the entity map too; their matrices, never read,
             // have no handles.
             s.entities_before += std::size_t(tries);
             return set_up_if(again != p);
           }
           s.kept.push_back(again);
         }
         return kNotHere;
       }},
      {"its handle let go of and the entity wrapped again",
       [](Scene& s) {
         auto p = CreatePivot();
         const auto old_mat = p->mat;
         sizes_before(s);
         p->FreeEntityList();
         auto again = TPivot::CreateObject(static_cast<Pivot*>(p->instance));
         about(s, again->instance);
         expect_handle(s, again);
         s.kept.push_back(again);
         s.entities_before -= 1;  // the handle let go of was counted before
         s.matrices_before -= 1;  // the old handle's matrix read before the step
         // The matrix handles went with the old handle; the new one has its own.
         return set_up_if(again != p && p->exists == 0 && !p->mat && again->mat && again->mat != old_mat);
       }},
      {"wrapped after its matrix got a handle",
       [](Scene& s) {
         Pivot* core = CreatePivot_(nullptr);
         auto m = TMatPtr::CreateObject(EntityFieldMatrixPtr(core, 4));
         sizes_before(s);
         auto h = TPivot::CreateObject(core);
         about(s, core);
         expect_handle(s, h);
         s.matrices_before -= 1;  // the matrix handle was counted before and is the handle's now
         s.kept.push_back(h);
         return set_up_if(h->mat == m);
       }},
  };
  return all;
}

// Each question after each step, set up afresh; clean_up frees everything the step made, so that
// each question starts from the same world.
template <typename SceneT, typename CleanUp>
void ask_after_every_step(const std::vector<StepOf<SceneT>>& all_steps,
                          const std::vector<QuestionAbout<SceneT>>& all_questions, CleanUp clean_up) {
  for (const auto& step : all_steps)
    for (const auto& question : all_questions) {
      SCOPED_TRACE(std::string(step.name) + ": " + question.name);
      SceneT scene;
      const int set_up = step.run(scene);
      if (set_up == kWrong) {
        ADD_FAILURE() << "the step went otherwise than it should";
      } else if (set_up == kSetUp) {
        EXPECT_TRUE(question.answers_right(scene));
      }
      clean_up(scene);
      ASSERT_TRUE(MirrorsMatch());
    }
}

TEST_F(WaitingEntries, EveryQuestionAfterEveryStepGetsTheEnteredAnswer) {
  ask_after_every_step<Scene>(steps(), questions(), [](Scene& scene) {
    for (const auto& h : scene.kept) FreeEntity(h);
    if (scene.handle) FreeEntity(scene.handle);
  });
}

// A program that makes and frees many pivots without asking the maps anything, then asks: the
// maps hold exactly the pivots still alive, with their matrices.
TEST_F(WaitingEntries, ManyMadeAndFreedBetweenQuestionsLeaveExactlyTheLiving) {
  const std::size_t entities = R::ent_map.size(), matrices = R::matptr_map.size();
  std::vector<std::shared_ptr<TEntity>> alive;
  for (int i = 0; i < 5000; ++i) {
    auto p = CreatePivot();
    if (i % 3 == 0)
      alive.push_back(p);
    else
      FreeEntity(p);
  }
  ASSERT_EQ(R::ent_map.size(), entities + alive.size());
  EXPECT_EQ(R::matptr_map.size(), matrices) << "no matrix was read, so none has a handle";
  for (const auto& p : alive) {
    EXPECT_EQ(TEntity::GetObject(p->instance), p);
    const std::shared_ptr<TMatPtr> rotmat = p->rotmat;
    EXPECT_EQ(TMatPtr::GetObject(EntityFieldMatrixPtr(p->instance, 5)), rotmat);
  }
  EXPECT_EQ(R::matptr_map.size(), matrices + alive.size());
  EXPECT_TRUE(MirrorsMatch());
  for (const auto& p : alive) FreeEntity(p);
  EXPECT_EQ(R::ent_map.size(), entities);
  EXPECT_EQ(R::matptr_map.size(), matrices);
}

// A child made under a parent whose entry still waits finds its parent, and the parent's mirror
// takes the child in; freeing the parent takes both out of the maps.
TEST_F(WaitingEntries, AChildOfAWaitingParentFindsIt) {
  const std::size_t entities = R::ent_map.size();
  auto parent = CreatePivot();
  auto child = CreatePivot(parent);
  EXPECT_EQ(child->parent, parent);
  ASSERT_EQ(parent->child_list.size(), 1u);
  EXPECT_EQ(parent->child_list.front(), child);
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(parent);
  EXPECT_EQ(child->exists, 0);
  EXPECT_EQ(R::ent_map.size(), entities);
}

// The brush mirror holds the handle of every registered brush, in the core's order.
bool brush_mirror_matches() {
  std::vector<const void*> core, mirror;
  int cursor = 0;
  const int n = StaticListSize(kClassBrush, 12);
  for (int i = 0; i < n; ++i) core.push_back(StaticListNextBrush(kClassBrush, 12, &cursor));
  for (const auto& h : R::brush_list) mirror.push_back(h->instance);
  return core == mirror && R::brush_list_id == n;
}

// What a brush question is asked about: the core brush's address, the handle the map should give
// for it (null when none) and the map's size that goes with it.
struct BrushScene {
  Brush* brush = nullptr;
  std::shared_ptr<TBrush> handle;
  std::size_t size = 0;
  std::vector<std::shared_ptr<TBrush>> kept;  // free-standing brushes to free afterwards
  std::vector<std::shared_ptr<TEntity>> entities;
};

using BrushQuestion = QuestionAbout<BrushScene>;

const std::vector<BrushQuestion>& brush_questions() {
  static const std::vector<BrushQuestion> all = {
      {"GetObject", [](const BrushScene& s) { return TBrush::GetObject(s.brush) == s.handle; }},
      {"count", [](const BrushScene& s) { return R::brush_map.count(s.brush) == (s.handle ? 1u : 0u); }},
      {"contains", [](const BrushScene& s) { return R::brush_map.contains(s.brush) == bool(s.handle); }},
      {"find",
       [](const BrushScene& s) {
         auto it = R::brush_map.find(s.brush);
         return s.handle ? it != R::brush_map.end() && it->second == s.handle : it == R::brush_map.end();
       }},
      {"walk", [](const BrushScene& s) { return walk_finds(R::brush_map, s.brush, s.handle); }},
      {"size", [](const BrushScene& s) { return R::brush_map.size() == s.size; }},
      {"empty", [](const BrushScene& s) { return R::brush_map.empty() == (s.size == 0); }},
      {"lookup makes nothing new",
       [](const BrushScene& s) { return !s.handle || TBrush::LookupOrCreate(s.brush) == s.handle; }},
      {"mirror", [](const BrushScene&) { return brush_mirror_matches(); }},
  };
  return all;
}

Brush* surface_brush(const std::shared_ptr<TMesh>& mesh) {
  return SurfaceFieldBrushPtr(GetSurface_(static_cast<Mesh*>(mesh->instance), 1), 17);
}

using BrushStep = StepOf<BrushScene>;

const std::vector<BrushStep>& brush_steps() {
  static const std::vector<BrushStep> all = {
      {"made",
       [](BrushScene& s) {
         s.size = R::brush_map.size() + 1;
         s.handle = CreateBrush();
         s.brush = s.handle->instance;
         s.kept.push_back(s.handle);
         return kSetUp;
       }},
      {"freed",
       [](BrushScene& s) {
         s.size = R::brush_map.size();
         auto b = CreateBrush();
         s.brush = b->instance;
         FreeBrush(b);
         return set_up_if(b->exists == 0 && !b->instance);
       }},
      {"freed and made again at the address",
       [](BrushScene& s) {
         auto b = CreateBrush();
         Brush* address = b->instance;
         FreeBrush(b);
         for (int tries = 0; tries < 16; ++tries) {
           auto again = CreateBrush();
           s.kept.push_back(again);
           if (again->instance == address) {
             s.size = R::brush_map.size();
             s.brush = address;
             s.handle = again;
             return set_up_if(again != b);
           }
         }
         return kNotHere;
       }},
      {"let go of and wrapped again",
       [](BrushScene& s) {
         auto b = CreateBrush();
         s.brush = b->instance;
         TBrush::FreeObject(s.brush);
         s.size = R::brush_map.size() + 1;
         s.handle = TBrush::CreateObject(s.brush);
         s.kept.push_back(s.handle);
         // The handle let go of still names the brush; it is not freed through it.
         return set_up_if(s.handle != b && s.handle->exists == 1);
       }},
      {"a cube's own brush",
       [](BrushScene& s) {
         s.size = R::brush_map.size() + 2;
         auto cube = CreateCube();
         s.entities.push_back(cube);
         s.brush = EntityFieldBrushPtr(cube->instance, 19);
         s.handle = cube->brush;
         return set_up_if(s.handle && s.handle->instance == s.brush);
       }},
      {"a cube's surface's brush",
       [](BrushScene& s) {
         s.size = R::brush_map.size() + 1;  // the cube's own brush, never read, has no handle
         auto cube = CreateCube();
         s.entities.push_back(cube);
         s.brush = surface_brush(cube);
         s.handle = TBrush::GetObject(s.brush);
         auto surf = TSurface::GetObject(GetSurface_(static_cast<Mesh*>(cube->instance), 1));
         return set_up_if(surf && surf->brush == s.handle && s.handle);
       }},
      {"a cube's own brush after the cube is freed",
       [](BrushScene& s) {
         s.size = R::brush_map.size();
         auto cube = CreateCube();
         auto own = cube->brush;
         s.brush = EntityFieldBrushPtr(cube->instance, 19);
         FreeEntity(cube);
         return set_up_if(own && own->exists == 0 && !own->instance);
       }},
  };
  return all;
}

// Each question is the brush map's first call since its step.
TEST_F(WaitingEntries, EveryBrushQuestionAfterEveryStepGetsTheEnteredAnswer) {
  ask_after_every_step<BrushScene>(brush_steps(), brush_questions(), [](BrushScene& scene) {
    for (const auto& b : scene.kept) FreeBrush(b);
    for (const auto& e : scene.entities) FreeEntity(e);
    EXPECT_TRUE(brush_mirror_matches());
  });
}

// Brushes and cubes made and freed without a question between, then asked about: the brush map
// holds exactly the brushes of what is alive (each cube's surface's, and its own once read), the
// matrix map each cube's mesh matrix, and each answer is the handle made.
TEST_F(WaitingEntries, ManyBrushesAndCubesMadeAndFreedLeaveExactlyTheLiving) {
  const std::size_t brushes = R::brush_map.size(), matrices = R::matptr_map.size();
  std::vector<std::shared_ptr<TBrush>> kept_brushes;
  std::vector<std::shared_ptr<TMesh>> kept_cubes;
  for (int i = 0; i < 3000; ++i) {
    auto b = CreateBrush();
    auto c = CreateCube();
    if (i % 3 == 0) {
      kept_brushes.push_back(b);
      kept_cubes.push_back(c);
    } else {
      FreeEntity(c);
      FreeBrush(b);
    }
  }
  // A cube's own brush and its two entity matrices have handles once read.
  ASSERT_EQ(R::brush_map.size(), brushes + kept_brushes.size() + kept_cubes.size());
  EXPECT_EQ(R::matptr_map.size(), matrices + kept_cubes.size());
  EXPECT_TRUE(brush_mirror_matches());
  for (const auto& b : kept_brushes) EXPECT_EQ(TBrush::GetObject(b->instance), b);
  for (const auto& c : kept_cubes) {
    const std::shared_ptr<TBrush> own = c->brush;
    EXPECT_EQ(TBrush::GetObject(EntityFieldBrushPtr(c->instance, 19)), own);
    EXPECT_TRUE(TBrush::GetObject(surface_brush(c)));
    EXPECT_EQ(TMatPtr::GetObject(MeshFieldMatrixPtr(static_cast<Mesh*>(c->instance), 5)), c->mat_sp);
  }
  EXPECT_TRUE(MirrorsMatch());
  for (const auto& c : kept_cubes) FreeEntity(c);
  for (const auto& b : kept_brushes) FreeBrush(b);
  EXPECT_EQ(R::brush_map.size(), brushes);
  EXPECT_EQ(R::matptr_map.size(), matrices);
  EXPECT_TRUE(brush_mirror_matches());
}

// A copy of a wrapped brush, and a brush painted over from a wrapped one, are asked about as
// brushes of their own: the copy has no handle until one is made, and the painted brush keeps its own.
TEST_F(WaitingEntries, ACopiedOrPaintedBrushKeepsItsOwnEntry) {
  auto b = CreateBrush(10, 20, 30);
  auto copy = b->Copy();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, b);
  EXPECT_EQ(TBrush::GetObject(copy->instance), copy);
  EXPECT_EQ(TBrush::GetObject(b->instance), b);
  auto cube = CreateCube();
  auto own = cube->brush;
  cube->PaintEntity(b);
  EXPECT_EQ(TBrush::GetObject(EntityFieldBrushPtr(cube->instance, 19)), own);
  EXPECT_EQ(TBrush::LookupOrCreate(EntityFieldBrushPtr(cube->instance, 19)), own);
  EXPECT_TRUE(brush_mirror_matches());
  FreeEntity(cube);
  FreeBrush(copy);
  FreeBrush(b);
  EXPECT_TRUE(brush_mirror_matches());
}

}  // namespace
