// Writes an image file of the stb_image formats for the image loaders' memory runs: a real file of
// a side x side gradient (written a row at a time, never held whole), or a tiny file whose header
// alone claims side x side.
// Usage: big_image KIND SIDE OUT, KIND one of tga, bmp, ppm, psd, hdr, gif, pic, jpeg (real files),
// or tiny-ppm, tiny-pgm16, tiny-hdr, tiny-psd, tiny-gif, tiny-gif-frames, tiny-pic (headers).
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "tests/support/image_headers.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t first
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using imagefiles::Bytes;

std::uint8_t sample(int x, int y, int ch) { return static_cast<std::uint8_t>((x * (ch + 1) + y * (3 - ch)) >> 5); }

bool put(std::FILE* f, const Bytes& b) { return std::fwrite(b.data(), 1, b.size(), f) == b.size(); }

// The rows top to bottom (bottom to top when flipped), channels in the order given.
bool put_rows(std::FILE* f, int side, const int* order, int channels, bool flipped, int pad = 0) {
  Bytes row(static_cast<std::size_t>(side) * channels + pad, 0);
  for (int r = 0; r < side; ++r) {
    const int y = flipped ? side - 1 - r : r;
    for (int x = 0; x < side; ++x)
      for (int c = 0; c < channels; ++c) row[static_cast<std::size_t>(x) * channels + c] = sample(x, y, order[c]);
    if (!put(f, row)) return false;
  }
  return true;
}

bool write_real(const std::string& kind, int side, std::FILE* f) {
  static const int kRgb[] = {0, 1, 2}, kBgra[] = {2, 1, 0, 3};
  if (kind == "tga") {
    Bytes h(18, 0);
    h[2] = 2;
    imagefiles::put_le(h, 12, static_cast<std::uint32_t>(side), 2);
    imagefiles::put_le(h, 14, static_cast<std::uint32_t>(side), 2);
    h[16] = 32;
    h[17] = 0x28;  // top to bottom, eight bits of alpha
    return put(f, h) && put_rows(f, side, kBgra, 4, false);
  }
  if (kind == "bmp") {
    Bytes h = imagefiles::BmpHeader(side, side);
    const int pad = (4 - side * 3 % 4) % 4;
    imagefiles::put_le(h, 2, static_cast<std::uint32_t>(54 + (side * 3 + pad) * static_cast<long long>(side)), 4);
    return put(f, h) && put_rows(f, side, kBgra, 3, true, pad);
  }
  if (kind == "ppm")
    return put(f, imagefiles::Text("P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n")) &&
           put_rows(f, side, kRgb, 3, false);
  if (kind == "psd") {
    if (!put(f, imagefiles::PsdHeader(side, side))) return false;
    for (int c = 0; c < 3; ++c) {
      const int plane[] = {c};
      if (!put_rows(f, side, plane, 1, false)) return false;
    }
    return true;
  }
  if (kind == "hdr") {
    // Each row is one run of one colour a component, as the run-length coding writes it.
    if (!put(f, imagefiles::Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(side) + " +X " +
                                 std::to_string(side) + "\n")))
      return false;
    for (int y = 0; y < side; ++y) {
      Bytes row = {2, 2, static_cast<std::uint8_t>(side >> 8), static_cast<std::uint8_t>(side & 255)};
      const std::uint8_t rgbe[4] = {static_cast<std::uint8_t>(y * 7), 128, static_cast<std::uint8_t>(255 - y), 129};
      for (int c = 0; c < 4; ++c)
        for (int left = side; left > 0; left -= 127) {
          row.push_back(static_cast<std::uint8_t>(128 + (left < 127 ? left : 127)));
          row.push_back(rgbe[c]);
        }
      if (!put(f, row)) return false;
    }
    return true;
  }
  if (kind == "gif") {
    // Codes of 8 bits: a clear code before every 126 pixels keeps the table from growing.
    Bytes h = imagefiles::GifCanvas(side, side);
    h.resize(13);
    h[10] = 0xF6;  // a palette of 128 colours
    for (int i = 0; i < 128; ++i) h.insert(h.end(), {static_cast<std::uint8_t>(i * 2), 0, static_cast<std::uint8_t>(255 - i * 2)});
    const std::uint8_t frame[] = {0x2C, 0, 0, 0, 0, static_cast<std::uint8_t>(side & 255), static_cast<std::uint8_t>(side >> 8),
                                  static_cast<std::uint8_t>(side & 255), static_cast<std::uint8_t>(side >> 8), 0, 7};
    h.insert(h.end(), std::begin(frame), std::end(frame));
    if (!put(f, h)) return false;
    Bytes block;
    auto code = [&](std::uint8_t c) {
      block.push_back(c);
      if (block.size() == 255) {
        std::fputc(255, f);
        put(f, block);
        block.clear();
      }
    };
    long long n = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x, ++n) {
        if (n % 126 == 0) code(128);
        code(sample(x, y, 0) & 127);
      }
    code(129);  // end of information
    if (!block.empty()) {
      std::fputc(static_cast<int>(block.size()), f);
      put(f, block);
    }
    return put(f, {0, 0x3B});
  }
  if (kind == "pic") {
    if (!put(f, imagefiles::PicHeader(side, side))) return false;
    // Each row: mixed runs of at most 65535 pixels of one colour.
    for (int y = 0; y < side; ++y) {
      const Bytes run = {128, static_cast<std::uint8_t>(side >> 8), static_cast<std::uint8_t>(side & 255),
                         sample(0, y, 0), sample(0, y, 1), sample(0, y, 2)};
      if (!put(f, run)) return false;
    }
    return true;
  }
  if (kind == "jpeg") {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = c.image_height = static_cast<JDIMENSION>(side);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(side) * 3);
    while (c.next_scanline < c.image_height) {
      for (int x = 0; x < side; ++x)
        for (int ch = 0; ch < 3; ++ch) row[static_cast<std::size_t>(x) * 3 + ch] = sample(x, static_cast<int>(c.next_scanline), ch);
      JSAMPROW rows = row.data();
      jpeg_write_scanlines(&c, &rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: big_image KIND SIDE OUT\n");
    return 2;
  }
  const std::string kind = argv[1];
  const int side = std::atoi(argv[2]);
  std::FILE* f = std::fopen(argv[3], "wb");
  if (!f || side < 1 || side > 65535) return 1;
  bool ok = false;
  if (kind.rfind("tiny-", 0) == 0) {
    static const char* kTiny[][2] = {{"tiny-ppm", "PPM header"}, {"tiny-pgm16", "16-bit PGM header"},
                                     {"tiny-hdr", "HDR header"}, {"tiny-psd", "PSD header"},
                                     {"tiny-gif", "GIF of a large canvas"},
                                     {"tiny-gif-frames", "GIF of a large canvas and many small frames"},
                                     {"tiny-pic", "PIC header"}};
    for (const auto& c : imagefiles::TinyClaims(side))
      for (const auto& t : kTiny)
        if (kind == t[0] && std::string(c.what) == t[1]) ok = put(f, c.bytes);
  } else {
    ok = write_real(kind, side, f);
  }
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "big_image: cannot write %s %s\n", argv[1], argv[3]);
  return ok ? 0 : 1;
}
