// Internal to the platform layer: GL texture names that know the GL object group they were made in,
// so that a name from a group that has since closed is remade instead of used. No GL header here, so
// that public headers can hold these.
#pragma once

namespace platform::detail {

struct SharedTexture {
  unsigned name = 0;
  int group = 0;

  bool Valid() const;
  // Takes over a texture made by someone else in the current group.
  void Adopt(unsigned adopted);
  // Deletes the texture when its group is still open and a context is current; forgets it in any case.
  void Release();
};

// Uploads packed pixels (GL_ALPHA for one byte a pixel, GL_RGBA for four) into a new 2D texture and
// returns its name; leaves the pixel-store state and the texture binding as they were.
unsigned UploadTexture(const unsigned char* pixels, int width, int height, bool alpha_only, bool filtered,
                       bool mipmapped);

}  // namespace platform::detail
