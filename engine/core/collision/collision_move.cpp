// One ellipsoid move: its set-up, the target test by method, the stop and slide responses and the
// final position; and the pick test, which shares the target tests.
#include <cmath>

#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/collision_maths.h"
#include "engine/core/collision/coltree.h"

using namespace colmath;

namespace {

constexpr float kBackOff = 0.001f;     // how far in front of a contact plane a response leaves the sphere
constexpr int kMaxHits = 10;           // the hit that abandons a move
constexpr float kParallel = 0.999999f;  // two slide planes this close to parallel abandon the move
constexpr float kTinySlide = 1e-12f;

float horizontal_length(const Vector& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

void store_hit(const Collision& hit) {
  CollisionResults::normal_x = hit.nx;
  CollisionResults::normal_y = hit.ny;
  CollisionResults::normal_z = hit.nz;
  CollisionResults::hit_time = hit.time;
  CollisionResults::hit_surface = hit.surface;
  CollisionResults::hit_triangle = hit.triangle;
}

// The box in the target's axes without its scale: the sweep taken into box space and the normal
// of a hit turned back out.
int box_by_transform(const Line& line, float radius, const Transform& tform, Collision* hit, const CollisionInfo& info) {
  const Vector i = normalised(tform.m.i), j = normalised(tform.m.j), k = normalised(tform.m.k);
  const Vector w = sub(origin(line), tform.pos), d = direction(line);
  const Line local{dot(i, w), dot(j, w), dot(k, w), dot(i, d), dot(j, d), dot(k, d)};
  if (!hit->BoxCollide(local, radius, info.box_min, info.box_max)) return 0;
  const Vector n = add(add(mul(i, hit->nx), mul(j, hit->ny)), mul(k, hit->nz));
  hit->nx = n.x;
  hit->ny = n.y;
  hit->nz = n.z;
  return 1;
}

}  // namespace

CollisionInfo* NewCollisionInfo(const Vector* dest, const Vector* source, const Vector* radii) {
  auto* info = new CollisionInfo;
  info->dest = dest ? *dest : Vector{};
  info->source = source ? *source : Vector{};
  info->radii = radii ? *radii : Vector{};
  info->start = info->source;
  info->radius = info->radii.x;
  // A zero or negative radius would make the vertical scale zero or infinite (and the final y NaN):
  // such a mover is a sphere.
  const float rx = info->radii.x, ry = info->radii.y;
  if (rx != ry && rx > 0 && ry > 0 && std::isfinite(rx / ry)) {
    info->y_scale = rx / ry;
    info->y_unscale = 1 / info->y_scale;
    info->scale_tform.m.j.y = info->y_scale;
    info->source.y *= info->y_scale;
    info->dest.y *= info->y_scale;
  }
  const Vector dir = sub(info->dest, info->source);
  info->line = Line{info->source.x, info->source.y, info->source.z, dir.x, dir.y, dir.z};
  info->first_dir = dir;
  info->travel = std::sqrt(dot(dir, dir));
  info->travel_xz = horizontal_length(dir);
  return info;
}

void CollisionInfo::SetTarget(float r, float min_x, float min_y, float min_z, float max_x, float max_y, float max_z) {
  target_radius = r;
  box_min = Vector{min_x, min_y, min_z};
  box_max = Vector{max_x, max_y, max_z};
}

float CollisionInfo::SetMove(const Vector& to, const Vector& from) {
  dest = to;
  source = from;
  start = from;
  const Vector dir = sub(to, from);
  line = Line{from.x, from.y, from.z, dir.x, dir.y, dir.z};
  first_dir = dir;
  travel = std::sqrt(dot(dir, dir));
  travel_xz = horizontal_length(dir);
  return travel;
}

int CollideByMethod(const Line& line, float radius, const Transform& tform, const ColTree* tree, int method,
                    Collision* hit, CollisionInfo* info) {
  if (!hit) return 0;
  switch (method) {
    case 1: return info ? hit->SphereCollide(line, radius, tform.pos, info->target_radius) : 0;
    case 2: return tree ? tree->Collide(line, radius, tform, hit) : 0;
    case 3: return info ? box_by_transform(line, radius, tform, hit, *info) : 0;
    default: return 0;
  }
}

int CollisionInfo::HitTest(Collision* hit, const Transform& tform, const ColTree* tree, int method) {
  if (!hit) return 0;
  Transform t = tform;
  if (y_scale != 1) {
    t.m.i.y *= y_scale;
    t.m.j.y *= y_scale;
    t.m.k.y *= y_scale;
    t.pos.y *= y_scale;
  }
  if (!CollideByMethod(line, radius, t, tree, method, hit, this)) return 0;
  store_hit(*hit);
  return 1;
}

int CollisionInfo::Respond(Collision* hit, int response) {
  if (!hit) return 0;
  const float t = hit->time;
  const Vector n{hit->nx, hit->ny, hit->nz};
  const Vector d = direction(line);

  const Vector centre = add(source, mul(d, t));
  Vector contact = sub(centre, mul(n, radius));
  contact.y *= y_unscale;
  CollisionResults::point_x = contact.x;
  CollisionResults::point_y = contact.y;
  CollisionResults::point_z = contact.z;

  if (++hit_count >= kMaxHits) return 0;

  const float q = dot(n, centre) + kBackOff;
  const float nd = dot(n, d);
  // A hit is always met against the sweep; a record that is not cannot move the source.
  const float back = nd < 0 ? (q - dot(n, source)) / nd : 0;
  hit->time = back;
  if (back > 0) {
    source = add(source, mul(d, back));
    travel *= 1 - back;
    travel_xz *= 1 - back;
  }

  auto end = [this] {
    dest = source;
    return 0;
  };
  if (response == 1) return end();

  const Vector slid = sub(dest, mul(n, dot(n, dest) - q));
  auto plane_distance = [](const CollisionPlane& s, const Vector& p) { return s.nx * p.x + s.ny * p.y + s.nz * p.z + s.d; };
  if (plane_count == 0) {
    dest = slid;
  } else if (plane_count == 1) {
    const CollisionPlane& s0 = planes[0];
    const Vector sn{s0.nx, s0.ny, s0.nz};
    if (plane_distance(s0, slid) >= 0) {
      dest = slid;
      plane_count = 0;
    } else if (std::fabs(dot(sn, n)) >= kParallel) {
      hit_count = kMaxHits;
      return 0;
    } else {
      // Slide along the crease of the two planes: the old destination projected onto their line.
      const Vector v = normalised(cross(n, sn));
      const Vector c0 = mul(n, q - q * (dot(n, n) - 1));
      const Vector w = cross(n, v);
      const float f = -(s0.d + dot(sn, c0)) / dot(sn, w);
      const Vector c = add(c0, mul(w, f));
      const float vv = dot(v, v);
      if (!(vv > 0) || !std::isfinite(f)) return end();
      dest = add(c, mul(v, dot(sub(dest, c), v) / vv));
    }
  } else {
    if (plane_distance(planes[0], slid) >= 0 && plane_distance(planes[1], slid) >= 0) {
      dest = slid;
      plane_count = 0;
    } else {
      return end();
    }
  }

  Vector e = sub(dest, source);
  if (!(dot(first_dir, e) > 0)) return end();
  if (response == 2) {
    const float len2 = dot(e, e);
    if (!(len2 > kTinySlide)) return end();
    const float len = std::sqrt(len2);
    if (travel < len) e = mul(e, travel / len);
  } else if (response == 3) {
    const float h2 = e.x * e.x + e.z * e.z;
    if (!(h2 > kTinySlide)) return end();
    const float h = std::sqrt(h2);
    if (travel_xz < h) e = mul(e, travel_xz / h);
  }
  dest = add(source, e);
  line = Line{source.x, source.y, source.z, e.x, e.y, e.z};
  planes[plane_count] = CollisionPlane{n.x, n.y, n.z, -q};
  ++plane_count;
  return 1;
}

int CollisionInfo::Finish() {
  if (hit_count == 0) return 0;
  Vector final_pos = start;
  if (hit_count < kMaxHits) {
    final_pos = dest;
    final_pos.y *= y_unscale;
  }
  CollisionResults::result_x = final_pos.x;
  CollisionResults::result_y = final_pos.y;
  CollisionResults::result_z = final_pos.z;
  return 1;
}

int PickCollide(CollisionInfo* info, const Line& line, float radius, Collision* hit, const Transform& tform,
                const ColTree* tree, int mode) {
  if (!hit || !CollideByMethod(line, radius, tform, tree, mode, hit, info)) return 0;
  store_hit(*hit);
  const Vector p = sub(at(line, hit->time), mul(Vector{hit->nx, hit->ny, hit->nz}, radius));
  CollisionResults::point_x = p.x;
  CollisionResults::point_y = p.y;
  CollisionResults::point_z = p.z;
  return 1;
}
