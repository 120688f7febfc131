// Bone creation, copying and freeing; a freed bone leaves no mesh naming it.
#include "engine/core/motion/bone.h"

#include <algorithm>

#include "engine/core/mesh/mesh.h"

namespace {

// Nulls every entry naming bone in mesh's bone vector; true when there was one. The entry is
// nulled, not erased, so that the vertices' 1-based bone numbers keep naming the same bones.
bool forget_bone(Mesh* mesh, const Bone* bone) {
  bool named = false;
  for (Bone*& b : mesh->bones)
    if (b == bone) {
      b = nullptr;
      named = true;
    }
  return named;
}

// The meshes linked to the bone, those whose vector was handed out to be written directly, and
// the meshes above it (a vector filled by hand most often names the bones below its mesh).
void forget_bone_everywhere(Bone* bone) {
  for (Entity* e = bone->parent; e; e = e->parent)
    if (auto* mesh = dynamic_cast<Mesh*>(e)) forget_bone(mesh, bone);
  for (Mesh* mesh : bone->listed_by) {
    forget_bone(mesh, bone);
    mesh->bone_links.erase(std::find(mesh->bone_links.begin(), mesh->bone_links.end(), bone));
  }
  bone->listed_by.clear();
  for (Mesh* mesh : Mesh::handed_out_bones) forget_bone(mesh, bone);
}

}  // namespace

Bone* Bone::NewBone() { return new Bone; }

Entity* Bone::CopyEntity(Entity* parent_ent) {
  Bone* copy = NewBone();
  for (Entity* child : child_list) child->CopyEntity(copy);
  copy->AddParent(parent_ent);
  entity_list.push_back(copy);

  // The rotation goes with the copy too: its world matrix is rebuilt from its locals below, and a
  // copy left at the identity would lose its turn at its first move.
  CopyPlacement(copy);

  copy->n_px = n_px;
  copy->n_py = n_py;
  copy->n_pz = n_pz;
  copy->n_sx = n_sx;
  copy->n_sy = n_sy;
  copy->n_sz = n_sz;
  copy->n_rx = n_rx;
  copy->n_ry = n_ry;
  copy->n_rz = n_rz;
  copy->n_qw = n_qw;
  copy->n_qx = n_qx;
  copy->n_qy = n_qy;
  copy->n_qz = n_qz;
  if (keys) copy->keys = new AnimationKeys(*keys);
  copy->mat2.Overwrite(mat2);
  copy->inv_mat.Overwrite(inv_mat);
  copy->tform_mat.Overwrite(tform_mat);
  copy->kx = kx;
  copy->ky = ky;
  copy->kz = kz;
  copy->kqw = kqw;
  copy->kqx = kqx;
  copy->kqy = kqy;
  copy->kqz = kqz;

  // The children were made under a copy still at the origin; they follow it now.
  copy->MQ_Update();
  return copy;
}

void Bone::FreeEntity() {
  forget_bone_everywhere(this);
  delete keys;
  keys = nullptr;
  Entity::FreeEntity();
  ReleaseEntityStorage();
  delete this;
}
