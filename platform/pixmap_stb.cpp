// The stb_image loader. Our own static copy of the decoder is compiled here, with a size limit for
// files from outside, so that it neither clashes with nor depends on another copy in the program.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS (1 << 14)
#include <stb/stb_image.h>

#include <cstring>
#include <vector>

#include "platform/pixmap_loaders.h"
#include "platform/stream.h"

namespace platform {

namespace {

// An uncompressed true-colour or grey TGA whose rows the bytes do not hold in full: the decoder
// copies such rows in blocks and hands back the ones it cannot fill unwritten. (Run-length and
// mapped files are read pixel by pixel and come out zero-filled past the end.)
bool tga_rows_cut_short(const std::vector<std::uint8_t>& b) {
  constexpr std::size_t kHeader = 18;
  if (b.size() < kHeader || b[1] != 0 || (b[2] != 2 && b[2] != 3)) return false;
  if (b[16] != 8 && b[16] != 24 && b[16] != 32) return false;
  const std::size_t width = b[12] | (b[13] << 8), height = b[14] | (b[15] << 8);
  return b.size() < kHeader + b[0] + width * height * (b[16] / 8);
}

}  // namespace

std::shared_ptr<Pixmap> StbPixmapLoader::LoadPixmap(Stream& stream) {
  std::vector<std::uint8_t> bytes = ReadAllBytes(stream);
  if (bytes.empty() || tga_rows_cut_short(bytes)) return nullptr;
  auto size = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), size, &width, &height, &channels)) return nullptr;
  if (channels < 1 || channels > 4) return nullptr;
  std::unique_ptr<stbi_uc, void (*)(void*)> data(
      stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 4), stbi_image_free);
  if (!data) return nullptr;
  // Four channels were asked for, so every file's pixels arrive as RGBA.
  auto pixmap = Pixmap::Create(width, height, PF_RGBA8888, 1);
  if (!pixmap) return nullptr;
  std::memcpy(pixmap->pixels(), data.get(), pixmap->byte_count());
  return pixmap;
}

}  // namespace platform
