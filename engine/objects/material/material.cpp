// TMaterial: 3D textures from frame strips, wrapped without fields.
#include "engine/objects/material/material.h"

#include "engine/core/flat/flat.h"
#include "engine/objects/material/texture_context.h"

std::shared_ptr<TMaterial> TMaterial::New() { return std::make_shared<TMaterial>(); }

std::shared_ptr<TMaterial> TMaterial::CreateObject(Texture* address) {
  if (!address) return nullptr;
  // A second handle for the same record would leave the first one's map entry behind it.
  if (auto existing = TTexture::GetObject(address)) return std::dynamic_pointer_cast<TMaterial>(existing);
  auto h = New();
  HandleRegistry::tex_map[address] = h;
  h->instance = address;
  h->exists = 1;  // until the record's free drops it
  return h;
}

std::shared_ptr<TMaterial> TMaterial::LoadMaterial(const std::string& url, int flags, int frame_width,
                                                   int frame_height, int first_frame, int frame_count) {
  if (!TextureContextReady(url)) return nullptr;
  return CreateObject(LoadMaterial_(url.c_str(), flags, frame_width, frame_height, first_frame, frame_count));
}
