// The program's geosphere and octree commands: creation, heights, counts and filing meshes.
#include <string>
#include <utility>

#include "engine/core/material/image_file.h"
#include "engine/core/special/geosphere.h"
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/commands/load_failure.h"
#include "engine/objects/special/geosphere.h"
#include "engine/objects/special/octree.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/tarnel.h"

namespace {

// A command reaches only an object that still exists: a freed one's address may be reused.
template <typename R, typename H, typename M, typename... Args>
R on_live(const H& handle, M method, Args&&... args) {
  if (!alive(handle)) return R{};
  return ((*handle).*method)(std::forward<Args>(args)...);
}

}  // namespace

GeosphereH CreateGeosphere(int grid_size, const Ent& parent) {
  return commands::made_under(parent, &TGeosphere::CreateGeosphere, grid_size);
}
// A geosphere whose image does not load is the plain sphere of grid 256, which is reported.
GeosphereH LoadGeosphere(const std::string& file, const Ent& parent) {
  GeosphereH geo = commands::made_under(parent, &TGeosphere::LoadGeosphere, file);
  commands::ReportDefaultHeights("LoadGeosphere", file, static_cast<Geosphere*>(core_of(geo)), kImageMaxSide,
                                 "a plain sphere of grid 256 instead");
  return geo;
}
int ModifyGeosphere(const GeosphereH& geo, int x, int z, float height) {
  return on_live<int>(geo, &TGeosphere::ModifyGeosphere, x, z, height);
}
int GeosphereHeight(const GeosphereH& geo, float scale) {
  return on_live<int>(geo, &TGeosphere::GeosphereHeight, scale);
}

OcTreeH CreateOcTree(float width, float height, float depth, const Ent& parent) {
  return commands::made_under(parent, &TOcTree::CreateOcTree, width, height, depth);
}
int OctreeBlock(const OcTreeH& octree, const MeshH& mesh, int level, float x, float y, float z, float near_dist,
                float far_dist) {
  return on_live<int>(octree, &TOcTree::OctreeBlock, mesh, level, x, y, z, near_dist, far_dist);
}
int OctreeMesh(const OcTreeH& octree, const MeshH& mesh, int level, float x, float y, float z, float near_dist,
               float far_dist) {
  return on_live<int>(octree, &TOcTree::OctreeMesh, mesh, level, x, y, z, near_dist, far_dist);
}
