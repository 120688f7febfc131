// PNG files made byte by byte for the decoder tests: any colour type, bit depth and interlace, the
// rows filtered by each of the five filters in turn, and files whose compressed data stops short of
// the rows their header promises (padded, if asked, so that the file itself is long enough).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace pngfiles {

using Bytes = std::vector<std::uint8_t>;
// Channel c of pixel (x, y), within the file's depth.
using Sample = std::function<unsigned(int x, int y, int c)>;

struct Spec {
  int width = 1, height = 1, depth = 8, color = 0;
  bool interlaced = false;
  Bytes palette;  // RGB triples
  Bytes trns;
  long long raw_given = -1;  // bytes of filtered rows deflated; -1 all of them
  int filter = -1;           // the one filter of every row; -1 the five in turn
  std::size_t padding = 0;   // bytes of a private ancillary chunk after the image data
};

inline int Channels(int color) { return color == 2 ? 3 : color == 4 ? 2 : color == 6 ? 4 : 1; }

inline void put_u32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void chunk(Bytes& out, const char* type, const Bytes& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, static_cast<std::uint32_t>(::crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

inline int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The filtered rows of the image's passes, in file order (the first raw_given bytes of them when
// that is not -1); a null sample gives zero pixels.
inline Bytes FilteredRows(const Spec& s, const Sample& sample) {
  struct Pass {
    int x0, y0, dx, dy;
  };
  static const Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static const Pass kPlain[1] = {{0, 0, 1, 1}};
  const Pass* passes = s.interlaced ? kAdam7 : kPlain;
  const int count = s.interlaced ? 7 : 1, channels = Channels(s.color);
  const std::size_t bpp = static_cast<std::size_t>((channels * s.depth + 7) / 8);
  Bytes out;
  int row_number = 0;
  for (int p = 0; p < count; ++p) {
    const Pass& pass = passes[p];
    const int pw = s.width > pass.x0 ? (s.width - pass.x0 + pass.dx - 1) / pass.dx : 0;
    const int ph = s.height > pass.y0 ? (s.height - pass.y0 + pass.dy - 1) / pass.dy : 0;
    if (pw == 0 || ph == 0) continue;
    const std::size_t n = (static_cast<std::size_t>(pw) * channels * s.depth + 7) / 8;
    Bytes prior(n, 0), row(n);
    for (int y = 0; y < ph; ++y, ++row_number) {
      if (s.raw_given >= 0 && static_cast<long long>(out.size()) >= s.raw_given) break;
      std::fill(row.begin(), row.end(), 0);
      if (sample) {
        for (int x = 0; x < pw; ++x)
          for (int c = 0; c < channels; ++c) {
            const unsigned v = sample(pass.x0 + x * pass.dx, pass.y0 + y * pass.dy, c);
            const std::size_t index = static_cast<std::size_t>(x) * channels + c;
            if (s.depth == 16) {
              row[index * 2] = static_cast<std::uint8_t>(v >> 8);
              row[index * 2 + 1] = static_cast<std::uint8_t>(v);
            } else if (s.depth == 8) {
              row[index] = static_cast<std::uint8_t>(v);
            } else {
              const std::size_t bit = index * s.depth;
              row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - s.depth - bit % 8));
            }
          }
      }
      const int filter = s.filter >= 0 ? s.filter : row_number % 5;
      out.push_back(static_cast<std::uint8_t>(filter));
      for (std::size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
        const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth(a, b, c) : 0;
        out.push_back(static_cast<std::uint8_t>(row[i] - predicted));
      }
      prior = row;
    }
  }
  return out;
}

inline Bytes Make(const Spec& s, const Sample& sample = nullptr) {
  Bytes raw = FilteredRows(s, sample);
  if (s.raw_given >= 0 && static_cast<std::size_t>(s.raw_given) < raw.size()) raw.resize(static_cast<std::size_t>(s.raw_given));
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9);
  packed.resize(packed_size);

  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  put_u32(ihdr, static_cast<std::uint32_t>(s.width));
  put_u32(ihdr, static_cast<std::uint32_t>(s.height));
  ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(s.depth), static_cast<std::uint8_t>(s.color), 0, 0,
                           static_cast<std::uint8_t>(s.interlaced ? 1 : 0)});
  chunk(out, "IHDR", ihdr);
  if (!s.palette.empty()) chunk(out, "PLTE", s.palette);
  if (!s.trns.empty()) chunk(out, "tRNS", s.trns);
  // Two IDAT chunks, so that the data is read across a chunk's end.
  const std::size_t half = packed.size() / 2;
  chunk(out, "IDAT", Bytes(packed.begin(), packed.begin() + static_cast<long>(half)));
  chunk(out, "IDAT", Bytes(packed.begin() + static_cast<long>(half), packed.end()));
  if (s.padding > 0) chunk(out, "prVt", Bytes(s.padding, 0));
  chunk(out, "IEND", {});
  return out;
}

}  // namespace pngfiles
