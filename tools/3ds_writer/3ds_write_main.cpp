// 3ds_write: writes one of the writer's built-in models as a 3DS file.
//   3ds_write SHAPE OUTPUT [TEXTURE]   (TEXTURE names the textured material's map)
#include <cstdio>
#include <string>

#include "tools/3ds_writer/3ds_shapes.h"

int main(int argc, char** argv) {
  m3dsw::Model model;
  if (argc < 3 || argc > 4 || !m3dsw::Shape(argv[1], argc == 4 ? argv[3] : "tex.png", model)) {
    std::fprintf(stderr, "usage: 3ds_write SHAPE OUTPUT [TEXTURE]\nshapes:");
    for (const std::string& s : m3dsw::ShapeNames()) std::fprintf(stderr, " %s", s.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  if (!m3dsw::WriteFile(m3dsw::Write(model), argv[2])) {
    std::fprintf(stderr, "3ds_write: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
