// The object layer's own maths types: a vector, a 4 x 4 matrix (row-vector convention, row 3 the
// translation, as the core's) and a quaternion, holding their numbers and computing here.
#pragma once

#include <memory>

// Declares value types whose numbers live inside the object, where the handle classes keep
// pointers into a core object. Numbers cross between the two kinds by copying: the TVecPtr,
// TMatPtr and TQuatPtr parameters bring core values in, and the handle classes take these types by
// const reference to send values out. Const operations that hand back a shared_ptr leave their
// source as it was; non-const ones such as Normalize and Translate work on the object itself.
class TMatPtr;
class TQuatPtr;
class TVecPtr;

class TVector {
 public:
  static constexpr float EPSILON = 0.0001f;
  float x = 0, y = 0, z = 0;

  TVector();
  TVector(const TVector& other);
  TVector& operator=(const TVector& other) = default;
  ~TVector();

  static std::shared_ptr<TVector> Create(float x, float y, float z);
  static std::shared_ptr<TVector> CopyVecPtr(const std::shared_ptr<TVecPtr>& h);
  std::shared_ptr<TVector> GetVecPtr(const std::shared_ptr<TVecPtr>& h);  // copies in; always Null
  std::shared_ptr<TVector> Copy() const;
  std::shared_ptr<TVector> Add(const TVector& v) const;
  std::shared_ptr<TVector> Subtract(const TVector& v) const;
  std::shared_ptr<TVector> Multiply(float s) const;
  std::shared_ptr<TVector> Multiply2(const TVector& v) const;
  std::shared_ptr<TVector> Divide(float s) const;
  std::shared_ptr<TVector> Divide2(const TVector& v) const;
  float Dot(const TVector& v) const;
  std::shared_ptr<TVector> Cross(const TVector& v) const;
  float Length() const;
  float SquaredLength() const;
  float Distance(const TVector& v) const;
  int Normalize();
  int SetLength(float len);
  int Compare(const TVector& other) const;
  // TVecPtr::VectorYaw and VectorPitch forward to these two, so a change in sign or units reaches
  // handle callers as well.
  static float VectorYaw(float x, float y, float z);
  static float VectorPitch(float x, float y, float z);
};

class TMatrix {
 public:
  // Indexed [row][column], with the translation in grid[3][0] to grid[3][2]: an identity upper
  // part with 10 in grid[3][0] takes the point (1, 2, 3) to (11, 2, 3). The starting zeros are not
  // an identity, and a product with them stays zero, so load or fill the matrix before composing.
  float grid[4][4] = {};  // all zeros when new

  TMatrix();
  TMatrix(const TMatrix& other);
  TMatrix& operator=(const TMatrix& other) = default;
  ~TMatrix();

  static std::shared_ptr<TMatrix> CopyMatPtr(const std::shared_ptr<TMatPtr>& h);
  std::shared_ptr<TMatrix> GetMatPtr(const std::shared_ptr<TMatPtr>& h);  // copies in; always Null
  int LoadIdentity();
  int SetIdentity(float a, float b, float c, float d, float e, float f, float g, float h, float i);
  int Overwrite(const TMatrix& m);
  std::shared_ptr<TMatrix> Copy() const;
  std::shared_ptr<TMatrix> Inverse() const;
  int Multiply(const TMatrix& m);
  int Translate(float x, float y, float z);
  int Scale(float x, float y, float z);
  int RotatePitch(float angle);
  int RotateYaw(float angle);
  int RotateRoll(float angle);
  int Rotate(float pitch, float yaw, float roll);
};

class TQuaternion {
 public:
  // Four zeros are not the identity rotation, which is (1, 0, 0, 0) in this order; set them before
  // using the value as a rotation.
  float w = 0, x = 0, y = 0, z = 0;

  TQuaternion();
  TQuaternion(const TQuaternion& other);
  TQuaternion& operator=(const TQuaternion& other) = default;
  ~TQuaternion();

  static std::shared_ptr<TQuaternion> Create(float w, float x, float y, float z);
  static std::shared_ptr<TQuaternion> CopyQuatPtr(const std::shared_ptr<TQuatPtr>& h);
  std::shared_ptr<TQuaternion> GetQuatPtr(const std::shared_ptr<TQuatPtr>& h);  // copies in; always Null
  static int QuatToMat(float w, float x, float y, float z, TMatrix& m);
  static int QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll);
  static int Slerp(float w1, float x1, float y1, float z1, float w2, float x2, float y2, float z2, float& w, float& x,
                   float& y, float& z, float t);
};
