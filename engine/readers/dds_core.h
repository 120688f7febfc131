// DDS: the core's DDS image (compressed DXT1/3/5 or 24/32-bit pixels, mip levels, cube maps) and
// its GL upload. Reading and uploading come with the reader code; until then no image loads.
#pragma once

#include <string>
#include <vector>

class DDS {
 public:
  // One record type serves for the image, each mip level and each cube face.
  unsigned char* buffer = nullptr;  // the image's whole file (new[]), null in level and face records
  std::vector<DDS> mipmaps;         // a 2D image's further levels, or a cube map's six faces
  int width = 0, height = 0, depth = 0;
  int mipmapcount = 0;
  int pitch = 0;
  int size = 0;
  unsigned char* dxt = nullptr;  // this level's data inside buffer
  unsigned int format = 0;       // GL format
  int components = 0;
  unsigned int target = 0;  // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP

  // Reads a DDS file (or the bytes at memory when given) into a new image; null when it is
  // missing or not a DDS file that can be read.
  static DDS* LoadDDS(const std::string& file, int flip, unsigned char* memory);
  // True for DXT1, DXT3 and DXT5.
  static bool IsCompressed(const DDS* image);
  // Filtering (flag 8 mipmapped) and wrapping (16 clamp u, 32 clamp v) of the bound 2D texture.
  static void TextureParameters(const DDS* image, int flags);
  static void UploadTexture2D(const DDS* image, int mipmaps);
  // Copies the rectangle into buffer (width x height x 4 bytes) and uploads it to target.
  static void UploadTextureSubImage2D(const DDS* image, int x, int y, int width, int height, unsigned char* buffer,
                                      int mipmaps, unsigned int target, int flip);
  static void UploadTextureCubeMap(const DDS* image);
  // Frees the image with its records, and its file data when free_buffer is not 0.
  static void FreeDDS(DDS* image, int free_buffer);
};
