// The core's image files: a file judged by its header, then read through the file helpers and
// decoded into RGBA pixels (PNG by our row decoder, JPEG by the decoder the platform gives, the rest
// by the engine's stb_image), refusing files whose data ends before their image does.
#pragma once

#include <memory>
#include <string>

// The longest side an image may have when no GL context tells the driver's limit.
constexpr int kImageMaxSide = 1 << 14;

struct ImageFile {
  struct FreePixels {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char, FreePixels> pixels;  // width x height x components bytes
  int width = 0, height = 0;

  // The decoded image of the file, as RGBA (components 4) or grey (1), or false (nothing decoded)
  // when it cannot be read or decoded, when a side is longer than max_side or the shorter side
  // longer than max_short_side, or when its bytes end before the image its header promises.
  bool Load(const std::string& name, int max_side = kImageMaxSide, int components = 4,
            int max_short_side = kImageMaxSide);
  // The sides the file's header gives, nothing decoded; false when it has no header read here.
  static bool ReadSides(const std::string& name, int& width, int& height);
};

// What an image file's header promises: its sides, and the fewest bytes any file with that header
// holds (the header's own bytes and the least its pixel data can be coded in).
struct ImageHeader {
  int width = 0, height = 0;
  long long least_bytes = 0;
};

// The header of an image file read here, from the first size bytes of it; false when these bytes
// hold no such header.
bool ReadImageHeader(const unsigned char* bytes, long long size, ImageHeader& out);

// Decodes a whole image file in memory to RGBA (components 4) or grey (1); null when it does not
// decode, or when the decoder had to read past the last byte (it would fill what is missing with
// zeros). A PNG is decoded once, straight into the pixels returned, which are freed with free().
unsigned char* DecodeImageBytes(const unsigned char* bytes, long long size, int& width, int& height,
                                int components = 4);

// The JPEG decoder of the core's image files. The core names no image library, so the layer that
// joins it to the platform gives it the platform's, the one decoder of JPEG on every road: it
// decodes a whole file in memory to grey (components 1) or RGBA (4) in pixels freed with free(), or
// with pixels null reads only the sides; false when the bytes do not decode. Until one is given,
// JPEG files are not read.
using JpegBytesDecoder = bool (*)(const unsigned char* bytes, long long size, int components, int& width,
                                  int& height, unsigned char** pixels);
void SetJpegDecoder(JpegBytesDecoder decoder);
