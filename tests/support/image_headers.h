// Image files for the loader tests and benchmarks: real small files, and files whose header
// promises an image far larger than their bytes hold. The including file compiles stb_image_write
// (STB_IMAGE_WRITE_IMPLEMENTATION) before including this.
#pragma once

#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace imagefiles {

using Bytes = std::vector<std::uint8_t>;

inline void put_le(Bytes& b, std::size_t at, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void put_be(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

inline std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A w x h gradient, RGB or RGBA, rows from the top.
inline Bytes Gradient(int w, int h, int channels) {
  Bytes px(static_cast<std::size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * channels];
      p[0] = static_cast<std::uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
      p[2] = static_cast<std::uint8_t>((x + y) * 255 / (w + h));
      if (channels == 4) p[3] = static_cast<std::uint8_t>(255 - x);
    }
  return px;
}

inline void append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

enum class Kind { kPng, kJpeg, kTga, kTgaRle, kBmp };

// A real file of the gradient.
inline Bytes Real(Kind kind, int w, int h) {
  Bytes out;
  const Bytes rgba = Gradient(w, h, 4), rgb = Gradient(w, h, 3);
  switch (kind) {
    case Kind::kPng:
      stbi_write_png_to_func(append, &out, w, h, 4, rgba.data(), w * 4);
      break;
    case Kind::kJpeg:
      stbi_write_jpg_to_func(append, &out, w, h, 3, rgb.data(), 95);
      break;
    case Kind::kTga:
    case Kind::kTgaRle:
      stbi_write_tga_with_rle = kind == Kind::kTgaRle ? 1 : 0;
      stbi_write_tga_to_func(append, &out, w, h, 4, rgba.data());
      stbi_write_tga_with_rle = 1;
      break;
    case Kind::kBmp:
      stbi_write_bmp_to_func(append, &out, w, h, 3, rgb.data());
      break;
  }
  return out;
}

// The real files of each kind the loaders take; JPEG is lossy, so its pixels may differ a little.
struct RealCase {
  const char* name;
  Kind kind;
  int tolerance;
};
inline const std::vector<RealCase>& RealCases() {
  static const std::vector<RealCase> cases = {
      {"real.png", Kind::kPng, 0}, {"real.tga", Kind::kTga, 0},   {"real-rle.tga", Kind::kTgaRle, 0},
      {"real.bmp", Kind::kBmp, 0}, {"real.jpg", Kind::kJpeg, 12},
  };
  return cases;
}

// The largest difference of a channel between decoded RGBA pixels and the gradient Real wrote
// (alpha only where the kind holds it).
inline int WorstDifference(const std::uint8_t* rgba, int w, int h, Kind kind) {
  const int channels = kind == Kind::kBmp || kind == Kind::kJpeg ? 3 : 4;
  const Bytes want = Gradient(w, h, channels);
  int worst = 0;
  for (int i = 0; i < w * h; ++i)
    for (int k = 0; k < channels; ++k) {
      const int d = int(rgba[i * 4 + k]) - int(want[static_cast<std::size_t>(i) * channels + k]);
      worst = d > worst ? d : -d > worst ? -d : worst;
    }
  return worst;
}

// An 18-byte run-length TGA header of w x h, 32 bits a pixel, and no pixels.
inline Bytes RleTgaHeader(int w, int h) {
  Bytes b(18, 0);
  b[2] = 10;
  put_le(b, 12, static_cast<std::uint32_t>(w), 2);
  put_le(b, 14, static_cast<std::uint32_t>(h), 2);
  b[16] = 32;
  return b;
}

// A 54-byte BMP header of w x h, 24 bits a pixel, and no pixels.
inline Bytes BmpHeader(int w, int h) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  put_le(b, 2, 54, 4);
  put_le(b, 10, 54, 4);
  put_le(b, 14, 40, 4);
  put_le(b, 18, static_cast<std::uint32_t>(w), 4);
  put_le(b, 22, static_cast<std::uint32_t>(h), 4);
  put_le(b, 26, 1, 2);
  put_le(b, 28, 24, 2);
  return b;
}

// A real 8 x 8 JPEG whose frame claims w x h, cut 16 bytes into its scan; progressive, it holds
// one scan of the first coefficients.
inline Bytes JpegClaiming(int w, int h, bool progressive) {
  Bytes b = Real(Kind::kJpeg, 8, 8);
  for (std::size_t i = 0; i + 8 < b.size(); ++i) {
    if (b[i] != 0xFF) continue;
    if (b[i + 1] == 0xC0) {
      if (progressive) b[i + 1] = 0xC2;
      b[i + 5] = static_cast<std::uint8_t>(h >> 8), b[i + 6] = static_cast<std::uint8_t>(h);
      b[i + 7] = static_cast<std::uint8_t>(w >> 8), b[i + 8] = static_cast<std::uint8_t>(w);
    } else if (b[i + 1] == 0xDA) {
      const std::size_t length = (b[i + 2] << 8) | b[i + 3];
      const std::size_t end = i + 2 + length;
      if (progressive) b[end - 2] = 0;  // the scan's last coefficient: only the first
      b.resize(end + 16);
      return b;
    }
  }
  return b;
}

// A real PNG of one row of w pixels whose header claims h rows.
inline Bytes PngOneRowClaiming(int w, int h) {
  Bytes b = Real(Kind::kPng, w, 1);
  put_be(b, 20, static_cast<std::uint32_t>(h));
  put_be(b, 29, crc32(&b[12], 17));
  return b;
}

// A 128-byte DDS header of w x h with the given FourCC and no data.
inline Bytes DdsHeader(int w, int h, const char* fourcc) {
  Bytes b(128, 0);
  std::memcpy(b.data(), "DDS ", 4);
  put_le(b, 4, 124, 4);
  put_le(b, 8, 0x1007, 4);
  put_le(b, 12, static_cast<std::uint32_t>(h), 4);
  put_le(b, 16, static_cast<std::uint32_t>(w), 4);
  put_le(b, 76, 32, 4);
  put_le(b, 80, 4, 4);
  std::memcpy(&b[84], fourcc, 4);
  put_le(b, 108, 0x1000, 4);
  return b;
}

struct Hostile {
  const char* what;
  const char* name;  // the file's name, whose ending tells the loaders its kind
  Bytes bytes;
};

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A 40-byte PSD header of w x h, RGB, 8 bits a channel, uncompressed, and no pixels.
inline Bytes PsdHeader(int w, int h) {
  Bytes b(40, 0);
  std::memcpy(b.data(), "8BPS", 4);
  b[5] = 1;   // version
  b[13] = 3;  // channels
  put_be(b, 14, static_cast<std::uint32_t>(h));
  put_be(b, 18, static_cast<std::uint32_t>(w));
  b[23] = 8;  // bits a channel
  b[25] = 3;  // RGB
  return b;
}

// A 35-byte GIF of a w x h canvas whose one frame is a single pixel.
inline Bytes GifCanvas(int w, int h) {
  Bytes b = Text("GIF89a");
  b.resize(13, 0);
  put_le(b, 6, static_cast<std::uint32_t>(w), 2);
  put_le(b, 8, static_cast<std::uint32_t>(h), 2);
  b[10] = 0x80;  // a palette of two colours
  const std::uint8_t rest[] = {0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
  b.insert(b.end(), std::begin(rest), std::end(rest));
  return b;
}

// A GIF of a w x h canvas and frames frames, each a single pixel (15 bytes): with frames enough, the
// file is as long as the least that could code the canvas, yet its frames fill almost none of it.
inline Bytes GifFrames(int w, int h, int frames) {
  Bytes b = GifCanvas(w, h);
  b.pop_back();  // the trailer
  const Bytes frame(b.end() - 15, b.end());
  for (int i = 1; i < frames; ++i) b.insert(b.end(), frame.begin(), frame.end());
  b.push_back(0x3B);
  return b;
}

// A 108-byte Softimage PIC header of w x h with one mixed run-length packet of RGB, and no pixels.
inline Bytes PicHeader(int w, int h) {
  Bytes b(108, 0);
  const std::uint8_t magic[] = {0x53, 0x80, 0xF6, 0x34};
  std::memcpy(b.data(), magic, 4);
  std::memcpy(&b[88], "PICT", 4);
  b[92] = static_cast<std::uint8_t>(w >> 8), b[93] = static_cast<std::uint8_t>(w);
  b[94] = static_cast<std::uint8_t>(h >> 8), b[95] = static_cast<std::uint8_t>(h);
  b[105] = 8, b[106] = 2, b[107] = 0xE0;  // not chained, 8 bits, mixed runs, red green blue
  return b;
}

// Files of the decoder's other formats, a few bytes each, whose headers claim side x side, and
// PNM headers whose numbers run past any side.
inline std::vector<Hostile> TinyClaims(int side) {
  const std::string n = std::to_string(side);
  return {
      {"PPM header", "header.ppm", Text("P6\n" + n + " " + n + "\n255\n")},
      {"16-bit PGM header", "header16.pgm", Text("P5 " + n + " " + n + " 65535\n")},
      {"PPM of overlong numbers", "long.ppm", Text("P6 99999999999999999999 99999999999999999999 255\n")},
      {"HDR header", "header.hdr", Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + n + " +X " + n + "\n")},
      {"PSD header", "header.psd", PsdHeader(side, side)},
      {"GIF of a large canvas", "canvas.gif", GifCanvas(side, side)},
      {"GIF of a large canvas and many small frames", "frames.gif",
       GifFrames(side, side, static_cast<int>(static_cast<long long>(side) * side / (10922 * 15) + 2))},
      {"PIC header", "header.pic", PicHeader(side, side)},
  };
}

// A 16-bit PNM of the given samples (big-endian, as the format stores them).
inline Bytes Pnm16(bool colour, int w, int h, const std::vector<std::uint16_t>& samples) {
  Bytes b = Text(std::string(colour ? "P6" : "P5") + " " + std::to_string(w) + " " + std::to_string(h) + " 65535\n");
  for (std::uint16_t v : samples) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  }
  return b;
}

// A 2 x 1 PSD of four raw 8-bit planes (red, green, blue, alpha) of the given pixels (0xAARRGGBB).
inline Bytes PsdWithAlpha(std::uint32_t first, std::uint32_t second) {
  Bytes b = PsdHeader(2, 1);
  b[13] = 4;
  for (int shift : {16, 8, 0, 24})
    for (std::uint32_t argb : {first, second}) b.push_back(static_cast<std::uint8_t>(argb >> shift));
  return b;
}

// Files of the decoder's formats that its own reading got wrong, and the RGBA (0xAARRGGBB) each pixel
// decodes to: 16-bit PNM samples cut to their high byte; a PSD with alpha has the white matte taken
// out of its colours, which stop at 0 (the second pixel: 255 - (255 - 200) x 255 / 128 is 145).
struct ExactCase {
  const char* what;
  const char* name;
  Bytes file;
  std::vector<std::uint32_t> argb;
};
inline std::vector<ExactCase> ExactCases() {
  return {
      {"16-bit PPM", "wide.ppm", Pnm16(true, 2, 1, {0x1234, 0xABCD, 0x00FF, 0xFF00, 0x8001, 0x7F7F}),
       {0xFF12AB00u, 0xFFFF807Fu}},
      {"16-bit PGM", "wide.pgm", Pnm16(false, 2, 2, {0x9A01, 0x0199, 0xFFFF, 0x0000}),
       {0xFF9A9A9Au, 0xFF010101u, 0xFFFFFFFFu, 0xFF000000u}},
      {"PSD with alpha", "alpha.psd", PsdWithAlpha(0x80000000u, 0x80C8C8C8u), {0x80000000u, 0x80919191u}},
  };
}

// A real HDR file of w x h (run-length coded scanlines from 8 pixels wide).
inline Bytes RealHdr(int w, int h) {
  Bytes out;
  std::vector<float> rgb(static_cast<std::size_t>(w) * h * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<float>(i % 7) / 3.0f;
  stbi_write_hdr_to_func(append, &out, w, h, 3, rgb.data());
  return out;
}

// Files of a few bytes whose headers claim side x side (the data they hold is a few bytes), and a
// real image one pixel wider than any texture side; the tiny claims of the other formats among them.
inline std::vector<Hostile> HostileFiles(int side) {
  Bytes wide = Real(Kind::kBmp, 16385, 1);
  std::vector<Hostile> files = {
      {"run-length TGA header", "rle.tga", RleTgaHeader(side, side)},
      {"BMP header", "header.bmp", BmpHeader(side, side)},
      {"JPEG cut in its scan", "cut.jpg", JpegClaiming(side, side, false)},
      {"progressive JPEG cut in its scan", "progressive.jpg", JpegClaiming(side, side, true)},
      {"PNG of one row", "row.png", PngOneRowClaiming(side, side)},
      {"uncompressed TGA cut short", "cut.tga", [&] {
         Bytes b = Real(Kind::kTga, 64, 64);
         b.resize(b.size() / 2);
         return b;
       }()},
      {"BMP of 16385 x 1", "wide.bmp", wide},
      {"DDS of an unknown FourCC", "unknown.dds", DdsHeader(side, side, "RGB1")},
  };
  for (Hostile& h : TinyClaims(side)) files.push_back(std::move(h));
  // A PNG whose image data is one empty IDAT chunk (the decoder that read it passed null to memcpy).
  Bytes empty_idat = Real(Kind::kPng, 1, 1);
  const std::size_t idat = 8 + 25;  // the IHDR chunk takes 25 bytes
  const std::uint8_t empty[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
  empty_idat.resize(idat);
  empty_idat.insert(empty_idat.end(), std::begin(empty), std::end(empty));
  empty_idat.resize(empty_idat.size() + 4);
  put_be(empty_idat, idat + 8, crc32(&empty_idat[idat + 4], 4));
  const std::uint8_t end[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  empty_idat.insert(empty_idat.end(), std::begin(end), std::end(end));
  files.push_back({"PNG of an empty IDAT", "empty.png", empty_idat});
  // Found by fuzzing: the decoder read a run-length scanline cut short for ever.
  Bytes hdr = RealHdr(16, 4);
  hdr.resize(hdr.size() - 17);  // before the count of the last run
  files.push_back({"run-length HDR cut in its runs", "cut.hdr", hdr});
  // Found by fuzzing: a NUL byte where the largest sample should stand once made the decoder's
  // reading of the header and ours differ (it read 8-bit samples where we had 16).
  const char nul[] = "P5 2 2 \0\00065535\n\232\1\1\231\377\377\0\0";
  files.push_back({"PGM header with NUL bytes", "nul.pgm", Bytes(nul, nul + sizeof(nul) - 1)});
  return files;
}

}  // namespace imagefiles
