// Fuzz target of the core MD2 reader: each input is written to a file in an empty folder of its own
// and loaded; whatever loads is freed again, so every run starts from the same world.
#include <cstdint>

#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/md2_format.h"
#include "engine/core/readers/md2_reader.h"
#include "engine/core/readers/reader_threads.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An input of odd length has its frame stores written on three threads however few its rows, so
  // that both roads are fuzzed.
  const bool threads = size % 2 == 1;
  md2::SetThreadRows(threads ? 1 : 0, 1);
  reader_threads::SetMost(threads ? 3 : 0);
  const std::string& path = fuzz::input_path("md2", "input.md2");
  fuzz::write_input(path, data, size);
  if (Mesh* mesh = LoadMD2Mesh(path, nullptr)) mesh->FreeEntity();
  return 0;
}
