// Image files for the core's textures: read whole, checked, decoded from memory.
#include "engine/core/material/image_file.h"

#include <stb/stb_image.h>

#include <vector>

#include "engine/core/files/file.h"

void ImageFile::FreePixels::operator()(unsigned char* p) const { stbi_image_free(p); }

bool TgaPixelsCutShort(const unsigned char* b, long long size) {
  constexpr long long kHeader = 18;
  if (size < kHeader) return false;
  const int colour_map_type = b[1], image_type = b[2], bits = b[16];
  // Types 2 and 3 without a colour map are the rows the decoder copies in blocks; run-length and
  // mapped files are read pixel by pixel and come out zero-filled past the end.
  if (colour_map_type != 0 || (image_type != 2 && image_type != 3)) return false;
  if (bits != 8 && bits != 24 && bits != 32) return false;
  const long long width = b[12] | (b[13] << 8), height = b[14] | (b[15] << 8);
  return size < kHeader + b[0] + width * height * (bits / 8);
}

bool ImageFile::Load(const std::string& name) {
  pixels.reset();
  width = height = 0;
  File* file = File::ReadFile(name);
  if (!file) return false;
  const int size = File::FileSize(file);
  std::vector<unsigned char> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
  const bool read = size > 0 && File::ReadBlock(file, bytes.data(), 1, size) == size;
  File::CloseFile(file);
  if (!read || TgaPixelsCutShort(bytes.data(), size)) return false;
  int channels = 0;
  pixels.reset(stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 4));
  return pixels && width > 0 && height > 0;
}
