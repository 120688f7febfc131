// The image decoders of the pixmap chain (PNG through libpng, JPEG through libjpeg, the formats of
// stb_image), their module initialisers, and PNG saving.
#pragma once

#include <memory>
#include <string>

#include "platform/pixmap.h"

namespace platform {

class Stream;

// PNG: grey files give PF_I8, RGB files PF_RGB888, files with alpha (grey and alpha, RGBA, or a
// palette with transparency) PF_RGBA8888; palettes are expanded and 16-bit channels cut to 8. Asked
// for PF_RGBA8888, every file gives it, decoded straight into it.
class PngPixmapLoader : public PixmapLoader {
 public:
  std::shared_ptr<Pixmap> LoadPixmap(Stream& stream) override;
  std::shared_ptr<Pixmap> LoadPixmapAs(Stream& stream, int format) override;
};

// JPEG: grey files give PF_I8, colour files PF_RGB888. CMYK files are declined.
class JpegPixmapLoader : public PixmapLoader {
 public:
  std::shared_ptr<Pixmap> LoadPixmap(Stream& stream) override;
};

// A whole JPEG file in memory decoded by the same decoder, to grey (components 1) or RGBA (4) in
// pixels that are freed with free(); with pixels null only the sides are read. False, with no
// pixels, when the bytes are no JPEG this decoder takes or do not decode.
bool DecodeJpegBytes(const unsigned char* bytes, long long size, int components, int& width, int& height,
                     unsigned char** pixels);

// The formats of the engine's stb_image (TGA, BMP, PSD, GIF, HDR, PIC and PNM): the whole stream is
// read into memory, decoded to four channels and returned as PF_RGBA8888, whatever the
// file's own channel count (grey files come out with red = green = blue).
class StbPixmapLoader : public PixmapLoader {
 public:
  std::shared_ptr<Pixmap> LoadPixmap(Stream& stream) override;
};

// Module initialisers: each joins its loader to the front of the process's chain, once.
void InitPngLoaderModule();
void InitJpegLoaderModule();

// Writes the pixmap as PNG (grey stays grey, formats with alpha become RGBA, the others RGB) with zlib
// compression level 0 (none) to 9 (smallest), clamped. False when the file cannot be written.
bool SavePixmapPNG(const Pixmap& pixmap, const std::string& url, int compression = 5);
bool SavePixmapPNG(const Pixmap& pixmap, Stream& stream, int compression = 5);

}  // namespace platform
