// Flat functions of the in-place matrix and quaternion maths.
#include "engine/core/flat/flat.h"
#include "engine/core/scene/maths.h"

extern "C" {

// Gives C callers the matrix and quaternion maths on storage they own. Matrix pointers are tested
// and the call is skipped when one is null. Single floats returned through pointers are not
// tested: they are turned into references, so the caller must supply a valid address for each. Two
// quaternion orders are in use, and each call's parameter list shows whether w comes first or
// last.
void MatrixLoadIdentity_(Matrix* mat) {
  if (mat) mat->LoadIdentity();
}
Matrix* MatrixCopy_(Matrix* mat) { return mat ? mat->Copy() : nullptr; }
// The destination comes first and is the matrix that changes.
void MatrixOverwrite_(Matrix* dest, Matrix* src) {
  if (dest && src) dest->Overwrite(*src);
}
void MatrixTranspose_(Matrix* mat) {
  if (mat) mat->Transpose();
}
void MatrixSetTranslate_(Matrix* mat, float x, float y, float z) {
  if (mat) mat->SetTranslate(x, y, z);
}
void MatrixTranslate_(Matrix* mat, float x, float y, float z) {
  if (mat) mat->Translate(x, y, z);
}
void MatrixScale_(Matrix* mat, float x, float y, float z) {
  if (mat) mat->Scale(x, y, z);
}
void MatrixRotatePitch_(Matrix* mat, float angle) {
  if (mat) mat->RotatePitch(angle);
}
void MatrixRotateYaw_(Matrix* mat, float angle) {
  if (mat) mat->RotateYaw(angle);
}
void MatrixRotateRoll_(Matrix* mat, float angle) {
  if (mat) mat->RotateRoll(angle);
}
void MatrixRotate_(Matrix* mat, float pitch, float yaw, float roll) {
  if (mat) mat->Rotate(pitch, yaw, roll);
}
void MatrixMultiply_(Matrix* mat, Matrix* other) {
  if (mat && other) mat->Multiply(*other);
}
void MatrixMultiply2_(Matrix* mat, Matrix* other) {
  if (mat && other) mat->Multiply2(*other);
}
// The inverse goes into out, the second argument, unlike the calls above that change mat.
void MatrixGetInverse_(Matrix* mat, Matrix* out) {
  if (mat && out) mat->GetInverse(*out);
}
void MatrixGetInverse2_(Matrix* mat, Matrix* out) {
  if (mat && out) mat->GetInverse2(*out);
}
void MatrixFromQuaternion_(Matrix* mat, float x, float y, float z, float w) {
  if (mat) mat->FromQuaternion(x, y, z, w);
}
void MatrixToQuat_(Matrix* mat, float* x, float* y, float* z, float* w) {
  if (mat) mat->ToQuat(*x, *y, *z, *w);
}
void MatrixFromToRotation_(Matrix* mat, float fx, float fy, float fz, float tx, float ty, float tz) {
  if (mat) mat->FromToRotation(fx, fy, fz, tx, ty, tz);
}
// The three floats are both input and output: they hold the vector before the call and are passed
// by reference for the result, so keep a copy if the original is still needed.
void MatrixTransformVec_(Matrix* mat, float* x, float* y, float* z, int point) {
  if (mat) mat->TransformVec(*x, *y, *z, point);
}
float MatrixGetPitch_(Matrix* mat) { return mat ? mat->GetPitch() : 0; }
float MatrixGetYaw_(Matrix* mat) { return mat ? mat->GetYaw() : 0; }
float MatrixGetRoll_(Matrix* mat) { return mat ? mat->GetRoll() : 0; }

void Quaternion_FromAngleAxis_(float angle, float ax, float ay, float az, float* x, float* y, float* z, float* w) {
  Quaternion_FromAngleAxis(angle, ax, ay, az, *x, *y, *z, *w);
}

void Quaternion_MultiplyQuat_(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float* x,
                              float* y, float* z, float* w) {
  Quaternion_MultiplyQuat(x1, y1, z1, w1, x2, y2, z2, w2, *x, *y, *z, *w);
}

void InterpolateMatrix_(Matrix* mat, Matrix* other, float factor) {
  if (mat && other) InterpolateMatrix(*mat, *other, factor);
}
// Here w comes first, while MatrixFromQuaternion_ takes it last. The identity rotation is 1, 0, 0,
// 0 in this call and 0, 0, 0, 1 in that one. QuatToEuler_ also starts with w.
void QuatToMat_(float w, float x, float y, float z, Matrix* out) {
  if (out) QuatToMat(w, x, y, z, *out);
}
void QuatToEuler_(float w, float x, float y, float z, float* pitch, float* yaw, float* roll) {
  QuatToEuler(w, x, y, z, *pitch, *yaw, *roll);
}

void Slerp_(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float* x, float* y,
            float* z, float* w, float t) {
  // The C++ function works on arrays of four in the order x, y, z, w, so the loose floats are
  // packed first.
  const float a[4] = {x1, y1, z1, w1}, b[4] = {x2, y2, z2, w2};
  float out[4];
  // The result goes to a local array and the inputs came by value, so the output pointers may name
  // the very variables that supplied a quaternion. The factor t is the last argument in both
  // functions.
  Slerp(a, b, out, t);
  *x = out[0];
  *y = out[1];
  *z = out[2];
  *w = out[3];
}

}  // extern "C"
