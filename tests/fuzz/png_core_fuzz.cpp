// Fuzz target of the core's PNG decoder: any bytes, decoded to RGBA and to grey, must stay inside
// the input and give pixels of exactly the sides it reports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/material/png_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so that any read past it is caught.
  std::vector<unsigned char> bytes(data, data + size);
  for (int components : {4, 1}) {
    int width = 0, height = 0;
    unsigned char* pixels =
        DecodePngBytes(bytes.data(), static_cast<long long>(bytes.size()), 1024, width, height, components);
    if (!pixels) continue;
    if (width < 1 || height < 1 || width > 1024 || height > 1024) std::abort();
    // Every pixel reported is there to read.
    volatile unsigned sum = 0;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * components;
    for (std::size_t i = 0; i < count; i += 61) sum = sum + pixels[i];
    sum = sum + pixels[count - 1];
    std::free(pixels);
  }
  return 0;
}
