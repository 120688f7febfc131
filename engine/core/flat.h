/* The core's flat command interface: one function per operation, plain values only (object
   addresses, integers, floats, NUL-terminated strings), C linkage so that any foreign-function
   interface can call them. Grouped by module, one line each. */
#pragma once

#ifdef __cplusplus
class Matrix;
extern "C" {
#else
typedef struct Matrix Matrix;
#endif

/* In-place matrix maths (rows 0-2 the axes, row 3 the translation; points are row vectors). */
void MatrixLoadIdentity_(Matrix* mat);                                    /* the identity */
Matrix* MatrixCopy_(Matrix* mat);                                         /* a new copy; the caller owns it */
void MatrixOverwrite_(Matrix* dest, Matrix* src);                         /* dest := src */
void MatrixTranspose_(Matrix* mat);                                       /* transpose all 16 cells */
void MatrixSetTranslate_(Matrix* mat, float x, float y, float z);         /* set the translation row */
void MatrixTranslate_(Matrix* mat, float x, float y, float z);            /* move along the matrix's own axes */
void MatrixScale_(Matrix* mat, float x, float y, float z);                /* scale rows 0, 1, 2 */
void MatrixRotatePitch_(Matrix* mat, float angle);                        /* turn about x */
void MatrixRotateYaw_(Matrix* mat, float angle);                          /* turn about y */
void MatrixRotateRoll_(Matrix* mat, float angle);                         /* turn about z */
void MatrixRotate_(Matrix* mat, float pitch, float yaw, float roll);      /* yaw, then pitch, then roll */
void MatrixMultiply_(Matrix* mat, Matrix* other);                         /* mat := other x mat */
void MatrixMultiply2_(Matrix* mat, Matrix* other);                        /* mat := mat x other */
void MatrixGetInverse_(Matrix* mat, Matrix* out);                         /* rigid inverse */
void MatrixGetInverse2_(Matrix* mat, Matrix* out);                        /* inverse of the 3x3 block */
void MatrixFromQuaternion_(Matrix* mat, float x, float y, float z, float w); /* rotation of a quaternion */
void MatrixToQuat_(Matrix* mat, float* x, float* y, float* z, float* w);  /* quaternion of the 3x3 block */
void MatrixFromToRotation_(Matrix* mat, float fx, float fy, float fz, float tx, float ty, float tz); /* turn f onto t */
void MatrixTransformVec_(Matrix* mat, float* x, float* y, float* z, int point); /* transform in place, z mirrored */
float MatrixGetPitch_(Matrix* mat);                                       /* pitch of row 2 */
float MatrixGetYaw_(Matrix* mat);                                         /* yaw of row 2 */
float MatrixGetRoll_(Matrix* mat);                                        /* roll of rows 0 and 1 */
void Quaternion_FromAngleAxis_(float angle, float ax, float ay, float az, float* x, float* y, float* z, float* w);
void Quaternion_MultiplyQuat_(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2,
                              float* x, float* y, float* z, float* w);    /* Hamilton product q1 q2 */
void InterpolateMatrix_(Matrix* mat, Matrix* other, float factor);        /* mat := other's rotation scaled by factor */
void QuatToMat_(float w, float x, float y, float z, Matrix* out);         /* 3x3 block of a quaternion */
void QuatToEuler_(float w, float x, float y, float z, float* pitch, float* yaw, float* roll);
void Slerp_(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2,
            float* x, float* y, float* z, float* w, float t);             /* spherical blend, shorter arc */

#ifdef __cplusplus
}
#endif
