// The action registries and the action operations, which do nothing until actions are built.
#include "engine/core/motion/action.h"

std::vector<Action*> Action::action_list;
std::vector<Action*> Action::finished_list;

Action* Action::CreateAction(Entity*, int, Entity*, float, float, float, float) { return nullptr; }

void Action::Update() {}

void Action::AppendAction(Action*, Action*) {}

void Action::EndAction(Action*) {}

void Action::FreeAction(Action*) {}
