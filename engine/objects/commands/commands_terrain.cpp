// The program's terrain commands: creation, heights, coordinates, detail and drawing.
#include <utility>

#include "engine/core/special/terrain.h"
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/commands/load_failure.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/special/terrain.h"

namespace {

// A command reaches only a terrain that still exists: a freed one's address may be reused.
template <typename R, typename M, typename... Args>
R on_live(const TerrainH& terrain, M method, Args&&... args) {
  if (!terrain || !terrain->exists) return R{};
  return ((*terrain).*method)(std::forward<Args>(args)...);
}

}  // namespace

int CopyList(HandleList<TTerrain>& list) {
  // Only the terrain registry's mirror is rebuilt; a program's own list is left as it is.
  if (&list == &TTerrain::terrain_list) TTerrain::CopyList_(list);
  return 0;
}
TerrainH CreateTerrain(int grid_size, const Ent& parent) {
  return commands::made_under(parent, &TTerrain::CreateTerrain, grid_size);
}
// A terrain whose image does not load is a flat grid of 128, which is reported.
TerrainH LoadTerrain(const std::string& file, const Ent& parent) {
  TerrainH terrain = commands::made_under(parent, &TTerrain::LoadTerrain, file);
  commands::ReportDefaultHeights("LoadTerrain", file, static_cast<Terrain*>(core_of(terrain)), Terrain::kMaxSize,
                                 "a flat terrain of grid 128 instead");
  return terrain;
}
int ModifyTerrain(const TerrainH& terrain, int x, int z, float height) {
  return on_live<int>(terrain, &TTerrain::ModifyTerrain, x, z, height);
}
float TerrainHeight(const TerrainH& terrain, int x, int z) {
  return on_live<float>(terrain, &TTerrain::TerrainHeight, x, z);
}
float TerrainX(const TerrainH& terrain, float x, float y, float z) {
  return on_live<float>(terrain, &TTerrain::TerrainX, x, y, z);
}
float TerrainY(const TerrainH& terrain, float x, float y, float z) {
  return on_live<float>(terrain, &TTerrain::TerrainY, x, y, z);
}
float TerrainZ(const TerrainH& terrain, float x, float y, float z) {
  return on_live<float>(terrain, &TTerrain::TerrainZ, x, y, z);
}
int TerrainDetail(const TerrainH& terrain, float detail) {
  return on_live<int>(terrain, &TTerrain::TerrainDetail, detail);
}
int TerrainScaleTexCoords(const TerrainH& terrain, float u_scale, float v_scale, int layer) {
  return on_live<int>(terrain, &TTerrain::TerrainScaleTexCoords, u_scale, v_scale, layer);
}
int TerrainCountTriangles(const TerrainH& terrain) { return on_live<int>(terrain, &TTerrain::TerrainCountTriangles); }
int TerrainCountVertices(const TerrainH& terrain) { return on_live<int>(terrain, &TTerrain::TerrainCountVertices); }
int TerrainUpdateNormals(const TerrainH& terrain) { return on_live<int>(terrain, &TTerrain::UpdateNormals); }
int UpdateTerrain(const TerrainH& terrain) { return on_live<int>(terrain, &TTerrain::UpdateTerrain); }
