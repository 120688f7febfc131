// The object-layer tests' start-up, log capture and mirror check.
#include "tests/objects/objects_fixture.h"

#include <sstream>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/light.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/pivot.h"

namespace objtest {

// Starts the engine for each test, swaps log settings for a scope, and compares the handle mirrors
// with the core registries. MirrorsMatch reduces both sides to lists of core addresses, one from
// walking the core list and one from the handles, and gathers every mismatch into one message
// instead of stopping at the first. ObjectsTest runs the start-up before a test and the mirror
// check after it.
void StartObjects() {
  InitEngineModule();
  TGlobal3D::InitGlobals();
}

LogCapture::LogCapture() {
  // The hook holds this object's address, so the capture must stay in place until its destructor
  // restores the previous hook. Each line is copied because the view need not outlast the call.
  previous_ = platform::SetDebugLogHook([this](std::string_view line) { lines.emplace_back(line); });
}
LogCapture::~LogCapture() { platform::SetDebugLogHook(previous_); }

// The old values are saved in the initialiser list, before the body overwrites them.
LogSwitches::LogSwitches(int log_new, int log_del) : new_(TGlobal3D::Log_New), del_(TGlobal3D::Log_Del) {
  TGlobal3D::Log_New = log_new;
  TGlobal3D::Log_Del = log_del;
}
LogSwitches::~LogSwitches() {
  TGlobal3D::Log_New = new_;
  TGlobal3D::Log_Del = del_;
}

namespace {

// Collects, in registry order, the elements that have a handle; others, such as particles, are
// skipped. The step function is a parameter because the lists are walked by different functions,
// each advancing the cursor.
template <typename Next>
std::vector<const void*> registry(int code, int list, Next next) {
  std::vector<const void*> wrapped;
  int cursor = 0;
  const int n = StaticListSize(code, list);
  for (int i = 0; i < n; ++i) {
    auto* element = next(code, list, &cursor);
    // Converting to Entity* before the address becomes untyped makes it comparable with the one
    // instances() stores.
    if (TEntity::GetObject(static_cast<Entity*>(element))) wrapped.push_back(static_cast<Entity*>(element));
  }
  return wrapped;
}

template <typename H>
std::vector<const void*> instances(const HandleList<H>& list) {
  std::vector<const void*> out;
  // A null handle keeps its place as a null entry, so it shows up as a mismatch instead of
  // vanishing.
  for (const auto& h : list) out.push_back(h ? static_cast<Entity*>(h->instance) : nullptr);
  return out;
}

std::string describe(const std::vector<const void*>& v) {
  std::ostringstream out;
  out << "[";
  for (const void* p : v) out << p << " ";
  out << "]";
  return out.str();
}

// The cursor is held against the full core size, not the mirror's length: with five core elements
// of which two have no handle, the mirror has three entries but its cursor must be 5.
bool compare(const char* what, const std::vector<const void*>& mirror, const std::vector<const void*>& core, int cursor,
             int size, std::string& failure) {
  if (mirror == core && cursor == size) return true;
  failure += std::string(what) + ": mirror " + describe(mirror) + " cursor " + std::to_string(cursor) + ", core " +
             describe(core) + " size " + std::to_string(size) + "\n";
  return false;
}

}  // namespace

::testing::AssertionResult MirrorsMatch() {
  using R = HandleRegistry;
  std::string failure;
  compare("entity_list", instances(R::entity_list), registry(kClassEntity, 1, StaticListNextEntity), R::entity_list_id,
          StaticListSize(kClassEntity, 1), failure);
  compare("animate_list", instances(R::animate_list), registry(kClassEntity, 26, StaticListNextEntity),
          R::animate_list_id, StaticListSize(kClassEntity, 26), failure);
  compare("pick_list", instances(R::pick_list), registry(kClassPick, 1, StaticListNextEntity), R::pick_list_id,
          StaticListSize(kClassPick, 1), failure);
  compare("cam_list", instances(R::cam_list), registry(kClassCamera, 1, StaticListNextCamera), R::cam_list_id,
          StaticListSize(kClassCamera, 1), failure);
  compare("light_list", instances(R::light_list), registry(kClassLight, 5, StaticListNextLight), R::light_list_id,
          StaticListSize(kClassLight, 5), failure);

  std::vector<std::shared_ptr<TEntity>> owners;
  for (const auto& [address, h] : R::ent_map) owners.push_back(h);
  // The root is added only when the map lacks it, so its children are not checked twice.
  if (TGlobal3D::root_ent && !R::ent_map.count(TGlobal3D::root_ent->instance)) owners.push_back(TGlobal3D::root_ent);
  for (const auto& h : owners) {
    if (!h->exists) failure += "a mapped handle is not live\n";
    std::vector<const void*> core;
    bool unwrapped = false;
    int cursor = 0;
    const int n = EntityFieldListSize(h->instance, 2);
    for (int i = 0; i < n; ++i) {
      Entity* child = EntityFieldListNext(h->instance, 2, &cursor);
      if (TEntity::GetObject(child))
        core.push_back(child);
      else
        unwrapped = true;
    }
    const std::string what = "child_list of " + h->EntityName() + " (" + h->EntityClass() + ")";
    compare(what.c_str(), instances(h->child_list), core, h->child_list_id, n, failure);
    // The check runs one way: a queued handle whose children are all wrapped is accepted.
    if (unwrapped && !list_contains(R::child_list_queue, h.get()))
      failure += what + ": has unwrapped children but is not queued\n";
  }
  for (const auto& q : R::child_list_queue)
    if (!q->exists || !R::ent_map.count(q->instance)) failure += "a dead handle is queued\n";
  if (failure.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << failure;
}

int EntityHandles() { return static_cast<int>(HandleRegistry::ent_map.size()); }

void ObjectsTest::SetUp() {
  StartObjects();
  // An earlier test's UpdateWorld leaves the helper pivots marked as wrapped; each test starts
  // from none, as a program does.
  TGlobal3D::FreeCollisionPivots();
  // Counted after the start-up and the pivot clean-up, so neither counts as something the test
  // left behind.
  entities_before_ = Entity::entity_list.size();
  brushes_before_ = HandleRegistry::brush_map.size();
}

void ObjectsTest::TearDown() {
  // A world update makes the core's helper pivots; they go with their handles, as at the start.
  TGlobal3D::FreeCollisionPivots();
  // The handle layer's pivots go first, then the core's; both must be gone before the count below,
  // or any test that updated the world would seem to leak entities.
  FreeCollisionPivots_();
  EXPECT_EQ(Entity::entity_list.size(), entities_before_) << "a test left entities behind";
  EXPECT_TRUE(MirrorsMatch());
}

}  // namespace objtest
