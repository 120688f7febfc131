// Collisions: the per-frame collision step, the six helper pivots it keeps (class code 9 of the
// static accessors) and the triangle-triangle test. The sweep comes with the collision code;
// until then the step does nothing and no triangles intersect.
#pragma once

class Pivot;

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

// The collision step of a world update: clears the impacts, detects and responds.
void UpdateCollisions();
// Frees the six helper pivots when they exist.
void FreeCollisionPivots();

// Non-zero when triangle (a0, a1, a2) meets triangle (b0, b1, b2); corners are three-float
// world-space points.
int IntersectTriangles(const float* a0, const float* a1, const float* a2, const float* b0, const float* b1,
                       const float* b2);
