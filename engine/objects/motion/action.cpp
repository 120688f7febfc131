// TAction: binding a core action's members, the running-action registry's mirror, and the
// forwards of chaining, ending and freeing.
#include "engine/objects/motion/action.h"

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/world/free_after_draw.h"

namespace {

using Registry = HandleRegistry;


}  // namespace

std::shared_ptr<TAction> TAction::CreateObject(Action* address) {
  if (!address) return nullptr;
  auto h = std::make_shared<TAction>();
  Registry::action_map[address] = h;
  h->instance = address;
  h->InitFields();
  return h;
}

void TAction::FreeObject(Action* address) { Registry::action_map.erase(address); }
std::shared_ptr<TAction> TAction::GetObject(Action* address) {
  return find_handle<TAction>(Registry::action_map, address);
}
Action* TAction::GetInstance(const std::shared_ptr<TAction>& h) { return core_of(h); }

void TAction::InitFields() {
  // A handle whose object is gone has nothing to bind.
  if (!instance) return;
  bind_each(*this, instance, kActionIntFields, &ActionFieldIntPtr);
  bind_each(*this, instance, kActionFloatFields, &ActionFieldFloatPtr);
  ent = TEntity::GetObject(ActionFieldEntityPtr(instance, kAction_ent));
  target = TEntity::GetObject(ActionFieldEntityPtr(instance, kAction_target));
  if (!follow_append(Registry::action_list, Registry::action_list_id, kClassAction, kActionList_action_list,
                     StaticListNextAction, instance, GetObject(instance)))
    CopyList_(Registry::action_list);
  exists = 1;
}

void TAction::DropFields() {
  exists = 0;
  act = endact = lifetime = nullptr;
  rate = a = b = c = nullptr;
  instance = nullptr;
}

void TAction::AddList_(HandleList<TAction>& list) {
  if (&list != &Registry::action_list || StaticListSize(kClassAction, kActionList_action_list) == 0) return;
  Action* action = StaticListNextAction(kClassAction, kActionList_action_list, &Registry::action_list_id);
  if (auto h = GetObject(action)) list.push_back(h);
}

void TAction::CopyList_(HandleList<TAction>& list) {
  list.clear();
  if (&list != &Registry::action_list) return;
  Registry::action_list_id = 0;
  const int n = StaticListSize(kClassAction, kActionList_action_list);
  for (int i = 0; i < n; ++i)
    if (auto h = GetObject(StaticListNextAction(kClassAction, kActionList_action_list, &Registry::action_list_id)))
      list.push_back(h);
}

int TAction::AppendAction(const std::shared_ptr<TAction>& next) {
  if (exists && core_of(next)) AppendAction_(core_of(this), core_of(next));
  return 0;
}

int TAction::EndAction() {
  if (exists) EndAction_(core_of(this));
  return 0;
}

// The core frees only an action that has reached its finished list; its notice then takes this
// handle out of the map and the mirror. An action marked finished but not yet moved there stays
// alive, and so does its handle, until a later call finds it moved.
int TAction::FreeAction() {
  if (exists && free_after_draw(this, &TAction::FreeAction)) return 0;
  if (exists && act && *act == 0) FreeAction_(core_of(this));
  return 0;
}
