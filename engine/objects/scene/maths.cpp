// The object layer's own vector, matrix and quaternion arithmetic, in single precision with the
// angle functions taken in double precision.
#include "engine/objects/scene/maths.h"

#include <cmath>

#include "engine/objects/registry/handle_log.h"
#include "engine/objects/scene/maths_handles.h"

namespace {

// Vector, matrix and quaternion arithmetic for the object layer, working in place or handing back
// newly made objects. Matrices act on row vectors: rows 0 to 2 hold the axes, row 3 the
// translation, and column 3 is expected to stay 0, 0, 0, 1. Rotation, scaling and translation
// change the matrix from its local side, so the order of calls matters. Quaternions reach Euler
// angles by way of a matrix. Methods that read a core handle copy its values, so later changes on
// either side don't show on the other.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

float cos_deg(float angle) { return static_cast<float>(std::cos(angle * kDegToRad)); }
float sin_deg(float angle) { return static_cast<float>(std::sin(angle * kDegToRad)); }
// Takes doubles so that a square root passed in as y or x isn't rounded to float before the
// division.
float atan2_deg(double y, double x) { return static_cast<float>(std::atan2(y, x) * kRadToDeg); }

std::shared_ptr<TVector> make_vector(float x, float y, float z) {
  auto v = std::make_shared<TVector>();
  v->x = x;
  v->y = y;
  v->z = z;
  return v;
}

// Rows a and b (columns 0-2) become c a + s b and -s a + c b, both from the old rows.
void turn_rows(float (&grid)[4][4], int a, int b, float c, float s) {
  for (int j = 0; j < 3; ++j) {
    const float ra = grid[a][j], rb = grid[b][j];
    grid[a][j] = c * ra + s * rb;
    grid[b][j] = -s * ra + c * rb;
  }
}

// Also turns -0 into +0, which matters to atan2: with a negative x it gives 180 for +0 but -180
// for -0.
float snapped(float v) { return v > -0.0001f && v < 0.0001f ? 0.0f : v; }

}  // namespace

TVector::TVector() { log_handle_new("New TVector"); }
// Written out so that copies are logged too; otherwise deletions would outnumber creations in the
// log.
TVector::TVector(const TVector& other) : x(other.x), y(other.y), z(other.z) { log_handle_new("New TVector"); }
TVector::~TVector() { log_handle_del("Del TVector"); }

std::shared_ptr<TVector> TVector::Create(float x, float y, float z) { return make_vector(x, y, z); }

std::shared_ptr<TVector> TVector::CopyVecPtr(const std::shared_ptr<TVecPtr>& h) {
  if (!h || !h->x) return nullptr;
  return make_vector(*h->x, *h->y, *h->z);
}

// The values land in this vector and the result is always null. Only x is tested, so a handle must
// have all three members bound or none.
std::shared_ptr<TVector> TVector::GetVecPtr(const std::shared_ptr<TVecPtr>& h) {
  if (h && h->x) {
    x = *h->x;
    y = *h->y;
    z = *h->z;
  }
  return nullptr;
}

std::shared_ptr<TVector> TVector::Copy() const { return make_vector(x, y, z); }
std::shared_ptr<TVector> TVector::Add(const TVector& v) const { return make_vector(x + v.x, y + v.y, z + v.z); }
std::shared_ptr<TVector> TVector::Subtract(const TVector& v) const { return make_vector(x - v.x, y - v.y, z - v.z); }
std::shared_ptr<TVector> TVector::Multiply(float s) const { return make_vector(x * s, y * s, z * s); }
std::shared_ptr<TVector> TVector::Multiply2(const TVector& v) const { return make_vector(x * v.x, y * v.y, z * v.z); }
std::shared_ptr<TVector> TVector::Divide(float s) const {
  const float r = 1.0f / s;
  return make_vector(x * r, y * r, z * r);
}
std::shared_ptr<TVector> TVector::Divide2(const TVector& v) const { return make_vector(x / v.x, y / v.y, z / v.z); }
float TVector::Dot(const TVector& v) const { return x * v.x + y * v.y + z * v.z; }
// The x axis crossed with the y axis gives the z axis: (1,0,0) and (0,1,0) make (0,0,1).
std::shared_ptr<TVector> TVector::Cross(const TVector& v) const {
  return make_vector(y * v.z - v.y * z, z * v.x - v.z * x, x * v.y - v.x * y);
}
float TVector::SquaredLength() const { return x * x + y * y + z * z; }
float TVector::Length() const { return static_cast<float>(std::sqrt(static_cast<double>(SquaredLength()))); }
// The difference is a temporary TVector, so each call also logs a creation and a deletion.
float TVector::Distance(const TVector& v) const { return Subtract(v)->Length(); }

// A zero vector stays zero instead of turning into non-numbers.
int TVector::Normalize() {
  const float len = Length();
  if (len == 0.0f) return 0;
  const float r = 1.0f / len;
  x *= r;
  y *= r;
  z *= r;
  return 0;
}

// A zero vector has no direction to stretch, so it stays zero whatever len is.
int TVector::SetLength(float len) {
  Normalize();
  x *= len;
  y *= len;
  z *= len;
  return 0;
}

// The first component differing by more than EPSILON decides, x before y before z; later ones are
// then ignored.
int TVector::Compare(const TVector& other) const {
  const float mine[] = {x, y, z};
  const float theirs[] = {other.x, other.y, other.z};
  for (int i = 0; i < 3; ++i) {
    if (mine[i] - theirs[i] > EPSILON) return 1;
    if (theirs[i] - mine[i] > EPSILON) return -1;
  }
  return 0;
}

// Yaw is 0 along +z and -90 along +x; height plays no part.
float TVector::VectorYaw(float x, float, float z) { return atan2_deg(-x, z); }

float TVector::VectorPitch(float x, float y, float z) {
  // The angle is measured from straight up and shifted by 90: (0,1,0) gives 0 - 90 = -90, a level
  // vector 90 - 90 = 0, and (0,-1,0) gives 90.
  const float pitch = atan2_deg(std::sqrt(static_cast<double>(x) * x + static_cast<double>(z) * z), y) - 90.0f;
  return pitch > -0.0001f && pitch < 0.0001f ? 0.0f : pitch;
}

TMatrix::TMatrix() { log_handle_new("New TMatrix"); }
TMatrix::TMatrix(const TMatrix& other) {
  log_handle_new("New TMatrix");
  Overwrite(other);
}
TMatrix::~TMatrix() { log_handle_del("Del TMatrix"); }

std::shared_ptr<TMatrix> TMatrix::CopyMatPtr(const std::shared_ptr<TMatPtr>& h) {
  if (!h || !h->grid) return nullptr;
  auto m = std::make_shared<TMatrix>();
  // The handle's 16 floats lie row by row: element 6 goes to row 1, column 2, and elements 12 to
  // 14 are the translation.
  for (int i = 0; i < 16; ++i) m->grid[i / 4][i % 4] = h->grid[i];
  return m;
}

std::shared_ptr<TMatrix> TMatrix::GetMatPtr(const std::shared_ptr<TMatPtr>& h) {
  if (h && h->grid)
    for (int i = 0; i < 16; ++i) grid[i / 4][i % 4] = h->grid[i];
  return nullptr;
}

int TMatrix::LoadIdentity() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) grid[i][j] = i == j ? 1.0f : 0.0f;
  return 0;
}

// Takes the nine values as rows of the 3x3 part and resets the rest, so any translation is lost.
int TMatrix::SetIdentity(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  const float rows[4][4] = {{a, b, c, 0}, {d, e, f, 0}, {g, h, i, 0}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col) grid[r][col] = rows[r][col];
  return 0;
}

int TMatrix::Overwrite(const TMatrix& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) grid[i][j] = m.grid[i][j];
  return 0;
}

std::shared_ptr<TMatrix> TMatrix::Copy() const {
  auto m = std::make_shared<TMatrix>();
  m->Overwrite(*this);
  return m;
}

// Transposes the 3x3 part, which inverts it only while its rows are perpendicular and of unit
// length; scale isn't undone.
std::shared_ptr<TMatrix> TMatrix::Inverse() const {
  auto m = std::make_shared<TMatrix>();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m->grid[i][j] = grid[j][i];
    m->grid[i][3] = 0;
  }
  // The translation is negated and expressed along the old axes: with no rotation, (1,2,3) becomes
  // (-1,-2,-3).
  for (int j = 0; j < 3; ++j)
    m->grid[3][j] = -(grid[j][0] * grid[3][0] + grid[j][1] * grid[3][1] + grid[j][2] * grid[3][2]);
  m->grid[3][3] = 1;
  return m;
}

// Forms m times this matrix, so a row vector meets m first and the old matrix second. Column 3 is
// left as it was.
int TMatrix::Multiply(const TMatrix& m) {
  // Gathered apart because every sum needs the old rows, and m may be this same matrix.
  float result[4][3];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m.grid[i][k] * grid[k][j];
      result[i][j] = sum;
    }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) grid[i][j] = result[i][j];
  return 0;
}

// Moves along the matrix's own axes, scale included: after Scale(2,2,2) on an identity,
// Translate(1,0,0) moves row 3 by 2.
int TMatrix::Translate(float x, float y, float z) {
  for (int j = 0; j < 3; ++j) grid[3][j] = x * grid[0][j] + y * grid[1][j] + z * grid[2][j] + grid[3][j];
  return 0;
}

int TMatrix::Scale(float x, float y, float z) {
  const float s[3] = {x, y, z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) grid[i][j] *= s[i];
  return 0;
}

// At 90 degrees row 1 takes the old row 2, and row 2 the old row 1 negated.
int TMatrix::RotatePitch(float angle) {
  turn_rows(grid, 1, 2, cos_deg(angle), sin_deg(angle));
  return 0;
}

// R0 := c R0 - s R2 and R2 := s R0 + c R2, which is the pair turn with the sine negated.
int TMatrix::RotateYaw(float angle) {
  turn_rows(grid, 0, 2, cos_deg(angle), -sin_deg(angle));
  return 0;
}

int TMatrix::RotateRoll(float angle) {
  turn_rows(grid, 0, 1, cos_deg(angle), sin_deg(angle));
  return 0;
}

// Each turn works on the axes left by the one before, so the order can't be changed. A row vector
// meets roll first, then pitch, then yaw.
int TMatrix::Rotate(float pitch, float yaw, float roll) {
  RotateYaw(yaw);
  RotatePitch(pitch);
  RotateRoll(roll);
  return 0;
}

TQuaternion::TQuaternion() { log_handle_new("New TQuaternion"); }
TQuaternion::TQuaternion(const TQuaternion& other) : w(other.w), x(other.x), y(other.y), z(other.z) {
  log_handle_new("New TQuaternion");
}
TQuaternion::~TQuaternion() { log_handle_del("Del TQuaternion"); }

std::shared_ptr<TQuaternion> TQuaternion::Create(float w, float x, float y, float z) {
  auto q = std::make_shared<TQuaternion>();
  q->w = w;
  q->x = x;
  q->y = y;
  q->z = z;
  return q;
}

std::shared_ptr<TQuaternion> TQuaternion::CopyQuatPtr(const std::shared_ptr<TQuatPtr>& h) {
  if (!h || !h->w) return nullptr;
  return Create(*h->w, *h->x, *h->y, *h->z);
}

std::shared_ptr<TQuaternion> TQuaternion::GetQuatPtr(const std::shared_ptr<TQuatPtr>& h) {
  if (h && h->w) {
    w = *h->w;
    x = *h->x;
    y = *h->y;
    z = *h->z;
  }
  return nullptr;
}

// Expects a unit quaternion. Row 3 and column 3 aren't filled apart from the corner, yet the
// snapping runs over them too, so a tiny translation already in m becomes 0.
int TQuaternion::QuatToMat(float w, float x, float y, float z, TMatrix& m) {
  m.grid[0][0] = 1 - 2 * (y * y + z * z);
  m.grid[0][1] = 2 * (x * y - w * z);
  m.grid[0][2] = 2 * (x * z + w * y);
  m.grid[1][0] = 2 * (x * y + w * z);
  m.grid[1][1] = 1 - 2 * (x * x + z * z);
  m.grid[1][2] = 2 * (y * z - w * x);
  m.grid[2][0] = 2 * (x * z - w * y);
  m.grid[2][1] = 2 * (y * z + w * x);
  m.grid[2][2] = 1 - 2 * (x * x + y * y);
  m.grid[3][3] = 1;
  for (auto& row : m.grid)
    for (float& v : row) v = snapped(v);
  return 0;
}

int TQuaternion::QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll) {
  TMatrix m;
  QuatToMat(w, x, y, z, m);
  const auto& g = m.grid;
  // Row 2 yields pitch and yaw. With w and x both 0.7071, g[2][1] is 1 and g[2][2] is 0, giving
  // pitch 90; there yaw and roll both come out 0, since their terms vanish.
  pitch =
      atan2_deg(g[2][1], std::sqrt(static_cast<double>(g[2][0]) * g[2][0] + static_cast<double>(g[2][2]) * g[2][2]));
  yaw = atan2_deg(g[2][0], g[2][2]);
  roll = atan2_deg(g[0][1], g[1][1]);
  return 0;
}

int TQuaternion::Slerp(float w1, float x1, float y1, float z1, float w2, float x2, float y2, float z2, float& w,
                       float& x, float& y, float& z, float t) {
  // Ends this close give the first one back whatever t is, and the result 1 tells the caller that
  // nothing was blended.
  if (std::fabs(w1 - w2) < 0.001f && std::fabs(x1 - x2) < 0.001f && std::fabs(y1 - y2) < 0.001f &&
      std::fabs(z1 - z2) < 0.001f) {
    w = w1;
    x = x1;
    y = y1;
    z = z1;
    return 1;
  }
  float d = w1 * w2 + x1 * x2 + y1 * y2 + z1 * z2;
  // A quaternion and its negation are the same rotation, so flipping the second end takes the
  // shorter way round.
  if (d <= 0) {
    w2 = -w2;
    x2 = -x2;
    y2 = -y2;
    z2 = -z2;
    d = -d;
  }
  float k1, k2;
  // Near d = 1 the sine nears 0 and can't be divided by, and rounding may push d past 1, outside
  // acos; plain linear weights serve there. At d = 0 and t = 0.5, theta is 90 degrees and both
  // weights are 0.7071.
  if (d < 0.9999f) {
    const double theta = std::acos(static_cast<double>(d));
    const double s = std::sin(theta);
    k1 = static_cast<float>(std::sin((1 - t) * theta) / s);
    k2 = static_cast<float>(std::sin(t * theta) / s);
  } else {
    k1 = 1 - t;
    k2 = t;
  }
  w = k1 * w1 + k2 * w2;
  x = k1 * x1 + k2 * x2;
  y = k1 * y1 + k2 * y2;
  z = k1 * z1 + k2 * z2;
  return 0;
}
