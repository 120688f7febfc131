// Loads one image file through one loading command in a process of its own (after opening the
// display), for runs that measure a load's peak memory from outside. Prints whether it loaded and
// the seconds the command took. Usage: image_load_probe COMMAND FILE [LOADER], COMMAND one of
// LoadTexture, LoadAnimTexture, LoadBrush, LoadMaterial, LoadTerrain, LoadGeosphere, or the decoding
// alone without GL: DecodePixmap (the pixmap chain, as RGBA) and DecodeCore (the core's image file,
// RGBA), or Floor: what a bare GL program takes to upload an image of the file's sides (its RGBA
// pixels made, then mipmapped into a texture as the loads do); LOADER 1 (the default, the pixmap
// chain) or 2 (the core) for the texture commands.
#include <GL/glew.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/material/image_file.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/world/global3d.h"
#include "platform/pixmap.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: image_load_probe COMMAND FILE [LOADER]\n");
    return 2;
  }
  const std::string command = argv[1], file = argv[2];
  InitEngineModule();
  OpenDisplay3D(320, 240, 0, 2, 60, -1, 0);
  TGlobal3D::Texture_Loader = argc > 3 ? std::atoi(argv[3]) : 1;
  const auto start = std::chrono::steady_clock::now();
  bool loaded = false;
  if (command == "LoadTexture") loaded = LoadTexture(file) != nullptr;
  else if (command == "LoadAnimTexture") loaded = LoadAnimTexture(file, 1, 256, 256, 0, 4) != nullptr;
  else if (command == "LoadBrush") loaded = LoadBrush(file) != nullptr;
  else if (command == "Floor") {
    int w = 0, h = 0;
    if (ImageFile::ReadSides(file, w, h)) {
      const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
      auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
      if (pixels) {
        std::memset(pixels, 0x5A, bytes);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        loaded = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels) == 0;
        std::free(pixels);
      }
    }
  } else if (command == "LoadMaterial") loaded = LoadMaterial(file, 1, 256, 256, 0, 4) != nullptr;
  else if (command == "LoadTerrain") loaded = LoadTerrain(file) != nullptr;
  else if (command == "LoadGeosphere") loaded = LoadGeosphere(file) != nullptr;
  else if (command == "DecodePixmap") loaded = platform::LoadPixmap(file, platform::PF_RGBA8888) != nullptr;
  else if (command == "DecodeCore") loaded = ImageFile{}.Load(file);
  else {
    std::fprintf(stderr, "image_load_probe: unknown command %s\n", command.c_str());
    return 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %s loaded %d seconds %.2f\n", command.c_str(), file.c_str(), loaded ? 1 : 0, seconds);
  return 0;
}
