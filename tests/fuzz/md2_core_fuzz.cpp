// Fuzz target of the core MD2 reader: each input is written to a file in an empty folder of its own
// and loaded; whatever loads is freed again, so every run starts from the same world.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/mesh/mesh.h"
#include "engine/readers/md2_reader_core.h"

namespace {

std::string input_path() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-fuzz-md2-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return pattern + "/input.md2";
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
  if (Mesh* mesh = LoadMD2Mesh(path, nullptr)) mesh->FreeEntity();
  return 0;
}
