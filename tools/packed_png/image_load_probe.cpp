// Loads one image file through one loading command in a process of its own (after opening the
// display), for runs that measure a load's peak memory from outside. Prints whether it loaded and
// the seconds the command took. Usage: image_load_probe COMMAND FILE [LOADER], COMMAND one of
// LoadTexture, LoadAnimTexture, LoadMaterial, LoadTerrain, LoadGeosphere, or the decoding alone
// without GL: DecodePixmap (the pixmap chain, as RGBA) and DecodeCore (the core's image file, RGBA);
// LOADER 1 (the default, the pixmap chain) or 2 (the core) for the texture commands.
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
  else if (command == "LoadMaterial") loaded = LoadMaterial(file, 1, 256, 256, 0, 4) != nullptr;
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
