// Simple physics on entities: distance constraints between two entities and rigid bodies placed
// from four point entities, each with its registry. The per-frame updates come with the physics
// code; until then nothing is made.
#pragma once

#include <vector>

class Entity;

class Constraint {
 public:
  Entity* ent1 = nullptr;
  Entity* ent2 = nullptr;
  float length2 = 0;  // the rest distance squared

  static std::vector<Constraint*> constraint_list;

  // A constraint holding ent1 and ent2 at length, appended to the list; null until built.
  static Constraint* CreateConstraint(Entity* ent1, Entity* ent2, float length);
  // The per-frame relaxation of every constraint.
  static void Update();
  // Takes the constraint out of the list and frees it.
  static void FreeConstraint(Constraint* con);
};

class RigidBody {
 public:
  Entity* body = nullptr;
  Entity* origin = nullptr;
  Entity* point_x = nullptr;
  Entity* point_y = nullptr;
  Entity* point_z = nullptr;

  static std::vector<RigidBody*> rigid_body_list;

  // A rigid body placing body from origin and the three axis points; null until built.
  static RigidBody* CreateRigidBody(Entity* body, Entity* origin, Entity* point_x, Entity* point_y, Entity* point_z);
  // The per-frame placement of every rigid body.
  static void Update();
  // Takes the rigid body out of the list and frees it.
  static void FreeRigidBody(RigidBody* rb);
};
