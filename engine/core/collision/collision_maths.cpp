// The refined reciprocal square root, normalising and the transform inverse of the collision code.
#include "engine/core/collision/collision_maths.h"

#include <cfloat>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace colmath {

// Supplies the arithmetic for unit-length vectors and for mapping back through a transform:
// normalised hands a squared length to refined_rsqrt, while inverse shares neither step.
float refined_rsqrt(float s) {
#if defined(__SSE__)
  const float r0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s)));
#else
  const float r0 = 1.0f / std::sqrt(s);
#endif
  // Equals r0 * (1.5 - 0.5 * s * r0 * r0): for s = 4 an estimate of 0.49 becomes about 0.4997.
  return -0.5f * r0 * (s * r0 * r0 - 3.0f);
}

Vector normalised(const Vector& v) {
  const float s = dot(v, v);
  // The negated comparison also catches NaN, which fails every ordering test.
  if (!(s >= FLT_MIN) || !std::isfinite(s)) return {0, 0, 0};
  return mul(v, refined_rsqrt(s));
}

bool inverse(const Transform& t, Transform& out) {
  const Vector &a = t.m.i, &b = t.m.j, &c = t.m.k;
  const float det = a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
  if (det == 0 || !std::isfinite(det)) return false;
  const float f = 1.0f / det;
  Transform r;
  r.m.i = {(b.y * c.z - b.z * c.y) * f, (a.z * c.y - a.y * c.z) * f, (a.y * b.z - a.z * b.y) * f};
  r.m.j = {(b.z * c.x - b.x * c.z) * f, (a.x * c.z - a.z * c.x) * f, (a.z * b.x - a.x * b.z) * f};
  r.m.k = {(b.x * c.y - b.y * c.x) * f, (a.y * c.x - a.x * c.y) * f, (a.x * b.y - a.y * b.x) * f};
  // Undoes the translation after the axes are inverted, hence the inverse matrix applied to -pos.
  r.pos = mul(apply_direction(r.m, t.pos), -1.0f);
  out = r;
  return true;
}

}  // namespace colmath
