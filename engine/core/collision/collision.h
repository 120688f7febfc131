// Collisions: the per-frame collision step with its passes, colliding one entity against another at
// once, the six helper pivots the step keeps (class code 9 of the static accessors) and the
// triangle-triangle test.
#pragma once

class CollisionInfo;
class ColTree;
class Entity;
class Pivot;
class Surface;
class Transform;

struct CollisionPivots {
  static int pivots_exist;  // 1 while the six pivots exist
  // piv1, piv11 and piv111 are children of piv1o; piv2 is a child of piv2o.
  static Pivot* piv1o;
  static Pivot* piv1;
  static Pivot* piv11;
  static Pivot* piv111;
  static Pivot* piv2o;
  static Pivot* piv2;
};

// Set by CollideWith; the next UpdateCollisions clears it and does nothing else.
extern int skip_collision_update;

// The collision step of a world update: clears the impacts, detects and responds.
void UpdateCollisions();
// The step's three passes, in the order it runs them.
void ClearImpacts();
void CollidePairs();
void CollideMovingTargets();

// Moves ent from its previous to its current position against other alone (method 1 sphere,
// 2 polygons, 3 box; response 1 stop, 2 slide, 3 slide limited to the horizontal travel); 1 when
// it collided and was repositioned.
int CollideWith(Entity* ent, Entity* other, int method, int response);

// Creates the six helper pivots when they do not exist.
void CreateCollisionPivots();
// Frees the six helper pivots when they exist.
void FreeCollisionPivots();

// Frees the impacts of every mover of every rule, whatever the rule's targets.
void ClearAllImpacts();
// Puts every mover that holds impacts back at the position its last response gave (first taking
// its world position as the previous one when take_old is non-zero); 1 when it placed any.
int ReapplyCollisions(int take_old, int precise);
// 1 when the entity's world position differs from its previous one.
int HasMoved(const Entity* ent);

// Target preparation shared by the step and picking: the target's transform (its old_mat when
// use_old), its sphere and box in info when method is not 2, and its triangle tree or null.
const ColTree* PrepareTarget(Entity* target, CollisionInfo* info, int method, bool use_old, Transform& tform);

// Subscribed to the freed-object notice: no impact keeps a freed entity or surface, and a freed
// helper pivot is forgotten.
void CollisionEntityFreed(Entity* ent);
void CollisionSurfaceFreed(Surface* surf);

// Non-zero when triangle (a0, a1, a2) meets triangle (b0, b1, b2); corners are three-float
// world-space points.
int IntersectTriangles(const float* a0, const float* a1, const float* a2, const float* b0, const float* b1,
                       const float* b2);
