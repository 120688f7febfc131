// TTerrain: the entity handle over a core terrain, its bound height data, eye camera and
// material, the mirror of the terrain registry, and the terrain commands.
#pragma once

#include <memory>
#include <string>

#include "engine/core/flat/accessors.h"
#include "engine/objects/registry/field_places.h"
#include "engine/objects/scene/entity.h"

class Terrain;
class TCamera;
class TShader;

class TTerrain : public TEntity {
 public:
  int* triangleindex = nullptr;
  float *size = nullptr, *vsize = nullptr, *level2dzsize = nullptr;
  float* HeightMap = nullptr;  // (size + 1)^2 heights, grid point (x, z) at x * (size + 1) + z
  std::shared_ptr<TCamera> eyepoint;
  std::shared_ptr<TShader> ShaderMat;
  float* NormalsMap = nullptr;
  int* vertexindex = nullptr;

  static HandleList<TTerrain> terrain_list;  // mirror of the terrain registry (51, 1)
  static int terrain_list_id;
  static float* Roam_Detail;

  TTerrain();
  ~TTerrain() override;

  Terrain* terrain() const;

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent_ent = nullptr) override;
  int Update() override { return 0; }
  static void InitGlobals();
  void InitFields() override;
  int DebugFields(int debug_subobjects, int debug_base_types) override;
  static void AddList_(HandleList<TTerrain>& list);
  static void CopyList_(HandleList<TTerrain>& list);
  void FreeEntity() override;
  static std::shared_ptr<TTerrain> CreateObject(Terrain* instance);
  // The terrain statics: the shared level-of-detail setting.
  static int DebugGlobals(int debug_subobjects, int debug_base_types);

  static std::shared_ptr<TTerrain> CreateTerrain(int grid_size, const std::shared_ptr<TEntity>& parent_ent = nullptr);
  static std::shared_ptr<TTerrain> LoadTerrain(const std::string& file,
                                               const std::shared_ptr<TEntity>& parent_ent = nullptr);
  int ModifyTerrain(int x, int z, float height);
  float TerrainHeight(int x, int z);
  float TerrainX(float x, float y, float z);
  float TerrainY(float x, float y, float z);
  float TerrainZ(float x, float y, float z);
  int UpdateNormals();
  int TerrainDetail(float detail);
  int TerrainCountVertices();
  int TerrainCountTriangles();
  int TerrainScaleTexCoords(float u_scale, float v_scale, int layer);
  int UpdateTerrain();

 protected:
  void detach_own() override;
};

// The members a terrain handle binds, in field id order.
constexpr FieldBinding<TTerrain, int> kTerrainIntFields[] = {FIELD_BINDING(Terrain, triangleindex),
                                                             FIELD_BINDING(Terrain, vertexindex)};
constexpr FieldBinding<TTerrain, float> kTerrainFloatFields[] = {
    FIELD_BINDING(Terrain, size), FIELD_BINDING(Terrain, vsize), FIELD_BINDING(Terrain, level2dzsize),
    FIELD_BINDING(Terrain, HeightMap), FIELD_BINDING(Terrain, NormalsMap)};
