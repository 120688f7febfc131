// Fuzz target of the core DDS parse: any bytes, read in place and flipped, with every level's
// rectangle cut out of it, must stay inside the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/readers/dds.h"

namespace {

void cut_every_level(const DDS& record, unsigned int format, int components) {
  if (!record.dxt || record.width < 1 || record.height < 1) return;
  std::vector<unsigned char> out(static_cast<std::size_t>(DDSLevelBytes(record.width, record.height, format,
                                                                         components)));
  DDS::CopyRect(record.dxt, record.width, record.height, 0, 0, out.data(), record.width, record.height, components, 1,
                format);
  for (const DDS& level : record.mipmaps) cut_every_level(level, format, components);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (int flip = 0; flip < 2; ++flip) {
    // A copy of exactly the input's size, so that any read past it is caught.
    std::vector<unsigned char> bytes(data, data + size);
    DDS* image = DDS::LoadDDS("", flip, bytes.data(), bytes.size());
    if (!image) continue;
    cut_every_level(*image, image->format, image->components);
    DDS::FreeDDS(image, 1);
  }
  return 0;
}
