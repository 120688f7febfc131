// The maths commands: directions, the core matrix, vector and quaternion handles, decimal text of
// unsigned values, and the bounding-box tests.
#include <algorithm>
#include <string>

#include "engine/core/flat/flat.h"
#include "engine/objects/tarnel.h"

std::shared_ptr<TMatPtr> NewMatPtr() { return TMatPtr::NewMatPtr(); }
float VectorYaw(float x, float y, float z) { return VectorYaw_(x, y, z); }
// The program's pitch is the core's negated, as for entities.
float VectorPitch(float x, float y, float z) { return -VectorPitch_(x, y, z); }

std::shared_ptr<TVecPtr> NewVecPtr() {
  auto v = TVecPtr::NewVecPtr();
  if (v) *v->x = *v->y = *v->z = 0;
  return v;
}

std::shared_ptr<TQuatPtr> NewQuatPtr() {
  auto q = TQuatPtr::NewQuatPtr();
  if (q) *q->w = *q->x = *q->y = *q->z = 0;
  return q;
}

std::string UnsignedString(std::uint64_t value) { return std::to_string(value); }

void PointsBounds(float x1, float y1, float z1, float x2, float y2, float z2, float& min_x, float& min_y, float& min_z,
                  float& max_x, float& max_y, float& max_z) {
  min_x = std::min(x1, x2), max_x = std::max(x1, x2);
  min_y = std::min(y1, y2), max_y = std::max(y1, y2);
  min_z = std::min(z1, z2), max_z = std::max(z1, z2);
}

// Seeded from the first vertex rather than from fixed far values, so that a triangle lying
// beyond them still gets its own box.
void TriangleBounds(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                    float& min_x, float& min_y, float& min_z, float& max_x, float& max_y, float& max_z) {
  PointsBounds(x0, y0, z0, x1, y1, z1, min_x, min_y, min_z, max_x, max_y, max_z);
  min_x = std::min(min_x, x2), max_x = std::max(max_x, x2);
  min_y = std::min(min_y, y2), max_y = std::max(max_y, y2);
  min_z = std::min(min_z, z2), max_z = std::max(max_z, z2);
}

int BoxesOverlap(float min_x1, float min_y1, float min_z1, float max_x1, float max_y1, float max_z1, float min_x2,
                 float min_y2, float min_z2, float max_x2, float max_y2, float max_z2) {
  const bool x = min_x2 <= max_x1 && min_x1 <= max_x2;
  const bool y = min_y2 <= max_y1 && min_y1 <= max_y2;
  const bool z = min_z2 <= max_z1 && min_z1 <= max_z2;
  return x && y && z ? 1 : 0;
}

namespace {

// The squared distance from the centre to the box along one axis; 0 inside the box's span.
float outside_squared(float centre, float lo, float hi) {
  if (centre < lo) return (centre - lo) * (centre - lo);
  if (centre > hi) return (centre - hi) * (centre - hi);
  return 0;
}

}  // namespace

int SphereBoxOverlap(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z, float x, float y,
                     float z, float radius) {
  const float d = outside_squared(x, min_x, max_x) + outside_squared(y, min_y, max_y) + outside_squared(z, min_z, max_z);
  return radius * radius >= d ? 1 : 0;
}
