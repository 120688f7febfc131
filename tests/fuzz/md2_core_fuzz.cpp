// Fuzz target of the core MD2 reader: each input is written to a file in an empty folder of its own
// and loaded; whatever loads is freed again, so every run starts from the same world.
#include <cstdint>

#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/md2_reader.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::input_path("md2", "input.md2");
  fuzz::write_input(path, data, size);
  if (Mesh* mesh = LoadMD2Mesh(path, nullptr)) mesh->FreeEntity();
  return 0;
}
