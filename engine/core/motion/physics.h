// Simple physics on entities: distance constraints between two entities and rigid bodies placed
// from four point entities, each with its registry.
#pragma once

#include "engine/core/scene/entity_registry.h"

class Entity;

class Constraint {
 public:
  Entity* ent1 = nullptr;
  Entity* ent2 = nullptr;
  float length2 = 0;  // the rest distance squared
  RegistryPlace place;  // where it stands in constraint_list

  // In creation order, which is the order of the relaxation.
  static PlacedRegistry<Constraint> constraint_list;

  // A constraint holding ent1 and ent2 at length, appended to the list.
  static Constraint* CreateConstraint(Entity* ent1, Entity* ent2, float length);
  // The per-frame relaxation of every constraint.
  static void Update();
  // Takes the constraint out of the list and frees it; a record the list does not hold is left alone.
  static void FreeConstraint(Constraint* con);
  // Frees every constraint that holds the entity. Told of every entity free.
  static void EntityFreed(Entity* ent);
};

class RigidBody {
 public:
  Entity* body = nullptr;
  Entity* origin = nullptr;
  Entity* point_x = nullptr;
  Entity* point_y = nullptr;
  Entity* point_z = nullptr;
  RegistryPlace place;  // where it stands in rigid_body_list

  static PlacedRegistry<RigidBody> rigid_body_list;

  // A rigid body placing body from origin and the three axis points, appended to the list.
  static RigidBody* CreateRigidBody(Entity* body, Entity* origin, Entity* point_x, Entity* point_y, Entity* point_z);
  // The per-frame placement of every rigid body.
  static void Update();
  // Takes the rigid body out of the list and frees it; a record the list does not hold is left alone.
  static void FreeRigidBody(RigidBody* rb);
  // Frees every rigid body that names the entity among its five. Told of every entity free.
  static void EntityFreed(Entity* ent);
};
