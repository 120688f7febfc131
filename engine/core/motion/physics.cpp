// The constraint and rigid-body registries, their per-frame steps (constraints moving their
// entities, rigid bodies placing their body), and letting go of a freed entity's records.
#include "engine/core/motion/physics.h"

#include <cmath>

#include "engine/core/motion/naming_index.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/freed_notice.h"

PlacedRegistry<Constraint> Constraint::constraint_list(&Constraint::place);
PlacedRegistry<RigidBody> RigidBody::rigid_body_list(&RigidBody::place);

namespace {

struct Point {
  float x, y, z;
};

Point translation(const Entity* e) { return {e->mat.grid[3][0], e->mat.grid[3][1], e->mat.grid[3][2]}; }

Point minus(const Point& p, const Point& q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
Point scaled(const Point& p, float f) { return {p.x * f, p.y * f, p.z * f}; }
float dot(const Point& p, const Point& q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
Point cross(const Point& p, const Point& q) {
  return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}

// Moves e to world translation p (stored z) through its own position, so that the move lasts: a
// program's next relative move or the collision step starts from it, and its children follow.
void move_to(Entity* e, const Point& p) { e->PositionEntity(p.x, p.y, -p.z, 1); }

// p at unit length, or fallback when p has none to give.
Point unit_or(const Point& p, const Point& fallback) {
  const float len = std::sqrt(dot(p, p));
  return len > 1e-12f && std::isfinite(len) ? scaled(p, 1 / len) : fallback;
}

// Places the body on the frame of world axes (stored z) at o: its world matrix is the frame as it
// stands, and its own position, turn and scale follow, so that its readings and a program's next
// move start from where it stands. A turn holds no shear: it is the frame's with x kept, y squared
// up to x in their plane and z at right angles to both, on the z axis's side; each axis's length
// is its scale.
void place_body(Entity* body, const Point& o, const Point world_axes[3]) {
  Point a[3] = {world_axes[0], world_axes[1], world_axes[2]};
  if (body->parent) {  // the turn and scale live in the parent's space
    Matrix inv;
    body->parent->MQ_GetInvMatrix(inv);
    const auto& m = inv.grid;
    for (Point& v : a)
      v = {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
           v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
  }
  const auto& r = body->rotmat.grid;
  const Point was[3] = {{r[0][0], r[0][1], r[0][2]}, {r[1][0], r[1][1], r[1][2]}, {r[2][0], r[2][1], r[2][2]}};
  // A frame whose points have met keeps the body's turn about the axes it lost.
  const Point e0 = unit_or(a[0], unit_or(was[0], {1, 0, 0}));
  Point e1 = unit_or(minus(a[1], scaled(e0, dot(a[1], e0))), {0, 0, 0});
  if (dot(e1, e1) == 0) e1 = unit_or(minus(was[1], scaled(e0, dot(was[1], e0))), {0, 0, 0});
  if (dot(e1, e1) == 0) e1 = unit_or(cross(std::fabs(e0.x) < 0.9f ? Point{1, 0, 0} : Point{0, 1, 0}, e0), {0, 1, 0});
  const Point e2 = cross(e0, e1);
  body->rotmat.LoadIdentity();
  const Point* turn[3] = {&e0, &e1, &e2};
  for (int i = 0; i < 3; ++i)
    body->rotmat.grid[i][0] = turn[i]->x, body->rotmat.grid[i][1] = turn[i]->y, body->rotmat.grid[i][2] = turn[i]->z;
  body->sx = std::sqrt(dot(a[0], a[0]));
  body->sy = std::sqrt(dot(a[1], a[1]));
  // A mirrored frame: z stays at right angles to x and y, and its scale turns round.
  body->sz = std::copysign(std::sqrt(dot(a[2], a[2])), dot(a[2], e2) < 0 ? -1.0f : 1.0f);
  Matrix frame = body->mat;
  const Point rows[4] = {world_axes[0], world_axes[1], world_axes[2], o};
  for (int i = 0; i < 4; ++i) frame.grid[i][0] = rows[i].x, frame.grid[i][1] = rows[i].y, frame.grid[i][2] = rows[i].z;
  body->MQ_SetMatrix(frame);  // the position follows the translation
  body->UpdateChildren();
}

NamingIndex<Constraint>& constraints() {
  static NamingIndex<Constraint> index;
  return index;
}
NamingIndex<RigidBody>& rigid_bodies() {
  static NamingIndex<RigidBody> index;
  return index;
}

}  // namespace

Constraint* Constraint::CreateConstraint(Entity* ent1, Entity* ent2, float length) {
  auto* con = new Constraint;
  con->ent1 = ent1;
  con->ent2 = ent2;
  con->length2 = length * length;
  constraint_list.push_back(con);
  constraints().add(con, {ent1, ent2});
  return con;
}

void Constraint::Update() {
  for (Constraint* con : constraint_list) {
    const Point p1 = translation(con->ent1), p2 = translation(con->ent2);
    const Point d = minus(p1, p2);
    const float q = d.x * d.x + d.y * d.y + d.z * d.z;
    // Two entities at one point give no direction to push them apart in.
    if (q == 0) continue;
    const float k = (q - con->length2) / q * 0.25f;
    move_to(con->ent1, {p1.x - d.x * k, p1.y - d.y * k, p1.z - d.z * k});
    move_to(con->ent2, {p2.x + d.x * k, p2.y + d.y * k, p2.z + d.z * k});
  }
}

void Constraint::FreeConstraint(Constraint* con) {
  if (!constraints().forget(con)) return;
  constraint_list.remove(con);
  constraints().unname(con, {con->ent1, con->ent2});
  freed_notice::constraint_freed(con);
  delete con;
}

void Constraint::EntityFreed(Entity* ent) {
  for (Constraint* con : constraints().of(ent, &Constraint::place)) FreeConstraint(con);
}

RigidBody* RigidBody::CreateRigidBody(Entity* body, Entity* origin, Entity* point_x, Entity* point_y, Entity* point_z) {
  auto* rb = new RigidBody;
  rb->body = body;
  rb->origin = origin;
  rb->point_x = point_x;
  rb->point_y = point_y;
  rb->point_z = point_z;
  rigid_body_list.push_back(rb);
  rigid_bodies().add(rb, {body, origin, point_x, point_y, point_z});
  return rb;
}

void RigidBody::Update() {
  for (RigidBody* rb : rigid_body_list) {
    const Point o = translation(rb->origin);
    // The z axis from the z point towards the origin: the stored z is mirrored.
    const Point axes[3] = {minus(translation(rb->point_x), o), minus(translation(rb->point_y), o),
                           minus(o, translation(rb->point_z))};
    place_body(rb->body, o, axes);
  }
}

void RigidBody::FreeRigidBody(RigidBody* rb) {
  if (!rigid_bodies().forget(rb)) return;
  rigid_body_list.remove(rb);
  rigid_bodies().unname(rb, {rb->body, rb->origin, rb->point_x, rb->point_y, rb->point_z});
  freed_notice::rigid_body_freed(rb);
  delete rb;
}

void RigidBody::EntityFreed(Entity* ent) {
  for (RigidBody* rb : rigid_bodies().of(ent, &RigidBody::place)) FreeRigidBody(rb);
}
