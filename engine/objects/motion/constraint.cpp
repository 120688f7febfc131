// TConstraint and TRigidBody: new handles over the core records and the two creators. The
// handle registry keeps a weak view of every handle so that the core's free can null its address.
#include "engine/objects/motion/constraint.h"

#include "engine/core/flat/flat.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/registry/handle_registry.h"

// Each call makes a fresh handle and never looks for an existing one, so two calls with the same
// address give two separate handles. A null address gives a null handle and leaves the registry
// list as it was.
std::shared_ptr<TConstraint> TConstraint::CreateObject(Constraint* address) {
  if (!address) return nullptr;
  auto h = std::make_shared<TConstraint>();
  h->instance = address;
  // The address is set before the handle is listed, so whoever walks the list finds it filled in.
  // The handle has no destructor that touches the core, so dropping the last reference leaves the
  // constraint in place.
  HandleRegistry::constraint_handles.push_back(h);
  return h;
}

Constraint* TConstraint::GetInstance(const std::shared_ptr<TConstraint>& h) { return core_of(h); }

std::shared_ptr<TConstraint> TConstraint::CreateConstraint(const std::shared_ptr<TEntity>& ent1,
                                                           const std::shared_ptr<TEntity>& ent2, float length) {
  // A null result from the core comes back as a null handle through CreateObject.
  return CreateObject(CreateConstraint_(core_of(ent1), core_of(ent2), length));
}

std::shared_ptr<TRigidBody> TRigidBody::CreateObject(RigidBody* address) {
  if (!address) return nullptr;
  auto h = std::make_shared<TRigidBody>();
  h->instance = address;
  // Rigid bodies have their own list, apart from the constraints, with the same rule of one entry
  // per handle made.
  HandleRegistry::rigid_body_handles.push_back(h);
  return h;
}

RigidBody* TRigidBody::GetInstance(const std::shared_ptr<TRigidBody>& h) { return core_of(h); }

std::shared_ptr<TRigidBody> TRigidBody::CreateRigidBody(const std::shared_ptr<TEntity>& body,
                                                       const std::shared_ptr<TEntity>& origin,
                                                       const std::shared_ptr<TEntity>& point_x,
                                                       const std::shared_ptr<TEntity>& point_y,
                                                       const std::shared_ptr<TEntity>& point_z) {
  return CreateObject(
      CreateRigidBody_(core_of(body), core_of(origin), core_of(point_x), core_of(point_y), core_of(point_z)));
}
