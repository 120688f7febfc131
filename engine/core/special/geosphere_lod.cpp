// Geosphere level of detail: the eight octahedron faces split four ways toward the camera into the
// draw array, and toward a sweep into the collision mesh.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/coltree.h"
#include "engine/core/render/camera.h"
#include "engine/core/special/geosphere.h"

namespace {

// Edges of a refinement triangle (p, q, r) that lie on a straight chord of a coarser neighbour:
// a point made on such an edge stays on it, or the neighbour's edge would no longer meet it.
constexpr int kChordPQ = 1, kChordQR = 2, kChordRP = 4;

Geosphere::Point mid(const Geosphere::Point& a, const Geosphere::Point& b) {
  Geosphere::Point m;
  m.x = (a.x + b.x) * 0.5f, m.y = (a.y + b.y) * 0.5f, m.z = (a.z + b.z) * 0.5f;
  m.gx = (a.gx + b.gx) * 0.5f, m.gz = (a.gz + b.gz) * 0.5f;
  return m;
}

float dist_sq(const Geosphere::Point& p, float x, float y, float z) {
  const float dx = p.x - x, dy = p.y - y, dz = p.z - z;
  return dx * dx + dy * dy + dz * dz;
}

Geosphere::Point centre(const Geosphere::Point& p, const Geosphere::Point& q, const Geosphere::Point& r) {
  Geosphere::Point g;
  g.x = (p.x + q.x + r.x) * 0.33333334f;
  g.y = (p.y + q.y + r.y) * 0.33333334f;
  g.z = (p.z + q.z + r.z) * 0.33333334f;
  return g;
}

float corner_radius(const Geosphere::Point& g, const Geosphere::Point& p, const Geosphere::Point& q,
                    const Geosphere::Point& r) {
  return std::sqrt(std::max({dist_sq(r, g.x, g.y, g.z), dist_sq(q, g.x, g.y, g.z), dist_sq(p, g.x, g.y, g.z), 0.0f}));
}

// Moves p along d to where the line first enters the sphere of that radius about the origin; p
// stays where it is when it starts inside, when the line misses the sphere and when the sphere
// lies behind it.
void enter_sphere(float p[3], const float d[3], float radius) {
  const double a = double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2];
  const double b = double(p[0]) * d[0] + double(p[1]) * d[1] + double(p[2]) * d[2];
  const double c = double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2] - double(radius) * radius;
  if (a == 0 || c <= 0) return;
  const double disc = b * b - a * c;
  if (disc < 0) return;
  const double t = (-b - std::sqrt(disc)) / a;
  if (t <= 0) return;
  for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(p[k] + t * d[k]);
}

// The stored-space point under the entity's world matrix.
void to_world(const Matrix& m, const Geosphere::Point& g, float w[3]) {
  for (int j = 0; j < 3; ++j) w[j] = g.x * m.grid[0][j] + g.y * m.grid[1][j] + g.z * m.grid[2][j] + m.grid[3][j];
}

}  // namespace

void Geosphere::RefreshMaxScale() {
  // The largest factor by size, whatever its sign: a mirrored axis is as long as any other.
  geo_maxscale = std::max({std::fabs(EntityScaleX(1)), std::fabs(EntityScaleY(1)), std::fabs(EntityScaleZ(1))});
}

void Geosphere::Raise(Point& m) const {
  const float len = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
  if (len <= 0) return;
  const float radius = (GridHeight(static_cast<int>(m.gx), static_cast<int>(m.gz)) * vsize + 1) * size;
  const float f = radius / len;
  m.x *= f, m.y *= f, m.z *= f;
}

void Geosphere::CornerPoints(Point c[9]) {
  const float n = size, q = quarter;
  const int qi = static_cast<int>(q), ni = static_cast<int>(n);
  auto radius = [&](int gx, int gz) { return (GridHeight(gx, gz) * vsize + 1) * n; };
  auto set = [](Point& p, float x, float y, float z, float gx, float gz) {
    p.x = x, p.y = y, p.z = z, p.gx = gx, p.gz = gz;
  };
  set(c[0], 0, radius(qi, qi), 0, q, q);     // U
  set(c[1], radius(ni, qi), 0, 0, n, q);     // XP
  set(c[2], 0, 0, radius(qi, ni), q, n);     // ZP
  set(c[3], -radius(0, qi), 0, 0, 0, q);     // XN
  set(c[4], 0, 0, -radius(qi, 0), q, 0);     // ZN
  const float south = -radius(0, 0);
  set(c[5], 0, south, 0, n, n);  // D1..D4
  set(c[6], 0, south, 0, 0, n);
  set(c[7], 0, south, 0, 0, 0);
  set(c[8], 0, south, 0, n, 0);
}

namespace {
constexpr int kFaces[8][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}, {2, 1, 5}, {3, 2, 6}, {4, 3, 7}, {1, 4, 8}};
}

bool Geosphere::UpdateLOD() {
  triangleindex = 0;
  vertexindex = 0;
  vertices.clear();
  if (!eyepoint || size <= 0) return false;
  TFormPoint(eyepoint->EntityX(1), eyepoint->EntityY(1), eyepoint->EntityZ(1), nullptr, this);
  geo_eye_x = tformed_x, geo_eye_y = tformed_y, geo_eye_z = -tformed_z;
  Point corners[9];
  CornerPoints(corners);
  RefreshMaxScale();
  for (const auto& f : kFaces) RefineTriangle(0, corners[f[0]], corners[f[1]], corners[f[2]], 0);
  vertexindex = 3 * triangleindex;
  return true;
}

void Geosphere::RefineTriangle(int d, const Point& p, const Point& q, const Point& r, int chords) {
  if (d > 19) {
    EmitDrawn(p, q, r);
    return;
  }
  const Point g = centre(p, q, r);
  const float radius = corner_radius(g, p, q, r) * geo_maxscale;
  float w[3];
  to_world(mat, g, w);
  for (const auto& plane : eyepoint->frustum)
    if (plane[0] * w[0] + plane[1] * w[1] + plane[2] * w[2] + plane[3] <= -radius) return;

  Point m_rq = mid(r, q), m_qp = mid(q, p), m_pr = mid(p, r);
  const float d_rq = dist_sq(m_rq, geo_eye_x, geo_eye_y, geo_eye_z);
  const float d_qp = dist_sq(m_qp, geo_eye_x, geo_eye_y, geo_eye_z);
  const float d_pr = dist_sq(m_pr, geo_eye_x, geo_eye_y, geo_eye_z);
  const float limit = level2dzsize[d];
  if (!(limit > std::min({d_rq, d_qp, d_pr}))) {
    EmitDrawn(p, q, r);
    return;
  }
  // A midpoint is raised only when it is near enough that the neighbour across its edge, at the
  // same depth, splits as well; on a chord edge it never is.
  const bool up_rq = d_rq < limit && !(chords & kChordQR);
  const bool up_qp = d_qp < limit && !(chords & kChordPQ);
  const bool up_pr = d_pr < limit && !(chords & kChordRP);
  if (up_rq) Raise(m_rq);
  if (up_qp) Raise(m_qp);
  if (up_pr) Raise(m_pr);
  const int c_pq = up_qp ? 0 : 1, c_qr = up_rq ? 0 : 1, c_rp = up_pr ? 0 : 1;
  RefineTriangle(d + 1, r, m_pr, m_rq, (c_rp ? kChordPQ : 0) | (c_qr ? kChordRP : 0));
  RefineTriangle(d + 1, q, m_rq, m_qp, (c_qr ? kChordPQ : 0) | (c_pq ? kChordRP : 0));
  RefineTriangle(d + 1, p, m_qp, m_pr, (c_pq ? kChordPQ : 0) | (c_rp ? kChordRP : 0));
  RefineTriangle(d + 1, m_pr, m_qp, m_rq, 0);
}

void Geosphere::EmitDrawn(const Point& p, const Point& q, const Point& r) {
  for (const Point* pt : {&r, &q, &p}) {
    vertices.insert(vertices.end(), {pt->x, pt->y, pt->z});
    const float* mp = MapPointAt(static_cast<int>(pt->gx), static_cast<int>(pt->gz));
    static constexpr float kNone[kMapPoint] = {};
    if (!mp) mp = kNone;
    vertices.insert(vertices.end(), mp, mp + kMapPoint);
  }
  ++triangleindex;
}

void Geosphere::BuildCollisionMesh(const float origin[3], const float dir[3], float reach) {
  std::copy(origin, origin + 3, sweep_origin_);
  std::copy(dir, dir + 3, sweep_dir_);
  sweep_reach_ = std::max(reach, 0.0f);
  FreeColTree(col_tree);
  col_tree = nullptr;
  building_ = NewMeshInfo();
  triangleindex = 0;
  if (size > 0) {
    RefreshMaxScale();
    // The refinement is finest around its eye point: where the line enters the planet's outer
    // sphere (widened by the sweep's reach), so that a line from far off finds the surface as
    // finely gathered as one that starts close to it. Stored space: local x, y and negated z.
    TFormPoint(origin[0], origin[1], origin[2], nullptr, this);
    float eye[3] = {tformed_x, tformed_y, -tformed_z};
    TFormVector(dir[0], dir[1], dir[2], nullptr, this);
    const float along[3] = {tformed_x, tformed_y, -tformed_z};
    const float outer = std::max(std::fabs(height_lo * vsize + 1), std::fabs(height_hi * vsize + 1)) * size +
                        (geo_maxscale > 0 ? sweep_reach_ / geo_maxscale : 0);
    enter_sphere(eye, along, outer);
    geo_eye_x = eye[0], geo_eye_y = eye[1], geo_eye_z = eye[2];
    Point corners[9];
    CornerPoints(corners);
    for (const auto& f : kFaces) RefineCollisionTriangle(0, corners[f[0]], corners[f[1]], corners[f[2]]);
  }
  col_tree = CreateColTree(building_);
  FreeMeshInfo(building_);
  building_ = nullptr;
}

void Geosphere::RefineCollisionTriangle(int d, const Point& p, const Point& q, const Point& r) {
  if (d <= 19) {
    const Point g = centre(p, q, r);
    float w[3];
    to_world(mat, g, w);
    // A line without direction meets nothing.
    if (!LineMeetsSphere(sweep_origin_, sweep_dir_, w, corner_radius(g, p, q, r) * geo_maxscale, sweep_reach_)) return;
    if (level2dzsize[d] > dist_sq(g, geo_eye_x, geo_eye_y, geo_eye_z)) {
      Point m_rq = mid(r, q), m_qp = mid(q, p), m_pr = mid(p, r);
      Raise(m_rq);
      Raise(m_qp);
      Raise(m_pr);
      RefineCollisionTriangle(d + 1, r, m_pr, m_rq);
      RefineCollisionTriangle(d + 1, q, m_rq, m_qp);
      RefineCollisionTriangle(d + 1, p, m_qp, m_pr);
      RefineCollisionTriangle(d + 1, m_pr, m_qp, m_rq);
      return;
    }
  }
  // Vertex numbers are kept in full: a large gathering must not wrap onto its first vertices.
  const int base = static_cast<int>(building_->vertices.size() / 3);
  for (const Point* pt : {&r, &q, &p}) building_->AddVertex(pt->x, pt->y, -pt->z);
  const auto b = static_cast<std::uint32_t>(base);
  building_->AddTriangle(triangleindex, b + 2, b + 1, b, 0);
  ++triangleindex;
}

void Geosphere::TreeCheck(CollisionInfo* info) {
  if (!info) return;
  const Line& line = info->line;
  // The line holds y scaled for the ellipsoid; the geometry is gathered in world units. The mover's
  // own extent widens the test, so that a sphere grazing a small cell or triangle still finds it.
  const float origin[3] = {line.ox, line.oy * info->y_unscale, line.oz};
  const float dir[3] = {line.dx, line.dy * info->y_unscale, line.dz};
  BuildCollisionMesh(origin, dir, std::max(std::fabs(info->radii.x), std::fabs(info->radii.y)));
}
