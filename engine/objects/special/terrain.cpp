// TTerrain: binding a core terrain's members, the terrain registry mirror and the forwards of the
// terrain commands.
#include "engine/objects/special/terrain.h"

#include <algorithm>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/render/camera.h"
#include "engine/core/special/terrain.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/material/shader.h"

namespace {

using Registry = HandleRegistry;


}  // namespace

// Holds only terrains that already have a handle, so it can be shorter than the core's registry.
HandleList<TTerrain> TTerrain::terrain_list;
// Read position in the core registry, passed by address to StaticListNextTerrain and shared by
// appends, rebuilds and removals.
int TTerrain::terrain_list_id = 0;
float* TTerrain::Roam_Detail = nullptr;

TTerrain::TTerrain() {}
TTerrain::~TTerrain() {}

// The cast is unchecked, so the handle must stand over a Terrain.
Terrain* TTerrain::terrain() const { return static_cast<Terrain*>(core_of(this)); }

std::shared_ptr<TTerrain> TTerrain::CreateObject(Terrain* address) { return create_entity_handle<TTerrain>(address); }

void TTerrain::InitGlobals() { Roam_Detail = StaticFloatPtr(kClassTerrain, kTerrainVar_Roam_Detail); }

void TTerrain::InitFields() {
  TEntity::InitFields();
  // The static's address never changes; fetched here so that no start-up order is needed.
  InitGlobals();
  Terrain* t = terrain();
  bind_each(*this, t, kTerrainIntFields, &TerrainFieldIntPtr);
  bind_each(*this, t, kTerrainFloatFields, &TerrainFieldFloatPtr);
  // Looked up, not created: a camera without a handle leaves eyepoint null. The cast gives the
  // Entity pointer that ent_map is keyed by.
  eyepoint = find_handle<TCamera>(Registry::ent_map, static_cast<Entity*>(TerrainFieldCameraPtr(t, kTerrain_eyepoint)));
  ShaderMat = find_handle<TShader>(Registry::shader_map, TerrainFieldShaderPtr(t, kTerrain_ShaderMat));
  // Tries to append just this terrain; when that fails, the whole mirror is rebuilt.
  // shared_from_this needs a shared_ptr already owning the handle, so this cannot run from the
  // constructor.
  if (!follow_append(terrain_list, terrain_list_id, kClassTerrain, kTerrainList_terrain_list, StaticListNextTerrain, t,
                     std::static_pointer_cast<TTerrain>(shared_from_this())))
    CopyList_(terrain_list);
}

// Reads one registry entry at the shared cursor. Other lists and an empty registry are left alone,
// and a terrain without a handle adds nothing.
void TTerrain::AddList_(HandleList<TTerrain>& list) {
  if (&list != &terrain_list || StaticListSize(kClassTerrain, kTerrainList_terrain_list) == 0) return;
  Terrain* t = StaticListNextTerrain(kClassTerrain, kTerrainList_terrain_list, &terrain_list_id);
  if (auto h = find_handle<TTerrain>(Registry::ent_map, static_cast<Entity*>(t))) list.push_back(h);
}

// Clears whichever list is passed but refills only terrain_list. The cursor restarts at 0 and is
// stepped once per registry entry, handle or not: with three terrains, one of them unwrapped, it
// makes three reads and lists two handles.
void TTerrain::CopyList_(HandleList<TTerrain>& list) {
  list.clear();
  if (&list != &terrain_list) return;
  terrain_list_id = 0;
  const int n = StaticListSize(kClassTerrain, kTerrainList_terrain_list);
  for (int i = 0; i < n; ++i) {
    Terrain* t = StaticListNextTerrain(kClassTerrain, kTerrainList_terrain_list, &terrain_list_id);
    if (auto h = find_handle<TTerrain>(Registry::ent_map, static_cast<Entity*>(t))) list.push_back(h);
  }
}

// Whatever road frees the core terrain, its handle leaves the mirror and the cursor stops
// counting it.
void TTerrain::detach_own() {
  // The cursor moves back only if the handle was listed, so a repeated call does not lower it
  // twice: 3 becomes 2, then stays 2. The clamp keeps it from going below 0.
  if (list_remove(terrain_list, this) > 0) terrain_list_id = std::max(0, terrain_list_id - 1);
}

void TTerrain::FreeEntity() { TEntity::FreeEntity(); }

// Copies in the core first, then wraps the new terrain, then its descendants; a handle without a
// core object gives null.
std::shared_ptr<TEntity> TTerrain::CopyEntity(const std::shared_ptr<TEntity>& parent_ent) {
  if (!core_of(this)) return nullptr;
  auto copy = CreateObject(static_cast<Terrain*>(CopyEntity_(core_of(this), core_of(parent_ent))));
  wrap_copied_descendants(copy);
  TPick::FollowAppends_();
  return copy;
}

std::shared_ptr<TTerrain> TTerrain::CreateTerrain(int grid_size, const std::shared_ptr<TEntity>& parent_ent) {
  return CreateObject(CreateTerrain_(grid_size, core_of(parent_ent)));
}

std::shared_ptr<TTerrain> TTerrain::LoadTerrain(const std::string& file, const std::shared_ptr<TEntity>& parent_ent) {
  return CreateObject(LoadTerrain_(file.c_str(), core_of(parent_ent)));
}

// The 0 returned here, as in the other setters below, is fixed and says nothing about whether the
// core changed anything.
int TTerrain::ModifyTerrain(int x, int z, float height) {
  ModifyTerrain_(terrain(), x, z, height);
  return 0;
}
float TTerrain::TerrainHeight(int x, int z) { return TerrainHeight_(terrain(), x, z); }
float TTerrain::TerrainX(float x, float y, float z) { return TerrainX_(terrain(), x, y, z); }
float TTerrain::TerrainY(float x, float y, float z) { return TerrainY_(terrain(), x, y, z); }
float TTerrain::TerrainZ(float x, float y, float z) { return TerrainZ_(terrain(), x, y, z); }
int TTerrain::UpdateNormals() {
  TerrainUpdateNormals_(terrain());
  return 0;
}
int TTerrain::TerrainDetail(float detail) {
  TerrainDetail_(terrain(), detail);
  return 0;
}
int TTerrain::TerrainCountVertices() { return TerrainCountVertices_(terrain()); }
int TTerrain::TerrainCountTriangles() { return TerrainCountTriangles_(terrain()); }
int TTerrain::TerrainScaleTexCoords(float u_scale, float v_scale, int layer) {
  TerrainScaleTexCoords_(terrain(), u_scale, v_scale, layer);
  return 0;
}
int TTerrain::UpdateTerrain() {
  UpdateTerrain_(terrain());
  return 0;
}
