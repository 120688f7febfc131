// The engine's one stb_image: compiled here once, with our side limit, for every road that decodes
// TGA, BMP, PSD, GIF, HDR, PIC or PNM files (PNG and JPEG have decoders of their own, so this copy
// reads neither). Everything in it is private but the four entry points below, which keep the
// library's names so that callers include the library's own header:
// - stbi_info_from_memory reads the sides from a header it has checked itself first;
// - stbi_load_from_memory also refuses, before any pixel is made, a file shorter than the fewest
//   bytes any file with its header holds, or a GIF canvas past a million pixels larger than all
//   its frames could fill, and fails a decode that reads past the last byte (the
//   decoder would make up zeros for it). Where the decoder's own reading is unsafe or wrong, the
//   file is read here instead or first: PNM headers and 16-bit samples, PSD pixels, HDR runs.
// A program links this copy in place of the system's shared one.
#include <cstdint>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_PNG
#define STBI_NO_JPEG
#define STBI_MAX_DIMENSIONS (1 << 14)
#define stbi_load_from_memory stbi_unchecked_load_from_memory
#define stbi_info_from_memory stbi_unchecked_info_from_memory
#define stbi_image_free stbi_private_image_free
#define stbi_failure_reason stbi_private_failure_reason
#include <stb/stb_image.h>
#undef stbi_load_from_memory
#undef stbi_info_from_memory
#undef stbi_image_free
#undef stbi_failure_reason

namespace {

// The decoder refills its buffer with reads of this many bytes; a shorter one is the end of the file.
constexpr int kRefillBytes = 128;
// An LZW code of a GIF is at least 3 bits long and gives at most 4096 pixels.
constexpr long long kGifMostPixelsPerByte = 4096 * 8 / 3;
// A GIF canvas of up to this many pixels (4 MB as RGBA) is decoded whatever its frames cover.
constexpr long long kGifFreeCanvas = 1 << 20;
// A PackBits or HDR run of two bytes gives at most 128 (HDR: 127) values.
constexpr long long kRunMost = 128, kHdrRunMost = 127;

unsigned u16le(const stbi_uc* b) { return b[0] | (b[1] << 8); }
std::uint32_t u32le(const stbi_uc* b) { return u16le(b) | (static_cast<std::uint32_t>(u16le(b + 2)) << 16); }
std::uint32_t u32be(const stbi_uc* b) {
  return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 | b[2] << 8 | b[3];
}

bool starts_with(const stbi_uc* b, long long n, const char* magic) {
  const auto m = static_cast<long long>(std::strlen(magic));
  return n >= m && std::memcmp(b, magic, static_cast<std::size_t>(m)) == 0;
}

// A binary PNM header (P5 grey, P6 RGB), read here because the decoder's own reading of its numbers
// overflows on a long one, and cuts 16-bit samples wrongly.
struct PnmHeader {
  long long width = 0, height = 0, most = 0, data = 0;  // data: where the samples start
  int channels = 0;
};

bool is_space(stbi_uc c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool read_pnm(const stbi_uc* b, long long n, PnmHeader& out) {
  if (n < 3 || b[0] != 'P' || (b[1] != '5' && b[1] != '6')) return false;
  out.channels = b[1] == '6' ? 3 : 1;
  long long at = 2;
  long long* fields[3] = {&out.width, &out.height, &out.most};
  for (long long* field : fields) {
    // Whitespace, and comments from '#' to the end of the line, stand between the numbers.
    while (at < n && (is_space(b[at]) || b[at] == '#')) {
      if (b[at] == '#')
        while (at < n && b[at] != '\n' && b[at] != '\r') ++at;
      else ++at;
    }
    if (at >= n || b[at] < '0' || b[at] > '9') return false;
    long long value = 0;
    for (; at < n && b[at] >= '0' && b[at] <= '9'; ++at) {
      value = value * 10 + (b[at] - '0');
      if (value > 65535) return false;  // no side nor largest sample is larger
    }
    *field = value;
  }
  out.data = at + 1;  // one whitespace byte ends the header
  return out.width > 0 && out.height > 0 && out.width <= STBI_MAX_DIMENSIONS && out.height <= STBI_MAX_DIMENSIONS;
}

long long pnm_sample_bytes(const PnmHeader& p) { return p.most > 255 ? 2 : 1; }

// The fewest bytes a file of this header and these sides holds.
long long least_bytes(const stbi_uc* b, long long n, long long w, long long h) {
  if (starts_with(b, n, "BM")) {
    if (n < 30) return n + 1;
    const std::uint32_t info = u32le(b + 14);
    const int bits = static_cast<int>(info == 12 ? u16le(b + 24) : u16le(b + 28));
    const std::uint32_t compression = info == 12 || n < 34 ? 0 : u32le(b + 30);
    if (bits <= 0) return n + 1;
    // Run-length coded files may code a row in two bytes.
    if (compression != 0 && compression != 3) return 14 + info + 2 * h;
    return 14 + info + (w * bits + 31) / 32 * 4 * (h - 1) + (w * bits + 7) / 8;
  }
  if (starts_with(b, n, "GIF")) {
    const long long palette = n > 10 && (b[10] & 0x80) ? 3LL << ((b[10] & 7) + 1) : 0;
    return 13 + palette + 11 + (w * h + kGifMostPixelsPerByte - 1) / kGifMostPixelsPerByte;
  }
  if (starts_with(b, n, "8BPS")) {
    if (n < 26) return n + 1;
    const long long channels = b[12] << 8 | b[13], depth = (b[22] << 8 | b[23]) / 8;
    // Three sections, each after its length, come before the compression and the data.
    long long at = 26;
    for (int i = 0; i < 3; ++i) {
      if (at + 4 > n) return at + 4;
      at += 4 + u32be(b + at);
    }
    if (at + 2 > n) return at + 2;
    const bool packed = (b[at] << 8 | b[at + 1]) == 1;
    at += 2;
    const long long planes = channels < 4 ? channels : 4;
    if (!packed) return at + planes * w * h * depth;
    return at + 2 * h * channels + planes * (w * h + kRunMost - 1) / kRunMost * 2;
  }
  if (starts_with(b, n, "#?")) {
    // Scanlines of 8 to 32767 pixels may be run-length coded: four bytes of head, then each of
    // the four components in runs.
    if (w < 8 || w > 32767) return w * h * 4;
    return h * (4 + 4 * 2 * ((w + kHdrRunMost - 1) / kHdrRunMost));
  }
  if (starts_with(b, n, "\x53\x80\xF6\x34")) return 104 + 4 + 2 * h;  // a packet of two bytes a row at least
  PnmHeader pnm;
  if (read_pnm(b, n, pnm)) return pnm.data + w * h * pnm.channels * pnm_sample_bytes(pnm);
  // TGA: a run-length packet covers at most 128 pixels and holds at least one pixel's bytes.
  if (n < 18) return n + 1;
  const long long map_bytes = b[1] ? u16le(b + 5) * ((b[7] + 7) / 8) : 0;
  const long long pixel = (b[16] + 7) / 8, header = 18 + b[0] + map_bytes;
  return b[2] >= 9 ? header + (w * h + 127) / 128 * (1 + pixel) : header + w * h * pixel;
}

// The pixels a GIF's frames could fill: each frame's area, up to what its coded bytes can give,
// summed over the frames up to the first block that is not a frame, an extension or the end. The
// decoder makes the whole canvas whatever its frames cover, so that a file of many frames of one
// pixel would make one of 10,922 pixels for each of its bytes.
long long gif_frames_fill(const stbi_uc* b, long long n) {
  long long at = 13 + (n > 10 && (b[10] & 0x80) ? 3LL << ((b[10] & 7) + 1) : 0), fill = 0;
  // Skips a run of sub-blocks; gives the bytes they hold, or -1 where the file ends first.
  const auto sub_blocks = [&] {
    long long bytes = 0;
    while (at < n) {
      const int size = b[at++];
      if (size == 0) return bytes;
      at += size;
      bytes += size;
    }
    return -1LL;
  };
  while (at < n) {
    const stbi_uc block = b[at++];
    if (block == 0x21) {
      ++at;  // the extension's label
      if (sub_blocks() < 0) break;
    } else if (block == 0x2C) {
      if (at + 9 > n) break;
      const long long area = static_cast<long long>(u16le(b + at + 4)) * u16le(b + at + 6);
      const stbi_uc flags = b[at + 8];
      at += 9 + (flags & 0x80 ? 3LL << ((flags & 7) + 1) : 0) + 1;  // descriptor, palette, code size
      const long long coded = sub_blocks();
      if (coded < 0) break;
      fill += area < coded * kGifMostPixelsPerByte ? area : coded * kGifMostPixelsPerByte;
    } else {
      break;
    }
  }
  return fill;
}

// A header the decoder may read: a PNM's is read here first.
bool header_is_safe(const stbi_uc* b, long long n) {
  PnmHeader pnm;
  return n > 1 && (b[0] != 'P' || (b[1] != '5' && b[1] != '6') || read_pnm(b, n, pnm));
}

struct ByteSource {
  const stbi_uc* bytes;
  long long size, pos = 0;
  bool past_end = false;
};

int read_bytes(void* user, char* out, int n) {
  auto* s = static_cast<ByteSource*>(user);
  long long k = s->size - s->pos;
  k = k < 0 ? 0 : (k > n ? n : k);
  if (k < n && (k == 0 || n != kRefillBytes)) s->past_end = true;
  if (k > 0) std::memcpy(out, s->bytes + s->pos, static_cast<std::size_t>(k));
  s->pos += k;
  return static_cast<int>(k);
}

void skip_bytes(void* user, int n) {
  auto* s = static_cast<ByteSource*>(user);
  const long long to = s->pos + n;
  s->pos = to < 0 ? 0 : (to > s->size ? s->size : to);
}

int at_end(void* user) {
  const auto* s = static_cast<ByteSource*>(user);
  return s->pos >= s->size ? 1 : 0;
}

const stbi_io_callbacks kCallbacks = {read_bytes, skip_bytes, at_end};

// A 16-bit PNM's samples are big-endian: each sample's high byte is its first.
stbi_uc* load_pnm16(stbi__context* s, int req_comp, int& w, int& h) {
  stbi__result_info ri{};
  int comp = 0;
  auto* wide = static_cast<stbi__uint16*>(stbi__pnm_load(s, &w, &h, &comp, 0, &ri));
  if (!wide) return nullptr;
  if (ri.bits_per_channel != 16) {
    STBI_FREE(wide);
    return stbi__errpuc("bad header", "Corrupt PNM header");
  }
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(comp);
  auto* narrow = static_cast<stbi_uc*>(stbi__malloc(count));
  if (narrow) {
    const auto* first = reinterpret_cast<const stbi_uc*>(wide);
    for (std::size_t i = 0; i < count; ++i) narrow[i] = first[2 * i];
  }
  STBI_FREE(wide);
  if (!narrow || !req_comp || req_comp == comp) return narrow;
  return stbi__convert_format(narrow, comp, req_comp, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

// Whether an HDR file's scanlines, read as the decoder reads them, end inside the file: the decoder
// reads a run-length coded scanline that the file cuts short for ever (past the end it reads runs of
// no pixels).
bool hdr_data_complete(const stbi_uc* b, long long n, long long w, long long h) {
  const stbi_uc* empty_line = static_cast<const stbi_uc*>(memmem(b, static_cast<std::size_t>(n), "\n\n", 2));
  if (!empty_line) return false;
  long long at = empty_line - b + 2;
  while (at < n && b[at] != '\n') ++at;  // the line of the sides
  ++at;
  if (w < 8 || w >= 32768) return true;  // read flat, as many bytes as pixels
  for (long long row = 0; row < h; ++row) {
    if (at + 4 > n) return false;
    if (b[at] != 2 || b[at + 1] != 2 || (b[at + 2] & 0x80)) return true;  // the rest is read flat
    at += 4;
    for (int component = 0; component < 4; ++component)
      for (long long i = 0; i < w;) {
        if (at >= n) return false;
        const int count = b[at++];
        if (count > 128) {
          at += 1;
          i += count - 128;
        } else {
          at += count;
          i += count;
        }
      }
  }
  return at <= n;
}

// A PSD's pixels as the decoder reads them (RGB, 8 or 16 bits a channel, raw or PackBits runs, up to
// four channels), as RGBA, read here because the decoder's removal of the white matte from a file
// with alpha makes colours below 0 of samples that were never matted (a float out of range for its
// byte): here they stop at 0. The header was judged before.
stbi_uc* load_psd(stbi__context* s, int& w, int& h) {
  stbi__skip(s, 12);
  const int channels = stbi__get16be(s);
  h = static_cast<int>(stbi__get32be(s));
  w = static_cast<int>(stbi__get32be(s));
  const int depth = stbi__get16be(s);
  if (channels < 1 || channels > 16 || w <= 0 || h <= 0 || w > STBI_MAX_DIMENSIONS || h > STBI_MAX_DIMENSIONS ||
      (depth != 8 && depth != 16) || stbi__get16be(s) != 3)
    return stbi__errpuc("bad header", "Corrupt PSD header");
  for (int section = 0; section < 3; ++section) stbi__skip(s, static_cast<int>(stbi__get32be(s)));
  const int compression = stbi__get16be(s);
  if (compression > 1 || (compression == 1 && depth != 8)) return stbi__errpuc("bad compression", "Unsupported PSD");
  const int count = w * h;
  auto* out = static_cast<stbi_uc*>(stbi__malloc(static_cast<std::size_t>(count) * 4));
  if (!out) return stbi__errpuc("outofmem", "Out of memory");
  if (compression) stbi__skip(s, h * channels * 2);  // each row's packed length
  for (int channel = 0; channel < 4; ++channel) {
    stbi_uc* p = out + channel;
    if (channel >= channels) {
      for (int i = 0; i < count; ++i, p += 4) *p = channel == 3 ? 255 : 0;
    } else if (compression) {
      if (!stbi__psd_decode_rle(s, p, count)) {
        STBI_FREE(out);
        return stbi__errpuc("corrupt", "bad RLE data");
      }
    } else {
      for (int i = 0; i < count; ++i, p += 4)
        *p = depth == 16 ? static_cast<stbi_uc>(stbi__get16be(s) >> 8) : stbi__get8(s);
    }
  }
  if (channels >= 4) {
    for (int i = 0; i < count; ++i) {
      stbi_uc* pixel = out + 4 * i;
      if (pixel[3] == 0 || pixel[3] == 255) continue;
      const float ra = 255.0f / pixel[3], inv_a = 255.0f * (1 - ra);
      for (int c = 0; c < 3; ++c) {
        const float v = pixel[c] * ra + inv_a;
        pixel[c] = static_cast<stbi_uc>(v < 0 ? 0 : v);
      }
    }
  }
  return out;
}

}  // namespace

extern "C" {

const char* stbi_failure_reason() { return stbi_private_failure_reason(); }

void stbi_image_free(void* pixels) { stbi_private_image_free(pixels); }

int stbi_info_from_memory(const stbi_uc* buffer, int len, int* x, int* y, int* comp) {
  if (!buffer || !header_is_safe(buffer, len)) return stbi__err("bad header", "Corrupt image header");
  return stbi_unchecked_info_from_memory(buffer, len, x, y, comp);
}

stbi_uc* stbi_load_from_memory(const stbi_uc* buffer, int len, int* x, int* y, int* comp, int req_comp) {
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(buffer, len, &w, &h, &channels)) return nullptr;
  if (w <= 0 || h <= 0 || w > STBI_MAX_DIMENSIONS || h > STBI_MAX_DIMENSIONS)
    return stbi__errpuc("too large", "Very large image (corrupt?)");
  if (least_bytes(buffer, len, w, h) > len || (starts_with(buffer, len, "#?") && !hdr_data_complete(buffer, len, w, h)))
    return stbi__errpuc("too short", "File shorter than its image");
  const long long area = static_cast<long long>(w) * h;
  if (starts_with(buffer, len, "GIF") && area > kGifFreeCanvas && area > gif_frames_fill(buffer, len))
    return stbi__errpuc("too short", "GIF frames cover less than their canvas");
  ByteSource source{buffer, len};
  stbi__context s;
  stbi__start_callbacks(&s, const_cast<stbi_io_callbacks*>(&kCallbacks), &source);
  // Decoded as RGBA, then given the channels asked for: some of the decoder's loaders convert a
  // failed decode's missing pixels. An HDR file is decoded as RGB, its floats being four bytes a
  // channel: a fourth channel of them would take more than the whole image kept.
  const int decoded = starts_with(buffer, len, "#?") ? 3 : 4;
  PnmHeader pnm;
  int got_w = 0, got_h = 0, got_comp = 0;
  stbi_uc* pixels = nullptr;
  if (read_pnm(buffer, len, pnm) && pnm_sample_bytes(pnm) == 2) pixels = load_pnm16(&s, decoded, got_w, got_h);
  else if (starts_with(buffer, len, "8BPS")) pixels = load_psd(&s, got_w, got_h);
  else pixels = stbi__load_and_postprocess_8bit(&s, &got_w, &got_h, &got_comp, decoded);
  if (pixels && req_comp && req_comp != decoded)
    pixels = stbi__convert_format(pixels, decoded, req_comp, static_cast<unsigned>(got_w), static_cast<unsigned>(got_h));
  if (pixels && (source.past_end || got_w != w || got_h != h)) {
    STBI_FREE(pixels);
    return stbi__errpuc("too short", "File ends before its image");
  }
  if (pixels) {
    *x = w;
    *y = h;
    if (comp) *comp = channels;
  }
  return pixels;
}

}  // extern "C"
