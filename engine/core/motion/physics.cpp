// The constraint and rigid-body registries, their per-frame steps (constraints moving their
// entities, rigid bodies writing their body's world matrix), and letting go of a freed entity's records.
#include "engine/core/motion/physics.h"

#include <algorithm>

#include "engine/core/scene/entity.h"
#include "engine/core/scene/freed_notice.h"

std::vector<Constraint*> Constraint::constraint_list;
std::vector<RigidBody*> RigidBody::rigid_body_list;

namespace {

struct Point {
  float x, y, z;
};

Point translation(const Entity* e) { return {e->mat.grid[3][0], e->mat.grid[3][1], e->mat.grid[3][2]}; }

void set_row(Entity* e, int row, const Point& p) {
  e->mat.grid[row][0] = p.x;
  e->mat.grid[row][1] = p.y;
  e->mat.grid[row][2] = p.z;
  e->MarkPlaced();
}

Point minus(const Point& p, const Point& q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }

// Moves e to world translation p (stored z) through its own position, so that the move lasts: a
// program's next relative move or the collision step starts from it, and its children follow.
void move_to(Entity* e, const Point& p) { e->PositionEntity(p.x, p.y, -p.z, 1); }

}  // namespace

Constraint* Constraint::CreateConstraint(Entity* ent1, Entity* ent2, float length) {
  auto* con = new Constraint;
  con->ent1 = ent1;
  con->ent2 = ent2;
  con->length2 = length * length;
  constraint_list.push_back(con);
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
  if (std::find(constraint_list.begin(), constraint_list.end(), con) == constraint_list.end()) return;
  std::erase(constraint_list, con);
  freed_notice::constraint_freed(con);
  delete con;
}

void Constraint::EntityFreed(Entity* ent) {
  for (;;) {
    auto it = std::find_if(constraint_list.begin(), constraint_list.end(),
                           [&](const Constraint* c) { return c->ent1 == ent || c->ent2 == ent; });
    if (it == constraint_list.end()) return;
    FreeConstraint(*it);
  }
}

RigidBody* RigidBody::CreateRigidBody(Entity* body, Entity* origin, Entity* point_x, Entity* point_y, Entity* point_z) {
  auto* rb = new RigidBody;
  rb->body = body;
  rb->origin = origin;
  rb->point_x = point_x;
  rb->point_y = point_y;
  rb->point_z = point_z;
  rigid_body_list.push_back(rb);
  return rb;
}

void RigidBody::Update() {
  for (RigidBody* rb : rigid_body_list) {
    const Point o = translation(rb->origin);
    set_row(rb->body, 3, o);
    set_row(rb->body, 0, minus(translation(rb->point_x), o));
    set_row(rb->body, 1, minus(translation(rb->point_y), o));
    set_row(rb->body, 2, minus(o, translation(rb->point_z)));
    rb->body->UpdateChildren();
  }
}

void RigidBody::FreeRigidBody(RigidBody* rb) {
  if (std::find(rigid_body_list.begin(), rigid_body_list.end(), rb) == rigid_body_list.end()) return;
  std::erase(rigid_body_list, rb);
  freed_notice::rigid_body_freed(rb);
  delete rb;
}

void RigidBody::EntityFreed(Entity* ent) {
  for (;;) {
    auto it = std::find_if(rigid_body_list.begin(), rigid_body_list.end(), [&](const RigidBody* r) {
      return r->body == ent || r->origin == ent || r->point_x == ent || r->point_y == ent || r->point_z == ent;
    });
    if (it == rigid_body_list.end()) return;
    FreeRigidBody(*it);
  }
}
