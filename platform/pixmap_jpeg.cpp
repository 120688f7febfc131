// JPEG decoding through libjpeg with a source manager over our streams. libjpeg reports errors by
// longjmp (from our error handler), so the decoding function keeps no C++ object alive across it.
#include <cstdio>  // jpeglib.h needs FILE and size_t first
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <csetjmp>

#include "platform/pixmap_loaders.h"
#include "platform/stream.h"

namespace platform {

namespace {

constexpr JDIMENSION kMaxJpegSide = 1 << 14;

struct ErrorManager {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void on_error(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void on_message(j_common_ptr) {}

struct SourceManager {
  jpeg_source_mgr mgr;
  Stream* stream;
  JOCTET buffer[4096];
};

void init_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  std::int64_t n = src->stream->Read(src->buffer, sizeof(src->buffer));
  if (n <= 0) {
    // A file cut short ends in a made-up end-of-image marker; libjpeg then stops with what it has.
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->mgr.next_input_byte = src->buffer;
  src->mgr.bytes_in_buffer = static_cast<std::size_t>(n);
  return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  if (count <= 0) return;
  auto n = static_cast<std::size_t>(count);
  if (n <= src->mgr.bytes_in_buffer) {
    src->mgr.next_input_byte += n;
    src->mgr.bytes_in_buffer -= n;
    return;
  }
  // Seeking over the rest keeps a huge skip from being read piece by piece.
  n -= src->mgr.bytes_in_buffer;
  src->stream->Seek(src->stream->Pos() + static_cast<std::int64_t>(n));
  src->mgr.bytes_in_buffer = 0;
}

void term_source(j_decompress_ptr) {}

bool decode(jpeg_decompress_struct* cinfo, ErrorManager* errors, std::shared_ptr<Pixmap>* out) {
  if (setjmp(errors->jump)) return false;
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) return false;
  if (cinfo->image_width > kMaxJpegSide || cinfo->image_height > kMaxJpegSide) return false;
  bool grey = cinfo->jpeg_color_space == JCS_GRAYSCALE;
  cinfo->out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(cinfo);
  *out = Pixmap::Create(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height),
                        grey ? PF_I8 : PF_RGB888, 1);
  if (!*out) return false;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = (*out)->pixels() + static_cast<std::size_t>(cinfo->output_scanline) * (*out)->pitch();
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

std::shared_ptr<Pixmap> JpegPixmapLoader::LoadPixmap(Stream& stream) {
  std::int64_t start = stream.Pos();
  unsigned char marker[2];
  if (stream.Read(marker, 2) != 2 || marker[0] != 0xFF || marker[1] != 0xD8) return nullptr;
  stream.Seek(start);

  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = on_error;
  errors.mgr.output_message = on_message;
  jpeg_create_decompress(&cinfo);
  SourceManager source{};
  source.stream = &stream;
  source.mgr.init_source = init_source;
  source.mgr.fill_input_buffer = fill_input_buffer;
  source.mgr.skip_input_data = skip_input_data;
  source.mgr.resync_to_restart = jpeg_resync_to_restart;
  source.mgr.term_source = term_source;
  cinfo.src = &source.mgr;

  std::shared_ptr<Pixmap> pixmap;
  bool ok = decode(&cinfo, &errors, &pixmap);
  jpeg_destroy_decompress(&cinfo);
  return ok ? pixmap : nullptr;
}

void InitJpegLoaderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPixmapLoader(std::make_unique<JpegPixmapLoader>());
}

}  // namespace platform
