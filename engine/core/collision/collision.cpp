// The collision statics and the collision operations, which do nothing until the sweep is built.
#include "engine/core/collision/collision.h"

int CollisionPivots::pivots_exist = 0;
Pivot* CollisionPivots::piv1o = nullptr;
Pivot* CollisionPivots::piv1 = nullptr;
Pivot* CollisionPivots::piv11 = nullptr;
Pivot* CollisionPivots::piv111 = nullptr;
Pivot* CollisionPivots::piv2o = nullptr;
Pivot* CollisionPivots::piv2 = nullptr;

void UpdateCollisions() {}

void FreeCollisionPivots() {}

