// Octree creation, filing meshes into cells, copying and freeing, and forgetting a filed mesh that
// is freed elsewhere.
#include "engine/core/special/octree.h"

#include <algorithm>
#include <cmath>

#include "engine/core/collision/coltree.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/scene/freed_notice.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

namespace {

ColTree* empty_tree() {
  MeshInfo* empty = NewMeshInfo();
  ColTree* tree = CreateColTree(empty);
  FreeMeshInfo(empty);
  return tree;
}

bool positive(float v) { return std::isfinite(v) && v > 0; }

}  // namespace

OcTree* OcTree::CreateOcTree(float half_x, float half_y, float half_z, Entity* parent_ent) {
  // A root without extent would divide the cull radius by zero.
  if (!positive(half_x) || !positive(half_y) || !positive(half_z)) return nullptr;
  static const bool subscribed = (freed_notice::on_entity_freed(&OcTree::EntityFreed), true);
  (void)subscribed;
  auto* tree = new OcTree;
  tree->col_tree = empty_tree();
  // In the entity registry too, so that clearing the world frees a top-level octree as well.
  Register(tree, parent_ent, "OcTree");
  terrain_list.push_back(tree);
  tree->root.half_x = half_x;
  tree->root.half_y = half_y;
  tree->root.half_z = half_z;
  return tree;
}

void OcTree::OctreeMesh(Mesh* mesh, int level, float x, float y, float z, float near_dist, float far_dist) {
  if (!mesh || mesh == static_cast<Entity*>(this) || HasInLineage(mesh)) return;
  mesh->EntityParent(this, 1);
  mesh->HideEntity();
  File(mesh, level, x, y, z, near_dist, far_dist, 0);
}

void OcTree::OctreeBlock(Mesh* mesh, int level, float x, float y, float z, float near_dist, float far_dist) {
  if (mesh && HasInLineage(mesh)) return;
  File(mesh, level, x, y, z, near_dist, far_dist, 1);
}

void OcTree::File(Mesh* mesh, int level, float x, float y, float z, float near_dist, float far_dist, int block) {
  // A negative level never reaches its cell and would subdivide without end.
  if (level < 0 || level > kMaxLevel) return;
  OcTreeNode* stored = InsertNode(&root, mesh, level, x, y, z, near_dist * near_dist, far_dist * far_dist, block);
  if (stored && mesh) Reach(stored, x, y, z, block);
}

namespace {

bool holds_point(const OcTreeNode& n, float x, float y, float z) {
  return x >= n.x - n.half_x && x < n.x + n.half_x && y >= n.y - n.half_y && y < n.y + n.half_y &&
         z >= n.z - n.half_z && z < n.z + n.half_z;
}

}  // namespace

void OcTree::Reach(OcTreeNode* stored, float x, float y, float z, int block) {
  // A cell's own sphere culls a mesh larger than the cell, or one standing off it, while it is in
  // view: the corners of its bounds, octree-local, widen the cells on its way.
  Mesh* mesh = stored->mesh;
  mesh->GetBounds();
  if (mesh->min_x > mesh->max_x) return;  // no vertices: nothing to see
  float corners[8][3];
  for (int i = 0; i < 8; ++i) {
    const float b[3] = {(i & 1) ? mesh->max_x : mesh->min_x, (i & 2) ? mesh->max_y : mesh->min_y,
                        (i & 4) ? mesh->max_z : mesh->min_z};
    if (block) {
      // The block's cube is mapped onto the cell, z as the interface gives it.
      corners[i][0] = stored->x + b[0] * stored->half_x;
      corners[i][1] = stored->y + b[1] * stored->half_y;
      corners[i][2] = stored->z + b[2] * stored->half_z;
    } else {
      TFormPoint(b[0], b[1], b[2], mesh, this);
      corners[i][0] = tformed_x, corners[i][1] = tformed_y, corners[i][2] = tformed_z;
    }
  }
  for (OcTreeNode* node = &root; node;) {
    for (const auto& c : corners) {
      const float dx = c[0] - node->x, dy = c[1] - node->y, dz = c[2] - node->z;
      node->reach = std::max(node->reach, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    if (node == stored || !node->child[0]) break;
    OcTreeNode* next = nullptr;
    for (OcTreeNode* c : node->child)
      if (holds_point(*c, x, y, z)) next = c;
    node = next;
  }
}

OcTreeNode* OcTree::InsertNode(OcTreeNode* node, Mesh* mesh, int level, float x, float y, float z, float near_sq,
                               float far_sq, int block) {
  if (!holds_point(*node, x, y, z)) return nullptr;
  if (level == 0) {
    Store(node, mesh);
    if (mesh) {
      if (block) {
        // A block leaves the scene tree for good: the octree draws it in its cells. Its parent
        // link goes too, so that it never points at a parent freed after it left.
        Entity* from = mesh->parent ? mesh->parent : static_cast<Entity*>(Global::root_ent);
        from->child_list.remove(mesh);
        draw_marks::structure_changed();
        mesh->parent = nullptr;
      } else {
        mesh->SetHide(1);
      }
      mesh_alpha(mesh);
    }
    node->block = block;
    node->near_sq = near_sq;
    node->far_sq = far_sq;
    return node;
  }
  const bool made = node->child[0] != nullptr;
  OcTreeNode* stored = nullptr;
  for (int i = 0; i < 8; ++i) {
    if (!made) {
      auto* c = new OcTreeNode;
      c->half_x = node->half_x * 0.5f;
      c->half_y = node->half_y * 0.5f;
      c->half_z = node->half_z * 0.5f;
      c->x = node->x + ((i & 1) ? c->half_x : -c->half_x);
      c->y = node->y + ((i & 2) ? c->half_y : -c->half_y);
      c->z = node->z + ((i & 4) ? c->half_z : -c->half_z);
      node->child[i] = c;
    }
    if (OcTreeNode* s = InsertNode(node->child[i], mesh, level - 1, x, y, z, near_sq, far_sq, block)) stored = s;
  }
  return stored;
}

void OcTree::Store(OcTreeNode* node, Mesh* mesh) {
  if (node->mesh) {
    auto held = cells_of.find(node->mesh);
    std::vector<OcTreeNode*>& cells = held->second;
    cells[node->filed_place] = cells.back();
    cells[node->filed_place]->filed_place = node->filed_place;
    cells.pop_back();
    if (cells.empty()) cells_of.erase(held);
  }
  node->mesh = mesh;
  if (!mesh) return;
  std::vector<OcTreeNode*>& cells = cells_of[mesh];
  node->filed_place = cells.size();
  cells.push_back(node);
}

void OcTree::CopyNode(const OcTreeNode& from, OcTreeNode& to) {
  to.x = from.x, to.y = from.y, to.z = from.z;
  to.half_x = from.half_x, to.half_y = from.half_y, to.half_z = from.half_z;
  to.near_sq = from.near_sq, to.far_sq = from.far_sq, to.block = from.block, to.reach = from.reach;
  // A member mesh is the source's own child; the copy's copies of its children belong to no cell.
  if (from.block) Store(&to, from.mesh);
  if (!from.child[0]) return;
  for (int i = 0; i < 8; ++i) {
    to.child[i] = new OcTreeNode;
    CopyNode(*from.child[i], *to.child[i]);
  }
}

Entity* OcTree::CopyEntity(Entity* parent_ent) {
  auto* copy = new OcTree;
  copy->class_name = class_name;
  // The world matrix follows from the copied local placement under the new parent.
  CopyEntityPart(copy, parent_ent);
  copy->CopyNode(root, copy->root);
  copy->col_tree = empty_tree();
  terrain_list.push_back(copy);
  return copy;
}

void OcTree::FreeNode(OcTreeNode* node) {
  if (!node->child[0]) return;
  for (OcTreeNode*& c : node->child) {
    FreeNode(c);
    delete c;
    c = nullptr;
  }
}

void OcTree::DestroyInstances() {
  // The render list of the last pass still names them; it must not keep freed meshes.
  std::vector<Mesh*> doomed;
  doomed.swap(instance_list);
  for (Mesh* temp : doomed) {
    Camera::render_list.erase(temp);
    temp->FreeEntity();
  }
}

void OcTree::HideExposed() {
  for (Mesh* m : exposed_list) m->SetHide(1);
  exposed_list.clear();
}

void OcTree::FreeEntity() {
  DestroyInstances();
  FreeColTree(col_tree);
  col_tree = nullptr;
  FreeNode(&root);
  root.mesh = nullptr;
  cells_of.clear();
  exposed_list.clear();
  terrain_list.remove(this);
  // Frees the member meshes, which are children; blocks belong to no child list and stay.
  Entity::FreeEntity();
  ReleaseEntityStorage();
  delete this;
}

bool OcTree::Forget(const Mesh* mesh) {
  auto held = cells_of.find(mesh);
  if (held == cells_of.end()) return false;
  bool was_block = false;
  for (OcTreeNode* node : held->second) {
    was_block = was_block || node->block != 0;
    node->mesh = nullptr;
  }
  cells_of.erase(held);
  return was_block;
}

void OcTree::EntityFreed(Entity* ent) {
  auto* mesh = dynamic_cast<Mesh*>(ent);
  if (!mesh) return;
  for (Terrain* terr : terrain_list) {
    auto* tree = dynamic_cast<OcTree*>(terr);
    if (!tree) continue;
    std::erase(tree->exposed_list, mesh);
    // The temporaries of a freed block share its surfaces: they go with it.
    if (tree->Forget(mesh)) tree->DestroyInstances();
  }
}
