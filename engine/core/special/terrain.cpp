// The terrain registry and lifetime; creating, drawing and the height queries come with the
// terrain code.
#include "engine/core/special/terrain.h"

#include <algorithm>

#include "engine/core/collision/coltree.h"

float Terrain::Roam_Detail = 100;
std::vector<Terrain*> Terrain::terrain_list;

Terrain* Terrain::CreateTerrain(int, Entity*) { return nullptr; }

Terrain* Terrain::LoadTerrain(std::string, Entity*) { return nullptr; }

void Terrain::ModifyTerrain(int, int, float) {}

float Terrain::TerrainHeight(int, int) { return 0; }

float Terrain::TerrainX(float, float, float) { return 0; }

float Terrain::TerrainY(float, float, float) { return 0; }

float Terrain::TerrainZ(float, float, float) { return 0; }

int Terrain::TerrainDetail(float) { return 0; }

void Terrain::TerrainScaleTexCoords(float, float, int) {}

void Terrain::UpdateNormals() {}

Entity* Terrain::CopyEntity(Entity*) { return nullptr; }

void Terrain::FreeEntity() {
  std::erase(terrain_list, this);
  Entity::FreeEntity();
  FreeColTree(col_tree);
  col_tree = nullptr;
  ReleaseEntityStorage();
  delete this;
}

void Terrain::UpdateTerrain() {}

void Terrain::TreeCheck(CollisionInfo*) {}

const float* terrain_shader_vertices(const Terrain* terr) {
  return terr && !terr->vertices.empty() ? terr->vertices.data() : nullptr;
}

const float* terrain_shader_tex_coords1(const Terrain* terr) {
  return terr && !terr->tex_coords1.empty() ? terr->tex_coords1.data() : nullptr;
}
