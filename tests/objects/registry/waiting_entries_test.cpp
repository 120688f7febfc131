// Entity handles whose map entries (their own and their matrices') wait to be entered: every kind
// of question the maps answer, asked first thing after a handle is made, after it is freed, after
// a new handle over the same address, and after a handle let go of its entity and a new one took
// it up, gets the answer of maps that entered each entry at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/pivot.h"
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


struct Question {
  const char* name;
  std::function<bool(const Scene&)> answers_right;
};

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
  s.mat = h ? h->mat : nullptr;
  s.rotmat = h ? h->rotmat : nullptr;
}

// The steps a question is asked after; each sets the scene up afresh, so that the question is the
// maps' first call since the step.
constexpr int kSetUp = 1, kWrong = 0, kNotHere = -1;
int set_up_if(bool right) { return right ? kSetUp : kWrong; }

struct Step {
  const char* name;
  // kSetUp, kWrong when the step went otherwise than it should, or kNotHere when this build does not
  // allow it (a sanitizer build gives no freed address back soon).
  std::function<int(Scene&)> run;
};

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
         s.matrices_before -= 2;
         // The matrices' handles went with the old handle; the new one has its own.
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

TEST_F(WaitingEntries, EveryQuestionAfterEveryStepGetsTheEnteredAnswer) {
  for (const Step& step : steps())
    for (const Question& question : questions()) {
      SCOPED_TRACE(std::string(step.name) + ": " + question.name);
      Scene scene;
      const int set_up = step.run(scene);
      if (set_up == kWrong) {
        ADD_FAILURE() << "the step went otherwise than it should";
      } else if (set_up == kSetUp) {
        EXPECT_TRUE(question.answers_right(scene));
      }
      // Everything made goes again, so that each question starts from the same world.
      for (const auto& h : scene.kept) FreeEntity(h);
      if (scene.handle) FreeEntity(scene.handle);
      ASSERT_TRUE(MirrorsMatch());
    }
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
  EXPECT_EQ(R::matptr_map.size(), matrices + 2 * alive.size());
  for (const auto& p : alive) {
    EXPECT_EQ(TEntity::GetObject(p->instance), p);
    EXPECT_EQ(TMatPtr::GetObject(EntityFieldMatrixPtr(p->instance, 5)), p->rotmat);
  }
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

}  // namespace
