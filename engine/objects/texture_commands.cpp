// The program-facing texture commands: forwards to the texture handle.
#include "engine/objects/tarnel.h"

// Passes both loads on to TTexture's static functions with their arguments unchanged, while the
// free is called on the handle itself.
Tex LoadTexture(const std::string& file, int flags, const Tex& tex) { return TTexture::LoadTexture(file, flags, tex); }

Tex LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height, int first_frame,
                    int frame_count, const Tex& tex) {
  return TTexture::LoadAnimTexture(file, flags, frame_width, frame_height, first_frame, frame_count, tex);
}

// An empty handle gives 0 without a call.
int FreeTexture(const Tex& tex) { return tex ? tex->FreeTexture() : 0; }
