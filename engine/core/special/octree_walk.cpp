// The octree's two walks over its cells: drawing for a camera (culled by the frustum, chosen by the
// near and far distances) and gathering the collision geometry near a sweep.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/coltree.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/special/octree.h"

namespace {

// What the recursive visits share; only one walk runs at a time.
struct Walk {
  float radius_factor = 0;
  float scale = 0;  // the octree's largest world scale, for the cells' reach
  float eye[3] = {};  // the camera, octree-local
  float origin[3] = {}, dir[3] = {};
  float reach = 0;
  MeshInfo* info = nullptr;
} walk;

// The world radius that holds the cell and what was filed in it and below.
float cell_radius(const OcTreeNode& n) { return std::max(walk.radius_factor * n.half_x, walk.scale * n.reach); }

// A cell centre (octree-local, interface z) under the octree's world matrix, in stored form.
void cell_centre(const Matrix& m, const OcTreeNode& n, float w[3]) {
  for (int j = 0; j < 3; ++j) w[j] = n.x * m.grid[0][j] + n.y * m.grid[1][j] - n.z * m.grid[2][j] + m.grid[3][j];
}

// The matrix that maps a block's -1..1 cube onto the cell.
Matrix cell_matrix(const Matrix& m, const OcTreeNode& n) {
  Matrix b;
  const float half[3] = {n.half_x, n.half_y, n.half_z};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) b.grid[r][c] = m.grid[r][c] * half[r];
  float w[3];
  cell_centre(m, n, w);
  b.grid[3][0] = w[0], b.grid[3][1] = w[1], b.grid[3][2] = w[2], b.grid[3][3] = 1;
  return b;
}

}  // namespace

float OcTree::WorldScale() const {
  // Largest by size, the parents' scales included: a cell drawn larger than its sphere would be
  // culled while in view.
  return std::max({std::fabs(EntityScaleX(1)), std::fabs(EntityScaleY(1)), std::fabs(EntityScaleZ(1))});
}

float OcTree::RadiusFactor() const {
  const float s = WorldScale();
  const float h = std::max({root.half_x, root.half_y, root.half_z});
  return std::sqrt(3 * (s * h) * (s * h)) / root.half_x;
}

void OcTree::UpdateTerrain() {
  DestroyInstances();
  // Member meshes shown for the collisions of this frame must not draw beside the cells' choice.
  HideExposed();
  if (!eyepoint) return;
  TFormPoint(eyepoint->EntityX(1), eyepoint->EntityY(1), eyepoint->EntityZ(1), nullptr, this);
  walk.eye[0] = tformed_x, walk.eye[1] = tformed_y, walk.eye[2] = tformed_z;
  walk.radius_factor = RadiusFactor();
  walk.scale = WorldScale();
  DrawNode(&root);
}

void OcTree::DrawNode(OcTreeNode* node) {
  float w[3];
  cell_centre(mat, *node, w);
  const float r = cell_radius(*node);
  for (const auto& p : eyepoint->frustum)
    if (p[0] * w[0] + p[1] * w[1] + p[2] * w[2] + p[3] <= -r) return;
  const float dx = node->x - walk.eye[0], dy = node->y - walk.eye[1], dz = node->z - walk.eye[2];
  const float d_sq = dx * dx + dy * dy + dz * dz;
  if (node->mesh && node->near_sq < d_sq) {
    Mesh* mesh = node->mesh;
    if (!node->block) {
      if (mesh_alpha(mesh)) mesh->alpha_order = eyepoint->EntityDistanceSquared(mesh);
      Camera::RenderListAdd(mesh);
      mesh->SetHide(1);
    } else {
      const Matrix b = cell_matrix(mat, *node);
      if (mesh_alpha(mesh) == 0) {
        mesh->mat = b;
        // It stays where its last cell drew it: picks find it there.
        if (mesh->pick_slot.n != 0) broad_phase::PickTargetChanged(mesh);
        mesh->Render();
      } else {
        // A temporary carries this cell's matrix and sort distance into the render list while
        // drawing the block's own surfaces.
        Mesh* temp = Mesh::NewMesh();
        temp->PaintEntity(mesh->brush);
        if (mesh->anim_render) {
          temp->anim = mesh->anim;
          temp->anim_render = mesh->anim_render;
          temp->anim_surf_list = mesh->anim_surf_list;
          temp->shared_anim_surf = 1;
        }
        temp->surf_list = mesh->surf_list;
        temp->no_surfs = mesh->no_surfs;
        temp->shared_surf = 1;
        temp->mat = b;
        instance_list.push_back(temp);
        temp->alpha_order = eyepoint->EntityDistanceSquared(temp);
        Camera::RenderListAdd(temp);
      }
    }
  }
  if (node->child[0] && d_sq < node->far_sq)
    for (OcTreeNode* c : node->child) DrawNode(c);
}

void OcTree::BuildCollisionMesh(const float origin[3], const float dir[3], float reach) {
  HideExposed();
  std::copy(origin, origin + 3, walk.origin);
  std::copy(dir, dir + 3, walk.dir);
  walk.reach = std::max(reach, 0.0f);
  walk.radius_factor = RadiusFactor();
  walk.scale = WorldScale();
  FreeColTree(col_tree);
  col_tree = nullptr;
  walk.info = NewMeshInfo();
  CollectNode(&root);
  col_tree = CreateColTree(walk.info);
  FreeMeshInfo(walk.info);
  walk.info = nullptr;
}

void OcTree::CollectNode(OcTreeNode* node) {
  const float* D = walk.dir;
  const float a = D[0] * D[0] + D[1] * D[1] + D[2] * D[2];
  if (a == 0) return;
  float w[3];
  cell_centre(mat, *node, w);
  const float pq[3] = {walk.origin[0] - w[0], walk.origin[1] - w[1], walk.origin[2] + w[2]};
  const float r = cell_radius(*node) + walk.reach;
  const float b = 2 * (D[0] * pq[0] + D[1] * pq[1] + D[2] * pq[2]);
  const float c = pq[0] * pq[0] + pq[1] * pq[1] + pq[2] * pq[2] - r * r;
  const float disc = b * b - 4 * a * c;
  if (disc < 0 || (-b - std::sqrt(disc)) / (2 * a) > 1) return;
  if (node->mesh && node->near_sq < 0.0000001f) {
    Mesh* mesh = node->mesh;
    if (node->block) {
      // Vertex numbers are kept in full: a large gathering must not wrap onto its first vertices.
      for (Surface* surf : mesh->surf_list) {
        if (!surf || surf->no_tris < 1 || surf->no_verts < 1) continue;
        const int base = static_cast<int>(walk.info->vertices.size() / 3);
        const std::size_t verts = std::min(static_cast<std::size_t>(surf->no_verts), surf->vert_coords.size() / 3);
        for (std::size_t v = 0; v < verts; ++v) {
          const float* p = &surf->vert_coords[v * 3];
          walk.info->AddVertex(p[0] * node->half_x + node->x, p[1] * node->half_y + node->y,
                               node->z - p[2] * node->half_z);
        }
        const std::size_t tris = std::min(static_cast<std::size_t>(surf->no_tris), surf->tris.size() / 3);
        for (std::size_t t = 0; t < tris; ++t) {
          const std::uint16_t* idx = &surf->tris[t * 3];
          if (idx[0] >= verts || idx[1] >= verts || idx[2] >= verts) continue;
          const auto b = static_cast<std::uint32_t>(base);
          walk.info->AddTriangle(static_cast<int>(t), b + idx[2], b + idx[1], b + idx[0], 0);
        }
      }
    } else {
      mesh->SetHide(0);
      exposed_list.push_back(mesh);
    }
  }
  if (node->child[0])
    for (OcTreeNode* ch : node->child) CollectNode(ch);
}

void OcTree::TreeCheck(CollisionInfo* info) {
  if (!info) return;
  const Line& line = info->line;
  // The line holds y scaled for the ellipsoid; the geometry is gathered in world units. The mover's
  // own extent widens the test, so that a sphere grazing a small cell or triangle still finds it.
  const float origin[3] = {line.ox, line.oy * info->y_unscale, line.oz};
  const float dir[3] = {line.dx, line.dy * info->y_unscale, line.dz};
  BuildCollisionMesh(origin, dir, std::max(std::fabs(info->radii.x), std::fabs(info->radii.y)));
}
