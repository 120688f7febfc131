// Pixel helpers of the texture record: the rectangle copy that cuts frames out of an image, and the
// alpha operations on RGBA buffers of the texture's size.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/material/texture.h"

namespace {

std::size_t pixel_count(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace

// The source height bounds the copy too, so that a rectangle reaching past the image reads nothing
// outside it; the destination keeps its packed layout and its bytes outside the source stay as they were.
void Texture::CopyPixels(const unsigned char* src, int src_width, int src_height, int x, int y, unsigned char* dst,
                         int width, int height, int bytes_per_pixel, int flip) {
  if (!src || !dst || width <= 0 || height <= 0 || bytes_per_pixel <= 0 || src_width <= 0 || src_height <= 0) return;
  const long long first_col = std::max(0LL, -static_cast<long long>(x));
  const long long end_col = std::min(static_cast<long long>(width), static_cast<long long>(src_width) - x);
  if (first_col >= end_col) return;
  const std::size_t bpp = static_cast<std::size_t>(bytes_per_pixel);
  const std::size_t run = static_cast<std::size_t>(end_col - first_col) * bpp;
  const std::size_t dst_row = static_cast<std::size_t>(width) * bpp;
  const std::size_t src_row = static_cast<std::size_t>(src_width) * bpp;
  for (int k = 0; k < height; ++k) {
    const long long row = flip ? static_cast<long long>(y) + height - 1 - k : static_cast<long long>(y) + k;
    if (row < 0 || row >= src_height) continue;
    const unsigned char* from =
        src + static_cast<std::size_t>(row) * src_row + static_cast<std::size_t>(x + first_col) * bpp;
    unsigned char* to = dst + static_cast<std::size_t>(k) * dst_row + static_cast<std::size_t>(first_col) * bpp;
    std::memcpy(to, from, run);
  }
}

void Texture::AlphaFromColour(unsigned char* rgba) const {
  if (!rgba) return;
  const std::size_t n = pixel_count(width, height);
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char* p = rgba + i * 4;
    p[3] = static_cast<unsigned char>(static_cast<int>((p[0] + p[1] + p[2]) * 0.3333333333333333));
  }
}

void Texture::MaskColour(unsigned char* rgba, int red, int green, int blue) const {
  if (!rgba) return;
  const std::size_t n = pixel_count(width, height);
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char* p = rgba + i * 4;
    if (p[0] == red && p[1] == green && p[2] == blue) p[3] = 0;
  }
}

// About sqrt(height) rows by sqrt(width) columns of samples, evenly spaced from the top left.
// An empty image needs no alpha: it gives 4 before anything is divided.
int Texture::ProbeAlpha(const unsigned char* rgba) const {
  if (!rgba || width <= 0 || height <= 0) return 4;
  const int s = static_cast<int>(height / std::sqrt(static_cast<double>(height)));
  const int t = static_cast<int>(width / std::sqrt(static_cast<double>(width)));
  if (s == 0 || t == 0) return 4;
  bool all_opaque = true, all_clear = true;
  for (int i = 0; i < s; ++i) {
    const int row = i * s;
    if (row >= height) break;
    for (int j = 0; j < t; ++j) {
      const int col = j * t;
      if (col >= width) break;
      const unsigned char a = rgba[(static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + col) * 4 + 3];
      if (a != 255) all_opaque = false;
      if (a != 0) all_clear = false;
    }
  }
  return (all_opaque || all_clear) ? 4 : 2;
}
