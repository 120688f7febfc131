// JPEG decoding through libjpeg with a source manager over our streams. libjpeg reports errors by
// longjmp (from our error handler), so the decoding function keeps no C++ object alive across it.
#include <cstdio>  // jpeglib.h needs FILE and size_t first
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/pixmap_loaders.h"
#include "platform/stream.h"

namespace platform {

namespace {

struct ErrorManager {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void on_error(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void on_message(j_common_ptr) {}

struct SourceManager {
  jpeg_source_mgr mgr;
  Stream* stream;
  bool rows_done;
  JOCTET buffer[4096];
};

void init_source(j_decompress_ptr) {}

// The decoder decodes a row of blocks ahead of giving out its rows (two with smooth upsampling), and
// looks past the last one's codes: a file that ends there has given its last row of blocks.
bool in_last_block_row(j_decompress_ptr cinfo) {
  const auto rows = static_cast<JDIMENSION>(2 * cinfo->max_v_samp_factor * DCTSIZE);
  return cinfo->output_height > 0 && cinfo->output_scanline + rows >= cinfo->output_height;
}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  std::int64_t n = src->stream->Read(src->buffer, sizeof(src->buffer));
  // Data that ends before the image does is a failed load, not an image filled out with grey; a
  // file that reached its last row of blocks may still lack its end marker, which is made up for it.
  if (n <= 0 && !src->rows_done && !in_last_block_row(cinfo)) ERREXIT(cinfo, JERR_INPUT_EOF);
  if (n <= 0) {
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

// Every 8 x 8 block of the largest plane takes at least one bit of Huffman code (arithmetic
// coding can take less).
bool blocks_fit(const jpeg_decompress_struct* cinfo, std::int64_t bytes) {
  if (cinfo->arith_code) return true;
  const std::int64_t blocks = (static_cast<std::int64_t>(cinfo->image_width) + 7) / 8 *
                              ((static_cast<std::int64_t>(cinfo->image_height) + 7) / 8);
  return blocks / 8 <= bytes;
}

// What a decode gives: the file's own channels as rows taken as they arrive (components 0), or
// grey or RGBA (components 1 or 4) into one block of malloc'd memory, or the sides alone.
struct DecodeTarget {
  int components = 0;
  bool sides_only = false;
  std::vector<std::uint8_t> rows;
  unsigned char* block = nullptr;
  int width = 0, height = 0;
  bool grey = false;
};

// Rows are taken as they arrive, so a header that promises more than the data holds costs what
// the data gave (the block is malloc'd and so takes memory only as rows are written into it).
bool decode(jpeg_decompress_struct* cinfo, ErrorManager* errors, std::int64_t bytes, DecodeTarget* out) {
  if (setjmp(errors->jump)) return false;
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) return false;
  const auto max_side = static_cast<JDIMENSION>(MaxImageSide());
  if (cinfo->image_width > max_side || cinfo->image_height > max_side) return false;
  out->width = static_cast<int>(cinfo->image_width);
  out->height = static_cast<int>(cinfo->image_height);
  out->grey = cinfo->jpeg_color_space == JCS_GRAYSCALE;
  if (out->sides_only) return true;
  if (!blocks_fit(cinfo, bytes)) return false;
  if (out->components == 0) cinfo->out_color_space = out->grey ? JCS_GRAYSCALE : JCS_RGB;
  else cinfo->out_color_space = out->components == 1 ? JCS_GRAYSCALE : JCS_EXT_RGBA;
  jpeg_start_decompress(cinfo);
  const std::size_t pitch = static_cast<std::size_t>(cinfo->output_width) * cinfo->output_components;
  if (out->components != 0) {
    out->block = static_cast<unsigned char*>(std::malloc(pitch * cinfo->output_height));
    if (!out->block) return false;
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = nullptr;
    if (out->block) {
      row = out->block + pitch * cinfo->output_scanline;
    } else {
      out->rows.resize(out->rows.size() + pitch);
      row = out->rows.data() + out->rows.size() - pitch;
    }
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
  }
  reinterpret_cast<SourceManager*>(cinfo->src)->rows_done = true;
  jpeg_finish_decompress(cinfo);
  return true;
}

// Decodes the JPEG at the stream's position into out; false (and no block) when it is none, or
// does not decode.
bool decode_stream(Stream& stream, DecodeTarget& out) {
  std::int64_t start = stream.Pos();
  unsigned char marker[2];
  if (stream.Read(marker, 2) != 2 || marker[0] != 0xFF || marker[1] != 0xD8) return false;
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

  const bool ok = decode(&cinfo, &errors, stream.Size() - start, &out);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) {
    std::free(out.block);
    out.block = nullptr;
  }
  return ok;
}

}  // namespace

std::shared_ptr<Pixmap> JpegPixmapLoader::LoadPixmap(Stream& stream) {
  DecodeTarget out;
  if (!decode_stream(stream, out)) return nullptr;
  return Pixmap::Adopt(out.width, out.height, out.grey ? PF_I8 : PF_RGB888, std::move(out.rows));
}

bool DecodeJpegBytes(const unsigned char* bytes, long long size, int components, int& width, int& height,
                     unsigned char** pixels) {
  width = height = 0;
  if (pixels) *pixels = nullptr;
  if (!bytes || size <= 0 || (pixels && components != 1 && components != 4)) return false;
  MemoryStream stream(const_cast<unsigned char*>(bytes), size, true, false);
  DecodeTarget out;
  out.components = components;
  out.sides_only = pixels == nullptr;
  if (!decode_stream(stream, out)) return false;
  width = out.width;
  height = out.height;
  if (pixels) *pixels = out.block;
  return true;
}

void InitJpegLoaderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPixmapLoader(std::make_unique<JpegPixmapLoader>());
}

}  // namespace platform
