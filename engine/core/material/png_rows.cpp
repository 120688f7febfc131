// PNG decoding for the core's images: chunks read with their lengths checked against the bytes that
// remain, the IDAT data inflated by zlib a row at a time, each row unfiltered and converted into the
// kept pixels, so that no image is held twice.
#include "engine/core/material/png_rows.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Deflate codes at most 258 bytes in 2 bits, so no PNG holds more than 1032 bytes of rows in a byte.
constexpr long long kDeflateMostRatio = 1032;

std::uint32_t u32be(const unsigned char* b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}
unsigned u16be(const unsigned char* b) { return (unsigned{b[0]} << 8) | b[1]; }

struct Span {
  const unsigned char* data;
  std::uint32_t size;
};

// What the chunks before the image data say.
struct Header {
  int width = 0, height = 0, depth = 0, color = 0, interlace = 0;
  int channels = 0;
  unsigned char palette[256][4] = {};
  int palette_size = 0;
  bool has_key = false;  // a tRNS colour for grey or RGB files
  unsigned key[3] = {};
  std::vector<Span> idat;
  long long compressed = 0;
};

int channels_of(int color) {
  switch (color) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

bool depth_allowed(int color, int depth) {
  if (color == 0) return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
  if (color == 3) return depth == 1 || depth == 2 || depth == 4 || depth == 8;
  return depth == 8 || depth == 16;
}

bool read_ihdr(const unsigned char* d, std::uint32_t n, int max_side, Header& h) {
  if (n != 13) return false;
  const std::uint32_t w = u32be(d), ht = u32be(d + 4);
  if (w == 0 || ht == 0 || w > static_cast<std::uint32_t>(max_side) || ht > static_cast<std::uint32_t>(max_side))
    return false;
  h.width = static_cast<int>(w);
  h.height = static_cast<int>(ht);
  h.depth = d[8];
  h.color = d[9];
  h.interlace = d[12];
  h.channels = channels_of(h.color);
  return h.channels != 0 && depth_allowed(h.color, h.depth) && d[10] == 0 && d[11] == 0 && h.interlace <= 1;
}

bool read_plte(const unsigned char* d, std::uint32_t n, Header& h) {
  if (n % 3 != 0 || n / 3 > 256 || n == 0) return false;
  h.palette_size = static_cast<int>(n / 3);
  for (int i = 0; i < h.palette_size; ++i) {
    for (int c = 0; c < 3; ++c) h.palette[i][c] = d[i * 3 + c];
    h.palette[i][3] = 255;
  }
  return true;
}

bool read_trns(const unsigned char* d, std::uint32_t n, Header& h) {
  if (h.color == 3) {
    if (h.palette_size == 0 || n > static_cast<std::uint32_t>(h.palette_size)) return false;
    for (std::uint32_t i = 0; i < n; ++i) h.palette[i][3] = d[i];
    return true;
  }
  const std::uint32_t want = h.color == 0 ? 2 : h.color == 2 ? 6 : 0;
  if (want == 0 || n != want) return false;
  for (std::uint32_t k = 0; k < n / 2; ++k) h.key[k] = u16be(d + 2 * k);
  h.has_key = true;
  return true;
}

// The chunks up to IEND (or the end of the bytes); false for a chunk that runs past the end, a
// critical chunk not known, or a header or palette that does not hold together.
bool read_chunks(const unsigned char* bytes, long long size, int max_side, Header& h) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0) return false;
  long long at = 8;
  bool first = true;
  while (size - at >= 12) {
    const std::uint32_t n = u32be(bytes + at);
    const unsigned char* type = bytes + at + 4;
    const unsigned char* data = bytes + at + 8;
    if (static_cast<long long>(n) > size - at - 12) return false;
    const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
    if (first != is("IHDR")) return false;
    if (is("IHDR")) {
      if (!read_ihdr(data, n, max_side, h)) return false;
    } else if (is("PLTE")) {
      if (!read_plte(data, n, h)) return false;
    } else if (is("tRNS")) {
      if (!h.idat.empty() || !read_trns(data, n, h)) return false;
    } else if (is("IDAT")) {
      h.idat.push_back({data, n});
      h.compressed += n;
    } else if (is("IEND")) {
      break;
    } else if ((type[0] & 0x20) == 0) {
      return false;  // a critical chunk this decoder does not know
    }
    first = false;
    at += 12 + static_cast<long long>(n);
  }
  return !first && !h.idat.empty() && (h.color != 3 || h.palette_size > 0);
}

// One interlace pass: its first pixel and steps; a file without interlace has the one pass 0, 0, 1, 1.
struct Pass {
  int x0, y0, dx, dy;
};
constexpr Pass kPlain[1] = {{0, 0, 1, 1}};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

int pass_extent(int size, int first, int step) { return size > first ? (size - first + step - 1) / step : 0; }

long long row_bytes(const Header& h, int pixels) {
  return (static_cast<long long>(pixels) * h.channels * h.depth + 7) / 8;
}

// Inflates the IDAT spans in order, a requested number of bytes at a time.
class Inflater {
 public:
  explicit Inflater(const std::vector<Span>& spans) : spans_(spans) { ok_ = inflateInit(&z_) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool Read(unsigned char* out, std::size_t n) {
    if (!ok_) return false;
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(n);
    while (z_.avail_out > 0) {
      if (z_.avail_in == 0) {
        if (next_ == spans_.size()) return false;
        z_.next_in = const_cast<unsigned char*>(spans_[next_].data);
        z_.avail_in = spans_[next_].size;
        ++next_;
        continue;
      }
      const int status = inflate(&z_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) return z_.avail_out == 0;
      if (status != Z_OK) return false;
    }
    return true;
  }

 private:
  const std::vector<Span>& spans_;
  std::size_t next_ = 0;
  z_stream z_{};
  bool ok_ = false;
};

int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

bool unfilter(int filter, unsigned char* row, const unsigned char* prior, std::size_t n, std::size_t bpp) {
  switch (filter) {
    case 0: return true;
    case 1:
      for (std::size_t i = bpp; i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + prior[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        row[i] = static_cast<unsigned char>(row[i] + ((left + prior[i]) >> 1));
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0, corner = i >= bpp ? prior[i - bpp] : 0;
        row[i] = static_cast<unsigned char>(row[i] + paeth(left, prior[i], corner));
      }
      return true;
    default: return false;
  }
}

// Channel c of pixel x of an unfiltered row, at the file's own depth.
unsigned sample(const Header& h, const unsigned char* row, int x, int c) {
  const long long index = static_cast<long long>(x) * h.channels + c;
  if (h.depth == 8) return row[index];
  if (h.depth == 16) return u16be(row + index * 2);
  const long long bit = index * h.depth;
  const int shift = 8 - h.depth - static_cast<int>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << h.depth) - 1);
}

// A sample as 8 bits: low depths scaled up to the full range, 16 bits cut to the high byte.
unsigned to8(const Header& h, unsigned v) {
  if (h.depth == 16) return v >> 8;
  if (h.depth == 8) return v;
  return v * 255 / ((1u << h.depth) - 1);
}

// Writes pixel x of the row as RGBA or grey.
void put_pixel(const Header& h, const unsigned char* row, int x, int components, unsigned char* out) {
  unsigned v[4] = {0, 0, 0, 0};
  for (int c = 0; c < h.channels; ++c) v[c] = sample(h, row, x, c);
  unsigned r, g, b, a = 255;
  bool colour = true;
  if (h.color == 3) {
    const unsigned char* entry = static_cast<int>(v[0]) < h.palette_size ? h.palette[v[0]] : nullptr;
    r = entry ? entry[0] : 0;
    g = entry ? entry[1] : 0;
    b = entry ? entry[2] : 0;
    a = entry ? entry[3] : 255;
    if (components == 1) {
      out[0] = static_cast<unsigned char>((r * 77 + g * 150 + b * 29) >> 8);
      return;
    }
  } else if (h.color == 0 || h.color == 4) {
    colour = false;
    r = g = b = to8(h, v[0]);
    if (h.color == 4) a = to8(h, v[1]);
    else if (h.has_key && v[0] == h.key[0]) a = 0;
  } else {
    if (components == 1) {
      // Grey from the colour at the file's own depth, then cut to 8 bits.
      out[0] = static_cast<unsigned char>(to8(h, (v[0] * 77 + v[1] * 150 + v[2] * 29) >> 8));
      return;
    }
    r = to8(h, v[0]);
    g = to8(h, v[1]);
    b = to8(h, v[2]);
    if (h.color == 6) a = to8(h, v[3]);
    else if (h.has_key && v[0] == h.key[0] && v[1] == h.key[1] && v[2] == h.key[2]) a = 0;
  }
  if (components == 1) {
    out[0] = static_cast<unsigned char>(colour ? (r * 77 + g * 150 + b * 29) >> 8 : r);
    return;
  }
  out[0] = static_cast<unsigned char>(r);
  out[1] = static_cast<unsigned char>(g);
  out[2] = static_cast<unsigned char>(b);
  out[3] = static_cast<unsigned char>(a);
}

// What a one-channel sample of 8 bits or fewer (grey or palette index) becomes: its RGBA, or its
// grey level as entry[0] when one component is asked for.
struct SampleTable {
  unsigned char entry[256][4];
};

SampleTable sample_table(const Header& h, int components) {
  SampleTable t{};
  const int values = 1 << h.depth;
  for (int v = 0; v < values; ++v) {
    unsigned char one_row[2] = {0, 0};
    // The value as the file's one sample of a row, so that put_pixel reads it as it reads the file.
    if (h.depth == 8) one_row[0] = static_cast<unsigned char>(v);
    else one_row[0] = static_cast<unsigned char>(v << (8 - h.depth));
    put_pixel(h, one_row, 0, components, t.entry[v]);
  }
  return t;
}

unsigned char luma(unsigned r, unsigned g, unsigned b) { return static_cast<unsigned char>((r * 77 + g * 150 + b * 29) >> 8); }

// Calls put with each of the row's pw samples of one channel of 8 bits or fewer, in order.
template <typename Put>
void each_sample(int depth, const unsigned char* row, int pw, Put put) {
  if (depth == 8) {
    for (int x = 0; x < pw; ++x) put(row[x]);
    return;
  }
  const unsigned mask = (1u << depth) - 1;
  for (int x = 0; x < pw; ++row)
    for (int shift = 8 - depth; shift >= 0 && x < pw; shift -= depth, ++x) put((*row >> shift) & mask);
}

// Pixel x of the row goes to out + x * step, step being bytes between the pixels of the pass.
void convert_row(const Header& h, const SampleTable& table, const unsigned char* row, int pw, int components,
                 unsigned char* out, std::size_t step) {
  if (h.channels == 1 && h.depth <= 8) {
    if (components == 4)
      each_sample(h.depth, row, pw, [&](unsigned v) {
        std::memcpy(out, table.entry[v], 4);
        out += step;
      });
    else
      each_sample(h.depth, row, pw, [&](unsigned v) {
        *out = table.entry[v][0];
        out += step;
      });
    return;
  }
  if (h.depth != 8) {
    for (int x = 0; x < pw; ++x, out += step) put_pixel(h, row, x, components, out);
    return;
  }
  if (h.color == 6 && components == 4 && step == 4) {
    std::memcpy(out, row, static_cast<std::size_t>(pw) * 4);
    return;
  }
  for (int x = 0; x < pw; ++x, out += step, row += h.channels) {
    if (h.color == 2) {
      if (components == 1) {
        out[0] = luma(row[0], row[1], row[2]);
        continue;
      }
      out[0] = row[0];
      out[1] = row[1];
      out[2] = row[2];
      out[3] = h.has_key && row[0] == h.key[0] && row[1] == h.key[1] && row[2] == h.key[2] ? 0 : 255;
    } else if (h.color == 4) {
      out[0] = row[0];
      if (components == 1) continue;
      out[1] = out[2] = row[0];
      out[3] = row[1];
    } else {
      if (components == 1) {
        out[0] = luma(row[0], row[1], row[2]);
        continue;
      }
      std::memcpy(out, row, 4);
    }
  }
}

bool decode_passes(const Header& h, const Pass* passes, int count, int components, unsigned char* pixels) {
  Inflater inflater(h.idat);
  const std::size_t bpp = static_cast<std::size_t>(h.channels * h.depth + 7) / 8;
  const std::size_t out_row = static_cast<std::size_t>(h.width) * static_cast<std::size_t>(components);
  const SampleTable table = h.channels == 1 && h.depth <= 8 ? sample_table(h, components) : SampleTable{};
  std::vector<unsigned char> line, prior;
  for (int p = 0; p < count; ++p) {
    const Pass& pass = passes[p];
    const int pw = pass_extent(h.width, pass.x0, pass.dx), ph = pass_extent(h.height, pass.y0, pass.dy);
    if (pw == 0 || ph == 0) continue;
    const auto n = static_cast<std::size_t>(row_bytes(h, pw));
    line.assign(n + 1, 0);
    prior.assign(n, 0);
    const std::size_t step = static_cast<std::size_t>(pass.dx) * static_cast<std::size_t>(components);
    for (int y = 0; y < ph; ++y) {
      if (!inflater.Read(line.data(), n + 1) || !unfilter(line[0], line.data() + 1, prior.data(), n, bpp)) return false;
      unsigned char* out = pixels + static_cast<std::size_t>(pass.y0 + y * pass.dy) * out_row +
                           static_cast<std::size_t>(pass.x0) * static_cast<std::size_t>(components);
      convert_row(h, table, line.data() + 1, pw, components, out, step);
      std::memcpy(prior.data(), line.data() + 1, n);
    }
  }
  return true;
}

}  // namespace

unsigned char* DecodePngBytes(const unsigned char* bytes, long long size, int max_side, int& width, int& height,
                              int components) {
  width = height = 0;
  if (components != 1 && components != 4) return nullptr;
  Header h;
  if (!read_chunks(bytes, size, max_side, h)) return nullptr;
  const Pass* passes = h.interlace ? kAdam7 : kPlain;
  const int count = h.interlace ? 7 : 1;
  long long rows = 0;
  for (int p = 0; p < count; ++p) {
    const int pw = pass_extent(h.width, passes[p].x0, passes[p].dx);
    const int ph = pass_extent(h.height, passes[p].y0, passes[p].dy);
    if (pw > 0) rows += ph * (row_bytes(h, pw) + 1);
  }
  if (rows / kDeflateMostRatio > h.compressed) return nullptr;
  const std::size_t total =
      static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height) * static_cast<std::size_t>(components);
  auto* pixels = static_cast<unsigned char*>(std::malloc(total));
  if (!pixels) return nullptr;
  if (!decode_passes(h, passes, count, components, pixels)) {
    std::free(pixels);
    return nullptr;
  }
  width = h.width;
  height = h.height;
  return pixels;
}
