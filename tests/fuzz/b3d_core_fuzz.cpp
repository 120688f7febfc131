// Fuzz target of the core B3D reader: each input is written to a file in an empty folder of its
// own and loaded; whatever loads is freed again, so every run starts from the same world.
//
// No GL context is made: the reader needs GL only to upload a texture that a name in the file
// resolves to and that decodes as an image. Names resolve against the input's empty folder, so
// only a full path to an image elsewhere on the machine could reach the upload.
#include <cstdint>
#include <vector>

#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/b3d_reader.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::input_path("b3d", "input.b3d");
  fuzz::write_input(path, data, size);

  if (Mesh* mesh = LoadB3DMesh(path, nullptr)) mesh->FreeEntity();
  while (!Texture::tex_list.empty()) Texture::tex_list.back()->FreeTexture();
  return 0;
}
