// Pixmap storage, pixel access in 0xAARRGGBB, format conversion, bilinear resizing, and the loader chain.
#include "platform/pixmap.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/stream.h"

namespace platform {

namespace {

// Stores images as rows of bytes and converts between formats through one common 0xAARRGGBB value,
// which ReadPixel unpacks and WritePixel packs, so no code is needed for each pair of formats.
// Create and Adopt check format and size before they hand out a pixmap, and the pixel loops rely
// on those checks. Loading tries the registered decoders in order, rewinding the stream before
// each one. The loader chain and the texture hand-over are process-wide objects made on first use.
constexpr std::int64_t kMaxPixmapBytes = std::int64_t{1} << 30;
// The side limit does not replace the byte limit: at 4 bytes per pixel, 65536 columns reach 1 <<
// 30 bytes with 4096 rows. It also keeps a row's pitch well within an int.
constexpr int kMaxSide = 1 << 16;
constexpr int kMaxDecodedSide = 1 << 14;

std::uint32_t argb(int a, int r, int g, int b) {
  // The casts come before the shifts because an alpha of 128 or more shifted by 24 would not fit a
  // signed int.
  return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
         (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

}  // namespace

// The result 0 doubles as the mark of an unknown format; Create tests for it.
int BytesPerPixel(int format) {
  switch (format) {
    case PF_I8:
    case PF_A8:
      return 1;
    case PF_BGR888:
    case PF_RGB888:
      return 3;
    case PF_BGRA8888:
    case PF_RGBA8888:
      return 4;
    default:
      return 0;
  }
}

bool FormatHasAlpha(int format) { return format == PF_A8 || format == PF_BGRA8888 || format == PF_RGBA8888; }

Pixmap::Pixmap(int width, int height, int format, int pitch)
    : width_(width),
      height_(height),
      format_(format),
      pitch_(pitch),
      pixels_(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height)) {}

std::shared_ptr<Pixmap> Pixmap::Create(int width, int height, int format, int align) {
  int bpp = BytesPerPixel(format);
  if (bpp == 0 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  if (align != 1 && align != 2 && align != 4 && align != 8) align = 1;
  // Rounds the row up to the next multiple of align: 5 pixels of 3 bytes at align 4 give (15 + 3)
  // / 4 * 4 = 16. The 64-bit arithmetic lets the size check below see the true product.
  std::int64_t pitch = (static_cast<std::int64_t>(width) * bpp + align - 1) / align * align;
  if (pitch * height > kMaxPixmapBytes) return nullptr;
  // The constructor is private, so std::make_shared could not call it. The vector it sizes starts
  // out zeroed.
  return std::shared_ptr<Pixmap>(new Pixmap(width, height, format, static_cast<int>(pitch)));
}

std::shared_ptr<Pixmap> Pixmap::Adopt(int width, int height, int format, std::vector<std::uint8_t>&& pixels) {
  // A 1 x 1 pixmap has Create check the format without allocating a full-size buffer that the move
  // below would discard.
  auto pixmap = Create(1, 1, format, 1);
  if (!pixmap || width > kMaxSide || height > kMaxSide || height <= 0 || width <= 0) return nullptr;
  const std::int64_t pitch = static_cast<std::int64_t>(width) * BytesPerPixel(format);
  // The byte count must match exactly, with no row padding: 2 x 2 pixels of PF_RGB888 need 12
  // bytes. The caller's vector is moved from only after this test, so it keeps its bytes when the
  // result is null.
  if (pitch * height > kMaxPixmapBytes || static_cast<std::int64_t>(pixels.size()) != pitch * height) return nullptr;
  pixmap->width_ = width;
  pixmap->height_ = height;
  pixmap->pitch_ = static_cast<int>(pitch);
  pixmap->pixels_ = std::move(pixels);
  return pixmap;
}

std::shared_ptr<Pixmap> CreatePixmap(int width, int height, int format, int align) {
  return Pixmap::Create(width, height, format, align);
}

int MaxImageSide() {
  // With no context current the query leaves the value as it was.
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  // A GL limit of 8192 gives 8192; one of 32768 is cut to 16384.
  return side > 0 ? std::min<int>(side, kMaxDecodedSide) : kMaxDecodedSide;
}

std::uint32_t Pixmap::ReadPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const std::uint8_t* p = pixels_.data() + static_cast<std::size_t>(y) * pitch_ + x * BytesPerPixel(format_);
  switch (format_) {
    case PF_I8:
      return argb(255, p[0], p[0], p[0]);
    case PF_A8:
      return argb(p[0], 255, 255, 255);
    case PF_BGR888:
      return argb(255, p[2], p[1], p[0]);
    case PF_RGB888:
      return argb(255, p[0], p[1], p[2]);
    case PF_BGRA8888:
      return argb(p[3], p[2], p[1], p[0]);
    case PF_RGBA8888:
      return argb(p[3], p[0], p[1], p[2]);
    default:
      return 0;
  }
}

void Pixmap::WritePixel(int x, int y, std::uint32_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = pixels_.data() + static_cast<std::size_t>(y) * pitch_ + x * BytesPerPixel(format_);
  auto a = static_cast<std::uint8_t>(value >> 24), r = static_cast<std::uint8_t>(value >> 16),
       g = static_cast<std::uint8_t>(value >> 8), b = static_cast<std::uint8_t>(value);
  switch (format_) {
    case PF_I8:
      // The bytes are promoted to int before they are added, so 255 + 255 + 255 does not wrap.
      // Pure red gives 255 / 3 = 85.
      p[0] = static_cast<std::uint8_t>((r + g + b) / 3);
      break;
    case PF_A8:
      p[0] = a;
      break;
    case PF_BGR888:
      p[0] = b, p[1] = g, p[2] = r;
      break;
    case PF_RGB888:
      p[0] = r, p[1] = g, p[2] = b;
      break;
    case PF_BGRA8888:
      p[0] = b, p[1] = g, p[2] = r, p[3] = a;
      break;
    case PF_RGBA8888:
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
      break;
    default:
      break;
  }
}

// Goes through WritePixel, so padding bytes at the row ends keep their values.
void Pixmap::ClearPixels(std::uint32_t value) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) WritePixel(x, y, value);
}

std::shared_ptr<Pixmap> Pixmap::Convert(int format) const {
  auto out = Create(width_, height_, format, 1);
  if (!out) return nullptr;
  if (format == format_) {
    // Copies row by row because the source may have padded rows while the copy is packed: a pitch
    // of 16 can hold 15 bytes of pixels.
    for (int y = 0; y < height_; ++y)
      std::memcpy(out->pixels() + static_cast<std::size_t>(y) * out->pitch(),
                  pixels_.data() + static_cast<std::size_t>(y) * pitch_,
                  static_cast<std::size_t>(width_) * BytesPerPixel(format_));
    return out;
  }
  // What the target format cannot hold is lost: PF_A8 keeps only alpha, and formats without alpha
  // read back as 255.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out->WritePixel(x, y, ReadPixel(x, y));
  return out;
}

// The copy has packed rows, so its pitch can be smaller than the source's; address its rows by its
// own pitch.
std::shared_ptr<Pixmap> Pixmap::Copy() const { return Convert(format_); }

// Each result pixel blends at most four source pixels, however far the image shrinks: at a tenth
// of the width, column 0 samples position 4.5 and so sees only columns 4 and 5.
std::shared_ptr<Pixmap> Pixmap::Resize(int width, int height) const {
  auto out = Create(width, height, format_, 1);
  if (!out) return nullptr;
  // Sample at pixel centres so that the image neither shifts nor loses its border rows.
  double sx = static_cast<double>(width_) / width, sy = static_cast<double>(height_) / height;
  for (int y = 0; y < height; ++y) {
    // Halving 4 rows to 2 puts row 0 at 0.5 * 2 - 0.5 = 0.5, midway between source rows 0 and 1.
    // Doubling 2 rows to 4 puts row 0 at -0.25, which the clamp moves to 0.
    double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, static_cast<double>(height_ - 1));
    // On the last row y1 equals y0, so the blend stays inside the image.
    int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, height_ - 1);
    double ty = fy - y0;
    for (int x = 0; x < width; ++x) {
      double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, static_cast<double>(width_ - 1));
      int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, width_ - 1);
      double tx = fx - x0;
      std::uint32_t c00 = ReadPixel(x0, y0), c10 = ReadPixel(x1, y0), c01 = ReadPixel(x0, y1), c11 = ReadPixel(x1, y1);
      std::uint32_t result = 0;
      // Alpha is blended like the colours and does not weight them, so the colour of fully
      // transparent pixels still affects their neighbours.
      for (int shift = 0; shift < 32; shift += 8) {
        auto ch = [shift](std::uint32_t c) { return static_cast<double>((c >> shift) & 0xFF); };
        double top = ch(c00) + (ch(c10) - ch(c00)) * tx;
        double bottom = ch(c01) + (ch(c11) - ch(c01)) * tx;
        auto v = static_cast<std::uint32_t>(std::lround(top + (bottom - top) * ty));
        result |= std::min<std::uint32_t>(v, 255) << shift;
      }
      out->WritePixel(x, y, result);
    }
  }
  return out;
}

void PixmapLoaderChain::Register(std::unique_ptr<PixmapLoader> loader) {
  // Inserting at the front lets a later loader take precedence over earlier ones for data both
  // accept. A null loader is ignored.
  if (loader) loaders_.insert(loaders_.begin(), std::move(loader));
}

std::shared_ptr<Pixmap> PixmapLoaderChain::Load(Stream& stream, int format) const {
  // The start is wherever the caller left the stream, so an image embedded in a larger stream can
  // be loaded.
  std::int64_t start = stream.Pos();
  for (const auto& loader : loaders_) {
    // The loader before may have consumed bytes while probing. When all decline, the stream is not
    // rewound again.
    stream.Seek(start);
    try {
      // The pixmap may come back in another format than the one asked for, as LoadPixmapAs may
      // ignore it; the caller has to check.
      if (auto pixmap = format != 0 ? loader->LoadPixmapAs(stream, format) : loader->LoadPixmap(stream)) return pixmap;
    } catch (const StreamException&) {
      // A file cut short is this loader's failure; the next one gets its turn.
    } catch (const std::bad_alloc&) {
      // So is memory that runs out.
    }
  }
  return nullptr;
}

std::shared_ptr<Pixmap> PixmapLoaderChain::Load(const std::string& url, int format) const {
  auto stream = ReadStream(url);
  return stream ? Load(*stream, format) : nullptr;
}

PixmapLoaderChain& PixmapLoaders() {
  // Built on the first call, so loaders that register during static initialisation find it
  // whatever the order of the modules.
  static PixmapLoaderChain chain;
  return chain;
}

void RegisterPixmapLoader(std::unique_ptr<PixmapLoader> loader) { PixmapLoaders().Register(std::move(loader)); }
std::shared_ptr<Pixmap> LoadPixmap(const std::string& url, int format) { return PixmapLoaders().Load(url, format); }
std::shared_ptr<Pixmap> LoadPixmap(Stream& stream, int format) { return PixmapLoaders().Load(stream, format); }

PixmapTextureHandOver& PixmapHandOver() {
  // One slot for the whole process: a second texture written before the first is adopted would
  // overwrite its name.
  static PixmapTextureHandOver hand_over;
  return hand_over;
}

// Returns a reference, so callers change the setting by assigning to the result.
int& PixmapTakesCompressedTextures() {
  static int takes = 1;
  return takes;
}

}  // namespace platform
