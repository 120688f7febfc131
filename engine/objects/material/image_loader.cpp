// The object layer's image loader and the order in which the texture loader's decoders join the chain.
#include "engine/objects/material/image_loader.h"

#include <memory>

#include "engine/core/material/image_file.h"
#include "engine/objects/readers/dds.h"

void InitImageLoaderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::RegisterPixmapLoader(std::make_unique<TPixmapLoaderB3D>());
}

// The chain asks the newest loader first, so the one that takes every format joins first.
void InitTextureLoaderChain() {
  // The core's image files decode JPEG through the platform's decoder as the chain does.
  SetJpegDecoder(platform::DecodeJpegBytes);
  InitDDSModule();
  InitImageLoaderModule();
  platform::InitJpegLoaderModule();
  platform::InitPngLoaderModule();
}
