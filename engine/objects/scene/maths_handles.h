// Handles over the core's vector, matrix and quaternion: their fields point into the core object,
// their operations call the core's maths.
#pragma once

#include <memory>

#include "engine/objects/registry/address_map.h"

// Declares handles that give shared, counted access to core maths objects. Each class pairs an
// instance pointer with float pointers into that instance, which InitFields sets, so reads and
// writes through a handle act on the core's own numbers. CreateObject, GetObject and FreeObject
// work on a registry map keyed by core address, while creators and arithmetic produce new core
// objects whose handles own them. The value types TVector, TMatrix and TQuaternion are the route
// for taking numbers in without sharing them.
class Matrix;
class Quaternion;
class Vector;
class TMatrix;
class TQuaternion;
class TVector;

class TVecPtr {
 public:
  static constexpr float EPSILON = 0.0001f;
  // Null until InitFields runs, and then aimed inside instance; do not keep a copy of these
  // pointers beyond the core vector's life.
  float* x = nullptr;
  float* y = nullptr;
  float* z = nullptr;
  Vector* instance = nullptr;

  TVecPtr();
  // Copying is barred because two handles with the same instance and ownership flag would both
  // delete it. Share the shared_ptr, or call Copy for separate numbers.
  TVecPtr(const TVecPtr&) = delete;
  TVecPtr& operator=(const TVecPtr&) = delete;
  ~TVecPtr();

  // Finds or makes the handle for an existing core vector without taking ownership; a null
  // instance gives null. NewVecPtr is the one that allocates.
  static std::shared_ptr<TVecPtr> CreateObject(Vector* instance);
  // Erases the map entry, which may destroy the handle. Until this is called the map keeps the
  // handle alive, even after the program has dropped its own references.
  static void FreeObject(Vector* instance);
  static std::shared_ptr<TVecPtr> GetObject(Vector* instance);
  static Vector* GetInstance(const std::shared_ptr<TVecPtr>& h);
  void InitFields();

  static std::shared_ptr<TVecPtr> NewVecPtr();
  static std::shared_ptr<TVecPtr> Create(float x, float y, float z);
  static std::shared_ptr<TVecPtr> CopyVector(const TVector& v);
  std::shared_ptr<TVecPtr> GetVector(const TVector& v);  // copies out; always Null
  std::shared_ptr<TVecPtr> Copy();
  std::shared_ptr<TVecPtr> Negate();
  std::shared_ptr<TVecPtr> Add(const std::shared_ptr<TVecPtr>& h);
  std::shared_ptr<TVecPtr> Subtract(const std::shared_ptr<TVecPtr>& h);
  std::shared_ptr<TVecPtr> Multiply(float s);
  std::shared_ptr<TVecPtr> Multiply2(const std::shared_ptr<TVecPtr>& h);
  std::shared_ptr<TVecPtr> Divide(float s);
  std::shared_ptr<TVecPtr> Divide2(const std::shared_ptr<TVecPtr>& h);
  float Dot(const std::shared_ptr<TVecPtr>& h);
  std::shared_ptr<TVecPtr> Cross(const std::shared_ptr<TVecPtr>& h);
  float Length();
  float Distance(const std::shared_ptr<TVecPtr>& h);
  // Returns a new owning handle and, unlike Normalize, does not wrap its result over this one.
  std::shared_ptr<TVecPtr> Normalized();
  int Normalize();
  int Clear();
  float Yaw();
  float Pitch();
  static float VectorYaw(float x, float y, float z);
  static float VectorPitch(float x, float y, float z);
  static float Magnitude(float x, float y, float z);

 private:
  // Once set, the destructor deletes instance, so nothing else may free that vector.
  bool owns_instance_ = false;  // made by this layer's arithmetic or creators
  // A friend because the flag is private and is raised only after the handle has been built and
  // bound.
  friend std::shared_ptr<TVecPtr> wrap_new_vector(Vector* v);
};

class TMatPtr {
 public:
  // Can turn null again later: when a bone gives up its matrix handles, it clears grid and
  // instance on them. GetMatrix, SetIdentity and GetMatrixScale test for that before touching a
  // cell.
  float* grid = nullptr;  // the core matrix's 16 floats, row after row
  Matrix* instance = nullptr;

  TMatPtr();
  // As with TVecPtr, a copied handle would lead to the same core matrix being deleted twice.
  TMatPtr(const TMatPtr&) = delete;
  TMatPtr& operator=(const TMatPtr&) = delete;
  ~TMatPtr();

  static std::shared_ptr<TMatPtr> CreateObject(Matrix* instance);
  static void FreeObject(Matrix* instance);
  static std::shared_ptr<TMatPtr> GetObject(Matrix* instance);
  static Matrix* GetInstance(const std::shared_ptr<TMatPtr>& h);
  void InitFields();
  int DebugFields(int debug_subobjects, int debug_base_types);
  // The map's handle for the matrix, or a new one over it.
  static std::shared_ptr<TMatPtr> LookupOrCreate(Matrix* instance);
  // The same for a caller that knows no waiting entry of the map can be the matrix's: a new
  // handle's entry waits, and ticket tells where.
  static std::shared_ptr<TMatPtr> LookupOrDefer(Matrix* instance, PendingTicket& ticket);

  static std::shared_ptr<TMatPtr> NewMatPtr();
  static std::shared_ptr<TMatPtr> Create();
  static std::shared_ptr<TMatPtr> CopyMatrix(const TMatrix& m);
  // Writes over the matrix this handle covers, where the static CopyMatrix allocates a new core
  // matrix and fills that.
  std::shared_ptr<TMatPtr> GetMatrix(const TMatrix& m);  // copies out; always Null
  std::shared_ptr<TMatPtr> Copy();
  int Overwrite(const std::shared_ptr<TMatPtr>& m);
  int GetInverse(const std::shared_ptr<TMatPtr>& m);
  int GetInverse2(const std::shared_ptr<TMatPtr>& m);
  int LoadIdentity();
  // The nine values are the upper 3 x 3 part in row order; the translation is set to zero and the
  // last cell to 1.
  int SetIdentity(float a, float b, float c, float d, float e, float f, float g, float h, float i);
  // The returned vector is a separate owning handle, so changing it does not rescale the matrix.
  std::shared_ptr<TVecPtr> GetMatrixScale();
  int Multiply(const std::shared_ptr<TMatPtr>& m);
  int Multiply2(const std::shared_ptr<TMatPtr>& m);
  int Translate(float x, float y, float z);
  int Scale(float x, float y, float z);
  int Rotate(float pitch, float yaw, float roll);
  int RotatePitch(float angle);
  int RotateYaw(float angle);
  int RotateRoll(float angle);
  int FromQuaternion(float x, float y, float z, float w);
  int TransformVec(float& x, float& y, float& z, int flag);
  int Transpose();
  int SetTranslate(float x, float y, float z);
  float GetPitch();
  float GetYaw();
  float GetRoll();
  int FromToRotation(float fx, float fy, float fz, float tx, float ty, float tz);
  int ToQuat(float& x, float& y, float& z, float& w);
  static int Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float& x, float& y, float& z,
                                      float& w);
  static int Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2,
                                     float& x, float& y, float& z, float& w);
  static int InterpolateMatrix(const std::shared_ptr<TMatPtr>& a, const std::shared_ptr<TMatPtr>& b, float t);
  static float Magnitude(float x, float y, float z);

 private:
  // Set by wrap_new_matrix alone. Handles from CreateObject, LookupOrCreate for a new address, and
  // LookupOrDefer start without ownership.
  bool owns_instance_ = false;
  friend std::shared_ptr<TMatPtr> wrap_new_matrix(Matrix* m);
};

class TQuatPtr {
 public:
  // The four pointers are bound by InitFields and share the life of instance, as the vector
  // handle's do.
  float* w = nullptr;
  float* x = nullptr;
  float* y = nullptr;
  float* z = nullptr;
  Quaternion* instance = nullptr;

  TQuatPtr();
  // Copying is barred for the same reason as in the other handles: one core quaternion must have
  // one deleting owner.
  TQuatPtr(const TQuatPtr&) = delete;
  TQuatPtr& operator=(const TQuatPtr&) = delete;
  ~TQuatPtr();

  static std::shared_ptr<TQuatPtr> CreateObject(Quaternion* instance);
  static void FreeObject(Quaternion* instance);
  static std::shared_ptr<TQuatPtr> GetObject(Quaternion* instance);
  static Quaternion* GetInstance(const std::shared_ptr<TQuatPtr>& h);
  void InitFields();

  static std::shared_ptr<TQuatPtr> NewQuatPtr();
  static std::shared_ptr<TQuatPtr> Create(float w, float x, float y, float z);
  static std::shared_ptr<TQuatPtr> CopyQuaternion(const TQuaternion& q);
  // Changes the existing core quaternion in place, whereas CopyQuaternion allocates a new one
  // through Create.
  std::shared_ptr<TQuatPtr> GetQuaternion(const TQuaternion& q);  // copies out; always Null
  static int QuatToMat(float w, float x, float y, float z, const std::shared_ptr<TMatPtr>& m);
  static int QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll);
  // Both inputs and the output are in w, x, y, z order, which the implementation rearranges for
  // the core. The result goes to the four references, and the int is a constant 0.
  static int Slerp(float w1, float x1, float y1, float z1, float w2, float x2, float y2, float z2, float& w, float& x,
                   float& y, float& z, float t);

 private:
  // Raised by wrap_new_quaternion for quaternions the layer had allocated, and read once, in the
  // destructor.
  bool owns_instance_ = false;
  friend std::shared_ptr<TQuatPtr> wrap_new_quaternion(Quaternion* q);
};
