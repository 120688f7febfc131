// The action registries, the per-update walk with its finish protocol, the eleven kinds' steps,
// chaining, ending and freeing, and letting go of the actions of a freed entity.
#include "engine/core/motion/action.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/motion/naming_index.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/freed_notice.h"
#include "engine/core/scene/maths.h"
#include "engine/core/scene/near_ends.h"

PlacedRegistry<Action> Action::action_list{&Action::running_place};
std::deque<Action*> Action::finished_list;

namespace {

struct Vec {
  float x, y, z;
};

Vec world_position(const Entity* e) { return {e->EntityX(1), e->EntityY(1), e->EntityZ(1)}; }
Vec world_angles(const Entity* e) { return {e->EntityPitch(1), e->EntityYaw(1), e->EntityRoll(1)}; }
float abs_sum(const Vec& d) { return std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z); }
float length(const Vec& d) { return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z); }

// An angle brought into (-180, 180], the range the world angles are read back in.
float wrap_degrees(float d) {
  d = std::fmod(d, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

// The same orientation in the form the world angles are read back in: pitch within -90 to 90,
// yaw and roll within (-180, 180]. A goal outside that form could never come within the rate.
Vec readback_form(Vec goal) {
  float p = wrap_degrees(goal.x);
  if (p > 90 || p < -90) {
    p = (p > 0 ? 180 : -180) - p;
    goal.y += 180;
    goal.z += 180;
  }
  return {p, wrap_degrees(goal.y), wrap_degrees(goal.z)};
}

// Each kind's step; true when it has reached its goal. A rate that passes the goal takes the last
// step onto it, and that ends the action; a remainder of exactly 0 counts as reached whatever the
// rate, so that no step divides 0 by 0.
bool move_by(Action& act) {
  const float l = length({act.a, act.b, act.c});
  if (l == 0) return true;
  const bool last = act.rate > l;
  const Vec s = last ? Vec{act.a, act.b, act.c} : Vec{act.a * act.rate / l, act.b * act.rate / l, act.c * act.rate / l};
  act.ent->MoveEntity(s.x, s.y, s.z);
  act.a -= s.x;
  act.b -= s.y;
  act.c -= s.z;
  return last;
}

bool turn_by(Action& act) {
  const float sum = abs_sum({act.a, act.b, act.c});
  if (sum == 0) return true;
  const bool last = act.rate > sum;
  const Vec s = last ? Vec{act.a, act.b, act.c}
                     : Vec{act.a * act.rate / sum, act.b * act.rate / sum, act.c * act.rate / sum};
  act.a -= s.x;
  act.b -= s.y;
  act.c -= s.z;
  act.ent->TurnEntity(s.x, s.y, s.z, 0);
  return last;
}

bool velocity(Action& act) {
  const Vec p = world_position(act.ent);
  act.ent->PositionEntity(p.x + act.a, p.y + act.b, p.z + act.c, 1);
  return false;
}

bool move_to(Action& act) {
  const Vec p = world_position(act.ent);
  const Vec d{act.a - p.x, act.b - p.y, act.c - p.z};
  const float l = length(d);
  if (l == 0) return true;
  if (act.rate > l) {
    act.ent->PositionEntity(act.a, act.b, act.c, 1);
    return true;
  }
  act.ent->TranslateEntity(d.x * act.rate / l, d.y * act.rate / l, d.z * act.rate / l, 1);
  return false;
}

bool turn_to(Action& act) {
  const Vec w = world_angles(act.ent);
  const Vec goal = readback_form({act.a, act.b, act.c});
  const Vec d{wrap_degrees(goal.x - w.x), wrap_degrees(goal.y - w.y), wrap_degrees(goal.z - w.z)};
  const float sum = abs_sum(d);
  if (sum == 0) return true;
  const bool last = act.rate > sum;
  const float f = last ? 1 : act.rate / sum;
  act.ent->RotateEntity(w.x + d.x * f, w.y + d.y * f, w.z + d.z * f, 1);
  return last;
}

bool scale_to(Action& act) {
  Entity* e = act.ent;
  const Vec d{act.a - e->sx, act.b - e->sy, act.c - e->sz};
  const float sum = abs_sum(d);
  if (sum == 0) return true;
  if (act.rate > sum) {
    e->ScaleEntity(act.a, act.b, act.c, 0);
    return true;
  }
  const float f = act.rate / sum;
  e->ScaleEntity(e->sx + d.x * f, e->sy + d.y * f, e->sz + d.z * f, 0);
  return false;
}

bool fade_to(Action& act) {
  const float alpha = act.ent->brush.alpha;
  const float d = act.a - alpha;
  if (d == 0) return true;
  if (act.rate > std::fabs(d)) {
    act.ent->EntityAlpha(act.a, 0);
    return true;
  }
  act.ent->EntityAlpha(alpha + act.rate * d / std::fabs(d), 0);
  return false;
}

bool tint_to(Action& act) {
  const Brush& brush = act.ent->brush;
  const double q[3] = {static_cast<double>(brush.red) * 255.0, static_cast<double>(brush.green) * 255.0,
                       static_cast<double>(brush.blue) * 255.0};
  const Vec d{static_cast<float>(act.a - q[0]), static_cast<float>(act.b - q[1]), static_cast<float>(act.c - q[2])};
  const float sum = abs_sum(d);
  if (sum == 0) return true;
  if (act.rate > sum) {
    act.ent->EntityColor(act.a, act.b, act.c, 0);
    return true;
  }
  const float f = act.rate / sum;
  act.ent->EntityColor(static_cast<float>(q[0] + d.x * f), static_cast<float>(q[1] + d.y * f),
                       static_cast<float>(q[2] + d.z * f), 0);
  return false;
}

// Follows the point (a, b, c) of the target's space and turns towards the target's orientation,
// each by rate per update. The point is taken through the stored matrix, whose z is mirrored.
bool track_point(Action& act) {
  if (!act.target) return false;
  const auto& m = act.target->mat.grid;
  const float w = m[0][3] + m[1][3] + m[2][3] + m[3][3];
  if (w != 0) {
    const Vec world{(act.a * m[0][0] + act.b * m[1][0] - act.c * m[2][0] + m[3][0]) / w,
                    (act.a * m[0][1] + act.b * m[1][1] - act.c * m[2][1] + m[3][1]) / w,
                    -(act.a * m[0][2] + act.b * m[1][2] - act.c * m[2][2] + m[3][2]) / w};
    const Vec p = world_position(act.ent);
    const Vec d{world.x - p.x, world.y - p.y, world.z - p.z};
    const float l = length(d);
    if (l >= act.rate && l > 0) act.ent->TranslateEntity(d.x * act.rate / l, d.y * act.rate / l, d.z * act.rate / l, 1);
  }
  const Vec goal{static_cast<float>(-ATan2Deg(m[2][1], std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]))),
                 static_cast<float>(ATan2Deg(m[2][0], m[2][2])), static_cast<float>(ATan2Deg(m[0][1], m[1][1]))};
  const Vec a = world_angles(act.ent);
  const Vec d{goal.x - a.x, goal.y - a.y, goal.z - a.z};
  const float sum = abs_sum(d);
  if (sum >= act.rate && sum > 0) {
    const float f = act.rate / sum;
    act.ent->RotateEntity(a.x + d.x * f, a.y + d.y * f, a.z + d.z * f, 1);
  }
  return false;
}

bool keep_distance(Action& act) {
  if (!act.target) return false;
  const float e = act.ent->EntityDistance(act.target) - act.a;
  act.ent->PointEntity(act.target, 0);
  if (e != 0 && act.rate <= std::fabs(e)) act.ent->MoveEntity(0, 0, act.rate * e / std::fabs(e));
  return false;
}

bool inertia(Action& act) {
  const Vec p = world_position(act.ent);
  const Vec d{p.x - act.a, p.y - act.b, p.z - act.c};
  act.a = p.x;
  act.b = p.y;
  act.c = p.z;
  act.ent->TranslateEntity(d.x * act.rate, d.y * act.rate, d.z * act.rate, 1);
  return false;
}

bool (*const kSteps[])(Action&) = {move_by, turn_by,  velocity,    move_to,       turn_to, scale_to,
                                   fade_to, tint_to, track_point, keep_distance, inertia};

// Runs the kind's step; an unknown kind has none.
void step(Action& act) {
  if (act.act < 1 || act.act > 11 || !act.ent) return;
  if (kSteps[act.act - 1](act)) act.act = 0;
}

// Every action made and not yet freed, and those that work on or aim at each entity.
NamingIndex<Action>& actions() {
  static NamingIndex<Action> index;
  return index;
}

bool is_live(const Action* action) { return actions().holds(action); }

// The list the action waits in.
std::vector<Action*>* chain_home(Action* action) { return action->owner ? &action->owner->chain : nullptr; }

void leave_home(Action* action) {
  auto same = [&](const Action* a) { return a == action; };
  if (std::vector<Action*>* chain = chain_home(action))
    erase_near_ends(*chain, same);
  else if (action->finished)
    erase_near_ends(Action::finished_list, same);
  else
    Action::action_list.remove(action);
  action->owner = nullptr;
  action->finished = false;
}

// True when action waits, directly or further down, behind first. Walks up from the action and
// down from first in turn; either walk ending without meeting the other answers, so the cost is
// that of the shorter one.
bool waits_behind(Action* first, const Action* action) {
  std::vector<std::pair<Action*, std::size_t>> down{{first, 0}};
  for (const Action* up = action->owner; up && !down.empty(); up = up->owner) {
    if (up == first) return true;
    auto& [a, next] = down.back();
    if (next == a->chain.size()) {
      down.pop_back();
    } else {
      Action* child = a->chain[next++];
      if (child == action) return true;
      down.emplace_back(child, 0);
    }
  }
  return false;
}

// The actions chained to action, let go of it and taken out of its chain in order.
std::vector<Action*> take_chain(Action* action) {
  for (Action* a : action->chain) a->owner = nullptr;
  return std::exchange(action->chain, {});
}

void release_chain(Action* action) {
  for (Action* a : take_chain(action)) Action::action_list.push_back(a);
}

void count_naming(Action* action, int by) {
  if (action->ent) action->ent->actions_naming += by;
  if (action->target) action->target->actions_naming += by;
}

void free_record(Action* action) {
  freed_notice::action_freed(action);
  actions().forget(action);
  actions().unname(action, {action->ent, action->target});
  count_naming(action, -1);
  delete action;
}

bool names(const Action* a, const Entity* ent) { return a->ent == ent || a->target == ent; }

void free_naming(Action* action) {
  leave_home(action);
  release_chain(action);
  free_record(action);
}

// Frees every action of list from index i on that works on or aims at ent, in list order and
// depth first through each action's chain, the walk going on where the freed one stood. A freed
// action's chain joins the end of the running list, where that list's walk comes to it; after
// each free, between_frees lets the caller walk what joined another list meanwhile.
template <typename List, typename F>
void free_actions_naming(List& list, std::size_t& i, const Entity* ent, F&& between_frees) {
  std::vector<std::pair<std::vector<Action*>*, std::size_t>> chains;
  while (i < list.size() && ent->actions_naming > 0) {
    Action* a = list[i];
    if (names(a, ent)) {
      free_naming(a);  // out of list at i
      between_frees();
      continue;
    }
    chains.emplace_back(&a->chain, 0);
    while (!chains.empty() && ent->actions_naming > 0) {
      auto& [chain, next] = chains.back();
      if (next == chain->size()) {
        chains.pop_back();
        continue;
      }
      Action* c = (*chain)[next];
      if (names(c, ent)) {
        free_naming(c);  // out of the chain at next
        between_frees();
        continue;
      }
      ++next;
      chains.emplace_back(&c->chain, 0);
    }
    chains.clear();
    ++i;
  }
}

}  // namespace

Action* Action::CreateAction(Entity* ent, int act, Entity* target, float a, float b, float c, float rate) {
  auto* action = new Action;
  action->act = act;
  action->ent = ent;
  action->target = target;
  action->a = a;
  action->b = b;
  action->c = c;
  action->rate = rate;
  action_list.push_back(action);
  actions().add(action, {ent, target});
  count_naming(action, 1);
  return action;
}

void Action::Update() {
  // Over the running actions in order: the finish step takes the current action out of the list
  // and appends its chained ones, which this same walk reaches.
  std::vector<Action*> walk(action_list.begin(), action_list.end());
  for (std::size_t i = 0; i < walk.size(); ++i) {
    Action* action = walk[i];
    ++action->lifetime;
    if (action->act == 0) {
      action_list.remove(action);
      for (Action* chained : take_chain(action)) {
        action_list.push_back(chained);
        walk.push_back(chained);
      }
      finished_list.push_back(action);
      action->finished = true;
      if (action->endact == 0) action->endact = 1;
      action->lifetime = 0;
      continue;
    }
    step(*action);
    if (action->endact != 0) action->act = 0;
  }
}

void Action::AppendAction(Action* action, Action* next) {
  // A chain that led back to the action itself would never run and never be freed.
  if (!is_live(action) || !is_live(next) || next == action || waits_behind(next, action)) return;
  leave_home(next);
  if (action->finished) {
    action_list.push_back(next);
  } else {
    action->chain.push_back(next);
    next->owner = action;
  }
}

void Action::EndAction(Action* action) {
  if (is_live(action) && action->endact == 0) action->endact = 2;
}

void Action::FreeAction(Action* action) {
  if (!is_live(action)) return;
  action->act = 0;
  if (!action->finished) return;
  leave_home(action);
  // The finish step emptied the chain; anything chained since started at once.
  release_chain(action);
  free_record(action);
}

Action* Action::FirstAction(const std::vector<Action*>& list) { return list.empty() ? nullptr : list.front(); }

void Action::EntityFreed(Entity* ent) {
  if (!ent || ent->actions_naming == 0) return;
  // When every action naming the entity runs with no chain of its own, the walk below would free
  // just those, in the running list's order, and pass over everything else: they go in that
  // order at once.
  const std::vector<Action*> naming = actions().of(ent, &Action::running_place);
  const bool alone = !naming.empty() && std::all_of(naming.begin(), naming.end(), [](const Action* a) {
    return !a->owner && !a->finished && a->chain.empty() && action_list.holds(a);
  });
  if (alone) {
    for (Action* a : naming) free_naming(a);
    return;
  }
  // The running list first, then the finished one; a finished action's chain joins the running
  // list, whose walk then goes on over it before the finished list's does.
  std::size_t running = 0, finished = 0;
  const auto nothing = [] {};
  free_actions_naming(action_list, running, ent, nothing);
  free_actions_naming(finished_list, finished, ent, [&] { free_actions_naming(action_list, running, ent, nothing); });
}
