// The core maths conventions, checked against values computed here independently: rotations by
// Rodrigues' formula, quaternions by a local Hamilton product, points as row vectors.
#include "engine/core/scene/maths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kEps = 1e-5f;

struct V3 {
  double x, y, z;
};

struct Q {
  double w, x, y, z;
};

// p x M for a row vector p with w = 1 (point) or 0 (direction), no divisor.
V3 row_times(V3 p, const Matrix& m, double w = 0) {
  const auto& g = m.grid;
  return {p.x * g[0][0] + p.y * g[1][0] + p.z * g[2][0] + w * g[3][0],
          p.x * g[0][1] + p.y * g[1][1] + p.z * g[2][1] + w * g[3][1],
          p.x * g[0][2] + p.y * g[1][2] + p.z * g[2][2] + w * g[3][2]};
}

// Right-handed turn of v by deg degrees about the unit axis a.
V3 rodrigues(V3 v, V3 a, double deg) {
  double t = deg * kPi / 180, c = std::cos(t), s = std::sin(t);
  double d = a.x * v.x + a.y * v.y + a.z * v.z;
  V3 k{a.y * v.z - a.z * v.y, a.z * v.x - a.x * v.z, a.x * v.y - a.y * v.x};
  return {v.x * c + k.x * s + a.x * d * (1 - c), v.y * c + k.y * s + a.y * d * (1 - c),
          v.z * c + k.z * s + a.z * d * (1 - c)};
}

Q hamilton(Q a, Q b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Q axis_angle(V3 a, double deg) {
  double h = deg * kPi / 360;
  return {std::cos(h), a.x * std::sin(h), a.y * std::sin(h), a.z * std::sin(h)};
}

V3 rotate(Q q, V3 v) {
  Q r = hamilton(hamilton(q, {0, v.x, v.y, v.z}), {q.w, -q.x, -q.y, -q.z});
  return {r.x, r.y, r.z};
}

void expect_v3(V3 got, V3 want, double eps, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, eps) << what;
  EXPECT_NEAR(got.y, want.y, eps) << what;
  EXPECT_NEAR(got.z, want.z, eps) << what;
}

void expect_matrix_near(const Matrix& a, const Matrix& b, float eps, const std::string& what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.grid[i][j], b.grid[i][j], eps) << what << " cell " << i << j;
}

const V3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Worked by hand: 3-4-5 and 1-2-2 triangles give exact unit lengths. Below the smallest normal
// float (about 1.18e-38) the squared length has no usable value; above the largest (about 3.4e38)
// the square overflows and must not turn into zero or NaN.
struct NormaliseCase {
  const char* what;
  float in[3];
  float out[3];
};
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const NormaliseCase kNormalises[] = {
    {"zero", {0, 0, 0}, {0, 0, 0}},
    {"square below the smallest normal float", {1e-20f, 0, 0}, {0, 0, 0}},
    {"short, square still normal", {3e-19f, 4e-19f, 0}, {0.6f, 0.8f, 0}},
    {"3-4-5", {3, 0, -4}, {0.6f, 0, -0.8f}},
    {"1-2-2", {-1, 2, 2}, {-1.0f / 3, 2.0f / 3, 2.0f / 3}},
    {"on one axis", {0, 0, -7}, {0, 0, -1}},
    {"already unit", {0, 1, 0}, {0, 1, 0}},
    {"square overflows", {3e30f, 4e30f, 0}, {0.6f, 0.8f, 0}},
    {"largest floats", {FLT_MAX, -FLT_MAX, 0}, {0.70710678f, -0.70710678f, 0}},
    {"infinite component", {kInf, 1, 0}, {0, 0, 0}},
    {"component not a number", {kNaN, 1, 0}, {0, 0, 0}},
};

TEST(Normalise3, GivesUnitLengthOrZeroNeverNaN) {
  for (const auto& c : kNormalises) {
    float x = c.in[0], y = c.in[1], z = c.in[2];
    Normalise3(x, y, z);
    // The fast estimate with one refinement step: close to seven digits, not exact.
    EXPECT_NEAR(x, c.out[0], 1e-6) << c.what;
    EXPECT_NEAR(y, c.out[1], 1e-6) << c.what;
    EXPECT_NEAR(z, c.out[2], 1e-6) << c.what;
  }
}

TEST(Normalise3, RowsComeOutAsEachRowOnItsOwnBitForBit) {
  // Rows in groups of four and a tail, each group mixing ordinary rows with the table above
  // (zero, tiny, overflowing, infinite, no number) at every place in it, and groups of ordinary
  // rows only, whatever their scale.
  std::vector<std::array<float, 3>> rows;
  for (const auto& c : kNormalises) rows.push_back({c.in[0], c.in[1], c.in[2]});
  for (int i = 0; i < 37; ++i)
    rows.push_back({float(i % 7) - 3.0f, float(i * i % 11) * 0.37f, std::ldexp(1.0f, i % 40 - 20)});
  for (std::size_t skip = 0; skip < 4; ++skip) {
    std::vector<float> flat, one_by_one;
    for (std::size_t r = skip; r < rows.size(); ++r) flat.insert(flat.end(), rows[r].begin(), rows[r].end());
    one_by_one = flat;
    for (std::size_t r = 0; r < one_by_one.size() / 3; ++r)
      Normalise3(one_by_one[r * 3], one_by_one[r * 3 + 1], one_by_one[r * 3 + 2]);
    Normalise3Rows(flat.data(), flat.size() / 3);
    ASSERT_EQ(std::memcmp(flat.data(), one_by_one.data(), flat.size() * sizeof(float)), 0) << "from row " << skip;
  }
}

TEST(DegreeTrig, FunctionsTakeAndGiveDegrees) {
  EXPECT_NEAR(CosDeg(60), 0.5, 1e-12);
  EXPECT_NEAR(SinDeg(30), 0.5, 1e-12);
  EXPECT_NEAR(TanDeg(45), 1.0, 1e-12);
  EXPECT_NEAR(ACosDeg(0.5), 60, 1e-10);
  EXPECT_NEAR(ASinDeg(0.5), 30, 1e-10);
  EXPECT_NEAR(ATanDeg(1), 45, 1e-10);
  EXPECT_NEAR(ATan2Deg(1, -1), 135, 1e-10);
  EXPECT_NEAR(ATan2Deg(-1, 0), -90, 1e-10);
  EXPECT_FLOAT_EQ(Length3(2, 3, 6), 7);
}

TEST(Matrix, NewMatrixIsIdentityAndLiesRowAfterRow) {
  Matrix m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.grid[i][j], i == j ? 1.0f : 0.0f);
  m.SetTranslate(1, 2, 3);
  const float* cells = &m.grid[0][0];
  EXPECT_EQ(cells[12], 1);  // what GL reads as its translation column
  EXPECT_EQ(cells[13], 2);
  EXPECT_EQ(cells[14], 3);
}

// Each single-axis rotation turns the unit vectors as a right-handed turn about its axis does.
TEST(Matrix, QuarterTurnsAboutEachAxis) {
  struct Case {
    const char* name;
    void (Matrix::*rotate)(float);
    V3 axis;
  };
  const Case cases[] = {
      {"pitch", &Matrix::RotatePitch, {1, 0, 0}},
      {"yaw", &Matrix::RotateYaw, {0, 1, 0}},
      {"roll", &Matrix::RotateRoll, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    for (double angle : {90.0, -90.0, 30.0, 180.0}) {
      Matrix m;
      (m.*c.rotate)(static_cast<float>(angle));
      for (const V3& v : kAxes)
        expect_v3(row_times(v, m), rodrigues(v, c.axis, angle), 1e-6,
                  std::string(c.name) + " " + std::to_string(angle));
    }
  }
}

TEST(Matrix, YawQuarterTurnRows) {
  Matrix m;
  m.RotateYaw(90);
  expect_v3({m.grid[0][0], m.grid[0][1], m.grid[0][2]}, {0, 0, -1}, 1e-7, "row 0");
  expect_v3({m.grid[2][0], m.grid[2][1], m.grid[2][2]}, {1, 0, 0}, 1e-7, "row 2");
}

// Rotate applies yaw, then pitch, then roll to the matrix, so a point goes through roll first:
// the composed matrix is the quaternion q_yaw q_pitch q_roll.
TEST(Matrix, ComposedRotationMatchesItsQuaternion) {
  struct Case {
    float pitch, yaw, roll;
  };
  const Case cases[] = {{30, 45, 60}, {-20, 170, 5}, {90, 90, 0}, {10, -35, -80}};
  for (const Case& c : cases) {
    Matrix m;
    m.Rotate(c.pitch, c.yaw, c.roll);
    Q q =
        hamilton(hamilton(axis_angle({0, 1, 0}, c.yaw), axis_angle({1, 0, 0}, c.pitch)), axis_angle({0, 0, 1}, c.roll));
    for (const V3& v : kAxes) expect_v3(row_times(v, m), rotate(q, v), 1e-6, "rotate");

    Matrix from_q;
    from_q.FromQuaternion(float(q.x), float(q.y), float(q.z), float(q.w));
    expect_matrix_near(from_q, m, 1e-6f, "FromQuaternion");

    // The same quaternion built by the engine's own helpers.
    float yx, yy, yz, yw, px, py, pz, pw, rx, ry, rz, rw, ax, ay, az, aw, bx, by, bz, bw;
    Quaternion_FromAngleAxis(c.yaw, 0, 1, 0, yx, yy, yz, yw);
    Quaternion_FromAngleAxis(c.pitch, 1, 0, 0, px, py, pz, pw);
    Quaternion_FromAngleAxis(c.roll, 0, 0, 1, rx, ry, rz, rw);
    Quaternion_MultiplyQuat(yx, yy, yz, yw, px, py, pz, pw, ax, ay, az, aw);
    Quaternion_MultiplyQuat(ax, ay, az, aw, rx, ry, rz, rw, bx, by, bz, bw);
    EXPECT_NEAR(bw, q.w, 1e-6);
    EXPECT_NEAR(bx, q.x, 1e-6);
    EXPECT_NEAR(by, q.y, 1e-6);
    EXPECT_NEAR(bz, q.z, 1e-6);
  }
}

TEST(Matrix, MultiplyIsOtherTimesThis) {
  Matrix t;
  t.SetTranslate(1, 0, 0);
  Matrix r;
  r.RotateYaw(90);

  Matrix m;
  m.Overwrite(r);
  m.Multiply(t);  // t x r: translate first, then rotate
  expect_v3(row_times({0, 0, 0}, m, 1), rodrigues({1, 0, 0}, {0, 1, 0}, 90), 1e-6, "Multiply");

  Matrix m2;
  m2.Overwrite(r);
  m2.Multiply2(t);  // r x t: rotate first, then translate
  expect_v3(row_times({0, 0, 0}, m2, 1), {1, 0, 0}, 1e-6, "Multiply2");
  expect_v3(row_times({1, 0, 0}, m2, 1), {1, 0, -1}, 1e-6, "Multiply2 axis");
}

TEST(Matrix, TranslateMovesAlongOwnAxesAndScaleScalesRows) {
  Matrix m;
  m.RotateYaw(90);
  m.Translate(1, 0, 0);
  expect_v3({m.grid[3][0], m.grid[3][1], m.grid[3][2]}, {0, 0, -1}, 1e-6, "translate");

  Matrix s;
  s.SetTranslate(4, 5, 6);
  s.Scale(2, 3, 4);
  expect_v3(row_times({1, 1, 1}, s), {2, 3, 4}, 1e-6, "scale");
  EXPECT_EQ(s.grid[3][0], 4);  // translation untouched
  EXPECT_EQ(s.grid[0][3], 0);
}

TEST(Matrix, TransformVecMirrorsZAndHonoursThePointFlag) {
  Matrix t;
  t.SetTranslate(1, 2, 3);
  float x = 0, y = 0, z = 0;
  t.TransformVec(x, y, z, 1);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 2);
  EXPECT_FLOAT_EQ(z, -3);
  x = y = z = 0;
  t.TransformVec(x, y, z, 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 0);

  // Interface z meets the matrix negated: yaw 90 turns interface +z to -x.
  Matrix r;
  r.RotateYaw(90);
  x = 0, y = 0, z = 1;
  r.TransformVec(x, y, z, 0);
  EXPECT_NEAR(x, -1, kEps);
  EXPECT_NEAR(y, 0, kEps);
  EXPECT_NEAR(z, 0, kEps);

  // The divisor is the sum of the fourth column.
  Matrix h;
  h.grid[3][3] = 2;
  x = 2, y = 4, z = 6;
  h.TransformVec(x, y, z, 1);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 2);
  EXPECT_FLOAT_EQ(z, 3);
}

TEST(Matrix, RigidInverseUndoesRotationAndTranslation) {
  Matrix m;
  m.Rotate(20, 40, 60);
  m.SetTranslate(3, -4, 5);
  Matrix inv;
  m.GetInverse(inv);
  Matrix product;
  product.Overwrite(inv);
  product.Multiply(m);  // m x inv
  expect_matrix_near(product, Matrix(), 1e-5f, "m x inv");
}

TEST(Matrix, Inverse2InvertsThe3x3BlockAndWritesNothingElse) {
  Matrix m;
  m.Rotate(10, 70, -30);
  m.Scale(2, 0.5f, 3);
  Matrix inv;
  for (int i = 0; i < 4; ++i) inv.grid[i][3] = inv.grid[3][i] = 7;
  m.GetInverse2(inv);
  for (const V3& v : kAxes) expect_v3(row_times(row_times(v, m), inv), v, 1e-5, "inverse2");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(inv.grid[i][3], 7);
    EXPECT_EQ(inv.grid[3][i], 7);
  }
}

TEST(Matrix, Inverse2OfSingularMatrixIsNotFinite) {
  Matrix m;
  m.Scale(1, 0, 1);
  Matrix inv;
  m.GetInverse2(inv);
  EXPECT_FALSE(std::isfinite(inv.grid[0][0]));
}

TEST(Matrix, ToQuatTakesEachBranch) {
  struct Case {
    const char* name;
    V3 axis;
    double angle;
  };
  // The identity and a generic turn take the trace branch; half turns about x, y and z the
  // branches of the largest diagonal cell.
  const Case cases[] = {
      {"identity", {0, 1, 0}, 0}, {"generic", {0.6, 0.0, 0.8}, 70}, {"half x", {1, 0, 0}, 180},
      {"half y", {0, 1, 0}, 180}, {"half z", {0, 0, 1}, 180},
  };
  for (const Case& c : cases) {
    Q q = axis_angle(c.axis, c.angle);
    Matrix m;
    m.FromQuaternion(float(q.x), float(q.y), float(q.z), float(q.w));
    float x, y, z, w;
    m.ToQuat(x, y, z, w);
    double sign = (q.w * w + q.x * x + q.y * y + q.z * z) < 0 ? -1 : 1;
    EXPECT_NEAR(w, sign * q.w, 1e-5) << c.name;
    EXPECT_NEAR(x, sign * q.x, 1e-5) << c.name;
    EXPECT_NEAR(y, sign * q.y, 1e-5) << c.name;
    EXPECT_NEAR(z, sign * q.z, 1e-5) << c.name;
  }
  Matrix identity;
  float x, y, z, w;
  identity.ToQuat(x, y, z, w);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 0);
  EXPECT_EQ(w, 1);
}

TEST(Matrix, FromToRotationTurnsFromOntoTo) {
  struct Case {
    V3 from, to;
  };
  const double r = std::sqrt(0.5);
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {r, 0, r}},  {{0, 1, 0}, {0, 1, 0}},
      {{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, 0, -1}}, {{r, r, 0}, {-r, -r, 0}},
  };
  for (const Case& c : cases) {
    Matrix m;
    m.FromToRotation(float(c.from.x), float(c.from.y), float(c.from.z), float(c.to.x), float(c.to.y), float(c.to.z));
    expect_v3(row_times(c.from, m), c.to, 1e-5, "from onto to");
    for (const V3& v : kAxes) {  // a rotation keeps lengths
      V3 t = row_times(v, m);
      EXPECT_NEAR(t.x * t.x + t.y * t.y + t.z * t.z, 1, 1e-5);
    }
    EXPECT_EQ(m.grid[3][3], 1);
    EXPECT_EQ(m.grid[3][0], 0);
  }
  Matrix same;
  same.FromToRotation(0, 1, 0, 0, 1, 0);
  expect_matrix_near(same, Matrix(), 1e-6f, "from = to");
}

TEST(Matrix, AngleReadersGiveTheSingleAxisAngles) {
  for (float a : {30.0f, -60.0f, 80.0f}) {
    Matrix p, y, r;
    p.RotatePitch(a);
    y.RotateYaw(a);
    r.RotateRoll(a);
    EXPECT_NEAR(p.GetPitch(), a, 1e-4);
    EXPECT_NEAR(y.GetYaw(), a, 1e-4);
    EXPECT_NEAR(r.GetRoll(), a, 1e-4);
    EXPECT_NEAR(y.GetPitch(), 0, 1e-4);
  }
}

TEST(Quaternion, NewValuesAreZero) {
  Quaternion q;
  EXPECT_EQ(q.x, 0);
  EXPECT_EQ(q.w, 0);
  Vector v;
  EXPECT_EQ(v.x + v.y + v.z, 0);
}

TEST(Quaternion, FromAngleAxisDoesNotNormaliseTheAxis) {
  float x, y, z, w;
  Quaternion_FromAngleAxis(90, 0, 2, 0, x, y, z, w);
  EXPECT_NEAR(y, 2 * std::sin(kPi / 4), 1e-6);
  EXPECT_NEAR(w, std::cos(kPi / 4), 1e-6);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(z, 0);
}

TEST(Quaternion, MultiplyIsTheHamiltonProduct) {
  struct Case {
    Q a, b;
  };
  const Case cases[] = {
      {{1, 0, 0, 0}, {0.5, 0.5, 0.5, 0.5}},  // identity on the left
      {{0.5, 0.5, 0.5, 0.5}, {1, 0, 0, 0}},  // and on the right
      {{0, 1, 0, 0}, {0, 0, 1, 0}},          // i j = k
      {{0, 0, 1, 0}, {0, 1, 0, 0}},          // j i = -k
      {{0.3, -0.2, 0.9, 0.1}, {-0.4, 0.8, 0.1, 0.5}},
  };
  for (const Case& c : cases) {
    float x, y, z, w;
    Quaternion_MultiplyQuat(float(c.a.x), float(c.a.y), float(c.a.z), float(c.a.w), float(c.b.x), float(c.b.y),
                            float(c.b.z), float(c.b.w), x, y, z, w);
    Q want = hamilton(c.a, c.b);
    EXPECT_NEAR(w, want.w, 1e-6);
    EXPECT_NEAR(x, want.x, 1e-6);
    EXPECT_NEAR(y, want.y, 1e-6);
    EXPECT_NEAR(z, want.z, 1e-6);
  }
}

TEST(Quaternion, QuatToMatWritesTheTransposeSnapsAndLeavesTheRest) {
  Q q = axis_angle({0, 1, 0}, 90);
  Matrix m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.grid[i][j] = 9;
  QuatToMat(float(q.w), float(q.x), float(q.y), float(q.z), m);
  // The transpose of the row form: a point goes through the opposite turn.
  for (const V3& v : kAxes) expect_v3(row_times(v, m), rodrigues(v, {0, 1, 0}, -90), 1e-6, "QuatToMat");
  EXPECT_EQ(m.grid[0][0], 0.0f);  // cos 90 is snapped to exactly 0
  EXPECT_EQ(m.grid[2][2], 0.0f);
  EXPECT_EQ(m.grid[0][1], 0.0f);
  EXPECT_EQ(m.grid[3][3], 1.0f);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(m.grid[k][3], 9) << "column 3 untouched";
    EXPECT_EQ(m.grid[3][k], 9) << "translation untouched";
  }
}

TEST(Quaternion, QuatToEulerReadsSingleAxisTurns) {
  struct Case {
    V3 axis;
    double angle;
    float pitch, yaw, roll;
  };
  const Case cases[] = {
      {{1, 0, 0}, 0, 0, 0, 0},
      {{1, 0, 0}, 30, 30, 0, 0},
      {{0, 1, 0}, 40, 0, -40, 0},
      {{0, 0, 1}, 50, 0, 0, -50},
  };
  for (const Case& c : cases) {
    Q q = axis_angle(c.axis, c.angle);
    float p, y, r;
    QuatToEuler(float(q.w), float(q.x), float(q.y), float(q.z), p, y, r);
    EXPECT_NEAR(p, c.pitch, 1e-4);
    EXPECT_NEAR(y, c.yaw, 1e-4);
    EXPECT_NEAR(r, c.roll, 1e-4);
  }
  float p, y, r;
  QuatToEuler(1, 0, 0, 0, p, y, r);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(r, 0);
}

TEST(Slerp, HalfWayIsTheHalfTurn) {
  Q a = axis_angle({0, 1, 0}, 0), b = axis_angle({0, 1, 0}, 90), half = axis_angle({0, 1, 0}, 45);
  const float fa[4] = {float(a.x), float(a.y), float(a.z), float(a.w)};
  const float fb[4] = {float(b.x), float(b.y), float(b.z), float(b.w)};
  float out[4];
  Slerp(fa, fb, out, 0.5f);
  EXPECT_NEAR(out[1], half.y, 1e-5);
  EXPECT_NEAR(out[3], half.w, 1e-5);
  Slerp(fa, fb, out, 1.0f);
  EXPECT_NEAR(out[1], b.y, 1e-5);
  EXPECT_NEAR(out[3], b.w, 1e-5);
}

TEST(Slerp, EdgeCases) {
  float out[4];
  // Every component within 0.001: the first, exactly.
  const float a[4] = {0.1f, 0.2f, 0.3f, 0.927f};
  const float near_a[4] = {0.1005f, 0.2f, 0.3f, 0.927f};
  Slerp(a, near_a, out, 0.7f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], a[i]);

  // A dot product of exactly 0 counts as not positive: the second is negated.
  const float id[4] = {0, 0, 0, 1}, ix[4] = {1, 0, 0, 0};
  Slerp(id, ix, out, 0.5f);
  EXPECT_NEAR(out[0], -std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(out[3], std::sqrt(0.5), 1e-6);

  // Close to the negation of the first: blended along the short arc, not returned.
  const float neg[4] = {0.01f, 0, 0, -1};
  Slerp(id, neg, out, 0.5f);
  EXPECT_NEAR(out[0], -0.005, 1e-4);
  EXPECT_NE(out[0], id[0]);

  // Nearly equal but outside the closeness test: the plain linear blend, not normalised.
  const float b[4] = {0, 0.002f, 0, 1};
  Slerp(id, b, out, 0.5f);
  EXPECT_NEAR(out[1], 0.001f, 1e-7);
  EXPECT_NEAR(out[3], 1.0f, 1e-7);
}

TEST(InterpolateMatrix, ScalesTheTurnAndDropsTheTranslation) {
  Matrix in;
  in.RotateYaw(90);
  in.SetTranslate(5, 6, 7);
  Matrix out;

  InterpolateMatrix(out, in, 0);
  expect_matrix_near(out, Matrix(), 1e-6f, "f = 0");

  InterpolateMatrix(out, in, 1);
  Matrix want;
  want.RotateYaw(90);
  expect_matrix_near(out, want, 1e-5f, "f = 1");

  InterpolateMatrix(out, in, 0.5f);
  Matrix half;
  half.RotateYaw(45);
  expect_matrix_near(out, half, 1e-5f, "f = 0.5");
}

TEST(InterpolateMatrix, HalfTurnCopiesTheWholeMatrix) {
  Matrix in;  // an exact half turn about y, so that w comes out exactly 0
  in.grid[0][0] = -1;
  in.grid[2][2] = -1;
  in.SetTranslate(1, 2, 3);
  for (float f : {0.0f, 0.25f, 1.0f}) {
    Matrix out;
    InterpolateMatrix(out, in, f);
    expect_matrix_near(out, in, 0, "half turn");
  }
}

TEST(InterpolateMatrix, OutputMayBeTheInput) {
  Matrix m;
  m.RotatePitch(60);
  InterpolateMatrix(m, m, 0.5f);
  Matrix want;
  want.RotatePitch(30);
  expect_matrix_near(m, want, 1e-5f, "in place");
}

}  // namespace
