// The stb_image loader, over the engine's one copy of the decoder (platform/stb/stb_image.cpp),
// which judges a file by its header before it makes any pixel and fails a decode that reads past
// the last byte.
#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/pixmap_loaders.h"
#include "platform/stream.h"

namespace platform {

namespace {

// Enough for every header the decoder reads.
constexpr std::int64_t kHeadBytes = 64 * 1024;

}  // namespace

std::shared_ptr<Pixmap> StbPixmapLoader::LoadPixmap(Stream& stream) {
  const std::int64_t size = stream.Size() - stream.Pos();
  if (size <= 0 || size > kMaxStreamBytes || size > INT_MAX) return nullptr;
  // The header is judged from the first bytes, so that another format's file is not read whole.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::int64_t>(size, kHeadBytes)));
  stream.ReadBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels))
    return nullptr;
  const int max_side = MaxImageSide();
  if (width <= 0 || height <= 0 || width > max_side || height > max_side) return nullptr;
  const std::size_t head = bytes.size();
  bytes.resize(static_cast<std::size_t>(size));
  stream.ReadBytes(bytes.data() + head, size - static_cast<std::int64_t>(head));
  std::unique_ptr<stbi_uc, void (*)(void*)> data(
      stbi_load_from_memory(bytes.data(), static_cast<int>(size), &width, &height, &channels, 4), stbi_image_free);
  if (!data) return nullptr;
  // Four channels were asked for, so every file's pixels arrive as RGBA.
  auto pixmap = Pixmap::Create(width, height, PF_RGBA8888, 1);
  if (!pixmap) return nullptr;
  std::memcpy(pixmap->pixels(), data.get(), pixmap->byte_count());
  return pixmap;
}

}  // namespace platform
