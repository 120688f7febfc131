// Placeholder sweep tests and responses: no contact yet.
#include "engine/core/collision/collision_core.h"

// Answers each sweep with no hit, so callers take their no-contact path; sweep_tests.cpp defines
// the same five Collision members, so a program can link only one of the two.
int Collision::SphereCollide(const Line&, float, const Vector&, float) { return 0; }
int Collision::TriangleCollide(const Line&, float, const Vector&, const Vector&, const Vector&) { return 0; }
int Collision::BoxCollide(const Line&, float, const Vector&, const Vector&) { return 0; }
int Collision::EdgeTest(const Vector&, const Vector&, const Vector&, const Vector&, const Line&, float) { return 0; }
int Collision::Accept(const Line&, float, const Vector&) { return 0; }
void CollisionInfo::SetTarget(float, float, float, float, float, float, float) {}
float CollisionInfo::SetMove(const Vector&, const Vector&) { return 0; }
// On 0 nearest_target returns null, and collide_mover leaves its loop before Respond or
// record_impact.
int CollisionInfo::HitTest(Collision*, const Transform&, const ColTree*, int) { return 0; }
int CollisionInfo::Respond(Collision*, int) { return 0; }
// 0 makes finish_move skip PositionEntity, so the mover stays put.
int CollisionInfo::Finish() { return 0; }
// Ignores all three vectors; the caller owns the new object.
CollisionInfo* NewCollisionInfo(const Vector*, const Vector*, const Vector*) { return new CollisionInfo; }
int CollideByMethod(const Line&, float, const Transform&, const ColTree*, int, Collision*, CollisionInfo*) { return 0; }
// With 0 PickSegment returns null, so EntityVisible gives 1 for two non-null entities.
int PickCollide(CollisionInfo*, const Line&, float, Collision*, const Transform&, const ColTree*, int) { return 0; }
