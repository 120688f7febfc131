// DDS files written by the tests: headers of each accepted format, DXT blocks of chosen colours, and
// an independent decoder of those blocks to the colours a reader must see.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ddstest {

constexpr std::uint32_t kFourCC = 0x4, kRGB = 0x40, kAlphaPixels = 0x1;
constexpr std::uint32_t kDXT1 = 0x31545844, kDXT3 = 0x33545844, kDXT5 = 0x35545844;
constexpr std::uint32_t kCube = 0x200, kVolume = 0x200000;

struct Header {
  std::uint32_t width = 4, height = 4, depth = 0, mip_count = 0;
  std::uint32_t pf_flags = kFourCC, fourcc = kDXT1, bits = 0;
  std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
  std::uint32_t caps2 = 0;
  const char* magic = "DDS ";
};

inline void put_u32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

inline std::vector<unsigned char> header_bytes(const Header& h) {
  std::vector<unsigned char> b(128, 0);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(h.magic[i]);
  put_u32(b, 4, 124);
  put_u32(b, 12, h.height);
  put_u32(b, 16, h.width);
  put_u32(b, 24, h.depth);
  put_u32(b, 28, h.mip_count);
  put_u32(b, 76, 32);
  put_u32(b, 80, h.pf_flags);
  put_u32(b, 84, h.fourcc);
  put_u32(b, 88, h.bits);
  put_u32(b, 92, h.red);
  put_u32(b, 96, h.green);
  put_u32(b, 100, h.blue);
  put_u32(b, 104, h.alpha);
  put_u32(b, 112, h.caps2);
  return b;
}

inline Header bgra32(std::uint32_t w, std::uint32_t h) {
  Header x;
  x.width = w, x.height = h, x.pf_flags = kRGB | kAlphaPixels, x.fourcc = 0, x.bits = 32;
  x.red = 0xff0000, x.green = 0xff00, x.blue = 0xff, x.alpha = 0xff000000;
  return x;
}
inline Header rgba32(std::uint32_t w, std::uint32_t h) {
  Header x = bgra32(w, h);
  x.red = 0xff, x.blue = 0xff0000;
  return x;
}
inline Header bgr24(std::uint32_t w, std::uint32_t h) {
  Header x;
  x.width = w, x.height = h, x.pf_flags = kRGB, x.fourcc = 0, x.bits = 24;
  x.red = 0xff0000, x.green = 0xff00, x.blue = 0xff;
  return x;
}
inline Header rgb24(std::uint32_t w, std::uint32_t h) {
  Header x = bgr24(w, h);
  x.red = 0xff, x.blue = 0xff0000;
  return x;
}
inline Header dxt(std::uint32_t fourcc, std::uint32_t w, std::uint32_t h, std::uint32_t mips = 0) {
  Header x;
  x.width = w, x.height = h, x.fourcc = fourcc, x.mip_count = mips;
  return x;
}

struct Rgba {
  int r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// Colours that 5:6:5 holds exactly, so that a block's two end colours decode without rounding.
inline std::uint16_t pack565(Rgba c) {
  return static_cast<std::uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}
inline Rgba unpack565(std::uint16_t v) {
  const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}

// A colour block using only its two end colours: pixel (x, y) takes c1 where the mask's bit
// y * 4 + x is set, c0 elsewhere. c0 must pack above c1 (the four-colour mode).
inline std::array<unsigned char, 8> colour_block(Rgba c0, Rgba c1, std::uint16_t mask) {
  std::array<unsigned char, 8> b{};
  const std::uint16_t p0 = pack565(c0), p1 = pack565(c1);
  b[0] = p0 & 0xff, b[1] = p0 >> 8, b[2] = p1 & 0xff, b[3] = p1 >> 8;
  for (int i = 0; i < 16; ++i)
    if (mask >> i & 1) b[4 + i / 4] |= static_cast<unsigned char>(1 << (2 * (i % 4)));
  return b;
}

// Decodes pixel (x, y) of a DXT1, DXT3 or DXT5 block as the format defines it (end colours and
// indices 0 and 1 only, which is all the tests write).
inline Rgba decode_pixel(std::uint32_t fourcc, const unsigned char* block, int x, int y) {
  const unsigned char* colour = fourcc == kDXT1 ? block : block + 8;
  const std::uint16_t p0 = static_cast<std::uint16_t>(colour[0] | colour[1] << 8);
  const std::uint16_t p1 = static_cast<std::uint16_t>(colour[2] | colour[3] << 8);
  const int index = (colour[4 + y] >> (2 * x)) & 3;
  Rgba c = unpack565(index == 0 ? p0 : p1);
  if (fourcc == kDXT3) {
    const int row = block[2 * y] | block[2 * y + 1] << 8;
    c.a = ((row >> (4 * x)) & 15) * 17;
  } else if (fourcc == kDXT5) {
    std::uint64_t bits = 0;
    for (int k = 0; k < 6; ++k) bits |= static_cast<std::uint64_t>(block[2 + k]) << (8 * k);
    const int ai = static_cast<int>((bits >> (3 * (y * 4 + x))) & 7);
    c.a = ai == 0 ? block[0] : block[1];
  }
  return c;
}

// A block of the format: colours as colour_block; DXT3 alpha a_set (0-15) where the mask is set and
// 15 elsewhere; DXT5 alpha a0 where clear and a1 where set.
inline std::vector<unsigned char> block(std::uint32_t fourcc, Rgba c0, Rgba c1, std::uint16_t mask, int a0 = 255,
                                        int a1 = 0) {
  const auto colour = colour_block(c0, c1, mask);
  if (fourcc == kDXT1) return {colour.begin(), colour.end()};
  std::vector<unsigned char> b(16, 0);
  if (fourcc == kDXT3) {
    for (int i = 0; i < 16; ++i) {
      const int a = (mask >> i & 1) ? a1 / 17 : a0 / 17;
      b[i / 2] |= static_cast<unsigned char>(a << (4 * (i % 2)));
    }
  } else {
    b[0] = static_cast<unsigned char>(a0);
    b[1] = static_cast<unsigned char>(a1);
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
      if (mask >> i & 1) bits |= std::uint64_t{1} << (3 * i);
    for (int k = 0; k < 6; ++k) b[2 + k] = static_cast<unsigned char>(bits >> (8 * k));
  }
  for (int i = 0; i < 8; ++i) b[8 + i] = colour[i];
  return b;
}

inline void append(std::vector<unsigned char>& to, const std::vector<unsigned char>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

inline bool write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255}, kYellow{255, 255, 0, 255};

// A w x h DXT level of blocks in reading order, block i made by make(i).
template <typename Make>
std::vector<unsigned char> dxt_level(int w, int h, Make make) {
  std::vector<unsigned char> out;
  const int blocks = ((w + 3) / 4) * ((h + 3) / 4);
  for (int i = 0; i < blocks; ++i) append(out, make(i));
  return out;
}

// Uncompressed pixels: byte k of pixel (x, y) is value(x, y, k).
template <typename Value>
std::vector<unsigned char> pixel_level(int w, int h, int bpp, Value value) {
  std::vector<unsigned char> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < bpp; ++k) out.push_back(static_cast<unsigned char>(value(x, y, k)));
  return out;
}

}  // namespace ddstest
