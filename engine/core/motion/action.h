// Action: a small scripted behaviour applied to one entity once per world update (move, turn,
// scale, fade, tint, track, ...), chained actions, and the two action registries.
#pragma once

#include <deque>
#include <vector>

#include "engine/core/scene/entity_registry.h"

class Entity;

class Action {
 public:
  // Members in accessor order.
  int act = 0;  // the kind 1 to 11; 0 finished
  Entity* ent = nullptr;
  Entity* target = nullptr;
  float rate = 0;
  float a = 0, b = 0, c = 0;
  std::vector<Action*> chain;  // started, in order, when this action finishes
  int endact = 0;              // 0 running, 1 reached its goal, 2 asked to end
  int lifetime = 0;
  // Where the action waits: in the chain of owner, or, with no owner, in action_list or (once
  // finished) in finished_list.
  Action* owner = nullptr;
  bool finished = false;
  // Where the action stands in action_list, so that leaving it costs no search.
  RegistryPlace running_place;

  // The running actions (class code 1, list 1 of the static accessors) and the finished ones.
  // Every action lives in exactly one of them or in the chain of exactly one other action.
  static PlacedRegistry<Action> action_list;
  static std::deque<Action*> finished_list;

  // A new running action, appended to action_list.
  static Action* CreateAction(Entity* ent, int act, Entity* target, float a, float b, float c, float rate);
  // Steps every running action once.
  static void Update();
  // Takes next out of wherever it waits and chains it to run after action; when action has
  // already finished, next runs from the next update on.
  static void AppendAction(Action* action, Action* next);
  // Asks the action to end (end flag 2) unless it already has an end flag.
  static void EndAction(Action* action);
  // Marks the action finished; one already on the finished list is freed.
  static void FreeAction(Action* action);
  // The front action of an action list, or null for an empty one.
  static Action* FirstAction(const std::vector<Action*>& list);

  // Frees every action that works on the entity or has it as its target; what was chained to
  // such an action starts as though it had finished. Told of every entity free.
  static void EntityFreed(Entity* ent);
};
