// The terrain's collision mesh: the refinement driven by a sweep instead of a camera, gathering
// the triangles near the sweep's line into a new collision tree.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/coltree.h"
#include "engine/core/special/terrain.h"

void Terrain::BuildCollisionMesh(const float origin[3], const float dir[3], float radius) {
  CollisionBuild build;
  for (int i = 0; i < 3; ++i) {
    build.origin[i] = origin[i];
    build.dir[i] = dir[i];
  }
  build.radius = std::fabs(radius);
  TFormPoint(origin[0], origin[1], origin[2], nullptr, this);
  eye_x = tformed_x;
  eye_y = tformed_y;
  eye_z = -tformed_z;
  UpdateMaxScale();
  UpdateHeightRange();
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
  // The triangle's bounding sphere widened by the sweep's own radius: a sphere touching the
  // triangle may pass farther from it than the triangle's radius alone.
  const float r = BoundingRadius(m, a, b, c) + building->radius;
  float w[3];
  WorldCentre(BoundingCentre(m), w);
  const float* p = building->origin;
  const float* d = building->dir;
  const float l = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (l == 0) return;
  const float q[3] = {w[0] - p[0], w[1] - p[1], -w[2] - p[2]};
  const float dq = d[0] * q[0] + d[1] * q[1] + d[2] * q[2];
  const float qq = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
  if ((2 * dq) * (2 * dq) - 4 * l * (qq - r * r) < 0) return;
  if (Splits(depth, m)) {
    building->splits.push_back(m);
    RefineCollisionTriangle(depth + 1, b, m, a);
    RefineCollisionTriangle(depth + 1, c, m, b);
    return;
  }
  building->leaves.push_back({a, b, c, depth});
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
  BuildCollisionMesh(origin, dir, std::max(std::fabs(info->radii.x), std::fabs(info->radii.y)));
}
