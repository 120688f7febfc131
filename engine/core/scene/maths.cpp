// Core maths: degree trigonometry, matrix operations and the quaternion helpers.
#include "engine/core/scene/maths.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// Rows 0-2, first three cells: the axes of the transform.
void set_row3(Matrix& m, int row, const float v[3]) {
  // The row's fourth cell is left alone, so turning a matrix never disturbs the column that
  // ColumnSum adds up.
  m.grid[row][0] = v[0];
  m.grid[row][1] = v[1];
  m.grid[row][2] = v[2];
}

// The processor's reciprocal square-root estimate refined by one Newton-Raphson step: about
// seven digits, at a fraction of a division and a square root.
float fast_rsqrt(float s) {
#if defined(__SSE__)
  const float r0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s)));
#else
  // This start is already exact to rounding, so the step below hardly moves it. The estimate gains
  // from it: for s = 4 and r0 = 0.49 the step gives 0.49 * (3 - 0.9604) * 0.5 = 0.4997.
  const float r0 = 1.0f / std::sqrt(s);
#endif
  return r0 * (3.0f - s * r0 * r0) * 0.5f;
}

}  // namespace

double CosDeg(double a) { return std::cos(a * kDegToRad); }
double SinDeg(double a) { return std::sin(a * kDegToRad); }
double TanDeg(double a) { return std::tan(a * kDegToRad); }
double ACosDeg(double v) { return std::acos(v) * kRadToDeg; }
double ASinDeg(double v) { return std::asin(v) * kRadToDeg; }
double ATanDeg(double v) { return std::atan(v) * kRadToDeg; }
double ATan2Deg(double y, double x) {
  // Both signs pick the quadrant, so the result spans -180..180, and (0, 0) gives 0 rather than an
  // error.
  return static_cast<double>(std::atan2(static_cast<long double>(y), static_cast<long double>(x))) * kRadToDeg;
}
float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// A degenerate triangle's normal or an unused vertex's must not poison what is summed with it,
// so what has no direction comes out as zero rather than as NaN.
void Normalise3(float& x, float& y, float& z) {
  const float s = x * x + y * y + z * z;
  // A NaN fails both comparisons, so it passes this branch and the next one and ends as zero.
  if (s >= FLT_MIN && s <= FLT_MAX) {
    const float r = fast_rsqrt(s);
    x *= r;
    y *= r;
    z *= r;
    return;
  }
  // Squares of finite floats cannot overflow a double; an infinite component still makes len so.
  const double len = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  // Reached when the float sum overflowed: (3e20, 4e20, 0) has an infinite s but len = 5e20, and
  // comes out as (0.6, 0.8, 0). An infinite component makes len infinite too and falls through to
  // zero.
  if (s > FLT_MAX && std::isfinite(len)) {
    x = float(x / len);
    y = float(y / len);
    z = float(z / len);
    return;
  }
  x = y = z = 0;
}

// Four rows at a time where every square lies in the ordinary range: the same steps as
// Normalise3's, lane by lane, so the same bits; any other group of four goes row by row.
void Normalise3Rows(float* xyz, std::size_t count) {
  // Declared outside the SSE block because the last loop goes on from wherever the groups of four
  // stopped.
  std::size_t row = 0;
#if defined(__SSE__)
  const __m128 low = _mm_set1_ps(FLT_MIN), high = _mm_set1_ps(FLT_MAX), three = _mm_set1_ps(3.0f),
               half = _mm_set1_ps(0.5f);
  for (; row + 4 <= count; row += 4) {
    float* p = xyz + row * 3;
    // Three registers gather one component each, so lane k holds vector k of the group.
    const __m128 x = _mm_setr_ps(p[0], p[3], p[6], p[9]);
    const __m128 y = _mm_setr_ps(p[1], p[4], p[7], p[10]);
    const __m128 z = _mm_setr_ps(p[2], p[5], p[8], p[11]);
    // The sum is taken in Normalise3's order, x and y first and then z; another order could round
    // differently and break the match with the scalar path.
    const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const __m128 ordinary = _mm_and_ps(_mm_cmpge_ps(s, low), _mm_cmple_ps(s, high));
    // The mask has one bit per lane, and 0xF means all four lie in range. A lane holding zero, NaN
    // or an overflow sends the whole group to the scalar code, which has the branches for them.
    if (_mm_movemask_ps(ordinary) != 0xF) {
      for (std::size_t k = 0; k < 4; ++k) Normalise3(p[k * 3], p[k * 3 + 1], p[k * 3 + 2]);
      continue;
    }
    const __m128 r0 = _mm_rsqrt_ps(s);
    const __m128 r = _mm_mul_ps(_mm_mul_ps(r0, _mm_sub_ps(three, _mm_mul_ps(_mm_mul_ps(s, r0), r0))), half);
    alignas(16) float out[3][4];
    _mm_store_ps(out[0], _mm_mul_ps(x, r));
    _mm_store_ps(out[1], _mm_mul_ps(y, r));
    _mm_store_ps(out[2], _mm_mul_ps(z, r));
    for (std::size_t k = 0; k < 4; ++k) {
      p[k * 3] = out[0][k];
      p[k * 3 + 1] = out[1][k];
      p[k * 3 + 2] = out[2][k];
    }
  }
#endif
  // Takes the rows left over, or every row without SSE: for count = 10 the groups cover rows 0-7
  // and this loop does 8 and 9.
  for (; row < count; ++row) Normalise3(xyz[row * 3], xyz[row * 3 + 1], xyz[row * 3 + 2]);
}

void Matrix::LoadIdentity() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) grid[i][j] = (i == j) ? 1.0f : 0.0f;
}

Matrix* Matrix::Copy() const {
  auto* m = new Matrix;
  m->Overwrite(*this);
  return m;
}

void Matrix::Overwrite(const Matrix& source) {
  // memcpy must not be given overlapping memory, so copying a matrix onto itself is skipped.
  if (&source != this) std::memcpy(grid, source.grid, sizeof grid);
}

void Matrix::Transpose() {
  // Starting j past the diagonal visits each pair once; a full loop would swap every pair back
  // again.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      float t = grid[i][j];
      grid[i][j] = grid[j][i];
      grid[j][i] = t;
    }
}

void Matrix::SetTranslate(float x, float y, float z) {
  grid[3][0] = x;
  grid[3][1] = y;
  grid[3][2] = z;
}

// The offset is measured along rows 0-2, so their scale counts: after Scale(2, 1, 1) on an
// identity, Translate(3, 0, 0) moves the origin by 6. SetTranslate writes the row directly and
// ignores the axes.
void Matrix::Translate(float x, float y, float z) {
  for (int j = 0; j < 3; ++j) grid[3][j] += x * grid[0][j] + y * grid[1][j] + z * grid[2][j];
}

// Each factor stretches one axis row and row 3 stays put, so the object grows about its own
// origin.
void Matrix::Scale(float x, float y, float z) {
  for (int j = 0; j < 3; ++j) {
    grid[0][j] *= x;
    grid[1][j] *= y;
    grid[2][j] *= z;
  }
}

// Mixes the second and third axes. Both new rows need both old ones, so they are built aside
// before either is stored. On an identity, 90 degrees gives row 1 = (0, 0, 1) and row 2 = (0, -1,
// 0).
void Matrix::RotatePitch(float angle) {
  float c = static_cast<float>(CosDeg(angle)), s = static_cast<float>(SinDeg(angle));
  float r1[3], r2[3];
  for (int j = 0; j < 3; ++j) {
    r1[j] = c * grid[1][j] + s * grid[2][j];
    r2[j] = c * grid[2][j] - s * grid[1][j];
  }
  set_row3(*this, 1, r1);
  set_row3(*this, 2, r2);
}

// The sine signs are the reverse of those in the pitch and roll turns: on an identity, 90 degrees
// gives row 2 = (1, 0, 0), which GetYaw reads back as 90.
void Matrix::RotateYaw(float angle) {
  float c = static_cast<float>(CosDeg(angle)), s = static_cast<float>(SinDeg(angle));
  float r0[3], r2[3];
  for (int j = 0; j < 3; ++j) {
    r0[j] = c * grid[0][j] - s * grid[2][j];
    r2[j] = s * grid[0][j] + c * grid[2][j];
  }
  set_row3(*this, 0, r0);
  set_row3(*this, 2, r2);
}

void Matrix::RotateRoll(float angle) {
  float c = static_cast<float>(CosDeg(angle)), s = static_cast<float>(SinDeg(angle));
  float r0[3], r1[3];
  for (int j = 0; j < 3; ++j) {
    r0[j] = c * grid[0][j] + s * grid[1][j];
    r1[j] = c * grid[1][j] - s * grid[0][j];
  }
  set_row3(*this, 0, r0);
  set_row3(*this, 1, r1);
}

// Each turn is about the axes left by the one before, so the order matters. GetPitch, GetYaw and
// GetRoll rely on this order to recover the angles.
void Matrix::Rotate(float pitch, float yaw, float roll) {
  RotateYaw(yaw);
  RotatePitch(pitch);
  RotateRoll(roll);
}

namespace {

// Element by element: GCC 12 at -O3 misreads a memcpy into the grid as overflowing its first row.
void copy_grid(const float (&from)[4][4], float (&to)[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) to[i][j] = from[i][j];
}

}  // namespace

// A point put through the result meets other first and then the old matrix. The product is built
// aside because every result row needs all the old rows.
void Matrix::Multiply(const Matrix& other) {
  float r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i][j] = other.grid[i][0] * grid[0][j] + other.grid[i][1] * grid[1][j] + other.grid[i][2] * grid[2][j] +
                other.grid[i][3] * grid[3][j];
  copy_grid(r, grid);
}

// The mirror of Multiply: a point meets the old matrix first and then other.
void Matrix::Multiply2(const Matrix& other) {
  float r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i][j] = grid[i][0] * other.grid[0][j] + grid[i][1] * other.grid[1][j] + grid[i][2] * other.grid[2][j] +
                grid[i][3] * other.grid[3][j];
  copy_grid(r, grid);
}

void Matrix::GetInverse(Matrix& out) const {
  Matrix m;
  m.Overwrite(*this);  // out may be this matrix
  // The inverse of a pure rotation is its transpose, so no division is needed. A scaled block
  // would come out wrong here; GetInverse2 copes with scale.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.grid[i][j] = m.grid[j][i];
  out.grid[0][3] = out.grid[1][3] = out.grid[2][3] = 0;
  out.grid[3][3] = 1;
  const float* t = m.grid[3];
  // The old translation is measured along each old axis and negated. With a yaw of 90 and a
  // translation of (5, 0, 0) the axes are (0, 0, -1), (0, 1, 0), (1, 0, 0), which gives (0, 0,
  // -5).
  for (int j = 0; j < 3; ++j) out.grid[3][j] = -(t[0] * m.grid[j][0] + t[1] * m.grid[j][1] + t[2] * m.grid[j][2]);
}

void Matrix::GetInverse2(Matrix& out) const {
  const auto& m = grid;
  // l, p and q are the cofactors of the first row: they give the determinant and, divided by it,
  // the first column of the inverse. The determinant must not be zero, as with an axis scaled to
  // 0.
  float l = m[1][1] * m[2][2] - m[2][1] * m[1][2];
  float p = m[1][2] * m[2][0] - m[2][2] * m[1][0];
  float q = m[2][1] * m[1][0] - m[1][1] * m[2][0];
  float d = 1.0f / (m[0][0] * l + m[0][1] * p + m[0][2] * q);
  float r[3][3] = {
      {l * d, (m[2][1] * m[0][2] - m[2][2] * m[0][1]) * d, (m[1][2] * m[0][1] - m[1][1] * m[0][2]) * d},
      {p * d, (m[2][2] * m[0][0] - m[2][0] * m[0][2]) * d, (m[0][2] * m[1][0] - m[1][2] * m[0][0]) * d},
      {q * d, (m[2][0] * m[0][1] - m[2][1] * m[0][0]) * d, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * d},
  };
  // Written only once all nine cells are worked out, so out may be this matrix. Row 3 and the
  // fourth column of out keep what they held.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.grid[i][j] = r[i][j];
}

// Expects a unit quaternion. A quarter turn about z has z = w = 0.7071, so cell [0][1] is 2 * w *
// z = 1 and the x axis lands on y, as RotateRoll(90) does.
void quat_row_form(float x, float y, float z, float w, Matrix& m) {
  m.grid[0][0] = 1 - 2 * (y * y + z * z);
  m.grid[0][1] = 2 * (x * y + w * z);
  m.grid[0][2] = 2 * (x * z - w * y);
  m.grid[1][0] = 2 * (x * y - w * z);
  m.grid[1][1] = 1 - 2 * (x * x + z * z);
  m.grid[1][2] = 2 * (y * z + w * x);
  m.grid[2][0] = 2 * (x * z + w * y);
  m.grid[2][1] = 2 * (y * z - w * x);
  m.grid[2][2] = 1 - 2 * (x * x + y * y);
}

void Matrix::FromQuaternion(float x, float y, float z, float w) {
  LoadIdentity();
  quat_row_form(x, y, z, w, *this);
}

void Matrix::ToQuat(float& x, float& y, float& z, float& w) const {
  const auto& m = grid;
  // For an unscaled rotation this is 4 * w * w, so its root is 2w; an identity gives 4 and w = 1.
  float t = m[0][0] + m[1][1] + m[2][2] + 1;
  if (t > 0.0001f) {
    float st = std::sqrt(t);
    w = st / 2;
    float f = 0.5f / st;
    x = (m[1][2] - m[2][1]) * f;
    y = (m[2][0] - m[0][2]) * f;
    z = (m[0][1] - m[1][0]) * f;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    float s = static_cast<float>(2 * std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]));
    w = (m[1][2] - m[2][1]) / s;
    x = s / 4;
    y = (m[1][0] + m[0][1]) / s;
    z = (m[2][0] + m[0][2]) / s;
  } else if (m[2][2] < m[1][1]) {
    float s = static_cast<float>(2 * std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]));
    w = (m[2][0] - m[0][2]) / s;
    x = (m[1][0] + m[0][1]) / s;
    y = s / 4;
    z = (m[2][1] + m[1][2]) / s;
  } else {
    float s = static_cast<float>(2 * std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]));
    w = (m[0][1] - m[1][0]) / s;
    x = (m[2][0] + m[0][2]) / s;
    y = (m[2][1] + m[1][2]) / s;
    z = s / 4;
  }
}

// Expects unit vectors, as e is used as the cosine of the angle between them. Whatever the matrix
// held, its translation included, is replaced.
void Matrix::FromToRotation(float fx, float fy, float fz, float tx, float ty, float tz) {
  const float f[3] = {fx, fy, fz}, t[3] = {tx, ty, tz};
  float e = fx * tx + fy * ty + fz * tz;
  float r[3][3];
  // Near e = -1 the other branch's 1 / (1 + e) blows up, and near either end the cross product is
  // too short to trust. Here two reflections make the turn, from f to a helper axis a and from a
  // to t.
  if (std::fabs(static_cast<double>(e)) > 0.999999) {
    float a[3] = {0, 0, 0};
    if (std::fabs(fx) < std::fabs(fy))
      a[std::fabs(fx) < std::fabs(fz) ? 0 : 2] = 1;
    else
      a[std::fabs(fy) < std::fabs(fz) ? 1 : 2] = 1;
    float u[3], v[3];
    for (int i = 0; i < 3; ++i) {
      u[i] = a[i] - f[i];
      v[i] = a[i] - t[i];
    }
    float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    float vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    float uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    // When a difference is zero, every term its factor enters is zero as well, so the constant
    // only has to be finite.
    float c1 = uu == 0 ? 10000.0f : 2 / uu;
    float c2 = vv == 0 ? 10000.0f : 2 / vv;
    float c3 = c1 * c2 * uv;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        r[i][j] = -c1 * u[i] * u[j] - c2 * v[i] * v[j] + c3 * v[i] * u[j] + (i == j ? 1.0f : 0.0f);
  } else {
    // The cross product is the turn's axis scaled by its sine. From x to y it is (0, 0, 1) with e
    // = 0 and h = 1, so r[1][0] = 1, and grid row 0 becomes (0, 1, 0).
    float v[3] = {fy * tz - fz * ty, fz * tx - fx * tz, fx * ty - fy * tx};
    float h = static_cast<float>(1.0 / (1.0 + e));
    for (int i = 0; i < 3; ++i) r[i][i] = e + h * v[i] * v[i];
    r[0][1] = h * v[0] * v[1] - v[2];
    r[1][0] = h * v[0] * v[1] + v[2];
    r[0][2] = h * v[0] * v[2] + v[1];
    r[2][0] = h * v[0] * v[2] - v[1];
    r[1][2] = h * v[1] * v[2] - v[0];
    r[2][1] = h * v[1] * v[2] + v[0];
  }
  LoadIdentity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) grid[i][j] = r[j][i];  // stored transposed for row vectors
}

void Matrix::TransformVec(float& x, float& y, float& z, int point) const {
  // Only the lowest bit of point counts. The divisor is 1 while the fourth column is (0, 0, 0, 1).
  TransformVecBy(1.0f / ColumnSum(), (point & 1) ? 1.0f : 0.0f, x, y, z);
}

float Matrix::GetPitch() const {
  // Roll never touches row 2, so pitch and yaw can be read from it whatever the roll. The root is
  // not negative, which keeps pitch within -90..90.
  return static_cast<float>(-ATan2Deg(grid[2][1], std::sqrt(grid[2][0] * grid[2][0] + grid[2][2] * grid[2][2])));
}

float Matrix::GetYaw() const { return static_cast<float>(ATan2Deg(grid[2][0], grid[2][2])); }

// Both cells carry the cosine of the pitch as a factor, which cancels in the quotient.
float Matrix::GetRoll() const { return static_cast<float>(ATan2Deg(grid[0][1], grid[1][1])); }

void Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float& x, float& y, float& z, float& w) {
  double h = angle * 0.5;
  float s = static_cast<float>(SinDeg(h));
  x = ax * s;
  y = ay * s;
  z = az * s;
  w = static_cast<float>(CosDeg(h));
}

// In the product the turn of the second quaternion acts first, then that of the first. The inputs
// are taken by value, so the results may go into the same variables.
void Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float& x,
                             float& y, float& z, float& w) {
  float rw = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
  float rx = w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2;
  float ry = w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2;
  float rz = w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2;
  x = rx;
  y = ry;
  z = rz;
  w = rw;
}

void QuatToMat(float w, float x, float y, float z, Matrix& out) {
  Matrix row;
  quat_row_form(x, y, z, w, row);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Read transposed: the block is the transpose of what FromQuaternion builds from the same
      // quaternion, hence the opposite turn. Note too that w comes first in the arguments.
      float v = row.grid[j][i];
      out.grid[i][j] = (v > -0.0001f && v < 0.0001f) ? 0.0f : v;
    }
  out.grid[3][3] = 1;
}

void QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll) {
  // When pitch nears 90 degrees e and m are only rounding noise, and atan2 would make an arbitrary
  // yaw of them; snapped to 0 they give a yaw of 0.
  auto snap = [](float v) { return std::fabs(v) < 0.0001f ? 0.0f : v; };
  float e = snap(2 * (x * z - w * y));
  float g = snap(2 * (x * y - w * z));
  float h = snap(1 - 2 * (z * z + x * x));
  float l = snap(2 * (w * x + y * z));
  float m = snap(1 - 2 * (y * y + x * x));
  // The cells are those QuatToMat writes; yaw and roll follow GetYaw and GetRoll, while pitch has
  // the opposite sign to GetPitch.
  pitch = static_cast<float>(ATan2Deg(l, std::sqrt(e * e + m * m)));
  yaw = static_cast<float>(ATan2Deg(e, m));
  roll = static_cast<float>(ATan2Deg(g, h));
}

void Slerp(const float a[4], const float b[4], float out[4], float t) {
  bool close = true;
  for (int i = 0; i < 4; ++i) close = close && std::fabs(a[i] - b[i]) < 0.001f;
  // Nearly equal inputs give a itself, whatever t is.
  if (close) {
    for (int i = 0; i < 4; ++i) out[i] = a[i];
    return;
  }
  float bb[4] = {b[0], b[1], b[2], b[3]};
  float cs = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // A quaternion and its negation are the same rotation, so b is flipped to take the shorter way
  // round.
  if (cs <= 0) {
    cs = -cs;
    for (float& v : bb) v = -v;
  }
  float wa, wb;
  // Beyond this the sine is too small to divide by, and plain linear weights are close enough. For
  // cs = 0.5 and t = 0.5 the angle is 60 and both weights are 0.5 / 0.866 = 0.577.
  if (cs < 0.9999f) {
    float angle = static_cast<float>(ACosDeg(cs));
    double sn = SinDeg(angle);
    wa = static_cast<float>(SinDeg((1 - t) * angle) / sn);
    wb = static_cast<float>(SinDeg(t * angle) / sn);
  } else {
    wa = 1 - t;
    wb = t;
  }
  for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * bb[i];
}

void InterpolateMatrix(Matrix& out, const Matrix& in, float f) {
  Matrix source;
  source.Overwrite(in);  // out may be in itself
  float x, y, z, w;
  source.ToQuat(x, y, z, w);
  if (w == 0) {
    out.Overwrite(source);
    return;
  }
  if (w > 1) {
    float n2 = x * x + y * y + z * z + w * w;
    x /= n2;
    y /= n2;
    z /= n2;
    w /= n2;
  }
  // acos(w) is half the turn: for a turn of 90 degrees and f = 1/3 it is 45, so half is 15 and the
  // result turns by 30.
  double half = f * ACosDeg(w);
  float sn = static_cast<float>(SinDeg(half)), cs = static_cast<float>(CosDeg(half));
  // For a unit quaternion this is the length of (x, y, z), so dividing by it leaves a unit axis.
  // Below 0.001 there is hardly a turn to scale, and the division is skipped.
  float n = std::sqrt(1 - w * w);
  if (n >= 0.001f) {
    x /= n;
    y /= n;
    z /= n;
  }
  out.LoadIdentity();
  quat_row_form(x * sn, y * sn, z * sn, cs, out);
}
