// TDDS: the object layer's handle over a core DDS image, the list of images the DDS pixmap loader
// decoded, and that loader, which joins the platform's pixmap chain.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/draw2d.h"
#include "platform/pixmap.h"

class DDS;

class TDDS {
 public:
  unsigned char* buffer = nullptr;              // the core image's file data (read once when bound)
  std::vector<std::shared_ptr<TDDS>> mipmaps;  // one handle per further level of the record
  int *width = nullptr, *height = nullptr, *depth = nullptr;
  int *mipmapcount = nullptr, *pitch = nullptr, *size = nullptr;
  unsigned char* dxt = nullptr;  // the record's data (read once when bound)
  unsigned int *format = nullptr, *components = nullptr, *target = nullptr;
  std::shared_ptr<platform::Pixmap> pixmap;    // the pixmap the loader made for this image
  std::unique_ptr<unsigned char[]> vdr_buffer;  // the copy of the stream the image was parsed from
  DDS* instance = nullptr;
  int exists = 0;

  // The images the pixmap loader made, in load order, until freed; the newest is last.
  static std::vector<std::shared_ptr<TDDS>> dds_list;
  // Core record (image or further level) to its handle.
  static std::unordered_map<DDS*, std::shared_ptr<TDDS>> dds_map;

  // A new handle over the record, entered in dds_map with its fields bound; null for null.
  static std::shared_ptr<TDDS> CreateObject(DDS* record);
  static std::shared_ptr<TDDS> GetObject(DDS* record);
  static DDS* GetInstance(const std::shared_ptr<TDDS>& handle);
  static void FreeObject(DDS* record);
  // Binds the members to the record's, and the handles of its further levels.
  void InitFields();
  // The pointer's value as an unsigned decimal number.
  static std::string StringPtr(const void* pointer);
  // The members as debug lines, indented by max(a, b) - 1 steps.
  void DebugFields(int a, int b) const;
  // Takes the image out of the list and map and frees it, once.
  void FreeDDS();
  // Bytes of a row of width pixels in format (components bytes a pixel when uncompressed).
  static int GetPitch(int width, unsigned int format, int components);
  int IsCompressed() const;
  // Filtering (flag 2 linear, 4 mipmapped) and clamped edges of the bound 2D texture of a 2D image.
  void ImageParameters(int flags) const;
  // The core's GL operations on this image.
  void TextureParameters(int flags) const;
  void UploadTexture2D(int mipmaps) const;
  void UploadTextureSubImage2D(int x, int y, int width, int height, unsigned char* buffer, int mipmaps,
                               unsigned int target, int flip) const;
  void UploadTextureCubeMap() const;
};

// Decodes a DDS stream into a pixmap of level 0's bytes as they lie in the file (DXT blocks, or
// pixels in the file's byte order), and lists its image in TDDS::dds_list. Cube maps and formats
// without 3 or 4 components give no pixmap, their image still listed.
class TPixmapLoaderDDS : public platform::PixmapLoader {
 public:
  std::shared_ptr<platform::Pixmap> LoadPixmap(platform::Stream& stream) override;
};

// Joins one TPixmapLoaderDDS to the chain, once.
int InitDDSModule();

// A 2D image of the DDS file's level 0, drawn from its GL texture (compressed textures stay
// compressed); Null, with a debug line, when the file gives no DDS pixmap.
std::shared_ptr<platform::Image> LoadImageDDS(const std::string& url, int flags, int mask_red = 0,
                                              int mask_green = 0, int mask_blue = 0);
// A 2D image of count cells of cell_width x cell_height, from cell first on, read across then down;
// Null when the file gives no DDS pixmap or the cells do not fit in it.
std::shared_ptr<platform::Image> LoadAnimImageDDS(const std::string& url, int cell_width, int cell_height,
                                                  int first_cell, int cell_count, int flags, int mask_red = 0,
                                                  int mask_green = 0, int mask_blue = 0);
