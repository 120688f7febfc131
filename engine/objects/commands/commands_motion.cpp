// The action commands, which wrap the core's new action in its handle, and the constraint and
// rigid-body creators.
#include "engine/core/flat/flat.h"
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/tarnel.h"

using commands::live;
using commands::set;

namespace {

// The handle of a core action the creator just made: the one registered for it, or a new one.
ActionH wrap(Action* action) {
  if (auto h = TAction::GetObject(action)) return h;
  return TAction::CreateObject(action);
}

}  // namespace

ActionH ActionMoveBy(const Ent& ent, float x, float y, float z, float rate) {
  return wrap(ActionMoveBy_(live(ent), x, y, z, rate));
}
// The core keeps pitch with the opposite sign to the program's, as RotateEntity and EntityPitch do.
ActionH ActionTurnBy(const Ent& ent, float pitch, float yaw, float roll, float rate) {
  return wrap(ActionTurnBy_(live(ent), -pitch, yaw, roll, rate));
}
ActionH ActionVelocity(const Ent& ent, float x, float y, float z) { return wrap(ActionVelocity_(live(ent), x, y, z)); }
ActionH ActionMoveTo(const Ent& ent, float x, float y, float z, float rate) {
  return wrap(ActionMoveTo_(live(ent), x, y, z, rate));
}
ActionH ActionTurnTo(const Ent& ent, float pitch, float yaw, float roll, float rate) {
  return wrap(ActionTurnTo_(live(ent), -pitch, yaw, roll, rate));
}
ActionH ActionScaleTo(const Ent& ent, float x, float y, float z, float rate) {
  return wrap(ActionScaleTo_(live(ent), x, y, z, rate));
}
ActionH ActionFadeTo(const Ent& ent, float alpha, float rate) { return wrap(ActionFadeTo_(live(ent), alpha, rate)); }
ActionH ActionTintTo(const Ent& ent, float red, float green, float blue, float rate) {
  return wrap(ActionTintTo_(live(ent), red, green, blue, rate));
}
ActionH ActionTrackPoint(const Ent& ent, const Ent& target, float x, float y, float z, float rate) {
  return wrap(ActionTrackPoint_(live(ent), live(target), x, y, z, rate));
}
ActionH ActionTrackDistance(const Ent& ent, const Ent& target, float distance, float rate) {
  return wrap(ActionTrackDistance_(live(ent), live(target), distance, rate));
}
ActionH ActionInertia(const Ent& ent, float rate) { return wrap(ActionInertia_(live(ent), rate)); }
int AppendAction(const ActionH& action, const ActionH& next) { return set(action, &TAction::AppendAction, next); }
int FreeAction(const ActionH& action) { return set(action, &TAction::FreeAction); }
int EndAction(const ActionH& action) { return set(action, &TAction::EndAction); }

std::shared_ptr<TConstraint> CreateConstraint(const Ent& ent1, const Ent& ent2, float length) {
  return TConstraint::CreateConstraint(ent1, ent2, length);
}
std::shared_ptr<TRigidBody> CreateRigidBody(const Ent& body, const Ent& origin, const Ent& point_x,
                                            const Ent& point_y, const Ent& point_z) {
  return TRigidBody::CreateRigidBody(body, origin, point_x, point_y, point_z);
}
