// The swept-sphere collision core: the value records of a sweep, the hit record with its tests, the
// state of one ellipsoid move with its responses, and the result statics that callers read after.
#pragma once

#include "engine/core/scene/maths.h"

class ColTree;

// A sweep: the point at time t is o + t d; a sweep runs from t = 0 to t = 1.
class Line {
 public:
  float ox = 0, oy = 0, oz = 0;
  float dx = 0, dy = 0, dz = 0;
};

// Three row vectors.
class Matrix3 {
 public:
  Vector i{1, 0, 0}, j{0, 1, 0}, k{0, 0, 1};
};

// A point p maps to p.x i + p.y j + p.z k + pos; a direction the same without pos.
class Transform {
 public:
  Matrix3 m;
  Vector pos;
};

// The hit record of one sweep; the tests keep the earliest accepted hit in it.
class Collision {
 public:
  float time = 1;
  float nx = 0, ny = 0, nz = 0;
  int surface = 0;   // the surface number of a triangle hit
  int triangle = 0;  // the triangle's index in its surface

  // Each test returns 1 when it accepted a hit no later than the one held.
  int SphereCollide(const Line& line, float radius, const Vector& centre, float other_radius);
  int TriangleCollide(const Line& line, float radius, const Vector& v0, const Vector& v1, const Vector& v2);
  // The box is given by its minimum and maximum corners.
  int BoxCollide(const Line& line, float radius, const Vector& box_min, const Vector& box_max);
  // The edge from v0 to v1 of a face with normal pn, whose edge plane (facing the inside) has normal en.
  int EdgeTest(const Vector& v0, const Vector& v1, const Vector& pn, const Vector& en, const Line& line, float radius);
  // The acceptance rule: a time no later than the held one, against the normal, at most 0.001 behind.
  int Accept(const Line& line, float time, const Vector& normal);
};

// One slide plane, n.p + d = 0.
struct CollisionPlane {
  float nx = 0, ny = 0, nz = 0, d = 0;
};

// The state of one ellipsoid move from a source to a destination. The ellipsoid is swept as a
// sphere of radius radii.x in a space where y is multiplied by y_scale.
class CollisionInfo {
 public:
  Vector dest;    // y scaled
  Vector source;  // the start of the current sweep, y scaled
  Vector radii;   // z takes no part
  Vector start;   // the start of the whole move, not scaled
  Transform scale_tform;
  float radius = 0;
  float y_unscale = 1;
  float y_scale = 1;
  int plane_count = 0;
  CollisionPlane planes[2];
  Line line;
  Vector first_dir;
  float travel = 0;
  float travel_xz = 0;
  int hit_count = 0;
  float target_radius = 1;
  Vector box_min{1, 1, 1}, box_max{1, 1, 1};

  // The sphere radius and the box of the target about to be tested.
  void SetTarget(float target_radius, float min_x, float min_y, float min_z, float max_x, float max_y, float max_z);
  // Starts a new move without touching the scaling, the planes or the hit count; returns travel.
  float SetMove(const Vector& dest, const Vector& source);
  // 1 when this target (its transform, tree and method 1 sphere, 2 polygons, 3 box) gave a nearer hit.
  int HitTest(Collision* hit, const Transform& tform, const ColTree* tree, int method);
  // Responds to the hit (1 stop, 2 slide, 3 slide limited to the horizontal travel); 1 when the
  // move goes on with another sweep, 0 when it ends.
  int Respond(Collision* hit, int response);
  // 1 when the move collided; the final position is then in the result statics.
  int Finish();
};

// The results of the last operations that wrote them, shared by the world step and picking.
struct CollisionResults {
  static float result_x, result_y, result_z;  // the final position of the last finished move
  static float point_x, point_y, point_z;     // the last contact point
  static float normal_x, normal_y, normal_z;  // the last hit normal
  static float hit_time;
  static int hit_surface, hit_triangle;
};

// Value records; each Create allocates and the caller frees with the matching Delete. Null records
// are ignored and read as 0.
Vector* CreateVector(float x, float y, float z);
void SetVector(Vector* v, float x, float y, float z);
float GetVectorX(const Vector* v);
float GetVectorY(const Vector* v);
float GetVectorZ(const Vector* v);
void DeleteVector(Vector* v);
Line* CreateLine(float ox, float oy, float oz, float dx, float dy, float dz);
void SetLine(Line* line, float ox, float oy, float oz, float dx, float dy, float dz);
void DeleteLine(Line* line);
Matrix3* CreateMatrix3(const Vector* i, const Vector* j, const Vector* k);
void SetMatrix3(Matrix3* m, const Vector* i, const Vector* j, const Vector* k);
void DeleteMatrix3(Matrix3* m);
Transform* CreateTransform(const Matrix3* m, const Vector* pos);
void SetTransform(Transform* t, const Matrix3* m, const Vector* pos);
void DeleteTransform(Transform* t);

// A hit record with time 1 and all else 0; freed by FreeCollision.
Collision* NewCollision();
void FreeCollision(Collision* hit);
// The state of a move from source to destination with the ellipsoid radii; freed by FreeCollisionInfo.
CollisionInfo* NewCollisionInfo(const Vector* dest, const Vector* source, const Vector* radii);
void FreeCollisionInfo(CollisionInfo* info);

// One target test by method (1 sphere of info's target radius at the transform's position, 2 the
// tree's triangles, 3 info's box in the transform's unscaled axes); 1 on a nearer hit.
int CollideByMethod(const Line& line, float radius, const Transform& tform, const ColTree* tree, int method,
                    Collision* hit, CollisionInfo* info);
// The pick test by pick mode (the numbers of the methods), without vertical scaling; on a hit it
// also stores the contact point in the result statics.
int PickCollide(CollisionInfo* info, const Line& line, float radius, Collision* hit, const Transform& tform,
                const ColTree* tree, int mode);

float CollisionResultX();
float CollisionResultY();
float CollisionResultZ();
float CollisionPointX();
float CollisionPointY();
float CollisionPointZ();
float CollisionNormalX();
float CollisionNormalY();
float CollisionNormalZ();
float CollisionHitTime();
int CollisionHitSurface();
int CollisionHitTriangle();

// Writes the rotation quaternion of pitch, yaw and roll (radians) into q as w, x, y, z; returns q.
float* RotationQuat(float* q, float pitch, float yaw, float roll);

// The transform of a target from its stored world matrix (z mirrored into interface coordinates).
Transform TargetTransform(const Matrix& m);
