// DDS: the core's DDS image (compressed DXT1/3/5 or 24/32-bit pixels, mip levels, cube maps), its
// vertical flip, rectangle cutting and GL upload, and the flat entries the object layer binds to.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class DDS {
 public:
  // One record type serves for the image, each mip level and each cube face.
  unsigned char* buffer = nullptr;  // the image's whole file, null in level and face records
  std::vector<DDS> mipmaps;         // a 2D image's or a face's further levels, or a cube map's six faces
  int width = 0, height = 0, depth = 0;
  int mipmapcount = 0;  // further levels of the 2D image or of each face; 0 in level records
  int pitch = 0;
  int size = 0;
  unsigned char* dxt = nullptr;  // this level's data inside buffer
  unsigned int format = 0;       // GL format
  int components = 0;
  unsigned int target = 0;  // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
  // Whether buffer was read from a file by this image (new[]), rather than lent by the caller.
  bool owns_buffer = false;

  // Reads a DDS file, or the length bytes at memory when memory is given (they stay the caller's),
  // into a new image, flipped vertically when flip is not 0. Null when the file is missing, is no
  // DDS of an accepted format, or is shorter than its header says.
  static DDS* LoadDDS(const std::string& file, int flip, unsigned char* memory, std::size_t length = 0);
  // True for DXT1, DXT3 and DXT5.
  static bool IsCompressed(const DDS* image);
  // Filtering (flag 8 mipmapped) and wrapping (16 clamp u, 32 clamp v) of the bound texture of the
  // image's own target.
  static void TextureParameters(const DDS* image, int flags);
  // Level 0 and, when mipmaps is not 0, the further levels, to the bound 2D texture.
  static void UploadTexture2D(const DDS* image, int mipmaps);
  // Copies the rectangle (and its share of each further level when mipmaps is not 0) through
  // buffer, which holds width x height x 4 bytes, and uploads it to target; flip reverses its rows.
  // A rectangle that does not lie inside the level, or a cube-map image, uploads nothing.
  static void UploadTextureSubImage2D(const DDS* image, int x, int y, int width, int height, unsigned char* buffer,
                                      int mipmaps, unsigned int target, int flip);
  // The six faces with all their levels to the bound cube map.
  static void UploadTextureCubeMap(const DDS* image);
  // Frees the image with its records, and its file data when free_buffer is not 0 and it read them.
  static void FreeDDS(DDS* image, int free_buffer);
  // Flips one record's data vertically in place.
  static void Flip(DDS& record);
  // Copies the w x h rectangle at (x, y) of a level sw x sh (pixels of bpp bytes, or blocks of the
  // compressed format) into a tight buffer, rows reversed with flip. False, copying nothing, when
  // the rectangle does not lie inside the level.
  static bool CopyRect(const unsigned char* source, int sw, int sh, int x, int y, unsigned char* destination, int w,
                       int h, int bpp, int flip, unsigned int format);
};

// Levels of a full chain from width x height down to 1 x 1; 0 for an empty size.
int GetMipLevels(int width, int height);
// Bytes of a level of w x h in format (components bytes a pixel when uncompressed).
long long DDSLevelBytes(int w, int h, unsigned int format, int components);

// Reverse the rows of count consecutive blocks of one block row.
void FlipBlocksDXT1(unsigned char* blocks, int count);
void FlipBlocksDXT3(unsigned char* blocks, int count);
void FlipBlocksDXT5(unsigned char* blocks, int count);

// The flat entries and field accessors (the ids are named in engine/core/flat/accessors_fields.h).
DDS* LoadDDS_(const char* file, int flip, unsigned char* memory, std::size_t length);
void FreeDDS_(DDS* image, int free_buffer);
int GetMipLevels_(int width, int height);
int CopyRect_(const unsigned char* source, int sw, int sh, int x, int y, unsigned char* destination, int w, int h,
              int bpp, int flip, unsigned int format);
unsigned char* DDSFieldPtr(DDS* record, int id);
int* DDSFieldIntPtr(DDS* record, int id);
unsigned int* DDSFieldUIntPtr(DDS* record, int id);
DDS* DDSFieldListPtr(DDS* record, int list, int index);
