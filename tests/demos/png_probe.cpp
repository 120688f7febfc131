// png_probe FILE [X0 Y0 X1 Y1]...: prints the image's width and height, then for each rectangle
// (end exclusive) its count of overlay-green pixels, its count of pixels away from the clear colour
// (32, 32, 32) and its mean red, green and blue. The end-to-end test reads screenshots with it.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/pixmap.h"
#include "platform/pixmap_loaders.h"

int main(int argc, char** argv) {
  if (argc < 2 || (argc - 2) % 4 != 0) {
    std::fprintf(stderr, "usage: png_probe FILE [X0 Y0 X1 Y1]...\n");
    return 2;
  }
  platform::InitPngLoaderModule();
  std::shared_ptr<platform::Pixmap> pm = platform::LoadPixmap(argv[1]);
  if (!pm) {
    std::fprintf(stderr, "png_probe: cannot read %s\n", argv[1]);
    return 1;
  }
  std::printf("%d %d\n", pm->width(), pm->height());
  for (int a = 2; a + 3 < argc; a += 4) {
    const int x0 = std::atoi(argv[a]), y0 = std::atoi(argv[a + 1]), x1 = std::atoi(argv[a + 2]),
              y1 = std::atoi(argv[a + 3]);
    long green = 0, lit = 0, n = 0, sr = 0, sg = 0, sb = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t p = pm->ReadPixel(x, y);
        const int r = int(p >> 16) & 255, g = int(p >> 8) & 255, b = int(p) & 255;
        if (g > 150 && r < 100 && b < 100) ++green;
        if (std::abs(r - 32) > 12 || std::abs(g - 32) > 12 || std::abs(b - 32) > 12) ++lit;
        sr += r;
        sg += g;
        sb += b;
        ++n;
      }
    }
    if (n == 0) n = 1;
    std::printf("%ld %ld %ld %ld %ld\n", green, lit, sr / n, sg / n, sb / n);
  }
  return 0;
}
