// TSurface: the map from core surface to handle.
#include "engine/objects/surface.h"

#include "engine/objects/handle_log.h"
#include "engine/objects/handle_registry.h"

// Maps each core surface to a single handle and logs handles as they come and go. CreateObject
// gives null for a null address, returns the registered handle if there is one, and otherwise
// registers a new one.
TSurface::TSurface() { log_handle_new(" New TSurface"); }
TSurface::~TSurface() { log_handle_del(" Del TSurface"); }

std::shared_ptr<TSurface> TSurface::CreateObject(Surface* address) {
  if (!address) return nullptr;
  if (auto h = GetObject(address)) return h;
  auto h = std::make_shared<TSurface>();
  HandleRegistry::surf_map[address] = h;
  h->instance = address;
  h->InitFields();
  return h;
}

// Forgets the address only, so a later CreateObject on it makes a fresh handle.
void TSurface::FreeObject(Surface* address) { HandleRegistry::surf_map.erase(address); }
std::shared_ptr<TSurface> TSurface::GetObject(Surface* address) {
  return find_handle<TSurface>(HandleRegistry::surf_map, address);
}
Surface* TSurface::GetInstance(const std::shared_ptr<TSurface>& h) { return h ? h->instance : nullptr; }
void TSurface::InitFields() { exists = 1; }
