// Bone: an entity of a skeletal mesh's tree with its rest pose, its animation keys and the
// matrices that skin the mesh's vertices.
#pragma once

#include "engine/core/scene/entity.h"
#include "engine/core/scene/maths.h"

class Mesh;

class Bone : public Entity {
 public:
  // Members in accessor order.
  float n_px = 0, n_py = 0, n_pz = 0;
  float n_sx = 0, n_sy = 0, n_sz = 0;
  float n_rx = 0, n_ry = 0, n_rz = 0;
  float n_qw = 0, n_qx = 0, n_qy = 0, n_qz = 0;
  AnimationKeys* keys = nullptr;  // owned; null until a reader or the mesh gives one
  Matrix mat2;                    // pose: local pose x parent bone's mat2
  Matrix inv_mat;                 // inverse of the bind pose
  Matrix tform_mat;               // skinning: inv_mat x mat2
  float kx = 0, ky = 0, kz = 0;
  float kqw = 0, kqx = 0, kqy = 0, kqz = 0;
  // The meshes that may list this bone, each once (see Mesh::bone_links).
  std::vector<Mesh*> listed_by;

  // A bone with the entity defaults, no parent and in no registry; the caller links it.
  static Bone* NewBone();

  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;

 protected:
  Bone() = default;
};
