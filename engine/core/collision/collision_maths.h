// Small vector helpers shared by the sweep tests, the move responses and the collision tree.
#pragma once

#include <cmath>

#include "engine/core/collision/collision_core.h"

namespace colmath {

inline Vector add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector mul(const Vector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector cross(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vector origin(const Line& l) { return {l.ox, l.oy, l.oz}; }
inline Vector direction(const Line& l) { return {l.dx, l.dy, l.dz}; }
inline Vector at(const Line& l, float t) { return {l.ox + t * l.dx, l.oy + t * l.dy, l.oz + t * l.dz}; }

// The processor's reciprocal-square-root estimate of s refined by one Newton step.
float refined_rsqrt(float s);
// v at unit length by the refined estimate; a vector without a usable length (zero, denormal, not
// finite) gives zero, so that no test downstream meets a NaN.
Vector normalised(const Vector& v);

inline Vector apply_point(const Transform& t, const Vector& p) {
  return {p.x * t.m.i.x + p.y * t.m.j.x + p.z * t.m.k.x + t.pos.x,
          p.x * t.m.i.y + p.y * t.m.j.y + p.z * t.m.k.y + t.pos.y,
          p.x * t.m.i.z + p.y * t.m.j.z + p.z * t.m.k.z + t.pos.z};
}
inline Vector apply_direction(const Matrix3& m, const Vector& p) {
  return {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x, p.x * m.i.y + p.y * m.j.y + p.z * m.k.y,
          p.x * m.i.z + p.y * m.j.z + p.z * m.k.z};
}
// The inverse by cofactors over the determinant; false (and out untouched) when the determinant is
// zero or not finite.
bool inverse(const Transform& t, Transform& out);

}  // namespace colmath
