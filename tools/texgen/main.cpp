// The demo texture generator: one material family or the environment strip per run.
#include <cstdio>
#include <string>

#include "tools/texgen/environment.h"
#include "tools/texgen/materials.h"

namespace {

// The result 2 marks a bad command line, apart from 1 for a failed write.
int usage() {
  std::fprintf(stderr,
               "usage: tarnel_texgen material NAME DIR   (NAME: panel, gold, rock, normals)\n"
               "       tarnel_texgen env FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string what = argv[1];
  if (what == "material" && argc == 4) {
    // write_material returns false for an unknown name as well as for a failed write, so the name
    // is tested first to keep the two messages apart.
    if (!texgen::is_material(argv[2])) return usage();
    if (texgen::write_material(argv[2], argv[3])) return 0;
    std::fprintf(stderr, "tarnel_texgen: cannot write %s into %s\n", argv[2], argv[3]);
    return 1;
  }
  if (what == "env" && argc == 3) {
    if (texgen::write_environment(argv[2])) return 0;
    std::fprintf(stderr, "tarnel_texgen: cannot write %s\n", argv[2]);
    return 1;
  }
  // Reached by an unknown command or a wrong argument count, such as env with two paths.
  return usage();
}
