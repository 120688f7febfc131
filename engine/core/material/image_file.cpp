// Image files for the core's textures: the header judged against the file's length, then the whole
// file read and decoded from memory through stb_image's reading callbacks.
#include "engine/core/material/image_file.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/files/file.h"
#include "engine/core/material/png_rows.h"

namespace {

// Enough for every header stb_image reads, and for the segments a JPEG usually puts before its frame.
constexpr long long kHeadBytes = 64 * 1024;
// Deflate codes at most 258 bytes in 2 bits, so no PNG holds more than 1032 bytes of rows in a byte.
constexpr long long kDeflateMostRatio = 1032;
// stb_image refills its buffer with reads of this many bytes; a shorter read of it is the end of the file.
constexpr int kStbRefillBytes = 128;

unsigned u16le(const unsigned char* b) { return b[0] | (b[1] << 8); }
std::uint32_t u32le(const unsigned char* b) { return u16le(b) | (static_cast<std::uint32_t>(u16le(b + 2)) << 16); }

bool starts_with(const unsigned char* b, long long size, const char* magic) {
  const auto n = static_cast<long long>(std::strlen(magic));
  return size >= n && std::memcmp(b, magic, static_cast<std::size_t>(n)) == 0;
}

long long tga_least(const unsigned char* b, long long size, long long w, long long h) {
  if (size < 18) return 0;
  const long long map_bytes = b[1] ? u16le(b + 5) * ((b[7] + 7) / 8) : 0;
  const long long pixel = (b[16] + 7) / 8, header = 18 + b[0] + map_bytes;
  // A run-length packet covers at most 128 pixels and holds at least one pixel's bytes.
  if (b[2] >= 9) return header + (w * h + 127) / 128 * (1 + pixel);
  return header + w * h * pixel;
}

long long bmp_least(const unsigned char* b, long long size, long long w, long long h) {
  if (size < 30) return 0;
  const std::uint32_t info = u32le(b + 14);
  const int bits = info == 12 ? static_cast<int>(u16le(b + 24)) : static_cast<int>(u16le(b + 28));
  const std::uint32_t compression = info == 12 || size < 34 ? 0 : u32le(b + 30);
  if (bits <= 0 || (compression != 0 && compression != 3)) return 0;
  const long long row = (w * bits + 7) / 8, stride = (w * bits + 31) / 32 * 4;
  return 14 + info + stride * (h - 1) + row;
}

long long png_least(const unsigned char* b, long long size, long long w, long long h) {
  if (size < 26) return 0;
  static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const int channels = b[25] <= 6 ? kChannels[b[25]] : 0;
  const long long row = (w * channels * b[24] + 7) / 8 + 1;
  return 8 + 25 + 12 + 12 + h * row / kDeflateMostRatio;
}

// Every 8 x 8 block of the largest plane takes at least one bit of Huffman code.
long long jpeg_least(long long w, long long h) { return (w + 7) / 8 * ((h + 7) / 8) / 8; }

struct ByteSource {
  const unsigned char* bytes;
  long long size, pos = 0;
  bool past_end = false;
};

int read_bytes(void* user, char* out, int n) {
  auto* s = static_cast<ByteSource*>(user);
  const long long k = std::clamp<long long>(s->size - s->pos, 0, n);
  if (k < n && (k == 0 || n != kStbRefillBytes)) s->past_end = true;
  if (k > 0) std::memcpy(out, s->bytes + s->pos, static_cast<std::size_t>(k));
  s->pos += k;
  return static_cast<int>(k);
}

void skip_bytes(void* user, int n) {
  auto* s = static_cast<ByteSource*>(user);
  s->pos = std::clamp<long long>(s->pos + n, 0, s->size);
}

int at_end(void* user) {
  const auto* s = static_cast<ByteSource*>(user);
  return s->pos >= s->size ? 1 : 0;
}

const stbi_io_callbacks kCallbacks = {read_bytes, skip_bytes, at_end};

// The header read from the first bytes, or from the whole file when a JPEG's frame lies further in.
bool read_header(File* file, long long size, std::vector<unsigned char>& bytes, ImageHeader& header) {
  bytes.resize(static_cast<std::size_t>(std::min(size, kHeadBytes)));
  if (File::ReadBlock(file, bytes.data(), 1, static_cast<int>(bytes.size())) != static_cast<int>(bytes.size()))
    return false;
  if (ReadImageHeader(bytes.data(), static_cast<long long>(bytes.size()), header)) return true;
  if (size == static_cast<long long>(bytes.size()) || !starts_with(bytes.data(), size, "\xFF\xD8")) return false;
  const std::size_t head = bytes.size();
  bytes.resize(static_cast<std::size_t>(size));
  const int rest = static_cast<int>(size - static_cast<long long>(head));
  return File::ReadBlock(file, bytes.data() + head, 1, rest) == rest &&
         ReadImageHeader(bytes.data(), size, header);
}

// Opens name and reads its image header into bytes; the file is left open at the header's end,
// or closed and null when either fails.
File* open_image(const std::string& name, long long& size, std::vector<unsigned char>& bytes, ImageHeader& header) {
  File* file = File::ReadFile(name);
  if (!file) return nullptr;
  size = File::FileSize(file);
  if (size > 0 && read_header(file, size, bytes, header)) return file;
  File::CloseFile(file);
  return nullptr;
}

}  // namespace

void ImageFile::FreePixels::operator()(unsigned char* p) const { stbi_image_free(p); }

bool ReadImageHeader(const unsigned char* b, long long size, ImageHeader& out) {
  out = ImageHeader{};
  ByteSource source{b, size};
  int channels = 0;
  if (size <= 0 || !stbi_info_from_callbacks(&kCallbacks, &source, &out.width, &out.height, &channels)) return false;
  if (out.width <= 0 || out.height <= 0) return false;
  const long long w = out.width, h = out.height;
  if (starts_with(b, size, "\x89PNG")) out.least_bytes = png_least(b, size, w, h);
  else if (starts_with(b, size, "\xFF\xD8")) out.least_bytes = jpeg_least(w, h);
  else if (starts_with(b, size, "BM")) out.least_bytes = bmp_least(b, size, w, h);
  else if (starts_with(b, size, "GIF") || starts_with(b, size, "8BPS") || starts_with(b, size, "#?") ||
           starts_with(b, size, "\x53\x80\xF6\x34") || (b[0] == 'P' && size > 1 && b[1] >= '1' && b[1] <= '7'))
    out.least_bytes = 0;  // their decoders report a file cut short themselves, or read past its end
  else out.least_bytes = tga_least(b, size, w, h);
  return true;
}

unsigned char* DecodeImageBytes(const unsigned char* bytes, long long size, int& width, int& height,
                                int components) {
  if (starts_with(bytes, size, "\x89PNG") && (components == 1 || components == 4))
    return DecodePngBytes(bytes, size, kImageMaxSide, width, height, components);
  ByteSource source{bytes, size};
  int channels = 0;
  std::unique_ptr<unsigned char, ImageFile::FreePixels> pixels(
      stbi_load_from_callbacks(&kCallbacks, &source, &width, &height, &channels, components));
  if (!pixels || source.past_end || width <= 0 || height <= 0) return nullptr;
  return pixels.release();
}

bool ImageFile::Load(const std::string& name, int max_side, int components, int max_short_side) {
  pixels.reset();
  width = height = 0;
  long long size = 0;
  std::vector<unsigned char> bytes;
  ImageHeader header;
  File* file = open_image(name, size, bytes, header);
  if (!file) return false;
  bool ok = header.width <= max_side && header.height <= max_side &&
            std::min(header.width, header.height) <= max_short_side && header.least_bytes <= size;
  if (ok && static_cast<long long>(bytes.size()) < size) {
    const std::size_t head = bytes.size();
    const int rest = static_cast<int>(size - static_cast<long long>(head));
    bytes.resize(static_cast<std::size_t>(size));
    ok = File::ReadBlock(file, bytes.data() + head, 1, rest) == rest;
  }
  File::CloseFile(file);
  if (!ok) return false;
  int w = 0, h = 0;
  pixels.reset(DecodeImageBytes(bytes.data(), size, w, h, components));
  if (!pixels || w != header.width || h != header.height) {
    pixels.reset();
    return false;
  }
  width = w;
  height = h;
  return true;
}

bool ImageFile::ReadSides(const std::string& name, int& width, int& height) {
  width = height = 0;
  long long size = 0;
  std::vector<unsigned char> bytes;
  ImageHeader header;
  File* file = open_image(name, size, bytes, header);
  if (!file) return false;
  File::CloseFile(file);
  width = header.width;
  height = header.height;
  return true;
}
