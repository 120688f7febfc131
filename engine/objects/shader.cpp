// TShader: the map from core shader material to handle.
#include "engine/objects/shader.h"

#include "engine/objects/handle_registry.h"

// Keeps one handle per core shader address: CreateObject returns null for a null address, reuses a
// registered handle, and otherwise registers a new one before binding it.
std::shared_ptr<TShader> TShader::CreateObject(Shader* address) {
  if (!address) return nullptr;
  if (auto h = GetObject(address)) return h;
  auto h = std::make_shared<TShader>();
  HandleRegistry::shader_map[address] = h;
  h->instance = address;
  h->InitFields();
  return h;
}

// Drops only the map entry; the handle's own instance and exists stay as they were.
void TShader::FreeObject(Shader* address) { HandleRegistry::shader_map.erase(address); }
std::shared_ptr<TShader> TShader::GetObject(Shader* address) {
  return find_handle<TShader>(HandleRegistry::shader_map, address);
}
Shader* TShader::GetInstance(const std::shared_ptr<TShader>& h) { return h ? h->instance : nullptr; }
void TShader::InitFields() { exists = 1; }
