// The moving-target pass, in which a moving mesh target pushes movers by sweeping their relative
// motion through its own space, and the six helper pivots the step keeps.
#include <cmath>
#include <vector>

#include "engine/core/collision/collision.h"
#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/world_step_impacts.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

int CollisionPivots::pivots_exist = 0;
Pivot* CollisionPivots::piv1o = nullptr;
Pivot* CollisionPivots::piv1 = nullptr;
Pivot* CollisionPivots::piv11 = nullptr;
Pivot* CollisionPivots::piv111 = nullptr;
Pivot* CollisionPivots::piv2o = nullptr;
Pivot* CollisionPivots::piv2 = nullptr;

namespace {

// A target's placement in interface coordinates: p_world = p_local x rows + pos.
struct Placement {
  float rows[3][3];
  float pos[3];
  float inverse[3][3];  // of rows
};

// False when the matrix's 3x3 part has no inverse (a target scaled to nothing).
bool placement_of(const Matrix& m, Placement& out) {
  const Transform t = TargetTransform(m);
  const Vector* r[3] = {&t.m.i, &t.m.j, &t.m.k};
  for (int i = 0; i < 3; ++i) {
    out.rows[i][0] = r[i]->x;
    out.rows[i][1] = r[i]->y;
    out.rows[i][2] = r[i]->z;
  }
  out.pos[0] = t.pos.x;
  out.pos[1] = t.pos.y;
  out.pos[2] = t.pos.z;
  const auto& a = out.rows;
  const double c00 = double(a[1][1]) * a[2][2] - double(a[1][2]) * a[2][1];
  const double c01 = double(a[1][2]) * a[2][0] - double(a[1][0]) * a[2][2];
  const double c02 = double(a[1][0]) * a[2][1] - double(a[1][1]) * a[2][0];
  const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  if (!(std::fabs(det) > 1e-30) || !std::isfinite(det)) return false;
  const double inv[3][3] = {
      {c00, double(a[0][2]) * a[2][1] - double(a[0][1]) * a[2][2], double(a[0][1]) * a[1][2] - double(a[0][2]) * a[1][1]},
      {c01, double(a[0][0]) * a[2][2] - double(a[0][2]) * a[2][0], double(a[0][2]) * a[1][0] - double(a[0][0]) * a[1][2]},
      {c02, double(a[0][1]) * a[2][0] - double(a[0][0]) * a[2][1], double(a[0][0]) * a[1][1] - double(a[0][1]) * a[1][0]}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.inverse[i][j] = static_cast<float>(inv[i][j] / det);
  return true;
}

// v x m for a row vector.
Vector times(const float v[3], const float m[3][3]) {
  return {v[0] * m[0][0] + v[1] * m[1][0] + v[2] * m[2][0], v[0] * m[0][1] + v[1] * m[1][1] + v[2] * m[2][1],
          v[0] * m[0][2] + v[1] * m[1][2] + v[2] * m[2][2]};
}

Vector to_world(const Placement& p, float x, float y, float z) {
  const float v[3] = {x, y, z};
  Vector w = times(v, p.rows);
  return {w.x + p.pos[0], w.y + p.pos[1], w.z + p.pos[2]};
}

// A local normal turned into world space by the inverse transpose, so that it stays at right
// angles to the surface under any scale, and made unit length again.
Vector normal_to_world(const Placement& p, float x, float y, float z) {
  const auto& n = p.inverse;
  Vector w{x * n[0][0] + y * n[0][1] + z * n[0][2], x * n[1][0] + y * n[1][1] + z * n[1][2],
           x * n[2][0] + y * n[2][1] + z * n[2][2]};
  Normalise3(w.x, w.y, w.z);
  return w;
}

float row_length(const Placement& p, int row) {
  return std::sqrt(p.rows[row][0] * p.rows[row][0] + p.rows[row][1] * p.rows[row][1] + p.rows[row][2] * p.rows[row][2]);
}

void reset_pivot(Pivot* piv) {
  if (!piv) return;
  piv->PositionEntity(0, 0, 0, 1);
  piv->RotateEntity(0, 0, 0, 1);
}

// Every pass leaves the pivots at the origin with no turn, the two roots at scale 1.
void reset_pivots() {
  for (Pivot* piv : {CollisionPivots::piv2, CollisionPivots::piv1, CollisionPivots::piv11, CollisionPivots::piv111})
    reset_pivot(piv);
  for (Pivot* piv : {CollisionPivots::piv1o, CollisionPivots::piv2o}) {
    if (!piv) continue;
    reset_pivot(piv);
    piv->ScaleEntity(1, 1, 1, 1);
  }
}

// The mover's move from its previous to its current position relative to the target, swept in
// the target's own space against its tree and, when it collided, brought back to world space.
void push_by_target(Entity* mover, Mesh* target, int response) {
  Placement now, before;
  if (!placement_of(target->mat, now) || !placement_of(target->old_mat, before)) return;
  const float lx = row_length(now, 0), ly = row_length(now, 1), lz = row_length(now, 2);

  const float d_now[3] = {mover->EntityX(1) - target->EntityX(1), mover->EntityY(1) - target->EntityY(1),
                          mover->EntityZ(1) - target->EntityZ(1)};
  const float d_before[3] = {mover->old_x - target->old_x, mover->old_y - target->old_y, mover->old_z - target->old_z};
  const Vector dest = times(d_now, now.inverse);
  const Vector source = times(d_before, before.inverse);
  const Vector radii{mover->radius_x / lx, mover->radius_x / ly, mover->radius_x / lz};

  target->TreeCheck();
  const ColTree* tree = target->col_tree;
  CollisionInfo* info = NewCollisionInfo(&dest, &source, &radii);
  const Transform identity;
  Collision* hit = nullptr;
  for (;;) {
    hit = NewCollision();
    if (!tree || !info->HitTest(hit, identity, tree, 2)) break;
    if (!info->Respond(hit, response)) break;
    FreeCollision(hit);
  }
  FreeCollision(hit);

  if (info->Finish()) {
    CollisionImpact* impact = add_impact(mover);
    const Vector point = to_world(now, CollisionPointX(), CollisionPointY(), CollisionPointZ());
    const Vector normal = normal_to_world(now, CollisionNormalX(), CollisionNormalY(), CollisionNormalZ());
    const Vector end = to_world(now, CollisionResultX(), CollisionResultY(), CollisionResultZ());
    impact->x = point.x;
    impact->y = point.y;
    impact->z = point.z;
    impact->nx = normal.x;
    impact->ny = normal.y;
    impact->nz = normal.z;
    impact->time = CollisionHitTime();
    name_hit(impact, target);
    impact->tri = CollisionHitTriangle();
    mover->new_x = end.x;
    mover->new_y = end.y;
    mover->new_z = end.z;
    mover->PositionEntity(end.x, end.y, end.z, 1);
  }
  FreeCollisionInfo(info);
}

}  // namespace

void CreateCollisionPivots() {
  using P = CollisionPivots;
  if (P::pivots_exist == 1 && P::piv1o && P::piv1 && P::piv11 && P::piv111 && P::piv2o && P::piv2) return;
  // A program may have freed one of them through the accessors; the set is made whole again.
  FreeCollisionPivots();
  P::pivots_exist = 1;
  P::piv1o = Pivot::CreatePivot(nullptr);
  P::piv1 = Pivot::CreatePivot(P::piv1o);
  P::piv11 = Pivot::CreatePivot(P::piv1o);
  P::piv111 = Pivot::CreatePivot(P::piv1o);
  P::piv2o = Pivot::CreatePivot(nullptr);
  P::piv2 = Pivot::CreatePivot(P::piv2o);
}

void FreeCollisionPivots() {
  using P = CollisionPivots;
  if (P::pivots_exist != 1) return;
  P::pivots_exist = 0;
  // The pointers go null before the frees, so the accessors never hand out a freed pivot.
  Pivot* in_order[] = {P::piv1, P::piv11, P::piv111, P::piv2, P::piv1o, P::piv2o};
  P::piv1o = P::piv1 = P::piv11 = P::piv111 = P::piv2o = P::piv2 = nullptr;
  for (Pivot* piv : in_order)
    if (piv) piv->FreeEntity();
}

void CollideMovingTargets() {
  CreateCollisionPivots();
  for (std::size_t p = 0; p < Global::collision_pairs.size(); ++p) {
    const CollisionPair& pair = *Global::collision_pairs[p];
    const auto& movers = Global::collision_lists[pair.src_type];
    const auto& targets = Global::collision_lists[pair.des_type];
    if (movers.empty() || targets.empty()) continue;
    // The visible moving meshes among the targets, in list order: only a mesh has a tree in its
    // own space, any other moving target is not hit, and no push changes which they are.
    std::vector<Mesh*> pushing;
    for (std::size_t t = 0; t < targets.size(); ++t) {
      Entity* target = targets[t];
      if (target->dynamic != 1 || target->Hidden()) continue;
      if (auto* mesh = dynamic_cast<Mesh*>(target)) pushing.push_back(mesh);
    }
    if (pushing.empty()) continue;
    for (std::size_t m = 0; m < movers.size(); ++m) {
      Entity* mover = movers[m];
      if (mover->Hidden()) continue;
      for (Mesh* target : pushing)
        if (target != mover) push_by_target(mover, target, pair.response);
    }
  }
  reset_pivots();
}
