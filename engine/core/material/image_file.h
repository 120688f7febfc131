// The core's image files: a whole file read through the file helpers and decoded by stb_image into
// RGBA pixels, refusing files whose pixel data is cut short.
#pragma once

#include <memory>
#include <string>

struct ImageFile {
  struct FreePixels {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char, FreePixels> pixels;  // width x height x 4 bytes
  int width = 0, height = 0;

  // The decoded image of the file, or false (nothing decoded) when it cannot be read or decoded.
  bool Load(const std::string& name);
};

// Whether the bytes are an uncompressed true-colour or grey TGA whose pixel rows the file does not
// hold in full (the decoder would hand such rows back unwritten).
bool TgaPixelsCutShort(const unsigned char* bytes, long long size);
