// Projection and unprojection of points, computed as GLU does, in single precision.
#include "engine/core/scene/projection.h"

#include <cmath>
#include <utility>

void TransformPoint4(float out[4], const float m[16], const float in[4]) {
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = in[0] * m[j] + in[1] * m[4 + j] + in[2] * m[8 + j] + in[3] * m[12 + j];
  // The sums are finished in r before out is written, because Project and UnProject pass one array
  // as both in and out.
  for (int j = 0; j < 4; ++j) out[j] = r[j];
}

int Project(float x, float y, float z, const float modelview[16], const float projection[16], const int viewport[4],
            float* wx, float* wy, float* wz) {
  float p[4] = {x, y, z, 1};
  TransformPoint4(p, modelview, p);
  TransformPoint4(p, projection, p);
  if (p[3] == 0) return 0;
  // Dividing by w gives -1 to 1 across the view volume, which the viewport then scales: nx = 0
  // with x = 0 and width 640 gives 320.
  float nx = p[0] / p[3], ny = p[1] / p[3], nz = p[2] / p[3];
  *wx = viewport[0] + viewport[2] * (nx + 1) / 2;
  *wy = viewport[1] + viewport[3] * (ny + 1) / 2;
  *wz = (nz + 1) / 2;
  return 1;
}

// Row operations that turn the left half of a into the identity turn the right half into the
// inverse. m is copied first and out is written last, so they may be the same array, and out is
// untouched on false.
bool invert_matrix4(const float m[16], float out[16]) {
  float a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = m[i * 4 + j];
      a[i][4 + j] = (i == j) ? 1.0f : 0.0f;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    // Taking the largest entry limits rounding error and gets past a zero on the diagonal when a
    // lower row can supply the pivot.
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (a[pivot][col] == 0) return false;
    if (pivot != col)
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
    float inv = 1.0f / a[col][col];
    for (int j = 0; j < 8; ++j) a[col][j] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      // Kept in f because the loop below overwrites a[r][col] when j reaches col.
      float f = a[r][col];
      if (f == 0) continue;
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i * 4 + j] = a[i][4 + j];
  return true;
}

int UnProject(float wx, float wy, float wz, const float modelview[16], const float projection[16],
              const int viewport[4], float* x, float* y, float* z) {
  // combined = modelview x projection in the row-vector sense: a point goes through modelview first.
  float combined[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += modelview[i * 4 + k] * projection[k * 4 + j];
      combined[i * 4 + j] = s;
    }
  float inverse[16];
  if (!invert_matrix4(combined, inverse)) return 0;
  // Undoes Project's viewport step: wx = 320 with x = 0 and width 640 gives 0, and wz = 0.5 gives
  // 0.
  float p[4] = {(wx - viewport[0]) * 2 / viewport[2] - 1, (wy - viewport[1]) * 2 / viewport[3] - 1, 2 * wz - 1, 1};
  TransformPoint4(p, inverse, p);
  if (p[3] == 0) return 0;
  *x = p[0] / p[3];
  *y = p[1] / p[3];
  *z = p[2] / p[3];
  return 1;
}
