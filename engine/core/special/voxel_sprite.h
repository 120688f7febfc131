// VoxelSprite: a mesh that shows 3D textures as stacks of textured slices through the cube from -1 to
// +1, one stack across each axis, drawn with the stack that faces the eye most and fewer slices far away.
#pragma once

#include "engine/core/mesh/mesh.h"

class Surface;
class Texture;

class VoxelSprite : public Mesh {
 public:
  static constexpr int kMaxMaterials = 8;
  static constexpr int kMaxLevels = 16;
  // A stack of 2n + 1 quads has 4 (2n + 1) vertices, which 16-bit indices reach up to this n.
  static constexpr int kMaxSlices = 8191;

  // Members in accessor order.
  Texture* materials[kMaxMaterials] = {};  // not owned; emptied when the texture is freed
  int no_materials = 0;
  // Per stack (x, y, z) and level: where the level's quads start in the stack surface's index
  // array (4 indices a quad); 0 for levels not built.
  int lod_start[3][kMaxLevels] = {};
  // Outside the accessor numbering: the levels built per stack, the full-detail one included.
  int lod_count[3] = {};

  // What one draw uses: the stack (0 x, 1 y, 2 z, by the surfaces' order), its level of detail and
  // the run of indices that level holds.
  struct DrawPlan {
    int stack = 0;
    int level = 0;
    int first = 0;
    int count = 0;
  };

  // A voxel sprite of n slices each side of the centre under parent_ent (null: top level), class
  // "VoxelSprite". For n below 1 or above kMaxSlices its three surfaces stay empty and nothing is drawn.
  static VoxelSprite* CreateVoxelSprite(int n, Entity* parent_ent);
  // Adds a volume on the next texture unit. Only a 3D texture (from LoadMaterial) is taken; a null
  // or 2D texture, or one beyond the eighth, changes nothing.
  void VoxelSpriteMaterial(Texture* tex);

  // The stack and level for a model-view matrix (16 floats as GL returns them) and the camera's far
  // range: the stack whose axis points most along the view, the level one higher for each
  // sixteenth of the far range away, kept within the levels built.
  DrawPlan PlanDraw(const float model_view[16], float range_far) const;

  void Render() override;

  // The freed-texture notice's subscriber: a freed volume leaves every voxel sprite's materials.
  static void TextureFreed(Texture* tex);

 protected:
  VoxelSprite() = default;
};

// The vertex forms of a slice: each appends one vertex with colour (1, 1, 1, 1), stored normal
// (0, 0, -1) and three texture coordinates in set 1; coordinates are given in the engine frame (z is
// stored negated). Each returns the new vertex's index, or -1 when the surface is full.
namespace voxel_vertex {
int Add(Surface& s, float x, float y, float z, float u, float v, float w);
int AddAtXPlus(Surface& s, float y, float z, float v, float w);   // x = +1, u = 1
int AddAtXMinus(Surface& s, float y, float z, float v, float w);  // x = -1, u = 0
int AddAtZPlus(Surface& s, float x, float y, float u, float v);   // stored z = +1, w = 0
int AddAtZMinus(Surface& s, float x, float y, float u, float v);  // stored z = -1, w = 1
}  // namespace voxel_vertex
