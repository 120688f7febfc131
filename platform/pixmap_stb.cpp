// The stb_image loader. Our own static copy of the decoder is compiled here, with a size limit for
// files from outside, so that it neither clashes with nor depends on another copy in the program.
// A file is judged by its header before the rest is read: its sides, and whether the stream holds
// as many bytes as any file with that header does; a decode that reads past the last byte fails.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS (1 << 14)
#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/pixmap_loaders.h"
#include "platform/stream.h"

namespace platform {

namespace {

// Enough for every header stb_image reads, and for the segments a JPEG usually puts before its frame.
constexpr std::int64_t kHeadBytes = 64 * 1024;
// Deflate codes at most 258 bytes in 2 bits, so no PNG holds more than 1032 bytes of rows in a byte.
constexpr std::int64_t kDeflateMostRatio = 1032;
// The decoder refills its buffer with reads of this many bytes; a shorter one is the end of the file.
constexpr int kRefillBytes = 128;

unsigned u16le(const std::uint8_t* b) { return b[0] | (b[1] << 8); }
std::uint32_t u32le(const std::uint8_t* b) { return u16le(b) | (static_cast<std::uint32_t>(u16le(b + 2)) << 16); }

bool starts_with(const std::vector<std::uint8_t>& b, const char* magic) {
  const std::size_t n = std::strlen(magic);
  return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

// The fewest bytes a file of this header and these sides holds; 0 where the decoder itself
// reports a file cut short.
std::int64_t least_bytes(const std::vector<std::uint8_t>& b, std::int64_t w, std::int64_t h) {
  const std::size_t n = b.size();
  if (starts_with(b, "\x89PNG") && n >= 26) {
    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const int channels = b[25] <= 6 ? kChannels[b[25]] : 0;
    return 57 + h * ((w * channels * b[24] + 7) / 8 + 1) / kDeflateMostRatio;
  }
  // Every 8 x 8 block of the largest plane takes at least one bit of Huffman code.
  if (starts_with(b, "\xFF\xD8")) return (w + 7) / 8 * ((h + 7) / 8) / 8;
  if (starts_with(b, "BM")) {
    if (n < 30) return 0;
    const std::uint32_t info = u32le(&b[14]);
    const int bits = static_cast<int>(info == 12 ? u16le(&b[24]) : u16le(&b[28]));
    const std::uint32_t compression = info == 12 || n < 34 ? 0 : u32le(&b[30]);
    if (bits <= 0 || (compression != 0 && compression != 3)) return 0;
    return 14 + info + (w * bits + 31) / 32 * 4 * (h - 1) + (w * bits + 7) / 8;
  }
  if (starts_with(b, "GIF") || starts_with(b, "8BPS") || starts_with(b, "#?") || starts_with(b, "\x53\x80\xF6\x34") ||
      (n > 1 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') || n < 18)
    return 0;
  // TGA: a run-length packet covers at most 128 pixels and holds at least one pixel's bytes.
  const std::int64_t map_bytes = b[1] ? u16le(&b[5]) * ((b[7] + 7) / 8) : 0;
  const std::int64_t pixel = (b[16] + 7) / 8, header = 18 + b[0] + map_bytes;
  return b[2] >= 9 ? header + (w * h + 127) / 128 * (1 + pixel) : header + w * h * pixel;
}

struct ByteSource {
  const std::vector<std::uint8_t>* bytes;
  std::int64_t pos = 0;
  bool past_end = false;
};

int read_bytes(void* user, char* out, int n) {
  auto* s = static_cast<ByteSource*>(user);
  const std::int64_t k = std::clamp<std::int64_t>(static_cast<std::int64_t>(s->bytes->size()) - s->pos, 0, n);
  if (k < n && (k == 0 || n != kRefillBytes)) s->past_end = true;
  if (k > 0) std::memcpy(out, s->bytes->data() + s->pos, static_cast<std::size_t>(k));
  s->pos += k;
  return static_cast<int>(k);
}

void skip_bytes(void* user, int n) {
  auto* s = static_cast<ByteSource*>(user);
  s->pos = std::clamp<std::int64_t>(s->pos + n, 0, static_cast<std::int64_t>(s->bytes->size()));
}

int at_end(void* user) {
  const auto* s = static_cast<ByteSource*>(user);
  return s->pos >= static_cast<std::int64_t>(s->bytes->size()) ? 1 : 0;
}

const stbi_io_callbacks kCallbacks = {read_bytes, skip_bytes, at_end};

bool read_info(const std::vector<std::uint8_t>& bytes, int& width, int& height, int& channels) {
  ByteSource source{&bytes};
  return !bytes.empty() && stbi_info_from_callbacks(&kCallbacks, &source, &width, &height, &channels) != 0;
}

void read_more(Stream& stream, std::vector<std::uint8_t>& bytes, std::int64_t total) {
  const std::size_t had = bytes.size();
  bytes.resize(static_cast<std::size_t>(total));
  stream.ReadBytes(bytes.data() + had, total - static_cast<std::int64_t>(had));
}

}  // namespace

std::shared_ptr<Pixmap> StbPixmapLoader::LoadPixmap(Stream& stream) {
  const std::int64_t size = stream.Size() - stream.Pos();
  if (size <= 0 || size > kMaxStreamBytes) return nullptr;
  std::vector<std::uint8_t> bytes;
  read_more(stream, bytes, std::min(size, kHeadBytes));
  int width = 0, height = 0, channels = 0;
  if (!read_info(bytes, width, height, channels)) {
    // A JPEG's frame may lie past the first bytes.
    if (size == static_cast<std::int64_t>(bytes.size()) || !starts_with(bytes, "\xFF\xD8")) return nullptr;
    read_more(stream, bytes, size);
    if (!read_info(bytes, width, height, channels)) return nullptr;
  }
  const int max_side = MaxImageSide();
  if (channels < 1 || channels > 4 || width <= 0 || height <= 0 || width > max_side || height > max_side) return nullptr;
  if (least_bytes(bytes, width, height) > size) return nullptr;
  if (static_cast<std::int64_t>(bytes.size()) < size) read_more(stream, bytes, size);

  ByteSource source{&bytes};
  int w = 0, h = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load_from_callbacks(&kCallbacks, &source, &w, &h, &channels, 4),
                                                 stbi_image_free);
  if (!data || source.past_end || w != width || h != height) return nullptr;
  // Four channels were asked for, so every file's pixels arrive as RGBA.
  auto pixmap = Pixmap::Create(width, height, PF_RGBA8888, 1);
  if (!pixmap) return nullptr;
  std::memcpy(pixmap->pixels(), data.get(), pixmap->byte_count());
  return pixmap;
}

}  // namespace platform
