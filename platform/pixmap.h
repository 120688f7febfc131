// Pixmaps: images in memory in one of six pixel formats, with pixel access, conversion and resizing,
// and the chain of pixmap loaders that decodes image files (the newest loader is asked first).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Stream;

// Pixel formats by number; the bytes of a pixel are in the order the name gives.
enum PixelFormat {
  PF_I8 = 1,  // grey
  PF_A8 = 2,  // alpha only
  PF_BGR888 = 3,
  PF_RGB888 = 4,
  PF_BGRA8888 = 5,
  PF_RGBA8888 = 6,
};

int BytesPerPixel(int format);
// Whether the format carries an alpha channel (alpha only, BGRA and RGBA).
bool FormatHasAlpha(int format);

class Pixmap {
 public:
  // A pixmap with rows padded to a multiple of align bytes (1, 2, 4 or 8; anything else packs them),
  // its pixels zeroed. Null for a size that is not positive, too large, or an unknown format.
  static std::shared_ptr<Pixmap> Create(int width, int height, int format, int align = 4);
  // A pixmap of packed rows that takes the given bytes as its pixels; null when Create would give
  // null or the bytes are not width x height pixels of the format.
  static std::shared_ptr<Pixmap> Adopt(int width, int height, int format, std::vector<std::uint8_t>&& pixels);

  int width() const { return width_; }
  int height() const { return height_; }
  int format() const { return format_; }
  // Bytes from the start of one row to the start of the next; rows run top to bottom.
  int pitch() const { return pitch_; }
  std::uint8_t* pixels() { return pixels_.data(); }
  const std::uint8_t* pixels() const { return pixels_.data(); }
  std::size_t byte_count() const { return pixels_.size(); }

  // The pixel as 0xAARRGGBB (alpha 255 in formats without it; grey in all three colours; an alpha
  // pixmap is white). 0 outside the pixmap.
  std::uint32_t ReadPixel(int x, int y) const;
  // Writes 0xAARRGGBB in the pixmap's format (grey is the mean of the colours); outside does nothing.
  void WritePixel(int x, int y, std::uint32_t argb);
  // Every pixel set to argb.
  void ClearPixels(std::uint32_t argb);

  // A copy in another format (packed rows).
  std::shared_ptr<Pixmap> Convert(int format) const;
  // A copy of the given size, filtered bilinearly, in the same format (packed rows).
  std::shared_ptr<Pixmap> Resize(int width, int height) const;
  std::shared_ptr<Pixmap> Copy() const;

 private:
  Pixmap(int width, int height, int format, int pitch);
  int width_, height_, format_, pitch_;
  std::vector<std::uint8_t> pixels_;
};

std::shared_ptr<Pixmap> CreatePixmap(int width, int height, int format, int align = 4);

// The longest side a decoder gives an image: the GL limit on texture sides when a context is
// current, and never more than 16384.
int MaxImageSide();

// A decoder of one or more image formats. LoadPixmap reads from the stream's position and returns
// null for data it does not take.
class PixmapLoader {
 public:
  virtual ~PixmapLoader() = default;
  virtual std::shared_ptr<Pixmap> LoadPixmap(Stream& stream) = 0;
  // The same, for a caller that keeps the pixels in the given format: a loader that can decode
  // straight into it gives it, the others give their own format (the caller converts).
  virtual std::shared_ptr<Pixmap> LoadPixmapAs(Stream& stream, int /*format*/) { return LoadPixmap(stream); }
};

// An ordered set of loaders, newest first.
class PixmapLoaderChain {
 public:
  void Register(std::unique_ptr<PixmapLoader> loader);
  // Asks each loader in turn from the stream's current position; a loader that reads past the end
  // counts as declining. Null when none takes the data. A format other than 0 is the one the
  // caller keeps (see LoadPixmapAs).
  std::shared_ptr<Pixmap> Load(Stream& stream, int format = 0) const;
  std::shared_ptr<Pixmap> Load(const std::string& url, int format = 0) const;
  const std::vector<std::unique_ptr<PixmapLoader>>& loaders() const { return loaders_; }

 private:
  std::vector<std::unique_ptr<PixmapLoader>> loaders_;  // newest first
};

// The process's chain, which the loader modules join when they are initialised.
PixmapLoaderChain& PixmapLoaders();
void RegisterPixmapLoader(std::unique_ptr<PixmapLoader> loader);
std::shared_ptr<Pixmap> LoadPixmap(const std::string& url, int format = 0);
std::shared_ptr<Pixmap> LoadPixmap(Stream& stream, int format = 0);

// A GL texture that a decoder made (a compressed one, say) handed to the next 2D image frame that is
// given a pixmap: its GL format and name (0 for none). The frame adopts the name and clears it, so
// that one texture never has two owners; the decoder resets both when it is done.
struct PixmapTextureHandOver {
  int gl_format = 0;
  unsigned gl_texture = 0;
};
PixmapTextureHandOver& PixmapHandOver();
// Whether 2D images take handed-over compressed textures (1, as here), rather than the decoder
// reading its texture back into the pixmap.
int& PixmapTakesCompressedTextures();

}  // namespace platform
