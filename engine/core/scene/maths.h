// Core maths: degree trigonometry, the 4x4 row-vector Matrix, Vector and Quaternion, and the
// quaternion helpers used by transforms, animation and the model readers.
//
// Conventions: a point is a row vector on the left (p' = p x M), rows 0-2 are the axes and row 3
// the translation; the sixteen floats go to OpenGL unchanged. Positions at the interfaces have
// their z mirrored: (x, y, z) meets a matrix as (x, y, -z). Angles are degrees.
#pragma once

#include <cstddef>

double CosDeg(double a);
double SinDeg(double a);
double TanDeg(double a);
double ACosDeg(double v);
double ASinDeg(double v);
double ATanDeg(double v);
double ATan2Deg(double y, double x);
float Length3(float x, float y, float z);
// Scales (x, y, z) to unit length in place. A vector with no usable direction (zero, a squared
// length below the smallest normal float, or a component that is infinite or not a number)
// becomes zero, never NaN; one whose squared length overflows a float is scaled in double.
void Normalise3(float& x, float& y, float& z);
// Normalise3 of each of count vectors stored x, y, z one after the other.
void Normalise3Rows(float* xyz, std::size_t count);

class Vector {
 public:
  float x = 0, y = 0, z = 0;
};

class Quaternion {
 public:
  float x = 0, y = 0, z = 0, w = 0;
};

class Matrix {
 public:
  float grid[4][4];

  Matrix() { LoadIdentity(); }

  void LoadIdentity();
  Matrix* Copy() const;  // a new matrix with the same cells; the caller owns it
  void Overwrite(const Matrix& source);
  void Transpose();
  void SetTranslate(float x, float y, float z);
  void Translate(float x, float y, float z);  // along the matrix's own axes
  void Scale(float x, float y, float z);
  void RotatePitch(float angle);
  void RotateYaw(float angle);
  void RotateRoll(float angle);
  void Rotate(float pitch, float yaw, float roll);  // yaw, then pitch, then roll
  void Multiply(const Matrix& other);               // this := other x this
  void Multiply2(const Matrix& other);              // this := this x other
  void GetInverse(Matrix& out) const;               // rigid inverse; right only for a pure rotation block
  void GetInverse2(Matrix& out) const;              // inverse of the 3x3 block only
  void FromQuaternion(float x, float y, float z, float w);
  void ToQuat(float& x, float& y, float& z, float& w) const;
  void FromToRotation(float fx, float fy, float fz, float tx, float ty, float tz);
  // Transforms (x, y, z) in place, z mirrored in and out; point 1 applies the translation row.
  void TransformVec(float& x, float& y, float& z, int point) const;
  // TransformVec with the reciprocal of ColumnSum() (f) and the translation weight (w, 1 or 0)
  // worked out once by the caller, for a run of vectors through the same matrix.
  void TransformVecBy(float f, float w, float& x, float& y, float& z) const {
    const auto& m = grid;
    const float zi = -z;
    const float nx = (m[0][0] * x + m[1][0] * y + m[2][0] * zi + m[3][0] * w) * f;
    const float ny = (m[0][1] * x + m[1][1] * y + m[2][1] * zi + m[3][1] * w) * f;
    const float nz = -((m[0][2] * x + m[1][2] * y + m[2][2] * zi + m[3][2] * w) * f);
    x = nx;
    y = ny;
    z = nz;
  }
  float GetPitch() const;
  float GetYaw() const;
  float GetRoll() const;
  // The homogeneous divisor: the sum of the fourth column.
  float ColumnSum() const { return grid[0][3] + grid[1][3] + grid[2][3] + grid[3][3]; }
};

// Quaternion of a turn by angle about the axis as given (the axis is not normalised).
void Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float& x, float& y, float& z, float& w);
// The Hamilton product q1 q2.
void Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float& x,
                             float& y, float& z, float& w);
// Writes the 3x3 block (and grid[3][3] = 1) of out, snapping cells within 0.0001 of 0 to 0.
void QuatToMat(float w, float x, float y, float z, Matrix& out);
void QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll);
// Spherical blend of two quaternions of four floats in one consistent order.
void Slerp(const float a[4], const float b[4], float out[4], float t);
// out := the rotation of in scaled to the fraction f of its angle; translation is dropped.
void InterpolateMatrix(Matrix& out, const Matrix& in, float f);

// The row form of the rotation of quaternion (x, y, z, w) into the 3x3 block of m.
void quat_row_form(float x, float y, float z, float w, Matrix& m);
