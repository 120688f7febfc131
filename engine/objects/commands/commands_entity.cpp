// The entity and picking commands: each hands its work to the entity's method, to a type function
// of a handle type, or to one flat function of the core.
#include "engine/core/flat/flat.h"
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/tarnel.h"

using commands::call;
using commands::made_under;

// Forwards the program's entity, transform and picking commands to the engine, keeping no state of
// its own. Work on one entity mostly goes through commands::call, which is given the handle, a
// TEntity method and the arguments. Things created or copied under a parent go through made_under,
// while the flat core functions, whose names end in an underscore, take raw Entity pointers or
// nothing. The TFormed and Picked getters name no entity, so they report what the core holds at
// that moment: make the transform or pick first, and read its results before making another.
int CopyList(HandleList<TEntity>& list) { return TGlobal3D::CopyList(list); }
// Separate overloads are needed because two instantiations of a list template are unrelated types:
// a list of TCamera does not bind to a reference to a list of TEntity, whatever the element types
// share.
int CopyList(HandleList<TCamera>& list) { return TGlobal3D::CopyList(list); }
int CopyList(HandleList<TLight>& list) { return TGlobal3D::CopyList(list); }
int CopyList(HandleList<TShadowObject>& list) { return TGlobal3D::CopyList(list); }
int CopyList(HandleList<TTexture>& list) { return TGlobal3D::CopyList(list); }

// made_under takes the parent first and the creator second; further creator arguments come after
// these.
std::shared_ptr<TPivot> CreatePivot(const Ent& parent) { return made_under(parent, &TPivot::CreatePivot); }
// The order changes here: the command takes mesh, then parent, but made_under wants the parent in
// front and mesh last. Both are Ent, so swapping them would still compile and would make the mesh
// the parent.
std::shared_ptr<TBone> CreateBone(const Ent& mesh, const Ent& parent) {
  return made_under(parent, &TBone::CreateBone, mesh);
}
// No parent is involved, so made_under is not needed.
std::shared_ptr<TBone> NewBone() { return TBone::NewBone(); }
std::shared_ptr<TAnimationKeys> NewBoneKeys(const Ent& bone) { return TAnimationKeys::NewAnimationKeys(bone); }
// A null handle does nothing, and the answer is 0 either way, so the caller learns nothing from
// it. The handle is a const reference and is not reset here, so the caller still holds it after
// the entity is freed.
int FreeEntity(const Ent& ent) {
  if (ent) ent->FreeEntity();
  return 0;
}
// commands::live turns the handle into the raw Entity pointer that the flat core takes. The
// returned pointer is the core's own answer; no copy of the matrix is made here.
float* EntityMatrix(const Ent& ent) { return EntityMatrix_(commands::live(ent)); }
// The coordinates are taken by value, so the transformed point cannot come back through them; it
// is read with TFormedX, TFormedY and TFormedZ. Both spaces are handles passed to a type function,
// as neither entity is the one acted on.
int TFormPoint(float x, float y, float z, const Ent& src, const Ent& dest) {
  return TEntity::TFormPoint(x, y, z, src, dest);
}
int TFormVector(float x, float y, float z, const Ent& src, const Ent& dest) {
  return TEntity::TFormVector(x, y, z, src, dest);
}
int TFormNormal(float x, float y, float z, const Ent& src, const Ent& dest) {
  return TEntity::TFormNormal(x, y, z, src, dest);
}
float TFormedX() { return TFormedX_(); }
float TFormedY() { return TFormedY_(); }
float TFormedZ() { return TFormedZ_(); }
// Copying is a method of ent, not a type function like CreatePivot, so a lambda adapts it:
// made_under supplies the parent as p, and call runs the copy on ent. The lambda holds ent by
// reference, so it must run before this command returns.
Ent CopyEntity(const Ent& ent, const Ent& parent) {
  return made_under(parent, [&ent](const Ent& p) { return call(ent, &TEntity::CopyEntity, p); });
}
int PositionEntity(const Ent& ent, float x, float y, float z, int global) {
  return call(ent, &TEntity::PositionEntity, x, y, z, global);
}
int MoveEntity(const Ent& ent, float x, float y, float z) { return call(ent, &TEntity::MoveEntity, x, y, z); }
int TranslateEntity(const Ent& ent, float x, float y, float z, int global) {
  return call(ent, &TEntity::TranslateEntity, x, y, z, global);
}
// Pitch leaves here with the program's sign, and TEntity::RotateEntity deals with the core's
// opposite one. A pitch of 30 is passed as 30, whereas ActionTurnTo, which calls the flat core
// directly, passes -30. Negating here as well would reverse the rotation.
int RotateEntity(const Ent& ent, float pitch, float yaw, float roll, int global) {
  return call(ent, &TEntity::RotateEntity, pitch, yaw, roll, global);
}
int TurnEntity(const Ent& ent, float pitch, float yaw, float roll, int global) {
  return call(ent, &TEntity::TurnEntity, pitch, yaw, roll, global);
}
int ScaleEntity(const Ent& ent, float x, float y, float z, int global) {
  return call(ent, &TEntity::ScaleEntity, x, y, z, global);
}
// Only ent is the object the method runs on; target travels as a plain handle argument.
int PointEntity(const Ent& ent, const Ent& target, float roll) {
  return call(ent, &TEntity::PointEntity, target, roll);
}
int AlignToVector(const Ent& ent, float x, float y, float z, int axis, float rate) {
  return call(ent, &TEntity::AlignToVector, x, y, z, axis, rate);
}
// The new parent is an ordinary argument here, not one for made_under, because nothing is being
// created.
int EntityParent(const Ent& ent, const Ent& parent, int global) {
  return call(ent, &TEntity::EntityParent, parent, global);
}
Ent GetParent(const Ent& ent) { return call(ent, &TEntity::GetParent); }
int CountChildren(const Ent& ent) { return call(ent, &TEntity::CountChildren); }
// The index is passed on unshifted, so its base and range are those of TEntity::GetChild.
Ent GetChild(const Ent& ent, int index) { return call(ent, &TEntity::GetChild, index); }
Ent FindChild(const Ent& ent, const std::string& name) { return call(ent, &TEntity::FindChild, name); }
float EntityX(const Ent& ent, int global) { return call(ent, &TEntity::EntityX, global); }
float EntityY(const Ent& ent, int global) { return call(ent, &TEntity::EntityY, global); }
float EntityZ(const Ent& ent, int global) { return call(ent, &TEntity::EntityZ, global); }
// As with RotateEntity, no sign change is made here; the method's value is already in the
// program's convention.
float EntityPitch(const Ent& ent, int global) { return call(ent, &TEntity::EntityPitch, global); }
float EntityYaw(const Ent& ent, int global) { return call(ent, &TEntity::EntityYaw, global); }
float EntityRoll(const Ent& ent, int global) { return call(ent, &TEntity::EntityRoll, global); }
float EntityScaleX(const Ent& ent, int global) { return call(ent, &TEntity::EntityScaleX, global); }
float EntityScaleY(const Ent& ent, int global) { return call(ent, &TEntity::EntityScaleY, global); }
float EntityScaleZ(const Ent& ent, int global) { return call(ent, &TEntity::EntityScaleZ, global); }
float EntityDistance(const Ent& ent, const Ent& other) { return call(ent, &TEntity::EntityDistance, other); }
float DeltaPitch(const Ent& ent, const Ent& other) { return call(ent, &TEntity::DeltaPitch, other); }
float DeltaYaw(const Ent& ent, const Ent& other) { return call(ent, &TEntity::DeltaYaw, other); }
// Row comes before column. Both are int, so a swapped pair compiles and reads the transposed
// element.
float GetMatElement(const Ent& ent, int row, int column) { return call(ent, &TEntity::GetMatElement, row, column); }
std::string EntityName(const Ent& ent) { return call(ent, &TEntity::EntityName); }
std::string EntityClass(const Ent& ent) { return call(ent, &TEntity::EntityClass); }
int NameEntity(const Ent& ent, const std::string& name) { return call(ent, &TEntity::NameEntity, name); }
int ShowEntity(const Ent& ent) { return call(ent, &TEntity::ShowEntity); }
int HideEntity(const Ent& ent) { return call(ent, &TEntity::HideEntity); }
int EntityColor(const Ent& ent, float red, float green, float blue, int recursive) {
  return call(ent, &TEntity::EntityColor, red, green, blue, recursive);
}
int EntityAlpha(const Ent& ent, float alpha) { return call(ent, &TEntity::EntityAlpha, alpha); }
int EntityShininess(const Ent& ent, float shine) { return call(ent, &TEntity::EntityShininess, shine); }
int EntityBlend(const Ent& ent, int blend) { return call(ent, &TEntity::EntityBlend, blend); }
int EntityFX(const Ent& ent, int fx) { return call(ent, &TEntity::EntityFX, fx); }
int EntityOrder(const Ent& ent, int order) { return call(ent, &TEntity::EntityOrder, order); }
// The frame comes before the index; both are int, so the compiler will not catch them exchanged.
int EntityTexture(const Ent& ent, const std::shared_ptr<TTexture>& tex, int frame, int index) {
  return call(ent, &TEntity::EntityTexture, tex, frame, index);
}
int PaintEntity(const Ent& ent, const std::shared_ptr<TBrush>& brush) {
  return call(ent, &TEntity::PaintEntity, brush);
}
std::shared_ptr<TBrush> GetEntityBrush(const Ent& ent) { return call(ent, &TEntity::GetEntityBrush); }
int MeshCullRadius(const Ent& ent, float radius) { return call(ent, &TEntity::MeshCullRadius, radius); }
int Animate(const Ent& ent, int mode, float speed, int seq, int trans) {
  return call(ent, &TEntity::Animate, mode, speed, seq, trans);
}
int SetAnimTime(const Ent& ent, float time, int seq) { return call(ent, &TEntity::SetAnimTime, time, seq); }
int SetAnimKey(const Ent& ent, float frame, int pos_key, int rot_key, int scale_key) {
  return call(ent, &TEntity::SetAnimKey, frame, pos_key, rot_key, scale_key);
}
int AddAnimSeq(const Ent& ent, int frames) { return call(ent, &TEntity::AddAnimSeq, frames); }
int ExtractAnimSeq(const Ent& ent, int first, int last, int seq) {
  return call(ent, &TEntity::ExtractAnimSeq, first, last, seq);
}
int LoadAnimSeq(const Ent& ent, const std::string& file) { return call(ent, &TEntity::LoadAnimSeq, file); }
int Animating(const Ent& ent) { return call(ent, &TEntity::Animating); }
int AnimSeq(const Ent& ent) { return call(ent, &TEntity::AnimSeq); }
int AnimLength(const Ent& ent) { return call(ent, &TEntity::AnimLength); }
float AnimTime(const Ent& ent) { return call(ent, &TEntity::AnimTime); }
// This command sets the type, despite a name that reads like a query; GetEntityType is the one
// that reads it.
int EntityType(const Ent& ent, int type, int recursive) { return call(ent, &TEntity::EntityType, type, recursive); }
int GetEntityType(const Ent& ent) { return call(ent, &TEntity::GetEntityType); }
// Both radii are forwarded as given. There is no rule at this level that fills in radius_y from
// radius_x when it is 0.
int EntityRadius(const Ent& ent, float radius_x, float radius_y) {
  return call(ent, &TEntity::EntityRadius, radius_x, radius_y);
}
int EntityBox(const Ent& ent, float x, float y, float z, float w, float h, float d) {
  return call(ent, &TEntity::EntityBox, x, y, z, w, h, d);
}
int ResetEntity(const Ent& ent) { return call(ent, &TEntity::ResetEntity); }
// The int is a collision type here, while in CollisionX and the commands that follow it is the
// index of one collision.
Ent EntityCollided(const Ent& ent, int type) { return call(ent, &TEntity::EntityCollided, type); }
int CountCollisions(const Ent& ent) { return call(ent, &TEntity::CountCollisions); }
float CollisionX(const Ent& ent, int index) { return call(ent, &TEntity::CollisionX, index); }
float CollisionY(const Ent& ent, int index) { return call(ent, &TEntity::CollisionY, index); }
float CollisionZ(const Ent& ent, int index) { return call(ent, &TEntity::CollisionZ, index); }
float CollisionNX(const Ent& ent, int index) { return call(ent, &TEntity::CollisionNX, index); }
float CollisionNY(const Ent& ent, int index) { return call(ent, &TEntity::CollisionNY, index); }
float CollisionNZ(const Ent& ent, int index) { return call(ent, &TEntity::CollisionNZ, index); }
float CollisionTime(const Ent& ent, int index) { return call(ent, &TEntity::CollisionTime, index); }
Ent CollisionEntity(const Ent& ent, int index) { return call(ent, &TEntity::CollisionEntity, index); }
std::shared_ptr<TSurface> CollisionSurface(const Ent& ent, int index) {
  return call(ent, &TEntity::CollisionSurface, index);
}
int CollisionTriangle(const Ent& ent, int index) { return call(ent, &TEntity::CollisionTriangle, index); }
// The flat result is dropped: the command answers 0 whether or not the entity collided.
int CollideWith(const Ent& ent, const Ent& target, int method, int response) {
  // If live gives null for ent, the core is not called and the target is not even converted.
  if (Entity* e = commands::live(ent)) CollideWith_(e, commands::live(target), method, response);
  return 0;
}
int EntityPickMode(const Ent& ent, int mode, int obscurer) {
  return call(ent, &TEntity::EntityPickMode, mode, obscurer);
}
// The pick starts from an entity, so it is a TEntity method; LinePick has no entity to start from
// and uses a TPick function instead.
Ent EntityPick(const Ent& ent, float range) { return call(ent, &TEntity::EntityPick, range); }

// The hit entity is the direct result; the position, normal, time, surface and triangle are read
// afterwards through the Picked commands.
Ent LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return TPick::LinePick(x, y, z, dx, dy, dz, radius);
}
int EntityVisible(const Ent& src, const Ent& dest) { return TPick::EntityVisible(src, dest); }
float PickedX() { return PickedX_(); }
float PickedY() { return PickedY_(); }
float PickedZ() { return PickedZ_(); }
float PickedNX() { return PickedNX_(); }
float PickedNY() { return PickedNY_(); }
float PickedNZ() { return PickedNZ_(); }
float PickedTime() { return PickedTime_(); }
// The entity and surface come from TPick because the program needs handles, whereas the numeric
// results can be taken straight from the flat core.
Ent PickedEntity() { return TPick::PickedEntity(); }
std::shared_ptr<TSurface> PickedSurface() { return TPick::PickedSurface(); }
int PickedTriangle() { return PickedTriangle_(); }

