// Fuzz target of the object layer's OBJ reader: each input is read from a memory stream whose url
// names a model in a folder of its own; whatever loads is freed again, so every run starts
// from the same world.
//
// No GL context is made: the folder holds one material library without textures, so a library
// the input names is read but nothing reaches an upload.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/readers/obj_reader.h"
#include "platform/stream.h"

namespace {

const std::string& model_url() {
  static const std::string url = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-fuzz-obj-objects-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::FILE* mtl = std::fopen((pattern + "/m.mtl").c_str(), "wb");
    if (!mtl) std::abort();
    std::fputs("newmtl A\nKd 1 0.5 0\nd 0.5\nnewmtl B\nTr 0.25\nKd 0 0 1\n", mtl);
    std::fclose(mtl);
    InitEngineModule();
    TGlobal3D::InitGlobals();
    return pattern + "/input.obj";
  }();
  return url;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& url = model_url();
  platform::MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  try {
    TOBJ::LoadOBJFromStream(stream, url, nullptr, -1);
  } catch (const platform::StreamException&) {
  }
  for (Entity* root = Global::root_ent; root->CountChildren() > 0;) root->GetChild(root->CountChildren())->FreeEntity();
  while (!Texture::tex_list.empty()) Texture::tex_list.back()->FreeTexture();
  return 0;
}
