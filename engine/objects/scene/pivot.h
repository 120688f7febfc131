// TPivot and TBone, the entity handles over the core's pivots and bones; TAnimationKeys, the
// handle over a bone's key record; TAnimation, the forwards of the core's mesh animation steps.
#pragma once

#include <memory>

#include "engine/core/flat/accessors.h"
#include "engine/objects/registry/field_places.h"
#include "engine/objects/scene/entity.h"

class AnimationKeys;
class Bone;
class Pivot;
class TMesh;

class TPivot : public TEntity {
 public:
  TPivot();
  ~TPivot() override;

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent_ent = nullptr) override;
  int Update() override { return 0; }
  int DebugFields(int debug_subobjects, int debug_base_types) override;
  static std::shared_ptr<TPivot> CreateObject(Pivot* instance);
  static std::shared_ptr<TPivot> CreatePivot(const std::shared_ptr<TEntity>& parent_ent = nullptr);
};

class TAnimationKeys {
 public:
  int* frames = nullptr;  // the frame count
  AnimationKeys* instance = nullptr;

  // The per-frame arrays move when they grow, so they are read through the core on every use; taking
  // one gives this record arrays of its own, apart from those of the copies it shared them with.
  int* flags() const;
  float* px() const;
  float* py() const;
  float* pz() const;
  float* sx() const;
  float* sy() const;
  float* sz() const;
  float* qw() const;
  float* qx() const;
  float* qy() const;
  float* qz() const;

  TAnimationKeys();
  TAnimationKeys(const TAnimationKeys&) = delete;
  TAnimationKeys& operator=(const TAnimationKeys&) = delete;
  ~TAnimationKeys();

  static std::shared_ptr<TAnimationKeys> CreateObject(AnimationKeys* instance);
  static void FreeObject(AnimationKeys* instance);
  static std::shared_ptr<TAnimationKeys> GetObject(AnimationKeys* instance);
  static AnimationKeys* GetInstance(const std::shared_ptr<TAnimationKeys>& h);
  void InitFields();
  int DebugFields(int debug_subobjects, int debug_base_types);
  static std::shared_ptr<TAnimationKeys> NewAnimationKeys(const std::shared_ptr<TEntity>& bone = nullptr);
  static std::shared_ptr<TAnimationKeys> Create(const std::shared_ptr<TEntity>& bone = nullptr);
  int* AnimationKeysIntArrayResize(int id, int n);
  float* AnimationKeysFloatArrayResize(int id, int n);
  std::shared_ptr<TAnimationKeys> Copy();

 private:
  // Set for a record nothing in the core holds (a copy, or keys a bone was given new ones in
  // place of): the handle deletes it when it goes.
  bool owns_instance_ = false;
};

class TBone : public TEntity {
 public:
  float *n_px = nullptr, *n_py = nullptr, *n_pz = nullptr;
  float *n_sx = nullptr, *n_sy = nullptr, *n_sz = nullptr;
  float *n_rx = nullptr, *n_ry = nullptr, *n_rz = nullptr;
  float *n_qx = nullptr, *n_qy = nullptr, *n_qz = nullptr, *n_qw = nullptr;
  std::shared_ptr<TAnimationKeys> keys;
  MatrixMember mat2, inv_mat, tform_mat;  // made when first read
  float *kx = nullptr, *ky = nullptr, *kz = nullptr;
  float *kqx = nullptr, *kqy = nullptr, *kqz = nullptr, *kqw = nullptr;

  TBone();
  ~TBone() override;

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent_ent = nullptr) override;
  int Update() override { return 0; }
  void InitFields() override;
  int DebugFields(int debug_subobjects, int debug_base_types) override;
  // Handle side only: core bones go with their mesh.
  void FreeEntity() override;
  static std::shared_ptr<TBone> CreateObject(Bone* instance);
  static std::shared_ptr<TBone> NewBone();
  static std::shared_ptr<TBone> Create();
  static std::shared_ptr<TBone> CreateBone(const std::shared_ptr<TEntity>& mesh,
                                           const std::shared_ptr<TEntity>& parent_ent = nullptr);

 protected:
  void detach_own() override;
};

class TAnimation {
 public:
  static int AnimateMesh3(const std::shared_ptr<TEntity>& mesh);
  static int AnimateMesh(const std::shared_ptr<TEntity>& mesh, float frame, int first, int last);
  static int AnimateMesh2(const std::shared_ptr<TEntity>& mesh, float frame, int first, int last);
  static int VertexDeform(const std::shared_ptr<TEntity>& mesh);
};

// The plain members a bone handle binds, in the order its dump prints them (each quaternion w last).
constexpr FieldBinding<TBone, float> kBoneFloatFields[] = {
    FIELD_BINDING(Bone, n_px), FIELD_BINDING(Bone, n_py), FIELD_BINDING(Bone, n_pz), FIELD_BINDING(Bone, n_sx),
    FIELD_BINDING(Bone, n_sy), FIELD_BINDING(Bone, n_sz), FIELD_BINDING(Bone, n_rx), FIELD_BINDING(Bone, n_ry),
    FIELD_BINDING(Bone, n_rz), FIELD_BINDING(Bone, n_qx), FIELD_BINDING(Bone, n_qy), FIELD_BINDING(Bone, n_qz),
    FIELD_BINDING(Bone, n_qw), FIELD_BINDING(Bone, kx),   FIELD_BINDING(Bone, ky),   FIELD_BINDING(Bone, kz),
    FIELD_BINDING(Bone, kqx),  FIELD_BINDING(Bone, kqy),  FIELD_BINDING(Bone, kqz),  FIELD_BINDING(Bone, kqw)};
