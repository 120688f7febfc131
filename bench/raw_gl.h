// Matrices and frustum of the bare-GL floor, in GL's own frame (right-handed, column order): the
// camera at the origin looking down -z, a cube's interface z mirrored.
#pragma once

#include <array>

#include "bench/bench_scene.h"

namespace bench {

std::array<float, 16> PerspectiveMatrix();
std::array<float, 16> ModelMatrix(const Placement& p);
// The same cube turned by yaw degrees about its vertical axis.
std::array<float, 16> TurnedModelMatrix(const Placement& p, float yaw);

// Planes (a, b, c, d) with the inside where ax + by + cz + d >= 0.
struct Frustum {
  float planes[6][4];
  static Frustum Of(const std::array<float, 16>& projection);
  bool HoldsSphere(float x, float y, float z, float radius) const;
};

}  // namespace bench
