// TAction: the handle over a core action (a scripted change of an entity, stepped by the world
// update), the mirror of the running-action registry, and chaining, ending and freeing.
#pragma once

#include <memory>

#include "engine/core/flat/accessors.h"
#include "engine/objects/registry/field_places.h"
#include "engine/objects/registry/handle_registry.h"

class Action;
class TEntity;

class TAction {
 public:
  int* act = nullptr;  // the kind; 0 once the action has finished
  std::shared_ptr<TEntity> ent;
  std::shared_ptr<TEntity> target;
  float* rate = nullptr;
  float *a = nullptr, *b = nullptr, *c = nullptr;
  int* endact = nullptr;
  int* lifetime = nullptr;
  Action* instance = nullptr;
  // 1 until the core frees the action; a freed action's fields are Null and its calls do nothing.
  int exists = 0;

  TAction() = default;
  TAction(const TAction&) = delete;
  TAction& operator=(const TAction&) = delete;

  static std::shared_ptr<TAction> CreateObject(Action* instance);
  static void FreeObject(Action* instance);
  static std::shared_ptr<TAction> GetObject(Action* instance);
  static Action* GetInstance(const std::shared_ptr<TAction>& h);
  void InitFields();
  int DebugFields(int debug_subobjects, int debug_base_types);
  static void AddList_(HandleList<TAction>& list);
  static void CopyList_(HandleList<TAction>& list);
  // Runs next once this action has finished.
  int AppendAction(const std::shared_ptr<TAction>& next);
  // Frees a finished action (kind 0); a running one is left as it is.
  int FreeAction();
  // Asks the action to end after one more step.
  int EndAction();

  // The handle side of a free: the fields let go of the core action.
  void DropFields();
};

// The members an action handle binds; a dump prints them in these orders.
constexpr FieldBinding<TAction, int> kActionIntFields[] = {FIELD_BINDING(Action, act), FIELD_BINDING(Action, endact),
                                                           FIELD_BINDING(Action, lifetime)};
constexpr FieldBinding<TAction, float> kActionFloatFields[] = {FIELD_BINDING(Action, rate), FIELD_BINDING(Action, a),
                                                               FIELD_BINDING(Action, b), FIELD_BINDING(Action, c)};
