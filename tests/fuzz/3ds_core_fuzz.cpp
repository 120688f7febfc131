// Fuzz target of the core 3DS reader: each input is written to a file in an empty folder of its
// own and loaded; whatever loads is freed again, so every run starts from the same world.
//
// No GL context is made: the reader needs GL only to upload a texture that a name in the file
// resolves to and that decodes as an image. Names resolve against the input's empty folder, so
// only a full path to an image elsewhere on the machine could reach the upload.
#include <cstdint>
#include <vector>

#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/3ds_reader.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::input_path("3ds", "input.3ds");
  // Each input as it is and with its main chunk's length made to fit, so that the mutations reach
  // past the length check.
  std::vector<std::uint8_t> fitted(data, data + size);
  if (size >= 6)
    for (int i = 0; i < 4; ++i) fitted[2 + std::size_t(i)] = std::uint8_t(size >> (8 * i));
  for (int run = 0; run < 2; ++run) {
    fuzz::write_input(path, run ? fitted.data() : data, size);
    if (Mesh* mesh = Load3DSMesh(path, nullptr)) mesh->FreeEntity();
  }
  while (!Texture::tex_list.empty()) Texture::tex_list.back()->FreeTexture();
  return 0;
}
