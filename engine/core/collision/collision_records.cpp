// The value records of the collision core, the hit and move records' lifetimes, the result
// statics and their getters.
#include <cmath>

#include "engine/core/collision/collision_core.h"

// Holds the one shared set of collision results, and the heap lifetimes and setters of the records
// that callers keep by pointer. The move and pick code writes the statics and the getters only
// read them, so a later hit replaces what an earlier one left. A query that misses does not clear
// them, so its return value has to be checked before the getters mean anything for it.
float CollisionResults::result_x = 0, CollisionResults::result_y = 0, CollisionResults::result_z = 0;
float CollisionResults::point_x = 0, CollisionResults::point_y = 0, CollisionResults::point_z = 0;
float CollisionResults::normal_x = 0, CollisionResults::normal_y = 0, CollisionResults::normal_z = 0;
float CollisionResults::hit_time = 0;
int CollisionResults::hit_surface = 0, CollisionResults::hit_triangle = 0;

Vector* CreateVector(float x, float y, float z) { return new Vector{x, y, z}; }

void SetVector(Vector* v, float x, float y, float z) {
  if (v) *v = Vector{x, y, z};
}

// Null reads as 0, which a caller cannot tell from a real zero component.
float GetVectorX(const Vector* v) { return v ? v->x : 0; }
float GetVectorY(const Vector* v) { return v ? v->y : 0; }
float GetVectorZ(const Vector* v) { return v ? v->z : 0; }

void DeleteVector(Vector* v) { delete v; }

Line* CreateLine(float ox, float oy, float oz, float dx, float dy, float dz) {
  return new Line{ox, oy, oz, dx, dy, dz};
}

void SetLine(Line* line, float ox, float oy, float oz, float dx, float dy, float dz) {
  if (line) *line = Line{ox, oy, oz, dx, dy, dz};
}

void DeleteLine(Line* line) { delete line; }

Matrix3* CreateMatrix3(const Vector* i, const Vector* j, const Vector* k) {
  auto* m = new Matrix3;
  // A null axis is skipped here, so that row keeps what new Matrix3 gave it.
  SetMatrix3(m, i, j, k);
  return m;
}

// Each axis is replaced on its own: passing null for two of them changes just the third and keeps
// the others.
void SetMatrix3(Matrix3* m, const Vector* i, const Vector* j, const Vector* k) {
  if (!m) return;
  if (i) m->i = *i;
  if (j) m->j = *j;
  if (k) m->k = *k;
}

void DeleteMatrix3(Matrix3* m) { delete m; }

Transform* CreateTransform(const Matrix3* m, const Vector* pos) {
  auto* t = new Transform;
  SetTransform(t, m, pos);
  return t;
}

void SetTransform(Transform* t, const Matrix3* m, const Vector* pos) {
  if (!t) return;
  if (m) t->m = *m;
  if (pos) t->pos = *pos;
}

void DeleteTransform(Transform* t) { delete t; }

Collision* NewCollision() { return new Collision; }

void FreeCollision(Collision* hit) { delete hit; }

void FreeCollisionInfo(CollisionInfo* info) { delete info; }

float CollisionResultX() { return CollisionResults::result_x; }
float CollisionResultY() { return CollisionResults::result_y; }
float CollisionResultZ() { return CollisionResults::result_z; }
float CollisionPointX() { return CollisionResults::point_x; }
float CollisionPointY() { return CollisionResults::point_y; }
float CollisionPointZ() { return CollisionResults::point_z; }
float CollisionNormalX() { return CollisionResults::normal_x; }
float CollisionNormalY() { return CollisionResults::normal_y; }
float CollisionNormalZ() { return CollisionResults::normal_z; }
float CollisionHitTime() { return CollisionResults::hit_time; }
int CollisionHitSurface() { return CollisionResults::hit_surface; }
int CollisionHitTriangle() { return CollisionResults::hit_triangle; }

// Builds the quaternion, scalar part first, as the product roll * pitch * yaw of three half-angle
// rotations. Angles are in radians, with pitch and roll negated. A pitch of pi/2 alone gives about
// (0.707, -0.707, 0, 0). The caller's q needs room for four floats and is also the return value.
float* RotationQuat(float* q, float pitch, float yaw, float roll) {
  if (!q) return q;
  const double c1 = std::cos(-pitch / 2.0), s1 = std::sin(-pitch / 2.0);
  const double c2 = std::cos(yaw / 2.0), s2 = std::sin(yaw / 2.0);
  const double c3 = std::cos(-roll / 2.0), s3 = std::sin(-roll / 2.0);
  q[0] = float(c2 * c1 * c3 - s2 * s1 * s3);
  q[1] = float(c2 * s1 * c3 - s2 * c1 * s3);
  q[2] = float(s2 * c1 * c3 + c2 * s1 * s3);
  q[3] = float(c2 * c1 * s3 + s2 * s1 * c3);
  return q;
}

// Mirrors the matrix in z on both its input and output side, so handedness of the axes is kept. An
// entry with one z index changes sign, while g[2][2] is flipped twice and stays. A translation of
// (1, 2, 3) becomes (1, 2, -3). The fourth column is not read.
Transform TargetTransform(const Matrix& m) {
  const auto& g = m.grid;
  Transform t;
  t.m.i = Vector{g[0][0], g[0][1], -g[0][2]};
  t.m.j = Vector{g[1][0], g[1][1], -g[1][2]};
  t.m.k = Vector{-g[2][0], -g[2][1], g[2][2]};
  t.pos = Vector{g[3][0], g[3][1], -g[3][2]};
  return t;
}
