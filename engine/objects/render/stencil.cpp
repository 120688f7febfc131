// TStencil: the map from core stencil to handle and the forwards of the stencil commands.
#include "engine/objects/render/stencil.h"

#include "engine/core/flat/flat.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/world/free_after_draw.h"

std::shared_ptr<TStencil> TStencil::CreateObject(Stencil* address) {
  if (!address) return nullptr;
  if (auto h = GetObject(address)) return h;
  auto h = std::make_shared<TStencil>();
  HandleRegistry::stencil_map[address] = h;
  h->instance = address;
  h->InitFields();
  return h;
}

void TStencil::FreeObject(Stencil* address) { HandleRegistry::stencil_map.erase(address); }
std::shared_ptr<TStencil> TStencil::GetObject(Stencil* address) {
  return find_handle<TStencil>(HandleRegistry::stencil_map, address);
}
Stencil* TStencil::GetInstance(const std::shared_ptr<TStencil>& h) { return core_of(h); }
void TStencil::InitFields() { exists = instance ? 1 : 0; }

std::shared_ptr<TStencil> TStencil::CreateStencil() { return CreateObject(CreateStencil_()); }

// A freed stencil's handle reaches the core as null, which every stencil command ignores.
int TStencil::StencilAlpha(float alpha) {
  if (exists) StencilAlpha_(core_of(this), alpha);
  return 0;
}
int TStencil::StencilClsColor(float red, float green, float blue) {
  if (exists) StencilClsColor_(core_of(this), red, green, blue);
  return 0;
}
int TStencil::StencilClsMode(int cls_color, int cls_zbuffer) {
  if (exists) StencilClsMode_(core_of(this), cls_color, cls_zbuffer);
  return 0;
}
// The core takes the mesh out of the scene tree, so the child mirror that held it follows.
int TStencil::StencilMesh(const std::shared_ptr<TMesh>& mesh, int mode) {
  if (!exists || !alive(mesh)) return 0;
  std::shared_ptr<TEntity> owner = mesh->parent ? mesh->parent : TGlobal3D::root_ent;
  StencilMesh_(core_of(this), mesh->mesh(), mode);
  mesh->parent = nullptr;
  if (owner) owner->CopyList(owner->child_list);
  return 0;
}
int TStencil::StencilMode(int value, int mode) {
  if (exists) StencilMode_(core_of(this), value, mode);
  return 0;
}
int TStencil::UseStencil(const std::shared_ptr<TStencil>& stencil) {
  UseStencil_(GetInstance(stencil));
  return 0;
}

int TStencil::FreeStencil() {
  if (!exists || free_after_draw(this, &TStencil::FreeStencil)) return 0;
  Stencil* address = core_of(this);
  exists = 0;
  instance = nullptr;
  FreeStencil_(address);
  FreeObject(address);
  return 0;
}
