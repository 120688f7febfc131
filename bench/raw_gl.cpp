// The floor's matrices and its sphere-against-frustum test.
#include "bench/raw_gl.h"

#include <cmath>

namespace bench {

std::array<float, 16> PerspectiveMatrix() {
  const float f = 1.0f / std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);
  const float n = kNear, r = kFar;
  return {f, 0, 0, 0, 0, f, 0, 0, 0, 0, (r + n) / (n - r), -1, 0, 0, 2 * r * n / (n - r), 0};
}

std::array<float, 16> ModelMatrix(const Placement& p) {
  const float s = p.scale;
  return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, p.x, p.y, -p.z, 1};
}

std::array<float, 16> TurnedModelMatrix(const Placement& p, float yaw) {
  // A turn to the right in the interface frame is one to the left about GL's y (z is mirrored).
  const float a = yaw * 3.14159265f / 180.0f, c = std::cos(a) * p.scale, s = std::sin(a) * p.scale;
  return {c, 0, s, 0, 0, p.scale, 0, 0, -s, 0, c, 0, p.x, p.y, -p.z, 1};
}

Frustum Frustum::Of(const std::array<float, 16>& m) {
  // Rows of the column-ordered matrix, added to and taken from the last row.
  Frustum out{};
  auto row = [&m](int r, int c) { return m[c * 4 + r]; };
  for (int i = 0; i < 3; ++i)
    for (int side = 0; side < 2; ++side) {
      float* plane = out.planes[i * 2 + side];
      const float sign = side == 0 ? 1.0f : -1.0f;
      for (int c = 0; c < 4; ++c) plane[c] = row(3, c) + sign * row(i, c);
      const float len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
      for (int c = 0; c < 4; ++c) plane[c] /= len;
    }
  return out;
}

bool Frustum::HoldsSphere(float x, float y, float z, float radius) const {
  for (const auto& p : planes)
    if (p[0] * x + p[1] * y + p[2] * z + p[3] < -radius) return false;
  return true;
}

}  // namespace bench
