// Fuzz target of the core DirectX text reader: each input is written to a file in an empty folder
// of its own and loaded; whatever loads is freed again, brushes and textures included.
//
// No GL context is made: texture names resolve in the input's empty folder, so only a full path to
// an image elsewhere on the machine could reach an upload.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/readers/x_reader_core.h"

namespace {

std::string input_path() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-fuzz-x-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return pattern + "/input.x";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = input_path();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  if (Mesh* mesh = LoadXMesh(path, nullptr)) mesh->FreeEntity();
  while (!Brush::brush_list.empty()) Brush::brush_list.back()->FreeBrush();
  while (!Texture::tex_list.empty()) Texture::tex_list.back()->FreeTexture();
  return 0;
}
