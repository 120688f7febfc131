// png_probe FILE [X0 Y0 X1 Y1]...: prints the image's width and height, then for each rectangle
// (end exclusive) its count of overlay-green pixels, its count of pixels away from the clear colour
// (32, 32, 32) and its mean red, green and blue. The end-to-end tests read screenshots with it.
// png_probe FILE --colours TOL R G B [R G B]...: prints, for each colour, how many pixels of the whole
// image lie within TOL of it in every channel.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/pixmap.h"
#include "platform/pixmap_loaders.h"

namespace {

int count_colours(const platform::Pixmap& pm, int argc, char** argv) {
  const int tol = std::atoi(argv[3]);
  std::vector<std::array<int, 3>> want;
  for (int a = 4; a + 2 < argc; a += 3) want.push_back({std::atoi(argv[a]), std::atoi(argv[a + 1]), std::atoi(argv[a + 2])});
  std::vector<long> counts(want.size(), 0);
  for (int y = 0; y < pm.height(); ++y) {
    for (int x = 0; x < pm.width(); ++x) {
      const std::uint32_t p = pm.ReadPixel(x, y);
      const int r = int(p >> 16) & 255, g = int(p >> 8) & 255, b = int(p) & 255;
      for (std::size_t i = 0; i < want.size(); ++i)
        if (std::abs(r - want[i][0]) <= tol && std::abs(g - want[i][1]) <= tol && std::abs(b - want[i][2]) <= tol)
          ++counts[i];
    }
  }
  for (long n : counts) std::printf("%ld\n", n);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool colours = argc >= 3 && std::strcmp(argv[2], "--colours") == 0;
  if (colours ? argc < 4 || (argc - 4) % 3 != 0 : argc < 2 || (argc - 2) % 4 != 0) {
    std::fprintf(stderr, "usage: png_probe FILE [X0 Y0 X1 Y1]... | FILE --colours TOL [R G B]...\n");
    return 2;
  }
  platform::InitPngLoaderModule();
  std::shared_ptr<platform::Pixmap> pm = platform::LoadPixmap(argv[1]);
  if (!pm) {
    std::fprintf(stderr, "png_probe: cannot read %s\n", argv[1]);
    return 1;
  }
  if (colours) return count_colours(*pm, argc, argv);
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
