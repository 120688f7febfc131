// Flat functions of entities: tree, transforms, queries, appearance, animation, collisions and
// picking, copying and freeing, pivots and bones.
#include <cstring>
#include <string>

#include "engine/core/collision/collision.h"
#include "engine/core/motion/bone.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/entity.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/draw_hold.h"
#include "engine/core/scene/maths.h"
#include "engine/core/collision/pick.h"
#include "engine/core/scene/pivot.h"

namespace {

// Matrices cross the interface as 16 plain floats, so they are copied rather than reinterpreted.
Matrix matrix_from(const float* cells) {
  Matrix m;
  // The size comes from the destination grid, so the caller's array must hold at least that many
  // bytes: 16 floats of 4 bytes make 64. The cells keep the order in which grid lies in memory,
  // with no transposing.
  std::memcpy(m.grid, cells, sizeof m.grid);
  return m;
}

// The reverse of matrix_from, with the same cell order, so a matrix written out here and read back
// there is unchanged. The array must have room for 16 floats, since its size can't be checked
// through a pointer.
void matrix_to(const Matrix& m, float* cells) { std::memcpy(cells, m.grid, sizeof m.grid); }

}  // namespace

extern "C" {

// The global flag travels as an unsigned char, so the interface does not depend on how a C caller
// represents bool. The other transform and query calls that take it do the same.
void PositionEntity_(Entity* ent, float x, float y, float z, unsigned char global) {
  if (ent) ent->PositionEntity(x, y, z, global);
}
void RotateEntity_(Entity* ent, float pitch, float yaw, float roll, unsigned char global) {
  if (ent) ent->RotateEntity(pitch, yaw, roll, global);
}
void ScaleEntity_(Entity* ent, float x, float y, float z, unsigned char global) {
  if (ent) ent->ScaleEntity(x, y, z, global);
}
void TurnEntity_(Entity* ent, float pitch, float yaw, float roll, unsigned char global) {
  if (ent) ent->TurnEntity(pitch, yaw, roll, global);
}
void TranslateEntity_(Entity* ent, float x, float y, float z, unsigned char global) {
  if (ent) ent->TranslateEntity(x, y, z, global);
}
void MoveEntity_(Entity* ent, float x, float y, float z) {
  if (ent) ent->MoveEntity(x, y, z);
}
// Both entities are needed: without a target there is nothing to point at, and the rotation, roll
// included, stays as it was.
void PointEntity_(Entity* ent, Entity* target, float roll) {
  if (ent && target) ent->PointEntity(target, roll);
}
void AlignToVector_(Entity* ent, float x, float y, float z, int axis, float rate) {
  if (ent) ent->AlignToVector(x, y, z, axis, rate);
}

// A null entity reads as 0, which is also a valid coordinate, so the result alone does not show
// that the entity was missing. The same holds for the angle, scale and distance queries below.
float EntityX_(Entity* ent, unsigned char global) { return ent ? ent->EntityX(global) : 0; }
float EntityY_(Entity* ent, unsigned char global) { return ent ? ent->EntityY(global) : 0; }
float EntityZ_(Entity* ent, unsigned char global) { return ent ? ent->EntityZ(global) : 0; }
float EntityPitch_(Entity* ent, unsigned char global) { return ent ? ent->EntityPitch(global) : 0; }
float EntityYaw_(Entity* ent, unsigned char global) { return ent ? ent->EntityYaw(global) : 0; }
float EntityRoll_(Entity* ent, unsigned char global) { return ent ? ent->EntityRoll(global) : 0; }
float EntityScaleX_(Entity* ent, unsigned char global) { return ent ? ent->EntityScaleX(global) : 0; }
float EntityScaleY_(Entity* ent, unsigned char global) { return ent ? ent->EntityScaleY(global) : 0; }
float EntityScaleZ_(Entity* ent, unsigned char global) { return ent ? ent->EntityScaleZ(global) : 0; }
float EntityDistance_(Entity* ent, Entity* other) { return ent && other ? ent->EntityDistance(other) : 0; }
float EntityDistanceSquared_(Entity* ent, Entity* other) {
  return ent && other ? ent->EntityDistanceSquared(other) : 0;
}
float DeltaPitch_(Entity* ent, Entity* other) { return ent && other ? ent->DeltaPitch(other) : 0; }
float DeltaYaw_(Entity* ent, Entity* other) { return ent && other ? ent->DeltaYaw(other) : 0; }

// Only the child is tested. A null parent is passed on to the method rather than ignored, so this
// call is not skipped when the parent is null.
void EntityParent_(Entity* ent, Entity* parent, unsigned char keep_global) {
  if (ent) ent->EntityParent(parent, keep_global);
}
Entity* GetParent_(Entity* ent) { return ent ? ent->GetParent() : nullptr; }
int CountChildren_(Entity* ent) { return ent ? ent->CountChildren() : 0; }
Entity* GetChild_(Entity* ent, int index) { return ent ? ent->GetChild(index) : nullptr; }
int CountAllChildren_(Entity* ent, int start) { return ent ? ent->CountAllChildren(start) : 0; }
// The counter is passed on by reference, so the method can change the caller's variable while it
// searches. It must point to an int the caller has set beforehand. The start entity may be null,
// as it is forwarded untested.
Entity* GetChildFromAll_(Entity* ent, int index, int* counter, Entity* start) {
  return ent && counter ? ent->GetChildFromAll(index, *counter, start) : nullptr;
}
Entity* FindChild_(Entity* ent, const char* name) { return ent && name ? ent->FindChild(name) : nullptr; }
void AddParent_(Entity* ent, Entity* parent) {
  if (ent) ent->AddParent(parent);
}
void UpdateChildren_(Entity* ent) {
  if (ent) ent->UpdateChildren();
}
void UpdateMat_(Entity* ent, unsigned char load_identity) {
  if (ent) ent->UpdateMat(load_identity);
}
void ResetEntity_(Entity* ent) {
  if (ent) ent->ResetEntity();
}
void ShowEntity_(Entity* ent) {
  if (ent) ent->ShowEntity();
}
void HideEntity_(Entity* ent) {
  if (ent) ent->HideEntity();
}
int Hidden_(Entity* ent) { return ent ? ent->Hidden() : 0; }

void NameEntity_(Entity* ent, const char* name) {
  if (ent && name) ent->NameEntity(name);
}
// The text belongs to the entity's own string and is not copied. The pointer ends with the entity
// and may end as soon as the name is changed, so a caller that keeps the name must copy it, and
// must not free it.
const char* EntityName_(Entity* ent) { return ent ? ent->name.c_str() : nullptr; }
// The same borrowing rule as for EntityName_ applies, here to the class_name string.
const char* EntityClass_(Entity* ent) { return ent ? ent->class_name.c_str() : nullptr; }

// The caller chooses the recursive value here. The appearance calls that follow, from EntityAlpha_
// to EntityTexture_, have no such parameter and pass a fixed 0 as their last argument.
void EntityColor_(Entity* ent, float red, float green, float blue, int recursive) {
  if (ent) ent->EntityColor(red, green, blue, recursive);
}
void EntityAlpha_(Entity* ent, float alpha) {
  if (ent) ent->EntityAlpha(alpha, 0);
}
void EntityShininess_(Entity* ent, float shine) {
  if (ent) ent->EntityShininess(shine, 0);
}
void EntityBlend_(Entity* ent, int blend) {
  if (ent) ent->EntityBlend(blend, 0);
}
void EntityFX_(Entity* ent, int fx) {
  if (ent) ent->EntityFX(fx, 0);
}
void EntityOrder_(Entity* ent, int order) {
  if (ent) ent->EntityOrder(order, 0);
}
void EntityTexture_(Entity* ent, Texture* tex, int frame, int index) {
  // The texture is not tested, so null is handed to the method as a value and does not make the
  // call a no-op.
  if (ent) ent->EntityTexture(tex, frame, index, 0);
}
void PaintEntity_(Entity* ent, Brush* brush) {
  // The method takes the brush by reference, so a null one has to be stopped here before it is
  // dereferenced.
  if (ent && brush) ent->PaintEntity(*brush);
}
Brush* GetEntityBrush_(Entity* ent) { return ent ? ent->GetEntityBrush() : nullptr; }
void MeshCullRadius_(Entity* ent, float radius) {
  // Stored negated: a negative radius marks one given by hand, which bounds updates keep.
  if (!ent) return;
  // A radius of 5 is stored as -5. Passing -5 would store 5 and lose the mark, so callers give the
  // radius as a positive number.
  ent->cull_radius = -radius;
  // The field was written directly, not through a method of the entity, so the change is reported
  // here as a separate step, after the new value is in place.
  ent->MarkPlaced();
}

void Animate_(Entity* ent, int mode, float speed, int seq, int trans) {
  if (ent) ent->Animate(mode, speed, seq, trans);
}
// Either field is enough. With anim_mode 0 and anim_trans 3 the answer is still 1, and it is 0
// only when both are 0 or the entity is null. The conditional covers the whole expression, because
// it binds more loosely than the logical operators.
int Animating_(Entity* ent) { return ent && (ent->anim_mode != 0 || ent->anim_trans != 0) ? 1 : 0; }
int AnimSeq_(Entity* ent) { return ent ? ent->anim_seq : 0; }
int AnimLength_(Entity* ent) { return ent ? ent->AnimLength() : 0; }
float AnimTime_(Entity* ent) { return ent ? ent->AnimTime() : 0; }
// A new time is set by the entity, while the sequence number is read straight from the field in
// AnimSeq_.
void SetAnimTime_(Entity* ent, float time, int seq) {
  if (ent) ent->SetAnimTime(time, seq);
}
int AddAnimSeq_(Entity* ent, int length) { return ent ? ent->AddAnimSeq(length) : 0; }
int ExtractAnimSeq_(Entity* ent, int first, int last, int seq) {
  return ent ? ent->ExtractAnimSeq(first, last, seq) : 0;
}
// Without a file name nothing is loaded and the answer is 0, the same as for a null entity.
int LoadAnimSeq_(Entity* ent, const char* file) { return ent && file ? ent->LoadAnimSeq(file) : 0; }
void SetAnimKey_(Entity* ent, float frame, int pos, int rot, int scale) {
  if (ent) ent->SetAnimKey(frame, pos, rot, scale);
}

float* EntityMatrix_(Entity* ent) {
  if (!ent) return nullptr;
  // This has to come before the pointer is handed out, since later writes through that pointer
  // pass no function that could do it.
  ent->ShareFields();  // the program may write the world matrix through it
  // The result points at the first cell of a live matrix, with the other 15 following in memory.
  // It is borrowed: the caller does not free it and must not use it after the entity is gone.
  return &ent->EntityMatrix()->grid[0][0];
}
// Both entities are forwarded untested, so null reaches the transform as a value. The result is
// not returned: it is read with TFormedX_, TFormedY_ and TFormedZ_, which take no entity. Read all
// three before starting another transform.
void TFormPoint_(float x, float y, float z, Entity* src, Entity* dest) { Entity::TFormPoint(x, y, z, src, dest); }
void TFormVector_(float x, float y, float z, Entity* src, Entity* dest) { Entity::TFormVector(x, y, z, src, dest); }
void TFormNormal_(float x, float y, float z, Entity* src, Entity* dest) { Entity::TFormNormal(x, y, z, src, dest); }
float TFormedX_(void) { return Entity::TFormedX(); }
float TFormedY_(void) { return Entity::TFormedY(); }
float TFormedZ_(void) { return Entity::TFormedZ(); }

void EntityType_(Entity* ent, int type, unsigned char recursive) {
  if (ent) ent->EntityType(type, recursive);
}
int GetEntityType_(Entity* ent) { return ent ? ent->GetEntityType() : 0; }
void EntityRadius_(Entity* ent, float radius_x, float radius_y) {
  if (ent) ent->EntityRadius(radius_x, radius_y);
}
void EntityBox_(Entity* ent, float x, float y, float z, float w, float h, float d) {
  if (ent) ent->EntityBox(x, y, z, w, h, d);
}
void EntityPickMode_(Entity* ent, int mode, unsigned char obscurer) {
  if (ent) ent->EntityPickMode(mode, obscurer);
}
// Gives the number of collisions that the index of the calls below refers to. Get the count first
// and then ask for each collision by its index, which is forwarded unchecked.
int CountCollisions_(Entity* ent) { return ent ? ent->CountCollisions() : 0; }
float CollisionX_(Entity* ent, int index) { return ent ? ent->CollisionX(index) : 0; }
float CollisionY_(Entity* ent, int index) { return ent ? ent->CollisionY(index) : 0; }
float CollisionZ_(Entity* ent, int index) { return ent ? ent->CollisionZ(index) : 0; }
float CollisionNX_(Entity* ent, int index) { return ent ? ent->CollisionNX(index) : 0; }
float CollisionNY_(Entity* ent, int index) { return ent ? ent->CollisionNY(index) : 0; }
float CollisionNZ_(Entity* ent, int index) { return ent ? ent->CollisionNZ(index) : 0; }
float CollisionTime_(Entity* ent, int index) { return ent ? ent->CollisionTime(index) : 0; }
Entity* CollisionEntity_(Entity* ent, int index) { return ent ? ent->CollisionEntity(index) : nullptr; }
Surface* CollisionSurface_(Entity* ent, int index) { return ent ? ent->CollisionSurface(index) : nullptr; }
int CollisionTriangle_(Entity* ent, int index) { return ent ? ent->CollisionTriangle(index) : 0; }
Entity* EntityCollided_(Entity* ent, int type) { return ent ? ent->EntityCollided(type) : nullptr; }
int CollideWith_(Entity* ent, Entity* other, int method, int response) {
  // The call reaches the C++ function CollideWith, whose name differs from this one by the
  // underscore. Only the first entity is tested here, and the other one is passed on as given.
  return ent ? CollideWith(ent, other, method, response) : 0;
}

// The return value is the entity alone. The position, normal, time, surface and triangle are
// fetched with the Picked functions, which take no argument and so can't name an earlier pick.
// Read them before picking again.
Entity* EntityPick_(Entity* ent, float range) { return ent ? Pick::EntityPick(ent, range) : nullptr; }
Entity* LinePick_(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return Pick::LinePick(x, y, z, dx, dy, dz, radius);
}
// Takes two points, x1, y1, z1 and x2, y2, z2, and works on the segment between them, whereas
// LinePick_ takes one point and a dx, dy, dz triple.
Entity* Pick_(float x1, float y1, float z1, float x2, float y2, float z2, float radius) {
  return Pick::PickSegment(x1, y1, z1, x2, y2, z2, radius);
}
int EntityVisible_(Entity* src, Entity* dest) { return src && dest ? Pick::EntityVisible(src, dest) : 0; }
float PickedX_(void) { return Pick::PickedX(); }
float PickedY_(void) { return Pick::PickedY(); }
float PickedZ_(void) { return Pick::PickedZ(); }
float PickedNX_(void) { return Pick::PickedNX(); }
float PickedNY_(void) { return Pick::PickedNY(); }
float PickedNZ_(void) { return Pick::PickedNZ(); }
float PickedTime_(void) { return Pick::PickedTime(); }
Entity* PickedEntity_(void) { return Pick::PickedEntity(); }
Surface* PickedSurface_(void) { return Pick::PickedSurface(); }
int PickedTriangle_(void) { return Pick::PickedTriangle(); }

int EntityInView_(Entity* ent, Camera* cam) {
  // A missing entity or camera counts as not in view, so 0 does not show which of the cases
  // applied.
  if (!ent || !cam) return 0;
  float depth = cam->EntityInView(ent);
  // Truncation alone would read an entity closer than one unit past the near plane as out of
  // view; any positive depth is in view.
  if (depth <= 0) return 0;
  int in_view = static_cast<int>(depth);
  // The depth is rounded towards zero but kept at 1 or more. A depth of 7.9 gives 7, while 0.4
  // truncates to 0 and is raised to 1, so callers can test the result as true or false.
  return in_view > 0 ? in_view : 1;
}

Entity* CopyEntity_(Entity* ent, Entity* parent) { return ent ? ent->CopyEntity(parent) : nullptr; }
void FreeEntity_(Entity* ent) {
  // The freeing is left to draw_hold, which gets the pointer and a callable. The lambda holds its
  // own copy of the pointer, so it does not depend on this call still being active. The caller
  // should treat the entity as gone from here on, whenever the freeing takes place.
  if (ent) draw_hold::free_later(ent, [ent] { ent->FreeEntity(); });
}

void MQ_GetMatrix_(Entity* ent, float* out) {
  if (!ent || !out) return;
  Matrix m;
  // The method fills a local matrix, which is then copied out, so the caller needs no Matrix
  // object, just 16 floats.
  ent->MQ_GetMatrix(m);
  matrix_to(m, out);
}
void MQ_GetInvMatrix_(Entity* ent, float* out) {
  if (!ent || !out) return;
  Matrix m;
  ent->MQ_GetInvMatrix(m);
  matrix_to(m, out);
}
void MQ_GetScaleXYZ_(Entity* ent, float* x, float* y, float* z) {
  // All three outputs are required. If one is null, none is written and the caller's variables
  // keep their old values, so set them beforehand if the entity may be missing.
  if (ent && x && y && z) ent->MQ_GetScaleXYZ(*x, *y, *z);
}
void MQ_Turn_(Entity* ent, float angle, float ax, float ay, float az, int global) {
  if (ent) ent->MQ_Turn(angle, ax, ay, az, global);
}
void MQ_Update_(Entity* ent) {
  if (ent) ent->MQ_Update();
}
void MQ_SetMatrix_(Entity* ent, float* matrix) {
  // The cells are copied into a temporary matrix, so the method is not given a pointer into the
  // caller's array.
  if (ent && matrix) ent->MQ_SetMatrix(matrix_from(matrix));
}

Pivot* CreatePivot_(Entity* parent) { return Pivot::CreatePivot(parent); }
Bone* NewBone_(void) { return Bone::NewBone(); }

}  // extern "C"
