// Mesh creation, surface access, bounds and the cull radius, and freeing.
#include "engine/core/mesh/mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/motion/bone.h"
#include "engine/core/material/brush.h"
#include "engine/core/collision/coltree.h"
#include "engine/core/collision/pick.h"
#include "engine/core/mesh/surface.h"

Mesh* Mesh::NewMesh() { return new Mesh; }

Mesh* Mesh::CreateMesh(Entity* parent_ent) {
  Mesh* mesh = NewMesh();
  Register(mesh, parent_ent, "Mesh");
  return mesh;
}

Mesh::~Mesh() {
  // Surfaces may outlive the mesh (a copy or a repeat still lists them): their edits stop here.
  if (mesh_link) mesh_link->mesh = nullptr;
}

void Mesh::LinkSurface(Surface* surf) {
  if (!surf) return;
  if (!mesh_link) mesh_link = std::make_shared<MeshLink>(MeshLink{this});
  surf->AddMeshLink(mesh_link);
}

Surface* Mesh::CreateSurface(const Brush* bru) {
  auto* surf = new Surface;
  surf_list.push_back(surf);
  LinkSurface(surf);
  ++no_surfs;
  if (bru) surf->brush->CopyMembers(*bru);
  reset_col_tree = 1;
  ResetBounds();
  return surf;
}

Surface* Mesh::GetSurface(int index) const {
  if (index < 1 || index > int(surf_list.size())) return nullptr;
  return surf_list[size_t(index - 1)];
}

void Mesh::ShadeMesh(Shader* shader) {
  for (int i = 1; i <= no_surfs; ++i)
    if (Surface* surf = GetSurface(i)) surf->ShaderMat = shader;
}

void Mesh::GetBounds() {
  if (reset_bounds != 1) return;
  BoundsTaken();
  min_x = min_y = min_z = 999999999.0f;
  max_x = max_y = max_z = -999999999.0f;

  const int measured = no_surfs >= 0 ? no_surfs : bounded_surfs;
  for (int i = 1; i <= measured; ++i) {
    const Surface* surf = GetSurface(i);
    if (!surf) continue;
    for (int v = 0; v < surf->no_verts; ++v) {
      const float x = surf->VertexX(v), y = surf->VertexY(v), z = surf->VertexZ(v);
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
      min_z = std::min(min_z, z);
      max_z = std::max(max_z, z);
    }
  }

  // A negative cull radius is the program's own fixed radius. Without vertices the extents stay
  // at -2e9, which gives the same huge radius as no surfaces at all.
  if (cull_radius >= 0) {
    const float extent = std::max({max_x - min_x, max_y - min_y, max_z - min_z});
    const float half = extent / 2;
    cull_radius = std::sqrt(3 * half * half);
  }
}

void Mesh::ListedBounds(float lo[3], float hi[3]) {
  GetBounds();
  if (no_surfs == int(surf_list.size())) {
    lo[0] = min_x, lo[1] = min_y, lo[2] = min_z;
    hi[0] = max_x, hi[1] = max_y, hi[2] = max_z;
    return;
  }
  // A repeated or vertex-animated mesh numbers none of its surfaces (its bounds and cull radius
  // are its source's, or empty and huge); its extents still measure what its list holds.
  for (int k = 0; k < 3; ++k) {
    lo[k] = 999999999.0f;
    hi[k] = -999999999.0f;
  }
  for (const Surface* surf : surf_list) {
    for (int v = 0; v < surf->no_verts; ++v) {
      const float p[3] = {surf->VertexX(v), surf->VertexY(v), surf->VertexZ(v)};
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
  }
}

float Mesh::Extent(int axis) {
  float lo[3], hi[3];
  ListedBounds(lo, hi);
  // Without vertices the bounds stay inverted: the mesh has no extent.
  return hi[axis] >= lo[axis] ? hi[axis] - lo[axis] : 0;
}

float Mesh::MeshWidth() { return Extent(0); }
float Mesh::MeshHeight() { return Extent(1); }
float Mesh::MeshDepth() { return Extent(2); }

void Mesh::share_surface(Surface* surf) { surf->holders = surf->holders == 0 ? 2 : surf->holders + 1; }

void Mesh::release_surfaces(std::vector<Surface*>& list, bool held) {
  if (held) {
    for (Surface* surf : list) {
      if (surf->holders > 0 && --surf->holders > 0) continue;
      delete surf;
    }
  }
  list.clear();
}

// Shared flag 0 or 2 is a list of the mesh's own; a list borrowed without counting (shared flag
// 1) belongs to its lender alone.
bool Mesh::HoldsSurfaces(const std::vector<Surface*>& list) const {
  if (&list == &surf_list) return shared_surf != 1 || counted_surfs;
  if (&list == &anim_surf_list) return shared_anim_surf != 1 || counted_anim_surfs;
  return false;
}

void Mesh::ReleaseMeshStorage() {
  release_surfaces(surf_list, HoldsSurfaces(surf_list));
  release_surfaces(anim_surf_list, HoldsSurfaces(anim_surf_list));
  drop_tree();
  if (tree_slot && tree_slot->owner == this) tree_slot->owner = nullptr;
  tree_slot.reset();
}

std::vector<Mesh*> Mesh::handed_out_bones;

namespace {

template <class T>
void erase_one(std::vector<T*>& list, const T* item) {
  const auto at = std::find(list.begin(), list.end(), item);
  if (at != list.end()) list.erase(at);
}

// A bone is linked once, however many entries name it.
void link_bone(Mesh* mesh, Bone* bone) {
  if (!bone || std::find(bone->listed_by.begin(), bone->listed_by.end(), mesh) != bone->listed_by.end()) return;
  bone->listed_by.push_back(mesh);
  mesh->bone_links.push_back(bone);
}

}  // namespace

void Mesh::ListBone(Bone* bone) {
  bones.push_back(bone);
  link_bone(this, bone);
}

void Mesh::SetBoneAt(std::size_t index, Bone* bone) {
  if (index >= bones.size()) return;
  bones[index] = bone;
  link_bone(this, bone);
}

// The link stays: a bone no longer named here costs its free one more look.
void Mesh::UnlistBone(const Bone* bone) {
  if (bone) erase_one(bones, bone);
}

std::vector<Bone*>& Mesh::HandOutBones() {
  if (!bones_handed_out) {
    bones_handed_out = true;
    handed_out_place = handed_out_bones.size();
    handed_out_bones.push_back(this);
  }
  return bones;
}

void Mesh::FreeEntity() {
  bones.clear();  // the bones themselves are children and are freed with them
  for (Bone* bone : bone_links) erase_one(bone->listed_by, this);
  bone_links.clear();
  if (bones_handed_out) {
    handed_out_bones[handed_out_place] = handed_out_bones.back();
    handed_out_bones[handed_out_place]->handed_out_place = handed_out_place;
    handed_out_bones.pop_back();
    bones_handed_out = false;
  }
  // The surfaces go after the entity's notice, so that its subscribers find the mesh whole.
  Entity::FreeEntity();
  ReleaseMeshStorage();
  ReleaseEntityStorage();
  delete this;
}
