// The pixmap work of the texture loader: alpha from colour, the black mask, the alpha probe, and
// power-of-two sizes.
#include <algorithm>
#include <cmath>

#include "engine/objects/material/texture.h"
#include "platform/pixmap.h"

// Each pixel's alpha becomes the truncated average of its red, green and blue bytes. The alpha it
// had is dropped and the colour stays.
void PixmapAlphaFromColour(platform::Pixmap& pixmap) {
  for (int y = 0; y < pixmap.height(); ++y)
    for (int x = 0; x < pixmap.width(); ++x) {
      const std::uint32_t c = pixmap.ReadPixel(x, y);
      const int sum = static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
      // The factor is just above a third, so truncating keeps exact thirds: white sums to 765 and
      // gives 255, and a sum of 100 gives 33.
      const auto alpha = static_cast<std::uint32_t>(static_cast<float>(sum) * 0.33333334f);
      pixmap.WritePixel(x, y, (c & 0x00FFFFFFu) | (alpha << 24));
    }
}

void TTexture::ApplyAlpha(platform::Pixmap& pixmap, float) { PixmapAlphaFromColour(pixmap); }

// Only an exact match of all three bytes clears alpha; the colour bits stay. The arguments run
// blue, green, red, lowest byte first.
void TTexture::ApplyMask(platform::Pixmap& pixmap, int blue, int green, int red) {
  for (int y = 0; y < pixmap.height(); ++y)
    for (int x = 0; x < pixmap.width(); ++x) {
      const std::uint32_t c = pixmap.ReadPixel(x, y);
      if (static_cast<int>(c & 0xFF) == blue && static_cast<int>((c >> 8) & 0xFF) == green &&
          static_cast<int>((c >> 16) & 0xFF) == red)
        pixmap.WritePixel(x, y, c & 0x00FFFFFFu);
    }
}

// The same sample grid as the core's probe: s = height / sqrt(height) rows s apart, and t = width /
// sqrt(width) columns t apart.
int TTexture::CheckAlpha(const platform::Pixmap& pixmap) {
  const int w = pixmap.width(), h = pixmap.height();
  if (w < 1 || h < 1) return 4;
  // A height of 64 gives s = 8, rows 0, 8 up to 56; a width of 10 gives t = 3, columns 0, 3 and 6.
  const int s = static_cast<int>(h / std::sqrt(static_cast<double>(h)));
  const int t = static_cast<int>(w / std::sqrt(static_cast<double>(w)));
  if (s == 0 || t == 0) return 4;
  bool all_opaque = true, all_clear = true;
  for (int i = 0; i < s && i * s < h; ++i)
    for (int j = 0; j < t && j * t < w; ++j) {
      const std::uint32_t alpha = pixmap.ReadPixel(j * t, i * s) >> 24;
      if (alpha != 255) all_opaque = false;
      if (alpha != 0) all_clear = false;
    }
  // Uniform samples give 4 only at 0 or 255; an even 128 gives 2.
  return all_opaque || all_clear ? 4 : 2;
}

int TTexture::Pow2Size(int n) {
  // 100 gives 128, 64 stays 64, and zero or less gives 1. The cap at 1 << 30 keeps the shift from
  // overflowing.
  int size = 1;
  while (size < n && size < (1 << 30)) size <<= 1;
  return size;
}

std::shared_ptr<platform::Pixmap> TTexture::AdjustPixmap(const std::shared_ptr<platform::Pixmap>& pixmap) {
  if (!pixmap) return nullptr;
  const int w = Pow2Size(pixmap->width()), h = Pow2Size(pixmap->height());
  // When both sides are already powers of two the caller gets the same pixmap back, not a copy, so
  // later writes to it reach both holders.
  if (w == pixmap->width() && h == pixmap->height()) return pixmap;
  return pixmap->Resize(w, h);
}
