// The terrain's collision mesh: the refinement driven by a sweep instead of a camera, gathering
// the triangles near the sweep's line into a new collision tree.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/coltree.h"
#include "engine/core/special/terrain.h"

namespace {

// The bounding spheres of the gathering grow by this part of their radius, and by this part of the
// size of the coordinates, for the rounding of their centres.
constexpr double kSphereMargin = 1e-3;
constexpr double kPositionRounding = 1e-5;

// Moves p along d to where the line first enters the box lo..hi; p stays where it is when it
// starts inside, when the line misses the box and when the box lies behind it.
void enter_box(float p[3], const float d[3], const float lo[3], const float hi[3]) {
  double t0 = 0, t1 = std::numeric_limits<double>::infinity();
  for (int k = 0; k < 3; ++k) {
    if (d[k] == 0) {
      if (!(p[k] >= lo[k] && p[k] <= hi[k])) return;
      continue;
    }
    double a = (double(lo[k]) - p[k]) / d[k], b = (double(hi[k]) - p[k]) / d[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  if (!(t0 <= t1) || t0 == 0) return;
  for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(p[k] + t0 * d[k]);
}

}  // namespace

void Terrain::BuildCollisionMesh(const float origin[3], const float dir[3], float radius) {
  CollisionBuild build;
  for (int i = 0; i < 3; ++i) {
    build.origin[i] = origin[i];
    build.dir[i] = dir[i];
  }
  build.radius = std::fabs(radius);
  // The refinement is finest around its eye point: where the line enters the terrain's box
  // (widened by the sweep's radius), so that a line from far above finds the surface as finely
  // gathered as one that starts close to it. Grid space: x, scaled height, negated z.
  TFormPoint(origin[0], origin[1], origin[2], nullptr, this);
  float eye[3] = {tformed_x, tformed_y, -tformed_z};
  TFormVector(dir[0], dir[1], dir[2], nullptr, this);
  const float along[3] = {tformed_x, tformed_y, -tformed_z};
  UpdateMaxScale();
  UpdateHeightRange();
  const float grow = maxscale > 0 ? build.radius / maxscale : 0;
  const float lo[3] = {-grow, low_y - grow, -grow}, hi[3] = {size + grow, high_y + grow, size + grow};
  enter_box(eye, along, lo, hi);
  eye_x = eye[0];
  eye_y = eye[1];
  eye_z = eye[2];
  FreeColTree(col_tree);
  col_tree = nullptr;
  triangleindex = 0;
  build.info = NewMeshInfo();
  if (!HeightMap.empty()) {
    building = &build;
    Point c[4];
    Corners(c);
    RefineCollisionTriangle(0, c[0], c[1], c[2]);
    RefineCollisionTriangle(0, c[2], c[3], c[0]);
    // A crack in the collision mesh is a slot a mover could drop through.
    CloseCracks(build.leaves, build.splits);
    for (const Leaf& leaf : build.leaves) EmitCollisionTriangle(leaf.a, leaf.b, leaf.c);
    building = nullptr;
  }
  col_tree = CreateColTree(build.info);
  FreeMeshInfo(build.info);
}

void Terrain::RefineCollisionTriangle(int depth, const Point& a, const Point& b, const Point& c) {
  if (depth > 19) {
    building->leaves.push_back({a, b, c, depth});
    return;
  }
  const Point m = Midpoint(a, c);
  float w[3];
  WorldCentre(BoundingCentre(m), w);
  if (!LineMeetsSphere(building->origin, building->dir, w, BoundingRadius(m, a, b, c), building->radius)) return;
  if (Splits(depth, m)) {
    building->splits.push_back(m);
    RefineCollisionTriangle(depth + 1, b, m, a);
    RefineCollisionTriangle(depth + 1, c, m, b);
    return;
  }
  building->leaves.push_back({a, b, c, depth});
}

bool Terrain::LineMeetsSphere(const float p[3], const float d[3], const float centre[3], float radius, float reach) {
  // The infinite line's distance from the centre, in double precision: the difference of two
  // large squares in single precision loses the few units that decide a line that grazes.
  const double l = double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2];
  if (!(l > 0)) return false;  // a sweep without direction gathers nothing
  const double q[3] = {double(centre[0]) - p[0], double(centre[1]) - p[1], -double(centre[2]) - p[2]};
  const double along = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / l;
  double off = 0;
  for (int i = 0; i < 3; ++i) off += (q[i] - along * d[i]) * (q[i] - along * d[i]);
  // The sphere widened by the sweep's own radius (a sphere touching the triangle may pass farther
  // from it than the triangle's radius alone), and by a margin: on a flat terrain every corner of
  // a triangle lies on the rim of its sphere, so a line down through a corner grazes it, and the
  // rounding of the centre must not tell it to pass by.
  float size = 0;
  for (int i = 0; i < 3; ++i) size = std::max({size, std::fabs(centre[i]), std::fabs(p[i])});
  const double widened = double(radius) * (1 + kSphereMargin) + double(reach) + kPositionRounding * size;
  return off <= widened * widened;
}

void Terrain::EmitCollisionTriangle(const Point& a, const Point& b, const Point& c) {
  for (const Point* v : {&a, &b, &c}) building->info->AddVertex(v->x, v->y, -v->z);
  // 32-bit vertex numbers: a mesh past 21845 triangles does not wrap onto its first vertices.
  const auto t = static_cast<std::uint32_t>(triangleindex);
  building->info->AddTriangle(triangleindex, 3 * t + 2, 3 * t + 1, 3 * t, 0);
  triangleindex += 1;
}

void Terrain::TreeCheck(CollisionInfo* info) {
  if (!info) return;
  // The sweep's line holds y scaled for the ellipsoid; the terrain is gathered in world units, so
  // y is unscaled, and the ellipsoid's larger radius widens every bounding sphere.
  const Line& line = info->line;
  const float origin[3] = {line.ox, line.oy * info->y_unscale, line.oz};
  const float dir[3] = {line.dx, line.dy * info->y_unscale, line.dz};
  // A pick sets only the sweep's radius; a mover's radii give it too.
  BuildCollisionMesh(origin, dir, std::max({std::fabs(info->radius), std::fabs(info->radii.x), std::fabs(info->radii.y)}));
}
