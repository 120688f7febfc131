// TFluid and TBlob: creation, copies and the forwards of the fluid settings.
#include "engine/objects/special/fluid.h"

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/special/fluid.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/collision/pick.h"

Fluid* TFluid::fluid() const { return static_cast<Fluid*>(core_of(this)); }

void TFluid::InitFields() { TMesh::InitFields(); }

std::shared_ptr<TFluid> TFluid::CreateObject(Fluid* address) { return create_entity_handle<TFluid>(address); }

// A fluid's copy is a plain mesh (it keeps the last frame's vertices and no density), so it gets a
// mesh handle: a fluid handle over it would write a threshold into a mesh.
std::shared_ptr<TMesh> TFluid::wrap_like(Mesh* address) {
  if (auto* f = dynamic_cast<Fluid*>(address)) return CreateObject(f);
  return TMesh::CreateObject(address);
}

std::shared_ptr<TFluid> TFluid::CreateFluid() { return CreateObject(CreateFluid_()); }

int TFluid::FluidArray(float* grid, int width, int height, int depth) {
  FluidArray_(fluid(), grid, width, height, depth);
  return 0;
}
int TFluid::FluidFunction(DensityFunction callback) {
  FluidFunction_(fluid(), callback);
  return 0;
}
int TFluid::FluidThreshold(float threshold) {
  FluidThreshold_(fluid(), threshold);
  return 0;
}

Blob* TBlob::blob() const { return static_cast<Blob*>(core_of(this)); }

void TBlob::InitFields() { TEntity::InitFields(); }

std::shared_ptr<TBlob> TBlob::CreateObject(Blob* address) { return create_entity_handle<TBlob>(address); }

std::shared_ptr<TBlob> TBlob::CreateBlob(const std::shared_ptr<TFluid>& fluid, float radius,
                                         const std::shared_ptr<TEntity>& parent_ent) {
  return CreateObject(CreateBlob_(fluid ? fluid->fluid() : nullptr, radius, core_of(parent_ent)));
}

std::shared_ptr<TEntity> TBlob::CopyEntity(const std::shared_ptr<TEntity>& parent_ent) {
  if (!core_of(this)) return nullptr;
  auto copy = CreateObject(dynamic_cast<Blob*>(CopyEntity_(core_of(this), core_of(parent_ent))));
  wrap_copied_descendants(copy);
  TPick::FollowAppends_();
  return copy;
}
