// TConstraint and TRigidBody: the thinnest handles, over the core's distance constraints and
// rigid bodies, holding only the core address, and their creators.
#pragma once

#include <memory>

class Constraint;
class RigidBody;
class TEntity;

class TConstraint {
 public:
  // Null once the core has freed the constraint (with one of its entities, or by clearing the world).
  Constraint* instance = nullptr;

  static std::shared_ptr<TConstraint> CreateObject(Constraint* instance);
  static Constraint* GetInstance(const std::shared_ptr<TConstraint>& h);
  static std::shared_ptr<TConstraint> CreateConstraint(const std::shared_ptr<TEntity>& ent1,
                                                       const std::shared_ptr<TEntity>& ent2, float length);
};

class TRigidBody {
 public:
  // Null once the core has freed the rigid body.
  RigidBody* instance = nullptr;

  static std::shared_ptr<TRigidBody> CreateObject(RigidBody* instance);
  static RigidBody* GetInstance(const std::shared_ptr<TRigidBody>& h);
  static std::shared_ptr<TRigidBody> CreateRigidBody(const std::shared_ptr<TEntity>& body,
                                                     const std::shared_ptr<TEntity>& origin,
                                                     const std::shared_ptr<TEntity>& point_x,
                                                     const std::shared_ptr<TEntity>& point_y,
                                                     const std::shared_ptr<TEntity>& point_z);
};
