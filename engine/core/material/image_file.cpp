// Image files for the core's textures: the header judged against the file's length, then the whole
// file read and decoded from memory: PNG by our row decoder, JPEG by the decoder the platform gives,
// the rest by the engine's stb_image, which judges the whole file by its header again itself.
#include "engine/core/material/image_file.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/files/file.h"
#include "engine/core/material/png_rows.h"

namespace {

// Enough for every header read here, and for the segments a JPEG usually puts before its frame.
constexpr long long kHeadBytes = 64 * 1024;
// Deflate codes at most 258 bytes in 2 bits, so no PNG holds more than 1032 bytes of rows in a byte.
constexpr long long kDeflateMostRatio = 1032;

JpegBytesDecoder jpeg_decoder = nullptr;

std::uint32_t u32be(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 | b[2] << 8 | b[3];
}

bool starts_with(const unsigned char* b, long long size, const char* magic) {
  const auto n = static_cast<long long>(std::strlen(magic));
  return size >= n && std::memcmp(b, magic, static_cast<std::size_t>(n)) == 0;
}

bool is_png(const unsigned char* b, long long size) { return starts_with(b, size, "\x89PNG\r\n\x1a\n"); }
bool is_jpeg(const unsigned char* b, long long size) { return starts_with(b, size, "\xFF\xD8"); }

// The sides from the IHDR chunk, which comes first.
bool png_sides(const unsigned char* b, long long size, int& w, int& h) {
  if (size < 26 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
  const std::uint32_t uw = u32be(b + 16), uh = u32be(b + 20);
  if (uw == 0 || uh == 0 || uw > kImageMaxSide || uh > kImageMaxSide) return false;
  w = static_cast<int>(uw);
  h = static_cast<int>(uh);
  return true;
}

long long png_least(const unsigned char* b, long long w, long long h) {
  static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const int channels = b[25] <= 6 ? kChannels[b[25]] : 0;
  const long long row = (w * channels * b[24] + 7) / 8 + 1;
  return 8 + 25 + 12 + 12 + h * row / kDeflateMostRatio;
}

// Every 8 x 8 block of the largest plane takes at least one bit of Huffman code.
long long jpeg_least(long long w, long long h) { return (w + 7) / 8 * ((h + 7) / 8) / 8; }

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

void ImageFile::FreePixels::operator()(unsigned char* p) const { std::free(p); }

void SetJpegDecoder(JpegBytesDecoder decoder) { jpeg_decoder = decoder; }

bool ReadImageHeader(const unsigned char* b, long long size, ImageHeader& out) {
  out = ImageHeader{};
  if (!b || size <= 0) return false;
  if (is_png(b, size)) {
    if (!png_sides(b, size, out.width, out.height)) return false;
    out.least_bytes = png_least(b, out.width, out.height);
    return true;
  }
  if (is_jpeg(b, size)) {
    if (!jpeg_decoder || !jpeg_decoder(b, size, 4, out.width, out.height, nullptr)) return false;
    out.least_bytes = jpeg_least(out.width, out.height);
    return out.width > 0 && out.height > 0;
  }
  // The decoder judges the whole file by its header again, where the bytes it needs are known.
  int channels = 0;
  if (size > INT_MAX || !stbi_info_from_memory(b, static_cast<int>(size), &out.width, &out.height, &channels))
    return false;
  return out.width > 0 && out.height > 0;
}

unsigned char* DecodeImageBytes(const unsigned char* bytes, long long size, int& width, int& height,
                                int components) {
  width = height = 0;
  if (!bytes || size <= 0 || (components != 1 && components != 4)) return nullptr;
  if (is_png(bytes, size)) return DecodePngBytes(bytes, size, kImageMaxSide, width, height, components);
  if (is_jpeg(bytes, size)) {
    unsigned char* pixels = nullptr;
    if (!jpeg_decoder || !jpeg_decoder(bytes, size, components, width, height, &pixels)) return nullptr;
    return pixels;
  }
  if (size > INT_MAX) return nullptr;
  int channels = 0;
  return stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, components);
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
