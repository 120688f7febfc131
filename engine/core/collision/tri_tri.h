// Triangle-triangle intersection by interval overlap on the line where the two planes meet, with
// a separate test for two triangles in one plane.
#pragma once

#include "engine/core/scene/maths.h"

// 1 when triangle (v0, v1, v2) and triangle (u0, u1, u2) touch or cross.
int IntersectTriangles(const Vector& v0, const Vector& v1, const Vector& v2, const Vector& u0, const Vector& u1,
                       const Vector& u2);
// The same answer for two triangles in one plane; n is the normal of triangle v.
int IntersectCoplanarTriangles(const Vector& n, const Vector& v0, const Vector& v1, const Vector& v2, const Vector& u0,
                               const Vector& u1, const Vector& u2);
