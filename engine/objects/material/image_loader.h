// The object layer's image loader: the platform's stb_image decoder joined to the pixmap chain
// behind the PNG and JPEG loaders, so that it takes the formats they do not (TGA, BMP and others).
#pragma once

#include "platform/pixmap_loaders.h"

class TPixmapLoaderB3D : public platform::StbPixmapLoader {};

// Joins one TPixmapLoaderB3D to the chain, once.
void InitImageLoaderModule();
// The texture loader's chain, newest first: PNG, JPEG, this loader, then DDS.
void InitTextureLoaderChain();
