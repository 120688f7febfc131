// Handles over core vectors, matrices and quaternions. A handle over a core object that this layer
// made (a creator, a copy, an arithmetic result) owns it and deletes it when the handle goes, so
// dropping such a handle after its FreeObject releases the numbers too.
#include "engine/objects/scene/maths_handles.h"

#include <cmath>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/maths.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/registry/handle_log.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/scene/maths.h"

namespace {

using Registry = HandleRegistry;

// Keeps the maps from core address to handle and forwards handle operations to the core's maths
// functions. Wrapping goes through the Registry maps: create_in returns the handle already entered
// for an address, or enters a new one, sets its instance and lets InitFields point its fields into
// the core object. Results that the core allocates go through the wrap_new functions, which also
// mark the handle as owner. The map's shared_ptr keeps a handle alive until FreeObject erases it,
// and the destructor then deletes the core object if the handle owns it.
template <typename H, typename C>
std::shared_ptr<H> create_in(HandleMap<H>& map, C* instance) {
  if (!instance) return nullptr;
  auto [entry, fresh] = map.try_emplace(instance);  // one search for the lookup and the entry
  // A second request for the same address gets the same handle, so callers share one set of field
  // pointers and one ownership flag. InitFields does not run again.
  if (!fresh) return entry->second;
  auto h = make_handle<H>();
  entry->second = h;
  // This has to precede InitFields, which works out the field pointers from instance.
  h->instance = instance;
  h->InitFields();
  return h;
}

template <typename H, typename C>
std::shared_ptr<H> lookup_or_create(HandleMap<H>& map, C* instance) {
  return create_in(map, instance);
}

// Squares and sums in double, so a large float does not overflow on the way: 1e20 squared is 1e40,
// beyond float's range but well within double's. The inputs (3, 4, 0) give 5.
float magnitude(float x, float y, float z) {
  return static_cast<float>(
      std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z));
}

}  // namespace

// Takes over a vector the core has just allocated. Pass no vector that something else will delete,
// since the handle's destructor deletes it too. A null v gives a null handle, so a core call that
// yields nothing needs no check at the call site.
std::shared_ptr<TVecPtr> wrap_new_vector(Vector* v) {
  auto h = lookup_or_create(Registry::vecptr_map, v);
  if (h) h->owns_instance_ = true;
  return h;
}

std::shared_ptr<TMatPtr> wrap_new_matrix(Matrix* m) {
  if (!m) return nullptr;
  // A copy is always a new handle: the core object is new.
  auto h = make_handle<TMatPtr>();
  // Assignment replaces whatever handle the map held for this address, where create_in would have
  // returned that earlier handle.
  Registry::matptr_map[m] = h;
  h->instance = m;
  h->InitFields();
  h->owns_instance_ = true;
  return h;
}

std::shared_ptr<TQuatPtr> wrap_new_quaternion(Quaternion* q) {
  auto h = lookup_or_create(Registry::quatptr_map, q);
  if (h) h->owns_instance_ = true;
  return h;
}

TVecPtr::TVecPtr() { log_handle_new(" New TVecPtr"); }
TVecPtr::~TVecPtr() {
  log_handle_del(" Del TVecPtr");
  // Runs when the last shared_ptr goes, the map's included. A handle made by CreateObject alone
  // leaves the flag false, and its core vector is left to whoever holds it.
  if (owns_instance_) delete instance;
}

std::shared_ptr<TVecPtr> TVecPtr::CreateObject(Vector* instance) { return create_in(Registry::vecptr_map, instance); }
// Drops the map's reference and deletes nothing directly. If that was the last reference to an
// owning handle, the core vector goes in this very call, and instance must not be used afterwards;
// otherwise it lives until the remaining holders let go.
void TVecPtr::FreeObject(Vector* instance) { Registry::vecptr_map.erase(instance); }
std::shared_ptr<TVecPtr> TVecPtr::GetObject(Vector* instance) {
  return find_handle<TVecPtr>(Registry::vecptr_map, instance);
}
Vector* TVecPtr::GetInstance(const std::shared_ptr<TVecPtr>& h) { return core_of(h); }

// Requires instance to be set. The pointers lead into the core vector itself, so a write through
// them changes the core's numbers at once, and they are valid no longer than that vector.
void TVecPtr::InitFields() {
  x = VectorFieldFloatPtr(instance, kVector_x);
  y = VectorFieldFloatPtr(instance, kVector_y);
  z = VectorFieldFloatPtr(instance, kVector_z);
}

std::shared_ptr<TVecPtr> TVecPtr::NewVecPtr() { return wrap_new_vector(NewVector()); }

// Allocates through NewVecPtr first, because x, y and z can be written only once InitFields has
// pointed them at a core vector.
std::shared_ptr<TVecPtr> TVecPtr::Create(float vx, float vy, float vz) {
  auto h = NewVecPtr();
  if (h) {
    *h->x = vx;
    *h->y = vy;
    *h->z = vz;
  }
  return h;
}

std::shared_ptr<TVecPtr> TVecPtr::CopyVector(const TVector& v) { return Create(v.x, v.y, v.z); }

// Overwrites the numbers of the core vector this handle already covers, so other holders of the
// handle see the change. The fields must be bound. The null result carries no information.
std::shared_ptr<TVecPtr> TVecPtr::GetVector(const TVector& v) {
  *x = v.x;
  *y = v.y;
  *z = v.z;
  return nullptr;
}

// From here on, each result the core returns as a vector gets its own owning handle through
// wrap_new_vector, and this handle stays the first operand. For Subtract and Divide2 that order
// matters: this is the left side, h the right.
std::shared_ptr<TVecPtr> TVecPtr::Copy() { return wrap_new_vector(VectorCopy(core_of(this))); }
std::shared_ptr<TVecPtr> TVecPtr::Negate() { return wrap_new_vector(VectorNegate(core_of(this))); }
std::shared_ptr<TVecPtr> TVecPtr::Add(const std::shared_ptr<TVecPtr>& h) {
  return wrap_new_vector(VectorAdd(core_of(this), GetInstance(h)));
}
std::shared_ptr<TVecPtr> TVecPtr::Subtract(const std::shared_ptr<TVecPtr>& h) {
  return wrap_new_vector(VectorSubtract(core_of(this), GetInstance(h)));
}
std::shared_ptr<TVecPtr> TVecPtr::Multiply(float s) { return wrap_new_vector(VectorMultiply(core_of(this), s)); }
std::shared_ptr<TVecPtr> TVecPtr::Multiply2(const std::shared_ptr<TVecPtr>& h) {
  return wrap_new_vector(VectorMultiply2(core_of(this), GetInstance(h)));
}
std::shared_ptr<TVecPtr> TVecPtr::Divide(float s) { return wrap_new_vector(VectorDivide(core_of(this), s)); }
std::shared_ptr<TVecPtr> TVecPtr::Divide2(const std::shared_ptr<TVecPtr>& h) {
  return wrap_new_vector(VectorDivide2(core_of(this), GetInstance(h)));
}
float TVecPtr::Dot(const std::shared_ptr<TVecPtr>& h) { return VectorDot(core_of(this), GetInstance(h)); }
std::shared_ptr<TVecPtr> TVecPtr::Cross(const std::shared_ptr<TVecPtr>& h) {
  return wrap_new_vector(VectorCross(core_of(this), GetInstance(h)));
}
float TVecPtr::Length() { return VectorLength(core_of(this)); }
float TVecPtr::Distance(const std::shared_ptr<TVecPtr>& h) { return VectorDistance(core_of(this), GetInstance(h)); }
std::shared_ptr<TVecPtr> TVecPtr::Normalized() { return wrap_new_vector(VectorNormalized(core_of(this))); }
// Works on the handle's own core vector, so x, y and z stay bound to the same object, while
// Normalized wraps a separate result. The 0 is fixed and reports nothing about success.
int TVecPtr::Normalize() {
  VectorNormalize(core_of(this));
  return 0;
}
int TVecPtr::Clear() {
  VectorClear(core_of(this));
  return 0;
}
float TVecPtr::Yaw() { return VectorYaw_(*x, *y, *z); }
// The sign is flipped here and not in the static VectorPitch below, which returns TVector's result
// unchanged; the two are not interchangeable without checking the sign.
float TVecPtr::Pitch() { return -VectorPitch_(*x, *y, *z); }
float TVecPtr::VectorYaw(float vx, float vy, float vz) { return TVector::VectorYaw(vx, vy, vz); }
float TVecPtr::VectorPitch(float vx, float vy, float vz) { return TVector::VectorPitch(vx, vy, vz); }
float TVecPtr::Magnitude(float vx, float vy, float vz) { return magnitude(vx, vy, vz); }

TMatPtr::TMatPtr() { log_handle_new(" New TMatPtr"); }
TMatPtr::~TMatPtr() {
  log_handle_del(" Del TMatPtr");
  if (owns_instance_) delete instance;
}

std::shared_ptr<TMatPtr> TMatPtr::CreateObject(Matrix* instance) { return create_in(Registry::matptr_map, instance); }
void TMatPtr::FreeObject(Matrix* instance) { Registry::matptr_map.erase(instance); }
std::shared_ptr<TMatPtr> TMatPtr::GetObject(Matrix* instance) {
  return find_handle<TMatPtr>(Registry::matptr_map, instance);
}
Matrix* TMatPtr::GetInstance(const std::shared_ptr<TMatPtr>& h) { return core_of(h); }
// Gives the same result as CreateObject, as both end in create_in: the handle is entered at once
// and does not own the matrix.
std::shared_ptr<TMatPtr> TMatPtr::LookupOrCreate(Matrix* instance) {
  return lookup_or_create(Registry::matptr_map, instance);
}

std::shared_ptr<TMatPtr> TMatPtr::LookupOrDefer(Matrix* instance, PendingTicket& ticket) {
  if (!instance) return nullptr;
  // Looks among the entered handles and skips waiting ones, hence the caller's duty to know that
  // none of those is this matrix's. On a hit, as on a null instance, ticket is left untouched.
  if (const auto* entered = Registry::matptr_map.find_entered(instance)) return *entered;
  auto h = make_handle<TMatPtr>();
  h->instance = instance;
  // The new handle is queued instead of being entered in the map straight away, and the ticket
  // records its place. It is not marked as owner, so the matrix stays with whoever made it.
  ticket = Registry::matptr_map.defer(instance, h);
  h->InitFields();
  return h;
}

// One pointer serves the whole matrix: the cell at row r, column c is grid[r * 4 + c], so the
// translation starts at grid[12].
void TMatPtr::InitFields() { grid = MatrixFieldFloatPtr(instance, kMatrix_grid); }

std::shared_ptr<TMatPtr> TMatPtr::NewMatPtr() { return wrap_new_matrix(NewMatrix()); }
std::shared_ptr<TMatPtr> TMatPtr::Create() { return NewMatPtr(); }

std::shared_ptr<TMatPtr> TMatPtr::CopyMatrix(const TMatrix& m) {
  auto h = NewMatPtr();
  if (h) h->GetMatrix(m);
  return h;
}

std::shared_ptr<TMatPtr> TMatPtr::GetMatrix(const TMatrix& m) {
  // TBone::detach_own clears grid and instance on a matrix handle that a program may still hold.
  // The write is then dropped without a sign to the caller.
  if (!grid) return nullptr;
  // Turns the flat index into row and column: i = 6 reads m.grid[1][2], and i = 12 reads
  // m.grid[3][0], the first translation cell.
  for (int i = 0; i < 16; ++i) grid[i] = m.grid[i / 4][i % 4];
  return nullptr;
}

std::shared_ptr<TMatPtr> TMatPtr::Copy() { return wrap_new_matrix(MatrixCopy_(core_of(this))); }
int TMatPtr::Overwrite(const std::shared_ptr<TMatPtr>& m) {
  MatrixOverwrite_(core_of(this), GetInstance(m));
  return 0;
}
int TMatPtr::GetInverse(const std::shared_ptr<TMatPtr>& m) {
  MatrixGetInverse_(core_of(this), GetInstance(m));
  return 0;
}
int TMatPtr::GetInverse2(const std::shared_ptr<TMatPtr>& m) {
  MatrixGetInverse2_(core_of(this), GetInstance(m));
  return 0;
}
int TMatPtr::LoadIdentity() {
  MatrixLoadIdentity_(core_of(this));
  return 0;
}

// Fills the upper 3 x 3 part row by row from the arguments and resets the rest, so any translation
// is lost. Passing 1 to 9 gives the rows 1 2 3 0, 4 5 6 0, 7 8 9 0 and 0 0 0 1; the result is an
// identity only if the arguments spell one.
int TMatPtr::SetIdentity(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  if (!grid) return 0;
  const float cells[16] = {a, b, c, 0, d, e, f, 0, g, h, i, 0, 0, 0, 0, 1};
  for (int k = 0; k < 16; ++k) grid[k] = cells[k];
  return 0;
}

// Takes the length of each of the first three rows as the scale on that axis, leaving out the
// fourth column. A row of (0, 2, 0) gives 2, so a rotation does not disturb the answer, but a row
// of (-2, 0, 0) gives 2 as well: mirroring is lost. A handle with no grid gives null.
std::shared_ptr<TVecPtr> TMatPtr::GetMatrixScale() {
  if (!grid) return nullptr;
  auto v = TVecPtr::NewVecPtr();
  if (!v) return nullptr;
  *v->x = magnitude(grid[0], grid[1], grid[2]);
  *v->y = magnitude(grid[4], grid[5], grid[6]);
  *v->z = magnitude(grid[8], grid[9], grid[10]);
  return v;
}

int TMatPtr::Multiply(const std::shared_ptr<TMatPtr>& m) {
  MatrixMultiply_(core_of(this), GetInstance(m));
  return 0;
}
int TMatPtr::Multiply2(const std::shared_ptr<TMatPtr>& m) {
  MatrixMultiply2_(core_of(this), GetInstance(m));
  return 0;
}
int TMatPtr::Translate(float x, float y, float z) {
  MatrixTranslate_(core_of(this), x, y, z);
  return 0;
}
int TMatPtr::Scale(float x, float y, float z) {
  MatrixScale_(core_of(this), x, y, z);
  return 0;
}
int TMatPtr::Rotate(float pitch, float yaw, float roll) {
  MatrixRotate_(core_of(this), pitch, yaw, roll);
  return 0;
}
int TMatPtr::RotatePitch(float angle) {
  MatrixRotatePitch_(core_of(this), angle);
  return 0;
}
int TMatPtr::RotateYaw(float angle) {
  MatrixRotateYaw_(core_of(this), angle);
  return 0;
}
int TMatPtr::RotateRoll(float angle) {
  MatrixRotateRoll_(core_of(this), angle);
  return 0;
}
int TMatPtr::FromQuaternion(float x, float y, float z, float w) {
  MatrixFromQuaternion_(core_of(this), x, y, z, w);
  return 0;
}
// The references are passed on as addresses, so the core reads the point from the caller's
// variables and can write the result over them. Keep a copy if the original point is still needed.
int TMatPtr::TransformVec(float& x, float& y, float& z, int flag) {
  MatrixTransformVec_(core_of(this), &x, &y, &z, flag);
  return 0;
}
int TMatPtr::Transpose() {
  MatrixTranspose_(core_of(this));
  return 0;
}
int TMatPtr::SetTranslate(float x, float y, float z) {
  MatrixSetTranslate_(core_of(this), x, y, z);
  return 0;
}
float TMatPtr::GetPitch() { return MatrixGetPitch_(core_of(this)); }
float TMatPtr::GetYaw() { return MatrixGetYaw_(core_of(this)); }
float TMatPtr::GetRoll() { return MatrixGetRoll_(core_of(this)); }
int TMatPtr::FromToRotation(float fx, float fy, float fz, float tx, float ty, float tz) {
  MatrixFromToRotation_(core_of(this), fx, fy, fz, tx, ty, tz);
  return 0;
}
int TMatPtr::ToQuat(float& x, float& y, float& z, float& w) {
  MatrixToQuat_(core_of(this), &x, &y, &z, &w);
  return 0;
}
// Uses no matrix and no handle: the quaternion comes back through the four references, with w
// last, unlike the w-first order of TQuatPtr.
int TMatPtr::Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float& x, float& y, float& z,
                                      float& w) {
  Quaternion_FromAngleAxis_(angle, ax, ay, az, &x, &y, &z, &w);
  return 0;
}
int TMatPtr::Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2,
                                     float& x, float& y, float& z, float& w) {
  Quaternion_MultiplyQuat_(x1, y1, z1, w1, x2, y2, z2, w2, &x, &y, &z, &w);
  return 0;
}
int TMatPtr::InterpolateMatrix(const std::shared_ptr<TMatPtr>& a, const std::shared_ptr<TMatPtr>& b, float t) {
  InterpolateMatrix_(GetInstance(a), GetInstance(b), t);
  return 0;
}
float TMatPtr::Magnitude(float x, float y, float z) { return magnitude(x, y, z); }

TQuatPtr::TQuatPtr() { log_handle_new(" New TQuatPtr"); }
TQuatPtr::~TQuatPtr() {
  log_handle_del(" Del TQuatPtr");
  if (owns_instance_) delete instance;
}

std::shared_ptr<TQuatPtr> TQuatPtr::CreateObject(Quaternion* instance) {
  return create_in(Registry::quatptr_map, instance);
}
void TQuatPtr::FreeObject(Quaternion* instance) { Registry::quatptr_map.erase(instance); }
std::shared_ptr<TQuatPtr> TQuatPtr::GetObject(Quaternion* instance) {
  return find_handle<TQuatPtr>(Registry::quatptr_map, instance);
}
Quaternion* TQuatPtr::GetInstance(const std::shared_ptr<TQuatPtr>& h) { return core_of(h); }

// Binds by field id and not by position, so w standing first here does not depend on how the core
// lays out its quaternion.
void TQuatPtr::InitFields() {
  w = QuaternionFieldFloatPtr(instance, kQuaternion_w);
  x = QuaternionFieldFloatPtr(instance, kQuaternion_x);
  y = QuaternionFieldFloatPtr(instance, kQuaternion_y);
  z = QuaternionFieldFloatPtr(instance, kQuaternion_z);
}

std::shared_ptr<TQuatPtr> TQuatPtr::NewQuatPtr() { return wrap_new_quaternion(NewQuaternion()); }

std::shared_ptr<TQuatPtr> TQuatPtr::Create(float qw, float qx, float qy, float qz) {
  auto h = NewQuatPtr();
  if (h) {
    *h->w = qw;
    *h->x = qx;
    *h->y = qy;
    *h->z = qz;
  }
  return h;
}

std::shared_ptr<TQuatPtr> TQuatPtr::CopyQuaternion(const TQuaternion& q) { return Create(q.w, q.x, q.y, q.z); }

std::shared_ptr<TQuatPtr> TQuatPtr::GetQuaternion(const TQuaternion& q) {
  *w = q.w;
  *x = q.x;
  *y = q.y;
  *z = q.z;
  return nullptr;
}

// Writes into the core matrix behind m, so the caller supplies an existing matrix handle; none is
// created here.
int TQuatPtr::QuatToMat(float qw, float qx, float qy, float qz, const std::shared_ptr<TMatPtr>& m) {
  QuatToMat_(qw, qx, qy, qz, TMatPtr::GetInstance(m));
  return 0;
}
int TQuatPtr::QuatToEuler(float qw, float qx, float qy, float qz, float& pitch, float& yaw, float& roll) {
  QuatToEuler_(qw, qx, qy, qz, &pitch, &yaw, &roll);
  return 0;
}
// Callers give w first, but the core function takes it last, for both inputs and for the output.
// The identity (1, 0, 0, 0) is therefore passed on as (0, 0, 0, 1); keep the three groups
// reordered together, or components end up in the wrong places.
int TQuatPtr::Slerp(float w1, float x1, float y1, float z1, float w2, float x2, float y2, float z2, float& qw,
                    float& qx, float& qy, float& qz, float t) {
  Slerp_(x1, y1, z1, w1, x2, y2, z2, w2, &qx, &qy, &qz, &qw, t);
  return 0;
}
