// TGeosphere: wrapping core geospheres, their copies, and the forwards of the geosphere commands.
#include "engine/objects/special/geosphere.h"

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/special/geosphere.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/registry/core_object.h"

Geosphere* TGeosphere::geosphere() const { return static_cast<Geosphere*>(core_of(this)); }

std::shared_ptr<TGeosphere> TGeosphere::CreateObject(Geosphere* address) {
  return create_entity_handle<TGeosphere>(address);
}

// The terrain handle's copy sequence, wrapping the copy as a geosphere.
std::shared_ptr<TEntity> TGeosphere::CopyEntity(const std::shared_ptr<TEntity>& parent_ent) {
  // A freed object's address may already belong to something else.
  if (!exists) return nullptr;
  auto copy = CreateObject(static_cast<Geosphere*>(CopyEntity_(core_of(this), core_of(parent_ent))));
  wrap_copied_descendants(copy);
  TPick::FollowAppends_();
  return copy;
}

std::shared_ptr<TGeosphere> TGeosphere::CreateGeosphere(int grid_size, const std::shared_ptr<TEntity>& parent_ent) {
  return CreateObject(CreateGeosphere_(grid_size, core_of(parent_ent)));
}

std::shared_ptr<TGeosphere> TGeosphere::LoadGeosphere(const std::string& file,
                                                      const std::shared_ptr<TEntity>& parent_ent) {
  return CreateObject(LoadGeosphere_(file.c_str(), core_of(parent_ent)));
}

int TGeosphere::ModifyGeosphere(int x, int z, float height) {
  ModifyGeosphere_(geosphere(), x, z, height);
  return 0;
}

int TGeosphere::GeosphereHeight(float scale) {
  GeosphereHeight_(geosphere(), scale);
  return 0;
}

int TGeosphere::CountVertices() { return TerrainCountVertices_(geosphere()); }
int TGeosphere::CountTriangles() { return TerrainCountTriangles_(geosphere()); }
