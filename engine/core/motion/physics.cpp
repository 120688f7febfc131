// The constraint and rigid-body registries; creating and updating come with the physics code.
#include "engine/core/motion/physics.h"

#include <algorithm>

std::vector<Constraint*> Constraint::constraint_list;
std::vector<RigidBody*> RigidBody::rigid_body_list;

Constraint* Constraint::CreateConstraint(Entity*, Entity*, float) { return nullptr; }

void Constraint::Update() {}

void Constraint::FreeConstraint(Constraint* con) {
  if (!con) return;
  std::erase(constraint_list, con);
  delete con;
}

RigidBody* RigidBody::CreateRigidBody(Entity*, Entity*, Entity*, Entity*, Entity*) { return nullptr; }

void RigidBody::Update() {}

void RigidBody::FreeRigidBody(RigidBody* rb) {
  if (!rb) return;
  std::erase(rigid_body_list, rb);
  delete rb;
}
