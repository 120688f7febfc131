// Fuzz target of the core DirectX text reader: each input is written to a file in an empty folder
// of its own and loaded; whatever loads is freed again, brushes and textures included.
//
// No GL context is made: texture names resolve in the input's empty folder, so only a full path to
// an image elsewhere on the machine could reach an upload.
#include <cstdint>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/x_reader.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::input_path("x", "input.x");
  fuzz::write_input(path, data, size);
  if (Mesh* mesh = LoadXMesh(path, nullptr)) mesh->FreeEntity();
  while (!Brush::brush_list.empty()) Brush::brush_list.back()->FreeBrush();
  while (!Texture::tex_list.empty()) Texture::tex_list.back()->FreeTexture();
  return 0;
}
