// b3d_write: writes one of the writer's built-in models as a B3D file.
//   b3d_write SHAPE OUTPUT [TEXTURE]   (TEXTURE names the cube's texture file)
#include <cstdio>
#include <string>

#include "tools/b3d_writer/b3d_shapes.h"

int main(int argc, char** argv) {
  b3dw::Model model;
  if (argc < 3 || argc > 4 || !b3dw::Shape(argv[1], argc == 4 ? argv[3] : "", model)) {
    std::fprintf(stderr, "usage: b3d_write SHAPE OUTPUT [TEXTURE]\nshapes:");
    for (const std::string& s : b3dw::ShapeNames()) std::fprintf(stderr, " %s", s.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  if (!b3dw::WriteFile(b3dw::Write(model), argv[2])) {
    std::fprintf(stderr, "b3d_write: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
