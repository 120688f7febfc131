// md2_write NAME PATH: writes one of the writer's models (sample, grid) to PATH.
#include <cstdio>
#include <string>

#include "tools/md2_writer/md2_writer.h"

// Builds the named model in memory and saves its bytes. Arguments are checked before the output is
// opened, so a bad name (exit code 2) leaves an existing file untouched; output errors give 1.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: md2_write sample|grid PATH\n");
    return 2;
  }
  const std::string name = argv[1];
  md2w::Model model;
  if (name == "sample")
    model = md2w::Sample();
  else if (name == "grid")
    model = md2w::Grid(10, 50);
  else {
    std::fprintf(stderr, "md2_write: no model %s\n", name.c_str());
    return 2;
  }
  const auto bytes = md2w::Write(model);
  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
  // Buffered bytes may only be written here.
  return std::fclose(f) == 0 ? 0 : 1;
}
