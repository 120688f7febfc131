// Fuzz target of the image decoders of both texture roads: any bytes, read by the core's image
// files (to RGBA and to grey) and by each loader of the platform's pixmap chain, must stay inside
// the input and give pixels of exactly the sides reported. One target a format (image_png_fuzz,
// image_gif_fuzz...), built from this file: they differ by the corpus fuzz.sh seeds them with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/material/image_file.h"
#include "platform/pixmap.h"
#include "platform/pixmap_loaders.h"
#include "platform/stream.h"

namespace {

// Larger images cost the run more than they find.
constexpr int kMostSide = 1024;

void touch(const unsigned char* pixels, std::size_t count) {
  volatile unsigned sum = 0;
  for (std::size_t i = 0; i < count; i += 61) sum = sum + pixels[i];
  sum = sum + pixels[count - 1];
}

void check_pixmap(const std::shared_ptr<platform::Pixmap>& p) {
  if (!p) return;
  if (p->width() < 1 || p->height() < 1 || p->width() > kMostSide || p->height() > kMostSide) std::abort();
  if (p->byte_count() < static_cast<std::size_t>(p->pitch()) * (p->height() - 1) +
                            static_cast<std::size_t>(p->width()) * platform::BytesPerPixel(p->format()))
    std::abort();
  touch(p->pixels(), p->byte_count());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    SetJpegDecoder(platform::DecodeJpegBytes);
    return true;
  }();
  (void)ready;
  // A copy of exactly the input's size, so that any read past it is caught.
  std::vector<unsigned char> bytes(data, data + size);
  const auto n = static_cast<long long>(bytes.size());
  ImageHeader header;
  if (ReadImageHeader(bytes.data(), n, header) && (header.width > kMostSide || header.height > kMostSide)) return 0;

  for (int components : {4, 1}) {
    int width = 0, height = 0;
    unsigned char* pixels = DecodeImageBytes(bytes.data(), n, width, height, components);
    if (!pixels) continue;
    if (width != header.width || height != header.height) std::abort();
    touch(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * components);
    std::free(pixels);
  }

  platform::PngPixmapLoader png;
  platform::JpegPixmapLoader jpeg;
  platform::StbPixmapLoader stb;
  for (platform::PixmapLoader* loader : {static_cast<platform::PixmapLoader*>(&png), static_cast<platform::PixmapLoader*>(&jpeg),
                                         static_cast<platform::PixmapLoader*>(&stb)}) {
    try {
      platform::MemoryStream stream(bytes.data(), n, true, false);
      check_pixmap(loader->LoadPixmap(stream));
      platform::MemoryStream again(bytes.data(), n, true, false);
      check_pixmap(loader->LoadPixmapAs(again, platform::PF_RGBA8888));
    } catch (const platform::StreamException&) {
      // A loader that reads past the end declines, as the chain has it.
    } catch (const std::bad_alloc&) {
    }
  }
  return 0;
}
