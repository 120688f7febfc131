// Fuzz target of the object layer's two 3DS readers: each input is read by the static reader and
// then by the hierarchical one from a memory stream whose url names a model in an empty folder of
// its own; whatever loads is freed again (the whole top level of the scene), so every run starts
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
#include "engine/objects/readers/3ds_reader.h"
#include "platform/stream.h"

namespace {

const std::string& model_url() {
  static const std::string url = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-fuzz-3ds-objects-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    InitEngineModule();
    TGlobal3D::InitGlobals();
    return pattern + "/input.3ds";
  }();
  return url;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& url = model_url();
  // Each input as it is and with its main chunk's length made to fit, so that the mutations reach
  // past the length check.
  std::vector<std::uint8_t> fitted(data, data + size);
  if (size >= 6)
    for (int i = 0; i < 4; ++i) fitted[2 + std::size_t(i)] = std::uint8_t(size >> (8 * i));
  for (int run = 0; run < 4; ++run) {
    const bool anim = run & 1;
    platform::MemoryStream stream(run < 2 ? std::vector<std::uint8_t>(data, data + size) : fitted);
    try {
      if (anim)
        T3DS2().LoadAnim3DSFromStream(stream, url, nullptr, -1);
      else
        T3DS().Load3DSFromStream(stream, url, nullptr, -1);
    } catch (const platform::StreamException&) {
    }
    for (Entity* root = Global::root_ent; root->CountChildren() > 0;)
      root->GetChild(root->CountChildren())->FreeEntity();
    while (!Texture::tex_list.empty()) Texture::tex_list.back()->FreeTexture();
  }
  return 0;
}
