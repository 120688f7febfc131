// What the core readers' fuzz targets share: each input written to one file in an empty folder of
// the target's own, which the readers load by path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// The target's input file: made once, in a new folder under the temporary one, named for the
// target. The readers' messages go to /dev/null: they would cost more than the reads.
inline const std::string& input_path(const char* target, const char* file_name) {
  static const std::string path = [&] {
    const std::string folder = "tarnel-fuzz-" + std::string(target) + "-XXXXXX";
    std::string pattern = (std::filesystem::temp_directory_path() / folder).string();
    if (!mkdtemp(pattern.data())) std::abort();
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return pattern + "/" + file_name;
  }();
  return path;
}

// Writes size bytes of data over the file at path.
inline void write_input(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace fuzz
