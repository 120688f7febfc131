// The object layer's image loader and the order in which the texture loader's decoders join the chain.
#include "engine/objects/material/image_loader.h"

#include <memory>

#include "engine/objects/readers/dds.h"

void InitImageLoaderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::RegisterPixmapLoader(std::make_unique<TPixmapLoaderB3D>());
}

// The chain asks the newest loader first, so the one that takes every format joins first.
void InitTextureLoaderChain() {
  InitDDSModule();
  InitImageLoaderModule();
  platform::InitJpegLoaderModule();
  platform::InitPngLoaderModule();
}
