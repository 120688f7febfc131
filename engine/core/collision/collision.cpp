// The triangle-triangle test, which reports no intersection until it is built.
#include "engine/core/collision/collision.h"

int IntersectTriangles(const float*, const float*, const float*, const float*, const float*, const float*) { return 0; }
