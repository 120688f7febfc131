// Fuzz target of the object layer's B3D reader: each input is read from a memory stream whose url
// names a model in an empty folder of its own; whatever loads is freed again (the whole top level of the scene), so every run starts
// from the same world.
//
// No GL context is made: texture names resolve in the input's empty folder, so nothing reaches
// an upload.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/material/texture.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/readers/b3d_reader.h"
#include "platform/stream.h"

namespace {

const std::string& model_url() {
  static const std::string url = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-fuzz-b3d-objects-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    InitEngineModule();
    TGlobal3D::InitGlobals();
    return pattern + "/input.b3d";
  }();
  return url;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& url = model_url();
  platform::MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  try {
    TB3D::LoadAnimB3DFromStream(stream, url, nullptr);
  } catch (const platform::StreamException&) {
  }
  // A second top-level node of a model stays beside its root, so the whole top level goes.
  for (Entity* root = Global::root_ent; root->CountChildren() > 0;) root->GetChild(root->CountChildren())->FreeEntity();
  while (!Texture::tex_list.empty()) Texture::tex_list.back()->FreeTexture();
  return 0;
}
