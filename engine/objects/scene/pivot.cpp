// TPivot, TBone, TAnimationKeys and TAnimation.
#include "engine/objects/scene/pivot.h"

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/motion/bone.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/registry/handle_log.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/collision/pick.h"

namespace {

using Registry = HandleRegistry;


Mesh* mesh_of(const std::shared_ptr<TEntity>& h) { return dynamic_cast<Mesh*>(core_of(h)); }

}  // namespace

TPivot::TPivot() { log_handle_new(" New TPivot"); }
TPivot::~TPivot() { log_handle_del(" Del TPivot"); }

std::shared_ptr<TPivot> TPivot::CreateObject(Pivot* instance) { return create_entity_handle<TPivot>(instance); }

std::shared_ptr<TPivot> TPivot::CreatePivot(const std::shared_ptr<TEntity>& parent_ent) {
  return CreateObject(CreatePivot_(core_of(parent_ent)));
}

std::shared_ptr<TEntity> TPivot::CopyEntity(const std::shared_ptr<TEntity>& parent_ent) {
  if (!core_of(this)) return nullptr;
  auto copy = CreateObject(static_cast<Pivot*>(CopyEntity_(core_of(this), core_of(parent_ent))));
  wrap_copied_descendants(copy);
  TPick::FollowAppends_();  // the copy and its descendants' copies may have joined the pickables
  return copy;
}

TAnimationKeys::TAnimationKeys() { log_handle_new(" New TAnimationKeys"); }
TAnimationKeys::~TAnimationKeys() {
  log_handle_del(" Del TAnimationKeys");
  if (owns_instance_) delete instance;
}

int* TAnimationKeys::flags() const { return AnimationKeysFieldIntPtr(core_of(this), kAnimationKeys_flags); }
float* TAnimationKeys::px() const { return AnimationKeysFieldFloatPtr(core_of(this), kAnimationKeys_px); }
float* TAnimationKeys::py() const { return AnimationKeysFieldFloatPtr(core_of(this), kAnimationKeys_py); }
float* TAnimationKeys::pz() const { return AnimationKeysFieldFloatPtr(core_of(this), kAnimationKeys_pz); }
float* TAnimationKeys::sx() const { return AnimationKeysFieldFloatPtr(core_of(this), kAnimationKeys_sx); }
float* TAnimationKeys::sy() const { return AnimationKeysFieldFloatPtr(core_of(this), kAnimationKeys_sy); }
float* TAnimationKeys::sz() const { return AnimationKeysFieldFloatPtr(core_of(this), kAnimationKeys_sz); }
float* TAnimationKeys::qw() const { return AnimationKeysFieldFloatPtr(core_of(this), kAnimationKeys_qw); }
float* TAnimationKeys::qx() const { return AnimationKeysFieldFloatPtr(core_of(this), kAnimationKeys_qx); }
float* TAnimationKeys::qy() const { return AnimationKeysFieldFloatPtr(core_of(this), kAnimationKeys_qy); }
float* TAnimationKeys::qz() const { return AnimationKeysFieldFloatPtr(core_of(this), kAnimationKeys_qz); }

std::shared_ptr<TAnimationKeys> TAnimationKeys::CreateObject(AnimationKeys* address) {
  if (!address) return nullptr;
  if (auto h = GetObject(address)) return h;
  auto h = std::make_shared<TAnimationKeys>();
  Registry::animkeys_map[address] = h;
  h->instance = address;
  h->InitFields();
  return h;
}

void TAnimationKeys::FreeObject(AnimationKeys* address) { Registry::animkeys_map.erase(address); }
std::shared_ptr<TAnimationKeys> TAnimationKeys::GetObject(AnimationKeys* address) {
  return find_handle<TAnimationKeys>(Registry::animkeys_map, address);
}
AnimationKeys* TAnimationKeys::GetInstance(const std::shared_ptr<TAnimationKeys>& h) { return core_of(h); }
void TAnimationKeys::InitFields() { frames = AnimationKeysFieldIntPtr(instance, kAnimationKeys_frames); }

std::shared_ptr<TAnimationKeys> TAnimationKeys::NewAnimationKeys(const std::shared_ptr<TEntity>& bone) {
  auto* core_bone = dynamic_cast<Bone*>(core_of(bone));
  if (bone && !core_bone) return nullptr;
  // The record a bone held before is the bone's no more and the core keeps it nowhere else: it
  // leaves the map and goes with its last handle, or at once when it has none.
  if (AnimationKeys* old = core_bone ? BoneFieldAnimationKeysPtr(core_bone, kBone_keys) : nullptr) {
    if (auto h = GetObject(old)) {
      h->owns_instance_ = true;
      FreeObject(old);
    } else {
      delete old;
    }
  }
  auto h = CreateObject(::NewAnimationKeys(core_bone));
  if (h && !core_bone) h->owns_instance_ = true;
  if (auto b = std::dynamic_pointer_cast<TBone>(bone))
    b->keys = GetObject(BoneFieldAnimationKeysPtr(core_bone, kBone_keys));
  return h;
}

std::shared_ptr<TAnimationKeys> TAnimationKeys::Create(const std::shared_ptr<TEntity>& bone) {
  return NewAnimationKeys(bone);
}

int* TAnimationKeys::AnimationKeysIntArrayResize(int id, int n) {
  return id == kAnimationKeys_flags ? AnimationKeysFieldIntArrayResize(core_of(this), kAnimationKeys_flags, n)
                                    : nullptr;
}

float* TAnimationKeys::AnimationKeysFloatArrayResize(int id, int n) {
  return id >= kAnimationKeys_px && id <= kAnimationKeys_qz ? AnimationKeysFieldFloatArrayResize(core_of(this), id, n)
                                                            : nullptr;
}

std::shared_ptr<TAnimationKeys> TAnimationKeys::Copy() {
  auto h = CreateObject(CopyAnimationKeys_(core_of(this)));
  if (h) h->owns_instance_ = true;
  return h;
}

TBone::TBone() { log_handle_new(" New TBone"); }
TBone::~TBone() { log_handle_del(" Del TBone"); }

std::shared_ptr<TBone> TBone::CreateObject(Bone* instance) { return create_entity_handle<TBone>(instance); }
std::shared_ptr<TBone> TBone::NewBone() { return CreateObject(NewBone_()); }
std::shared_ptr<TBone> TBone::Create() { return NewBone(); }

void TBone::InitFields() {
  TEntity::InitFields();
  auto* bone = static_cast<Bone*>(instance);
  bind_each(*this, bone, kBoneFloatFields, &BoneFieldFloatPtr);
  keys = TAnimationKeys::CreateObject(BoneFieldAnimationKeysPtr(bone, kBone_keys));
  mat2.bind(BoneFieldMatrixPtr(bone, kBone_mat2));
  inv_mat.bind(BoneFieldMatrixPtr(bone, kBone_inv_mat));
  tform_mat.bind(BoneFieldMatrixPtr(bone, kBone_tform_mat));
}

void TBone::detach_own() {
  if (keys) erase_handle(Registry::animkeys_map, keys->instance, keys.get());
  // A kept matrix handle reaches nothing once the bone's handle side is gone, as an entity's do.
  for (MatrixMember* member : {&mat2, &inv_mat, &tform_mat})
    if (std::shared_ptr<TMatPtr> m = member->unbind()) {
      erase_handle(Registry::matptr_map, m->instance, m.get());
      m->instance = nullptr;
      m->grid = nullptr;
    }
  keys = nullptr;
}

// The bone's own handle side only: the core bone lives on with its mesh, and the handles of
// whatever hangs below it stay theirs.
void TBone::FreeEntity() {
  if (!exists) return;
  // A bare bone (NewBone) is in no registry, and no mesh or clear frees it: its free is the
  // program's, core bone and all, as a bare mesh's is.
  if (!Entity::entity_list.holds(core_of(this))) {
    TEntity::FreeEntity();
    return;
  }
  auto keep = shared_from_this();
  std::shared_ptr<TEntity> owner = parent ? parent : root_handle();
  const bool in_step = owner && owner->instance &&
                       owner->child_list_id == EntityFieldListSize(owner->instance, kEntity_child_list);
  detach_entity_handle(*this);
  // The core bone stays a child without a handle: its owner's mirror says so, and the owner waits in
  // the queue of incomplete mirrors. A mirror that had consumed its whole list is right once the
  // handle is out of it; one that had not reads the list again.
  // A parent whose own handle was freed before keeps no mirror, and must not wait in the queue.
  if (!owner || owner.get() == this || (!owner->exists && owner != root_handle())) return;
  if (!in_step)
    owner->CopyList(owner->child_list);
  else if (!list_contains(Registry::child_list_queue, owner.get()))
    Registry::child_list_queue.push_back(owner);
}

std::shared_ptr<TEntity> TBone::CopyEntity(const std::shared_ptr<TEntity>& parent_ent) {
  auto copy = CreateObject(static_cast<Bone*>(CopyEntity_(core_of(this), core_of(parent_ent))));
  wrap_copied_descendants(copy);
  return copy;
}

std::shared_ptr<TBone> TBone::CreateBone(const std::shared_ptr<TEntity>& mesh,
                                         const std::shared_ptr<TEntity>& parent_ent) {
  Mesh* core_mesh = mesh_of(mesh);
  if (!core_mesh) return nullptr;
  // A mesh handle's bones and animation-surface mirrors follow the new bone.
  if (auto m = std::dynamic_pointer_cast<TMesh>(mesh)) return m->CreateBone(parent_ent);
  Bone* bone = CreateBone_(core_mesh, core_of(parent_ent));
  if (mesh->is_anim == 0) mesh->is_anim = 1;
  return CreateObject(bone);
}

int TAnimation::AnimateMesh3(const std::shared_ptr<TEntity>& mesh) {
  AnimateMesh3_(mesh_of(mesh));
  return 0;
}
int TAnimation::AnimateMesh(const std::shared_ptr<TEntity>& mesh, float frame, int first, int last) {
  AnimateMesh_(mesh_of(mesh), frame, first, last);
  return 0;
}
int TAnimation::AnimateMesh2(const std::shared_ptr<TEntity>& mesh, float frame, int first, int last) {
  AnimateMesh2_(mesh_of(mesh), frame, first, last);
  return 0;
}
int TAnimation::VertexDeform(const std::shared_ptr<TEntity>& mesh) {
  VertexDeform_(mesh_of(mesh));
  return 0;
}
