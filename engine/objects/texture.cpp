// TTexture: the map from core texture to handle.
#include "engine/objects/texture.h"

#include "engine/objects/handle_log.h"
#include "engine/objects/handle_registry.h"

// Keeps the handles of core textures in HandleRegistry::tex_map, keyed by address: CreateObject
// asks GetObject first, so a texture already in the map gets its existing handle back, and a null
// address gives a null handle.
TTexture::TTexture() { log_handle_new(" New TTexture"); }
TTexture::~TTexture() { log_handle_del(" Del TTexture"); }

std::shared_ptr<TTexture> TTexture::CreateObject(Texture* address) {
  if (!address) return nullptr;
  if (auto h = GetObject(address)) return h;
  auto h = std::make_shared<TTexture>();
  HandleRegistry::tex_map[address] = h;
  h->instance = address;
  h->InitFields();
  return h;
}

// Erases the map entry only: a handle held elsewhere lives on with its instance pointer unchanged.
void TTexture::FreeObject(Texture* address) { HandleRegistry::tex_map.erase(address); }
std::shared_ptr<TTexture> TTexture::GetObject(Texture* address) {
  return find_handle<TTexture>(HandleRegistry::tex_map, address);
}
Texture* TTexture::GetInstance(const std::shared_ptr<TTexture>& h) { return h ? h->instance : nullptr; }
std::shared_ptr<TTexture> TTexture::LookupOrCreate(Texture* address) { return CreateObject(address); }
void TTexture::InitFields() { exists = 1; }
