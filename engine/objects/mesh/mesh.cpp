// TMesh: binding a core mesh, the mirrors of its surfaces, animation surfaces and bones, copies
// wrapped through the receiver's type, and the forwards of the mesh commands.
#include "engine/objects/mesh/mesh.h"

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/motion/bone.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/registry/field_places.h"
#include "engine/objects/registry/handle_log.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/mesh/surface.h"

namespace {

using Registry = HandleRegistry;

// The cast is checked: a handle whose core entity is not a mesh gives null, which CopyBonesList
// relies on to turn such entities away.
Mesh* mesh_of(const std::shared_ptr<TEntity>& h) { return dynamic_cast<Mesh*>(core_of(h)); }
// Testing against zero before narrowing matters: 256 cast straight to unsigned char would be 0,
// while here it gives 1.
unsigned char flag(int v) { return static_cast<unsigned char>(v != 0); }


}  // namespace

TMesh::TMesh() { log_handle_new(" New TMesh"); }
TMesh::~TMesh() { log_handle_del(" Del TMesh"); }

// This cast is unchecked, so it holds only while a TMesh handle is bound to a core object that
// really is a Mesh. Handles of the wider entity type go through mesh_of instead.
Mesh* TMesh::mesh() const { return static_cast<Mesh*>(core_of(this)); }

std::shared_ptr<TMesh> TMesh::CreateObject(Mesh* address) { return create_entity_handle<TMesh>(address); }
// CopyEntity, RepeatMesh, CopyMesh and CollapseChildren wrap their new core meshes through this
// method rather than calling CreateObject directly, so the choice of handle type for a copy sits
// in one place.
std::shared_ptr<TMesh> TMesh::wrap_like(Mesh* address) { return CreateObject(address); }

void TMesh::InitFields() {
  // The first handle over the mesh finds no waiting entry of its matrix, so the matrix's may wait.
  const bool first = first_over_entity;
  // The mirrors first: the entity part rebuilds the parent's child mirror, which may reach here.
  CopyList(surf_list);
  CopyList(anim_surf_list);
  CopyList(bones);
  TEntity::InitFields();
  bind_fields<kMeshIntFields, &MeshFieldIntPtr>(*this, mesh());
  bind_fields<kMeshFloatFields, &MeshFieldFloatPtr>(*this, mesh());
  Matrix* const matrix = MeshFieldMatrixPtr(mesh(), kMesh_mat_sp);
  // The ticket handed over here is the one detach_own later gives to erase_handle, so the two
  // calls must keep using the same member.
  mat_sp = first ? TMatPtr::LookupOrDefer(matrix, mat_sp_ticket) : TMatPtr::LookupOrCreate(matrix);
}

void TMesh::detach_own() {
  // The map entry is found through mat_sp->instance, so it has to be erased before mat_sp is
  // dropped below.
  if (mat_sp) erase_handle(Registry::matptr_map, mat_sp->instance, mat_sp.get(), mat_sp_ticket);
  mat_sp_ticket = {};
  mat_sp = nullptr;
  // Surface handles go with their core surfaces (whose notice follows), bone handles with the
  // bones' own notices; a surface that other meshes still hold keeps its handle.
  surf_list.clear();
  anim_surf_list.clear();
  bones.clear();
  // The cursors go back to zero together with the lists. A cursor left at its old value would make
  // a later AddList start past entries the emptied mirror no longer holds.
  surf_list_id = anim_surf_list_id = bones_id = 0;
  list_remove(Registry::plane_list, this);
}

std::shared_ptr<TSurface> TMesh::surface_handle(Surface* surf) { return TSurface::LookupOrCreate(surf); }

std::shared_ptr<TBone> TMesh::bone_handle(Bone* bone) { return TBone::CreateObject(bone); }

// Reads a core surface list from the start. The cursor counts the core entries already read, and
// the core's next call moves it on, so after a full pass over 3 surfaces it stands at 3. The
// append paths compare it with the core's size to tell whether the mirror is up to date.
void TMesh::rebuild(HandleList<TSurface>& list, int& cursor, int list_id) {
  list.clear();
  cursor = 0;
  const int n = MeshFieldListSize(static_cast<Mesh*>(instance), list_id);
  // An entry that yields no handle is left out of the mirror, yet the cursor still passes it. The
  // cursor can therefore be larger than list.size(), and the two must not be used for each other.
  for (int i = 0; i < n; ++i)
    if (auto h = surface_handle(MeshFieldListNextSurface(static_cast<Mesh*>(instance), list_id, &cursor))) list.push_back(h);
}

// The list is recognised by its address, so the argument must be this mesh's own member; a copy of
// it, or another mesh's list, is ignored.
void TMesh::CopyList(HandleList<TSurface>& list) {
  if (&list == &surf_list)
    rebuild(list, surf_list_id, kMesh_surf_list);
  else if (&list == &anim_surf_list)
    rebuild(list, anim_surf_list_id, kMesh_anim_surf_list);
}

// The same full reread for bones, with bones_id as the cursor. A list other than this mesh's own
// is left as it is.
void TMesh::CopyList(HandleList<TBone>& list) {
  if (&list != &bones) return;
  bones.clear();
  bones_id = 0;
  const int n = MeshFieldListSize(static_cast<Mesh*>(instance), kMesh_bones);
  for (int i = 0; i < n; ++i)
    if (auto h = bone_handle(MeshFieldListNextBone(static_cast<Mesh*>(instance), kMesh_bones, &bones_id)))
      bones.push_back(h);
}

// Takes just one entry, the one at the cursor, and moves the cursor past it. The only test made
// here is for an empty core list, so callers first make sure that an unread entry exists.
void TMesh::AddList(HandleList<TSurface>& list) {
  int* cursor = &list == &surf_list ? &surf_list_id : &list == &anim_surf_list ? &anim_surf_list_id : nullptr;
  if (!cursor) return;
  const int id = cursor == &surf_list_id ? kMesh_surf_list : kMesh_anim_surf_list;
  if (MeshFieldListSize(static_cast<Mesh*>(instance), id) == 0) return;
  if (auto h = surface_handle(MeshFieldListNextSurface(static_cast<Mesh*>(instance), id, cursor))) list.push_back(h);
}

// Catches up after the core has appended: with the cursor at 2 and 5 surfaces in the core, AddList
// runs three times. It only handles growth; if the core list has shrunk or been reordered without
// growing, the loop does not run and a CopyList is needed.
void TMesh::follow_appended(HandleList<TSurface>& list) {
  int* cursor = &list == &surf_list ? &surf_list_id : &list == &anim_surf_list ? &anim_surf_list_id : nullptr;
  if (!cursor) return;
  const int id = cursor == &surf_list_id ? kMesh_surf_list : kMesh_anim_surf_list;
  while (*cursor < MeshFieldListSize(mesh(), id)) AddList(list);
}

void TMesh::AddList(HandleList<TBone>& list) {
  if (&list != &bones || MeshFieldListSize(static_cast<Mesh*>(instance), kMesh_bones) == 0) return;
  if (auto h = bone_handle(MeshFieldListNextBone(static_cast<Mesh*>(instance), kMesh_bones, &bones_id)))
    bones.push_back(h);
}

// The surface goes into the core list first and the mirror follows. The result is 0 whether or not
// the surface was taken, so a caller cannot learn the outcome from it.
int TMesh::MeshListAdd(HandleList<TSurface>& list, const std::shared_ptr<TSurface>& surf) {
  if (!exists || !alive(surf) || (&list != &surf_list && &list != &anim_surf_list)) return 0;
  const int id = &list == &surf_list ? kMesh_surf_list : kMesh_anim_surf_list;
  // The size is noted before the call because growth is the only sign used here that the core
  // accepted the surface.
  const int before = MeshFieldListSize(mesh(), id);
  MeshFieldListAddSurface(mesh(), id, core_of(surf));
  if (MeshFieldListSize(mesh(), id) == before) return 0;  // held by a mesh already: not taken
  // The cursor may lag after changes the mirror did not see; a lagging one is rebuilt instead.
  if ((id == kMesh_surf_list ? surf_list_id : anim_surf_list_id) == MeshFieldListSize(mesh(), id) - 1)
    AddList(list);
  else
    CopyList(list);
  return 0;
}

int TMesh::MeshListAdd(HandleList<TBone>& list, const std::shared_ptr<TBone>& bone) {
  if (!alive(bone) || &list != &bones) return 0;
  MeshFieldListAddBone(mesh(), kMesh_bones, static_cast<Bone*>(core_of(bone)));
  // With bones_id at 2 and 3 bones now in the core, 2 == 3 - 1 and one append is enough. With any
  // other difference the whole mirror is read again.
  if (bones_id == MeshFieldListSize(mesh(), kMesh_bones) - 1)
    AddList(bones);
  else
    CopyList(bones);
  return 0;
}

// The core takes out every entry of the surface, so the mirror is rebuilt rather than counted down.
int TMesh::MeshListRemove(HandleList<TSurface>& list, const std::shared_ptr<TSurface>& surf) {
  if (!exists || !alive(surf) || (&list != &surf_list && &list != &anim_surf_list)) return 0;
  MeshFieldListRemoveSurface(mesh(), &list == &surf_list ? kMesh_surf_list : kMesh_anim_surf_list, core_of(surf));
  CopyList(list);
  return 0;
}

int TMesh::MeshListRemove(HandleList<TBone>& list, const std::shared_ptr<TBone>& bone) {
  if (!alive(bone) || &list != &bones) return 0;
  // As with surfaces, the mirror is read afresh after a removal, which also brings bones_id back
  // in line with the shorter core list.
  MeshFieldListRemoveBone(mesh(), kMesh_bones, static_cast<Bone*>(core_of(bone)));
  CopyList(bones);
  return 0;
}

// Only id 4 is acted on, and it stands for the bone vector; other ids return 0 and change nothing.
// The mirror is rebuilt because a resize can add or drop several entries at once.
int TMesh::MeshArrayResize(int id, int n) {
  if (id != 4) return 0;
  MeshFieldBoneArrayResize(mesh(), kMesh_bones, n);
  CopyList(bones);
  return 0;
}

int TMesh::MeshArraySet(int id, int index, const std::shared_ptr<TBone>& bone) {
  if (id != 4 || !alive(bone)) return 0;
  MeshFieldBoneArraySet(mesh(), kMesh_bones, index, static_cast<Bone*>(core_of(bone)));
  // The mirror follows the vector: the new entry's handle is in place of the old one's.
  CopyList(bones);
  return 0;
}

std::shared_ptr<TMesh> TMesh::NewMesh() { return CreateObject(NewMesh_()); }
std::shared_ptr<TMesh> TMesh::Create() { return NewMesh(); }
std::shared_ptr<TMesh> TMesh::CreateMesh(const std::shared_ptr<TEntity>& p) { return CreateObject(CreateMesh_(core_of(p))); }
std::shared_ptr<TMesh> TMesh::CreateCube(const std::shared_ptr<TEntity>& p) { return CreateObject(CreateCube_(core_of(p))); }
std::shared_ptr<TMesh> TMesh::CreateQuad(const std::shared_ptr<TEntity>& p) { return CreateObject(CreateQuad_(core_of(p))); }
std::shared_ptr<TMesh> TMesh::CreateSphere(int segments, const std::shared_ptr<TEntity>& p) {
  return CreateObject(CreateSphere_(segments, core_of(p)));
}
// The solid argument is reduced to 0 or 1 by flag before it reaches the core; CreateCone does the
// same.
std::shared_ptr<TMesh> TMesh::CreateCylinder(int segments, int solid, const std::shared_ptr<TEntity>& p) {
  return CreateObject(CreateCylinder_(segments, flag(solid), core_of(p)));
}
std::shared_ptr<TMesh> TMesh::CreateCone(int segments, int solid, const std::shared_ptr<TEntity>& p) {
  return CreateObject(CreateCone_(segments, flag(solid), core_of(p)));
}
std::shared_ptr<TMesh> TMesh::MeshCSG(const std::shared_ptr<TMesh>& a, const std::shared_ptr<TMesh>& b, int method) {
  // Operands go through mesh_of, so each is checked to be a core mesh before the core sees it.
  return CreateObject(MeshCSG_(mesh_of(a), mesh_of(b), method));
}

// Called after the core has made the copy, since it picks up what that copy appended to the core's
// registries. CopyEntity, RepeatMesh and CopyMesh all end with it.
void TMesh::follow_copy() {
  // A copy of a pickable mesh joins the pickable registry, and so may its descendants' copies.
  TPick::FollowAppends_();
  // Copied descendants without handles (a camera or light below a copied mesh) joined their
  // registries too.
  follow_core_appends();
}

std::shared_ptr<TEntity> TMesh::CopyEntity(const std::shared_ptr<TEntity>& parent_ent) {
  // A handle that no longer has a core entity gives null here, before the core's copy is called.
  if (!core_of(this)) return nullptr;
  auto copy = wrap_like(dynamic_cast<Mesh*>(CopyEntity_(core_of(this), core_of(parent_ent))));
  // This step belongs to CopyEntity alone: RepeatMesh and CopyMesh wrap just the one mesh they get
  // back.
  wrap_copied_descendants(copy);
  follow_copy();
  return copy;
}

std::shared_ptr<TMesh> TMesh::RepeatMesh(const std::shared_ptr<TEntity>& parent_ent) {
  auto copy = wrap_like(RepeatMesh_(mesh(), core_of(parent_ent)));
  follow_copy();
  return copy;
}

std::shared_ptr<TMesh> TMesh::CopyMesh(const std::shared_ptr<TEntity>& parent_ent) {
  auto copy = wrap_like(CopyMesh_(mesh(), core_of(parent_ent)));
  follow_copy();
  return copy;
}

// A mesh's core Update does nothing, so there is nothing to forward.
int TMesh::Update() { return 0; }

int TMesh::LightMesh(float red, float green, float blue, float range, float x, float y, float z) {
  LightMesh_(mesh(), red, green, blue, range, x, y, z);
  return 0;
}

std::shared_ptr<TBone> TMesh::CreateBone(const std::shared_ptr<TEntity>& parent_ent) {
  Bone* bone = CreateBone_(mesh(), core_of(parent_ent));
  // The new bone is the core list's last: the mirror takes it at its end, unless it has missed others.
  const int n = MeshFieldListSize(mesh(), kMesh_bones);
  // A scratch cursor set on the last entry lets the core's next call read that entry without
  // moving bones_id. With 4 bones, last is 3 and the fourth is read.
  int last = n - 1;
  // Three things must hold for a plain append: a bone was made, the mirror had read all those
  // before it, and the core's last entry is this very bone. If one fails, the full reread below is
  // used.
  if (bone && bones_id == n - 1 && MeshFieldListNextBone(mesh(), kMesh_bones, &last) == bone) {
    if (auto h = bone_handle(bone)) bones.push_back(h);
    // Set even when no handle was made, because the cursor counts core entries read and not
    // handles held.
    bones_id = n;
  } else {
    CopyList(bones);
  }
  // Runs for the first bone only: the mesh is marked as animated and the mirror of its animation
  // surfaces is read again. Later bones find is_anim already set and skip it.
  if (is_anim == 0) {
    is_anim = 1;
    CopyList(anim_surf_list);
  }
  return find_handle<TBone>(Registry::ent_map, static_cast<Entity*>(bone));
}

int TMesh::MeshesIntersect(const std::shared_ptr<TMesh>& other) { return MeshesIntersect_(mesh(), mesh_of(other)); }

int TMesh::SkinMesh(int surf_no, int vid, int bone1, float weight1, int bone2, float weight2, int bone3, float weight3,
                    int bone4, float weight4) {
  SkinMesh_(mesh(), surf_no, vid, bone1, weight1, bone2, weight2, bone3, weight3, bone4, weight4);
  return 0;
}

// The receiver is the source and dest is the mesh that is added to, so only the surface mirror of
// dest is read again. A dead or null dest makes this a no-op.
int TMesh::AddMesh(const std::shared_ptr<TMesh>& dest) {
  if (!alive(dest)) return 0;
  AddMesh_(mesh(), dest->mesh());
  dest->CopyList(dest->surf_list);
  return 0;
}

int TMesh::FlipMesh() {
  FlipMesh_(mesh());
  return 0;
}

int TMesh::PaintMesh(const std::shared_ptr<TBrush>& b) {
  PaintMesh_(mesh(), TBrush::GetInstance(b));
  // Painting happens in the core, so the brush handles held by mirrored surfaces have their fields
  // set up again afterwards. Surfaces without a brush handle are passed over.
  for (const auto& s : surf_list)
    if (s && s->brush) s->brush->InitFields();
  return 0;
}

int TMesh::FitMesh(float x, float y, float z, float width, float height, float depth, int uniform) {
  FitMesh_(mesh(), x, y, z, width, height, depth, flag(uniform));
  return 0;
}
int TMesh::ScaleMesh(float x, float y, float z) {
  ScaleMesh_(mesh(), x, y, z);
  return 0;
}
int TMesh::RotateMesh(float pitch, float yaw, float roll) {
  // Pitch changes sign on its way to the core while yaw and roll do not: a pitch of 30 is passed
  // on as -30. Code that calls RotateMesh_ directly has to allow for this.
  RotateMesh_(mesh(), -pitch, yaw, roll);
  return 0;
}
int TMesh::PositionMesh(float x, float y, float z) {
  PositionMesh_(mesh(), x, y, z);
  return 0;
}
int TMesh::UpdateNormals() {
  UpdateNormals_(mesh());
  return 0;
}

std::shared_ptr<TSurface> TMesh::CreateSurface(const std::shared_ptr<TBrush>& b) {
  auto surf = TSurface::CreateObject(CreateSurface_(mesh(), TBrush::GetInstance(b)));
  // The mirror takes the new surface at its end when it had seen every surface before it.
  const int n = surf ? MeshFieldListSize(mesh(), kMesh_surf_list) : 0;
  int last = n - 1;
  // With 3 surfaces after the call, the cursor must be 2 and the core's third entry must be the
  // new surface; only then is the mirror extended in place.
  if (n > 0 && surf_list_id == n - 1 && MeshFieldListNextSurface(mesh(), kMesh_surf_list, &last) == surf->instance) {
    surf_list.push_back(surf);
    surf_list_id = n;
  } else {
    CopyList(surf_list);
  }
  return surf;
}

float TMesh::MeshWidth() { return MeshWidth_(mesh()); }
float TMesh::MeshHeight() { return MeshHeight_(mesh()); }
float TMesh::MeshDepth() { return MeshDepth_(mesh()); }
int TMesh::CountSurfaces() { return CountSurfaces_(mesh()); }
std::shared_ptr<TSurface> TMesh::GetSurface(int index) { return TSurface::GetObject(GetSurface_(mesh(), index)); }

// Searches the mirror and not the core list, so only surfaces with a handle can be found. The
// first match in list order wins, and null means none matched.
std::shared_ptr<TSurface> TMesh::FindSurface(const std::shared_ptr<TBrush>& b) {
  for (const auto& s : surf_list)
    if (s && CompareBrushes_(TBrush::GetInstance(s->brush), TBrush::GetInstance(b)) == 1) return s;
  return nullptr;
}

// Summed over the core's numbered surfaces, so that a surface without a handle still counts.
int TMesh::CountVertices() {
  int total = 0;
  // Core surfaces are numbered from 1, so the loop includes n: a mesh with 2 surfaces reads
  // numbers 1 and 2.
  for (int i = 1, n = CountSurfaces(); i <= n; ++i) total += CountVertices_(GetSurface_(mesh(), i));
  return total;
}

int TMesh::CountTriangles() {
  int total = 0;
  for (int i = 1, n = CountSurfaces(); i <= n; ++i) total += CountTriangles_(GetSurface_(mesh(), i));
  return total;
}

// The work is done on ent and its own bone vector; the receiver takes no part. An entity that is
// not a mesh is left alone.
int TMesh::CopyBonesList(const std::shared_ptr<TEntity>& ent) {
  Mesh* m = mesh_of(ent);
  if (!m) return 0;
  CopyBonesList_(m, MeshFieldBoneVectorPtr(m, kMesh_bones));
  return 0;
}

std::shared_ptr<TMesh> TMesh::CollapseChildren(const std::shared_ptr<TEntity>& root, const std::shared_ptr<TMesh>& target) {
  Mesh* result = CollapseChildren_(core_of(this), core_of(root), mesh_of(target));
  // The resulting core mesh may already have a handle. That handle is kept and its surfaces are
  // read again, so that one core mesh does not get a second wrapper; only a result without one is
  // wrapped anew.
  if (auto h = find_handle<TMesh>(Registry::ent_map, static_cast<Entity*>(result))) {
    h->CopyList(h->surf_list);
    return h;
  }
  return wrap_like(result);
}

int TMesh::TransformMesh(const std::shared_ptr<TMatPtr>& matrix) {
  // A null matrix leaves the mesh as it is, and the caller still gets 0.
  if (!matrix) return 0;
  TransformMesh_(mesh(), matrix->grid);
  return 0;
}

// The return value is a fixed 0 and carries nothing of the bounds.
int TMesh::GetBounds() {
  GetBounds_(mesh());
  return 0;
}
// Unlike the colour setters that follow, this hands the core's answer back to the caller.
int TMesh::Alpha() { return Alpha_(mesh()); }
int TMesh::MeshColor(float red, float green, float blue, float alpha) {
  MeshColor_(mesh(), red, green, blue, alpha);
  return 0;
}
// Only the red value is passed on here; the green, blue and alpha setters below likewise pass one
// channel each, while MeshColor sends all four in one call.
int TMesh::MeshRed(float red) {
  MeshRed_(mesh(), red);
  return 0;
}
int TMesh::MeshGreen(float green) {
  MeshGreen_(mesh(), green);
  return 0;
}
int TMesh::MeshBlue(float blue) {
  MeshBlue_(mesh(), blue);
  return 0;
}
int TMesh::MeshAlpha(float alpha) {
  MeshAlpha_(mesh(), alpha);
  return 0;
}
int TMesh::TreeCheck() {
  TreeCheck_(mesh());
  return 0;
}
int TMesh::Render() {
  MeshRender_(mesh());
  return 0;
}
int TMesh::UpdateShadow() {
  UpdateShadow_(mesh());
  return 0;
}
