// The small maths objects of the accessors and the vector operations over the core's Vector.
#include <cmath>

#include "engine/core/flat/accessors.h"
#include "engine/core/motion/bone.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/maths.h"

namespace {

// The result is a fresh heap object that nothing here keeps or deletes, so operands stay untouched
// and nested calls leave their intermediate vectors allocated.
Vector* make(float x, float y, float z) {
  auto* v = new Vector;
  v->x = x;
  v->y = y;
  v->z = z;
  return v;
}

}  // namespace

extern "C" {

Matrix* NewMatrix(void) { return new Matrix; }
Quaternion* NewQuaternion(void) { return new Quaternion; }
Vector* NewVector(void) { return new Vector; }
AnimationKeys* NewAnimationKeys(Bone* bone) {
  // With a null bone the new record is still returned, attached to nothing; otherwise the bone and
  // the caller share it.
  auto* keys = new AnimationKeys;
  // A record the bone held before is not freed: handles may still point into it.
  if (bone) bone->keys = keys;
  return keys;
}

// Null in gives null out, so a missing operand passes through a chain of vector operations.
Vector* VectorCopy(Vector* a) { return a ? make(a->x, a->y, a->z) : nullptr; }
Vector* VectorNegate(Vector* a) { return a ? make(-a->x, -a->y, -a->z) : nullptr; }
Vector* VectorAdd(Vector* a, Vector* b) { return a && b ? make(a->x + b->x, a->y + b->y, a->z + b->z) : nullptr; }
Vector* VectorSubtract(Vector* a, Vector* b) { return a && b ? make(a->x - b->x, a->y - b->y, a->z - b->z) : nullptr; }
Vector* VectorMultiply(Vector* a, float s) { return a ? make(a->x * s, a->y * s, a->z * s) : nullptr; }
Vector* VectorMultiply2(Vector* a, Vector* b) { return a && b ? make(a->x * b->x, a->y * b->y, a->z * b->z) : nullptr; }
Vector* VectorDivide(Vector* a, float s) {
  if (!a) return nullptr;
  // One division and three multiplications can round differently from dividing each component.
  const float r = 1 / s;
  return make(a->x * r, a->y * r, a->z * r);
}
Vector* VectorDivide2(Vector* a, Vector* b) { return a && b ? make(a->x / b->x, a->y / b->y, a->z / b->z) : nullptr; }
// A null operand gives 0, the same answer as perpendicular vectors.
float VectorDot(Vector* a, Vector* b) { return a && b ? a->x * b->x + a->y * b->y + a->z * b->z : 0; }
Vector* VectorCross(Vector* a, Vector* b) {
  if (!a || !b) return nullptr;
  // Operand order sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), and swapped gives (0,0,-1).
  return make(a->y * b->z - b->y * a->z, b->x * a->z - a->x * b->z, a->x * b->y - a->y * b->x);
}
float VectorLength(Vector* a) { return a ? std::sqrt(a->x * a->x + a->y * a->y + a->z * a->z) : 0; }
float VectorDistance(Vector* a, Vector* b) {
  if (!a || !b) return 0;
  // For (1,2,3) and (1,5,7) the differences are 0, -3, -4, and the distance is 5.
  const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
Vector* VectorNormalized(Vector* a) {
  Vector* v = VectorCopy(a);
  // Scaling works on the copy, so the argument keeps its length, unlike in VectorNormalize.
  if (v) Normalise3(v->x, v->y, v->z);
  return v;
}
void VectorNormalize(Vector* a) {
  if (a) Normalise3(a->x, a->y, a->z);
}
void VectorClear(Vector* a) {
  if (a) a->x = a->y = a->z = 0;
}

}  // extern "C"
