// Placeholder triangle-triangle test: no triangles meet yet.
#include "engine/core/collision/tri_tri.h"

#include "engine/core/collision/collision.h"

int IntersectTriangles(const Vector&, const Vector&, const Vector&, const Vector&, const Vector&, const Vector&) {
  return 0;
}
int IntersectCoplanarTriangles(const Vector&, const Vector&, const Vector&, const Vector&, const Vector&,
                               const Vector&, const Vector&) {
  return 0;
}
int IntersectTriangles(const float*, const float*, const float*, const float*, const float*, const float*) { return 0; }
