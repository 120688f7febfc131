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

Surface* Mesh::CreateSurface(const Brush* bru) {
  auto* surf = new Surface;
  surf_list.push_back(surf);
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
  reset_bounds = 0;
  min_x = min_y = min_z = 999999999.0f;
  max_x = max_y = max_z = -999999999.0f;

  for (int i = 1; i <= no_surfs; ++i) {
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

float Mesh::MeshWidth() {
  GetBounds();
  return max_x - min_x;
}

float Mesh::MeshHeight() {
  GetBounds();
  return max_y - min_y;
}

float Mesh::MeshDepth() {
  GetBounds();
  return max_z - min_z;
}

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

void Mesh::ReleaseMeshStorage() {
  // A list is held when the mesh owns it (shared flag 0 or 2) or borrowed it through a copy or a
  // repeat, which counted it; a list borrowed any other way belongs to its lender alone.
  release_surfaces(surf_list, shared_surf != 1 || counted_surfs);
  release_surfaces(anim_surf_list, shared_anim_surf != 1 || counted_anim_surfs);
  drop_tree();
  if (tree_slot && tree_slot->owner == this) tree_slot->owner = nullptr;
  tree_slot.reset();
}

void Mesh::FreeEntity() {
  bones.clear();  // the bones themselves are children and are freed with them
  // The surfaces go after the entity's notice, so that its subscribers find the mesh whole.
  Entity::FreeEntity();
  ReleaseMeshStorage();
  ReleaseEntityStorage();
  delete this;
}
