// Terrain: a heightfield entity drawn with a view-dependent level of detail and collided against
// through a collision tree rebuilt around each sweep; base of Geosphere and OcTree. Creating,
// drawing and querying come with the terrain code; until then no terrain is made.
#pragma once

#include <string>
#include <vector>

#include "engine/core/material/material_slot.h"
#include "engine/core/scene/entity.h"

class Camera;
class CollisionInfo;
class ColTree;
class Shader;

class Terrain : public Entity {
 public:
  // Members the accessors bind (class code 51), with what the drawing and collisions keep.
  float maxscale = 0;
  float eye_x = 0, eye_y = 0, eye_z = 0;
  float size = 0;
  float vsize = 30;  // height scale
  float level2dzsize[21] = {};
  std::vector<float> HeightMap;
  ColTree* col_tree = nullptr;  // owned
  Camera* eyepoint = nullptr;   // the camera of the current draw
  MaterialSlot ShaderMat;       // not owned; emptied when the material is freed
  std::vector<float> vertices;
  std::vector<float> tex_coords1;
  int triangleindex = 0;  // triangles of the last level-of-detail pass
  int vertexindex = 0;    // vertices of the last level-of-detail pass
  std::vector<float> NormalsMap;

  static float Roam_Detail;  // the detail shared by all terrains
  // Terrains, geospheres and octrees.
  static std::vector<Terrain*> terrain_list;

  static Terrain* CreateTerrain(int grid_size, Entity* parent_ent);
  static Terrain* LoadTerrain(std::string file, Entity* parent_ent);

  void ModifyTerrain(int x, int z, float height);
  float TerrainHeight(int x, int z);
  float TerrainX(float x, float y, float z);
  float TerrainY(float x, float y, float z);
  float TerrainZ(float x, float y, float z);
  int TerrainDetail(float detail);
  void TerrainScaleTexCoords(float u_scale, float v_scale, int layer);
  void UpdateNormals();

  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;
  // The terrain family's two further virtual operations, after those of Entity.
  virtual void UpdateTerrain();
  virtual void TreeCheck(CollisionInfo* info);

 protected:
  Terrain() = default;
};

// What a terrain offers a shader material while it draws: the interleaved draw vertices (32
// bytes each: position at 0, normal at 12, texture coordinates at 24) and texture-coordinate set 1
// (two floats a vertex); null while the terrain holds none.
const float* terrain_shader_vertices(const Terrain* terr);
const float* terrain_shader_tex_coords1(const Terrain* terr);
