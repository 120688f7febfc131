// Projection of points through GL-style modelview and projection matrices (16 floats in Matrix
// order) and a viewport (x, y, width, height), and the inverse; GL coordinates, no z mirroring.
#pragma once

// out = in x m, the four-component row-vector product; out may be in.
void TransformPoint4(float out[4], const float m[16], const float in[4]);

// Window coordinates of (x, y, z); 0 (nothing written) when the clip w is 0.
int Project(float x, float y, float z, const float modelview[16], const float projection[16], const int viewport[4],
            float* wx, float* wy, float* wz);

// The point whose window coordinates are (wx, wy, wz); 0 (nothing written) when the combined
// matrix has no inverse or the result's w is 0.
int UnProject(float wx, float wy, float wz, const float modelview[16], const float projection[16],
              const int viewport[4], float* x, float* y, float* z);

// Inverts a 4x4 matrix by Gauss-Jordan elimination with partial pivoting; false on a zero pivot.
bool invert_matrix4(const float m[16], float out[16]);
