// PNG reading and writing through libpng, on our streams. libpng reports errors by longjmp, so the
// functions that call it keep no C++ object of their own alive across the jump.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pixmap_loaders.h"
#include "platform/stream.h"

namespace platform {

namespace {

void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

void read_from_stream(png_structp png, png_bytep data, png_size_t length) {
  auto* stream = static_cast<Stream*>(png_get_io_ptr(png));
  if (stream->Read(data, static_cast<std::int64_t>(length)) != static_cast<std::int64_t>(length))
    png_error(png, "PNG data cut short");
}

void write_to_stream(png_structp png, png_bytep data, png_size_t length) {
  auto* stream = static_cast<Stream*>(png_get_io_ptr(png));
  if (stream->Write(data, static_cast<std::int64_t>(length)) != static_cast<std::int64_t>(length))
    png_error(png, "PNG write failed");
}

void flush_stream(png_structp png) { static_cast<Stream*>(png_get_io_ptr(png))->Flush(); }

// Deflate codes at most 258 bytes in 2 bits, so no PNG holds more than 1032 bytes of rows in a byte.
constexpr std::int64_t kDeflateMostRatio = 1032;

// The bytes of the file's IDAT chunks, from the chunk after the signature to IEND or the end; the
// stream is left where it was.
std::int64_t compressed_bytes(Stream* stream) {
  const std::int64_t start = stream->Pos();
  std::int64_t total = 0;
  unsigned char head[8];
  while (stream->Read(head, 8) == 8) {
    const std::int64_t length = (std::int64_t{head[0]} << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
    if (std::memcmp(head + 4, "IEND", 4) == 0) break;
    if (std::memcmp(head + 4, "IDAT", 4) == 0) total += length;
    if (stream->Seek(stream->Pos() + length + 4) >= stream->Size()) break;
  }
  stream->Seek(start);
  return total;
}

// The transforms that give the loader's own format, and with want_rgba four channels whatever the
// file holds, so that the rows come out in the format the load keeps.
void set_transforms(png_structp png, png_infop info, bool want_rgba) {
  const int color = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  const bool grey = color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA;
  if (color == PNG_COLOR_TYPE_GRAY_ALPHA || (color == PNG_COLOR_TYPE_GRAY && transparency) || (grey && want_rgba))
    png_set_gray_to_rgb(png);
  const bool alpha = (color & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
  if (want_rgba && !alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
}

// The image is decoded once, row by row, into the pixels the pixmap keeps. A file whose compressed
// data cannot hold the rows its header promises is refused before anything is allocated for them.
bool decode(png_structp png, png_infop info, Stream* stream, bool want_rgba, std::shared_ptr<Pixmap>* out,
            std::vector<png_bytep>* rows, std::vector<std::uint8_t>* pixels) {
  if (setjmp(png_jmpbuf(png))) return false;
  const std::int64_t compressed = compressed_bytes(stream);
  png_set_read_fn(png, stream, read_from_stream);
  png_set_sig_bytes(png, 8);
  const int max_side = MaxImageSide();
  png_set_user_limits(png, static_cast<png_uint_32>(max_side), static_cast<png_uint_32>(max_side));
  png_read_info(png, info);
  const std::int64_t file_row =
      (static_cast<std::int64_t>(png_get_image_width(png, info)) * png_get_channels(png, info) *
           png_get_bit_depth(png, info) + 7) / 8 + 1;
  set_transforms(png, info, want_rgba);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  int channels = png_get_channels(png, info);
  int format = channels == 1 ? PF_I8 : channels == 3 ? PF_RGB888 : channels == 4 ? PF_RGBA8888 : 0;
  int width = static_cast<int>(png_get_image_width(png, info));
  int height = static_cast<int>(png_get_image_height(png, info));
  if (format == 0 || width <= 0 || height <= 0 || file_row * height / kDeflateMostRatio > compressed) return false;
  const auto pitch = static_cast<std::size_t>(width) * static_cast<std::size_t>(BytesPerPixel(format));
  if (png_get_rowbytes(png, info) != pitch) return false;
  pixels->resize(pitch * static_cast<std::size_t>(height));
  if (passes > 1) {
    rows->resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) (*rows)[y] = pixels->data() + static_cast<std::size_t>(y) * pitch;
    png_read_image(png, rows->data());
  } else {
    for (int y = 0; y < height; ++y) png_read_row(png, pixels->data() + static_cast<std::size_t>(y) * pitch, nullptr);
  }
  png_read_end(png, nullptr);
  *out = Pixmap::Adopt(width, height, format, std::move(*pixels));
  return *out != nullptr;
}

bool encode(png_structp png, png_infop info, Stream* stream, const Pixmap* pixmap, int color, int level,
            std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, stream, write_to_stream, flush_stream);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixmap->width()), static_cast<png_uint_32>(pixmap->height()), 8,
               color, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows->data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::shared_ptr<Pixmap> PngPixmapLoader::LoadPixmap(Stream& stream) { return LoadPixmapAs(stream, 0); }

std::shared_ptr<Pixmap> PngPixmapLoader::LoadPixmapAs(Stream& stream, int format) {
  png_byte signature[8];
  if (stream.Read(signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  std::shared_ptr<Pixmap> pixmap;
  std::vector<png_bytep> rows;
  std::vector<std::uint8_t> pixels;
  bool ok = info && decode(png, info, &stream, format == PF_RGBA8888, &pixmap, &rows, &pixels);
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return ok ? pixmap : nullptr;
}

bool SavePixmapPNG(const Pixmap& pixmap, Stream& stream, int compression) {
  int format = pixmap.format() == PF_I8 ? PF_I8 : FormatHasAlpha(pixmap.format()) ? PF_RGBA8888 : PF_RGB888;
  int color = format == PF_I8 ? PNG_COLOR_TYPE_GRAY : format == PF_RGBA8888 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  auto packed = pixmap.Convert(format);
  if (!packed) return false;
  std::vector<png_bytep> rows(static_cast<std::size_t>(packed->height()));
  for (int y = 0; y < packed->height(); ++y) rows[y] = packed->pixels() + static_cast<std::size_t>(y) * packed->pitch();
  int level = compression < 0 ? 0 : compression > 9 ? 9 : compression;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  bool ok = info && encode(png, info, &stream, packed.get(), color, level, &rows);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return ok;
}

bool SavePixmapPNG(const Pixmap& pixmap, const std::string& url, int compression) {
  auto stream = WriteStream(url);
  if (!stream) return false;
  bool ok = SavePixmapPNG(pixmap, *stream, compression);
  stream->Close();
  return ok;
}

void InitPngLoaderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPixmapLoader(std::make_unique<PngPixmapLoader>());
}

}  // namespace platform
