// Helpers of the collision tests: keeping the result statics as a test found them, and double
// precision vectors for the references the tests compute on their own.
#pragma once

#include <cmath>

#include "engine/core/collision/collision_core.h"

namespace coltest {

// Puts the collision result statics back when the test ends.
class KeepResults {
 public:
  KeepResults() { save(); }
  ~KeepResults() { restore(); }

 private:
  float f_[10];
  int i_[2];
  void save() {
    using R = CollisionResults;
    const float f[10] = {R::result_x, R::result_y, R::result_z, R::point_x, R::point_y,
                         R::point_z,  R::normal_x, R::normal_y, R::normal_z, R::hit_time};
    for (int k = 0; k < 10; ++k) f_[k] = f[k];
    i_[0] = R::hit_surface;
    i_[1] = R::hit_triangle;
  }
  void restore() {
    using R = CollisionResults;
    float* f[10] = {&R::result_x, &R::result_y, &R::result_z, &R::point_x, &R::point_y,
                    &R::point_z,  &R::normal_x, &R::normal_y, &R::normal_z, &R::hit_time};
    for (int k = 0; k < 10; ++k) *f[k] = f_[k];
    R::hit_surface = i_[0];
    R::hit_triangle = i_[1];
  }
};

struct D3 {
  double x = 0, y = 0, z = 0;
};
inline D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(D3 a) { return std::sqrt(dot(a, a)); }
inline D3 d3(const Vector& v) { return {v.x, v.y, v.z}; }
inline Vector vec(D3 a) { return {float(a.x), float(a.y), float(a.z)}; }

}  // namespace coltest
