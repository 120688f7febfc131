// The core DDS image: parsing a file or memory into image, level and face records, flipping, cutting
// rectangles, and the GL uploads of 2D textures, rectangles and cube maps.
#include "engine/core/readers/dds.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/core/files/file.h"
#include "engine/core/flat/accessors_fields.h"

namespace {

// The 4 magic bytes and the 124-byte header after them; pixel data starts at this offset. A
// shorter file or memory block is turned down before any header field is read.
constexpr int kHeaderBytes = 128;
// The four characters as read_u32 yields them, first character in the lowest byte: 'D' 0x44, 'X'
// 0x58, 'T' 0x54, '1' 0x31 gives 0x31545844.
constexpr std::uint32_t kFourCCDXT1 = 0x31545844, kFourCCDXT3 = 0x33545844, kFourCCDXT5 = 0x35545844;
constexpr std::uint32_t kFlagAlphaPixels = 0x1, kFlagFourCC = 0x4, kFlagRGB = 0x40;
constexpr std::uint32_t kCaps2CubeMap = 0x200, kCaps2Volume = 0x200000;
// Sides past any texture a driver takes, and more levels than any such side has, are no real file:
// they are turned down before anything is sized by them.
constexpr std::uint32_t kMaxSide = 1u << 16;
constexpr std::uint32_t kMaxMipCount = 32;

// Puts the value together byte by byte, low byte first, so neither the host's byte order nor the
// alignment of p matters. Four bytes must be readable at p.
std::uint32_t read_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool is_dxt(unsigned int format) {
  return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT ||
         format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// Bytes of one 4 x 4 pixel block. Every format but DXT1 gets 16, uncompressed ones too, so callers
// ask is_dxt first.
int block_bytes(unsigned int format) { return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT ? 8 : 16; }

struct PixelFormat {
  unsigned int format = 0;
  int components = 0;
};

// Compares without regard to case by lowering the file's bytes, so the wanted text has to stay in
// lower case; the space is not changed by tolower.
bool magic_matches(const unsigned char* p) {
  const char want[] = "dds ";
  for (int i = 0; i < 4; ++i)
    if (std::tolower(p[i]) != want[i]) return false;
  return true;
}

// The table of accepted formats, in its order; false for a rejected one.
bool choose_format(const unsigned char* header, PixelFormat& out) {
  // Offsets count from the start of the file, magic included, so they are 4 higher than offsets
  // within the header structure itself.
  const std::uint32_t flags = read_u32(header + 80);
  const std::uint32_t fourcc = read_u32(header + 84);
  const std::uint32_t bits = read_u32(header + 88);
  const std::uint32_t red = read_u32(header + 92), green = read_u32(header + 96), blue = read_u32(header + 100);
  // A FourCC decides alone: bit count and masks are not looked at once its flag is set.
  if (flags & kFlagFourCC) {
    if (fourcc == kFourCCDXT1) out = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3};
    else if (fourcc == kFourCCDXT3) out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4};
    else if (fourcc == kFourCCDXT5) out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4};
    // Another FourCC has no level size to check the data against, and nothing could upload it.
    else return false;
    return true;
  }
  // Pixels that claim neither colour nor alpha have no GL format here. The alpha flag alone is
  // enough for 32 bits, while 24 bits also need the RGB flag.
  if (!(flags & (kFlagRGB | kFlagAlphaPixels))) return false;
  const bool bgr_masks = red == 0xff0000 && green == 0xff00 && blue == 0xff;
  // The bytes of such pixels lie blue first whatever the alpha mask says, so the colour masks
  // alone choose the order.
  if (bits == 32) {
    out = {bgr_masks ? static_cast<unsigned int>(GL_BGRA) : static_cast<unsigned int>(GL_RGBA), 4};
    return true;
  }
  if (bits == 24 && (flags & kFlagRGB)) {
    out = {bgr_masks ? static_cast<unsigned int>(GL_BGR) : static_cast<unsigned int>(GL_RGB), 3};
    return true;
  }
  return false;
}

// Bytes in one row of blocks or of pixels, with no padding. A width of 10 gives 3 blocks, so 24
// bytes in DXT1, and 30 bytes with 3 components.
long long pitch_of(int w, unsigned int format, int components) {
  if (is_dxt(format)) return static_cast<long long>((w + 3) / 4) * block_bytes(format);
  return static_cast<long long>(w) * components;
}

// The sizes of one face (or of the 2D image): level 0 and extra further levels, halving each side.
struct Chain {
  // LoadDDS walks the same chain to add up the bytes needed and later to hand them out, so both
  // agree on each level's size.
  int w, h, d, extra;
  template <typename Visit>
  void Walk(Visit visit) const {
    // Each side halves on its own and stops at 1: 8 x 2 with extra 3 visits 8 x 2, 4 x 1, 2 x 1
    // and 1 x 1.
    int lw = w, lh = h, ld = d;
    for (int level = 0; level <= extra; ++level) {
      visit(level, lw, lh, ld);
      lw = std::max(1, lw / 2);
      lh = std::max(1, lh / 2);
      ld = std::max(1, ld / 2);
    }
  }
};

// Fills one record and moves p past its bytes. As p is a reference, the next record starts where
// this one ended, so the order of calls must be the order of the data.
void fill(DDS& r, const PixelFormat& pf, unsigned int target, int w, int h, int d, int extra, unsigned char*& p,
          int flip) {
  // The record points into the image's one buffer and does not own these bytes.
  r.dxt = p;
  r.format = pf.format;
  r.target = target;
  r.components = pf.components;
  r.width = w;
  r.height = h;
  r.depth = d;
  r.pitch = static_cast<int>(pitch_of(w, pf.format, pf.components));
  r.size = static_cast<int>(DDSLevelBytes(w, h, pf.format, pf.components) * d);
  r.mipmapcount = extra;
  p += r.size;
  // Comes last because Flip works from the format, sides, depth and size set above. It changes the
  // buffer's bytes in place.
  if (flip) DDS::Flip(r);
}

// A face (or the 2D image) with its further levels, data taken from p onwards.
void fill_chain(DDS& r, const PixelFormat& pf, unsigned int target, const Chain& chain, unsigned char*& p, int flip) {
  r.mipmaps.reserve(static_cast<std::size_t>(chain.extra));
  chain.Walk([&](int level, int w, int h, int d) {
    if (level == 0) {
      fill(r, pf, target, w, h, d, chain.extra, p, flip);
    } else {
      // Level 1 lands in mipmaps[0], level 2 in mipmaps[1] and so on. These records get a
      // mipmapcount of 0, since only level 0 carries the chain's count.
      r.mipmaps.emplace_back();
      fill(r.mipmaps.back(), pf, target, w, h, d, 0, p, flip);
    }
  });
}

// The row swaps of every flip share one scratch line.
std::vector<unsigned char>& scratch_line(std::size_t bytes) {
  // One static buffer that grows when a longer line comes and is kept between calls. Because it is
  // shared, flips have to run one after another, not at the same time on several threads.
  static std::vector<unsigned char> line;
  if (line.size() < bytes + 1) line.resize(std::max<std::size_t>(bytes + 1, 10));
  return line;
}

void swap_lines(unsigned char* a, unsigned char* b, std::size_t bytes) {
  // The middle row of an odd count is its own partner; there is nothing to swap, and memcpy must
  // not be given the same bytes as source and target.
  if (a == b) return;
  std::vector<unsigned char>& tmp = scratch_line(bytes);
  std::memcpy(tmp.data(), a, bytes);
  std::memcpy(a, b, bytes);
  std::memcpy(b, tmp.data(), bytes);
}

void flip_blocks(unsigned int format, unsigned char* blocks, int count) {
  if (format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT) FlipBlocksDXT1(blocks, count);
  else if (format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT) FlipBlocksDXT3(blocks, count);
  else if (format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT) FlipBlocksDXT5(blocks, count);
}

// Takes the four index bytes of a colour block, one byte per pixel row, and mirrors them: row 0
// with row 3, row 1 with row 2.
void reverse_colour_rows(unsigned char* block) {
  std::swap(block[0], block[3]);
  std::swap(block[1], block[2]);
}

// The six face targets are consecutive values in GL, so a range test covers them.
bool is_cube_face(unsigned int target) {
  return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

// Uncompressed rows are read byte-packed, whatever the row width; the caller's alignment comes back.
class UnpackState {
 public:
  UnpackState() {
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment_);
    // Without this, GL's default alignment of 4 would expect each row to start on a multiple of 4:
    // five RGB pixels take 15 bytes, but the next row would be read from byte 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  ~UnpackState() {
    // The row length is set to 0, GL's default, rather than to a saved value; upload_level may
    // have left a level's width in it.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment_);
  }
  // A copy would restore the state a second time when it is destroyed.
  UnpackState(const UnpackState&) = delete;
  UnpackState& operator=(const UnpackState&) = delete;

 private:
  GLint alignment_ = 4;
};

void upload_level(GLenum target, int level, unsigned int format, int components, int w, int h, int bytes,
                  const unsigned char* data) {
  if (is_dxt(format)) {
    // Clears a width left by an uncompressed upload, as the blocks are passed tightly packed with
    // their total size.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glCompressedTexImage2D(target, level, format, w, h, 0, bytes, data);
  } else {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    // The component count serves as the internal format: GL's compatibility profile takes 3 as RGB
    // and 4 as RGBA. The order of the bytes, such as BGR, is told by format alone.
    glTexImage2D(target, level, components, w, h, 0, format, GL_UNSIGNED_BYTE, data);
  }
}

// Levels past the last one uploaded are not sampled, so a short chain still makes a whole texture.
void limit_levels(GLenum target, int last) {
  // Parameters belong to the cube map as a whole, so a face target is turned into the cube map
  // target. Targets other than these two kinds are left alone.
  const GLenum bind = is_cube_face(target) ? GL_TEXTURE_CUBE_MAP : target;
  if (bind == GL_TEXTURE_2D || bind == GL_TEXTURE_CUBE_MAP) glTexParameteri(bind, GL_TEXTURE_MAX_LEVEL, last);
}

bool uploadable(const DDS* image) {
  return image && image->dxt && image->width > 0 && image->height > 0 && image->components > 0 &&
         image->format != 0;
}

}  // namespace

// Counts level 0 too and follows the longer side: 256 x 64 gives 9, and a side of 5 gives 3 (5, 2,
// 1). Without a positive side it is 0.
int GetMipLevels(int width, int height) {
  int side = std::max(width, height);
  if (side < 1) return 0;
  int levels = 1;
  while (side > 1) {
    side /= 2;
    ++levels;
  }
  return levels;
}

// Bytes of one slice of a level. Compressed sides round up to whole blocks: 10 x 6 in DXT1 is 3 x
// 2 blocks of 8, so 48 bytes, and a 1 x 1 level still takes a full block.
long long DDSLevelBytes(int w, int h, unsigned int format, int components) {
  if (is_dxt(format))
    return static_cast<long long>((w + 3) / 4) * static_cast<long long>((h + 3) / 4) * block_bytes(format);
  return static_cast<long long>(w) * h * components;
}

// Turns the pixels upside down inside each block; moving the rows of blocks is left to the caller.
// Bytes 0 to 3 hold the two end colours, which stay, and bytes 4 to 7 the index rows.
void FlipBlocksDXT1(unsigned char* blocks, int count) {
  for (int i = 0; i < count; ++i) reverse_colour_rows(blocks + i * 8 + 4);
}

void FlipBlocksDXT3(unsigned char* blocks, int count) {
  for (int i = 0; i < count; ++i) {
    unsigned char* b = blocks + i * 16;
    // The first 8 bytes are alpha at 4 bits a pixel, two bytes per row, so rows trade places in
    // pairs of bytes: row 0 (bytes 0, 1) with row 3 (bytes 6, 7), row 1 with row 2.
    std::swap(b[0], b[6]);
    std::swap(b[1], b[7]);
    std::swap(b[2], b[4]);
    std::swap(b[3], b[5]);
    // The colour block starts at byte 8 and its index rows at byte 12.
    reverse_colour_rows(b + 12);
  }
}

void FlipBlocksDXT5(unsigned char* blocks, int count) {
  for (int i = 0; i < count; ++i) {
    unsigned char* b = blocks + i * 16;
    // Bytes 0 and 1 are the alpha end values and stay. The next 6 bytes hold sixteen 3-bit
    // indices, 12 bits per row, so rows cross byte borders and are moved as one 48-bit number.
    std::uint64_t bits = 0;
    for (int k = 0; k < 6; ++k) bits |= static_cast<std::uint64_t>(b[2 + k]) << (8 * k);
    std::uint64_t flipped = 0;
    // Row 0 goes from bits 0 to 11 up to bits 36 to 47, row 1 to bits 24 to 35, and rows 2 and 3
    // come down in their place.
    for (int row = 0; row < 4; ++row) flipped |= ((bits >> (12 * row)) & 0xfff) << (12 * (3 - row));
    for (int k = 0; k < 6; ++k) b[2 + k] = static_cast<unsigned char>(flipped >> (8 * k));
    reverse_colour_rows(b + 12);
  }
}

// Given memory, the file name is not used and the image borrows the bytes: they must outlive the
// image, and flipping rewrites them. Without memory the file is read into a buffer the image owns.
// Input that is not accepted gives null.
DDS* DDS::LoadDDS(const std::string& file, int flip, unsigned char* memory, std::size_t length) {
  std::unique_ptr<unsigned char[]> owned;
  unsigned char* bytes = memory;
  if (!memory) {
    File* f = File::ReadFile(file);
    if (!f) return nullptr;
    const int size = File::FileSize(f);
    // The magic is judged before the rest is read: a large file of another kind costs one header.
    unsigned char magic[4] = {};
    if (size >= kHeaderBytes && File::ReadBlock(f, magic, 1, 4) == 4 && magic_matches(magic)) {
      owned.reset(new unsigned char[static_cast<std::size_t>(size)]);
      std::memcpy(owned.get(), magic, 4);
      // The length is what was really read, not what the file size promised, so a short read is
      // caught by the checks below.
      length = 4 + static_cast<std::size_t>(File::ReadBlock(f, owned.get() + 4, 1, size - 4));
    }
    File::CloseFile(f);
    // Still empty when the file was too short or its magic wrong; the file has been closed by then
    // in either case.
    if (!owned) return nullptr;
    bytes = owned.get();
  }
  if (length < static_cast<std::size_t>(kHeaderBytes) || !magic_matches(bytes)) return nullptr;

  const std::uint32_t caps2 = read_u32(bytes + 112);
  if (caps2 & kCaps2Volume) return nullptr;
  const bool cube = (caps2 & kCaps2CubeMap) != 0;
  const unsigned int target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  PixelFormat pf;
  if (!choose_format(bytes, pf)) return nullptr;

  const std::uint32_t height = read_u32(bytes + 12), width = read_u32(bytes + 16);
  // A depth of 0, as flat images often store it, counts as 1, so that the sizes multiplied by it
  // do not become 0.
  const std::uint32_t depth = std::max<std::uint32_t>(read_u32(bytes + 24), 1);
  const std::uint32_t count = read_u32(bytes + 28);
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || depth > kMaxSide || count > kMaxMipCount)
    return nullptr;
  // The header's count includes level 0, while extra does not: 9 levels give an extra of 8, and
  // both 0 and 1 give none.
  const Chain chain{static_cast<int>(width), static_cast<int>(height), static_cast<int>(depth),
                    count == 0 ? 0 : static_cast<int>(count) - 1};

  // Every level the header announces must lie inside the data before any record points at it.
  long long needed = 0;
  // Summed in 64 bits. With each side at most 65536 and 4 bytes a pixel, level 0 stays within 2 to
  // the power 50, so neither the sum nor six faces of it can overflow.
  chain.Walk([&](int, int w, int h, int d) { needed += DDSLevelBytes(w, h, pf.format, pf.components) * d; });
  if (cube) needed *= 6;
  if (needed > static_cast<long long>(length) - kHeaderBytes) return nullptr;

  auto image = std::make_unique<DDS>();
  image->buffer = bytes;
  unsigned char* p = bytes + kHeaderBytes;
  if (!cube) {
    fill_chain(*image, pf, target, chain, p, flip);
  } else {
    // The data holds the faces one after another, each followed by its own further levels. The
    // outer record takes no pixels itself: its mipmaps are the six faces, and each face's mipmaps
    // are that face's levels.
    image->mipmaps.resize(6);
    for (DDS& face : image->mipmaps) fill_chain(face, pf, target, chain, p, flip);
    image->target = target;
    image->format = pf.format;
    image->components = pf.components;
    image->width = chain.w;
    image->height = chain.h;
    // Turning the cube upside down also makes the top face the bottom one, so +Y (2) and -Y (3)
    // trade places. Only the records swap; the pixels stay where they are.
    if (flip) std::swap(image->mipmaps[2], image->mipmaps[3]);
  }
  // Ownership has to be noted before release, which empties the pointer.
  image->owns_buffer = owned != nullptr;
  owned.release();
  return image.release();
}

void DDS::Flip(DDS& r) {
  if (!r.dxt || r.width < 1 || r.height < 1) return;
  if (is_dxt(r.format)) {
    // Rows are as long as the level's blocks across; a partial block row at the bottom stays.
    const int xblocks = (r.width + 3) / 4, yblocks = r.height / 4;
    const std::size_t line = static_cast<std::size_t>(xblocks) * block_bytes(r.format);
    // Rounding up takes in the middle row of an odd count: 3 block rows make 2 passes, and in the
    // second one top and bottom are the same row.
    for (int j = 0; j < (yblocks + 1) / 2; ++j) {
      unsigned char* top = r.dxt + static_cast<std::size_t>(j) * line;
      unsigned char* bottom = r.dxt + static_cast<std::size_t>(yblocks - 1 - j) * line;
      flip_blocks(r.format, top, xblocks);
      // The middle row must be turned once only; a second turn would undo the first.
      if (bottom != top) flip_blocks(r.format, bottom, xblocks);
      swap_lines(top, bottom, line);
    }
    return;
  }
  if (r.depth < 1 || r.components < 1) return;
  // Slices are flipped one by one, so their order in depth is kept. The line length comes from the
  // size that fill stored, which divides evenly by depth and height.
  const std::size_t slice = static_cast<std::size_t>(r.size / r.depth);
  const std::size_t line = slice / static_cast<std::size_t>(r.height);
  for (int s = 0; s < r.depth; ++s) {
    unsigned char* base = r.dxt + static_cast<std::size_t>(s) * slice;
    for (int j = 0; j < r.height / 2; ++j)
      swap_lines(base + static_cast<std::size_t>(j) * line, base + static_cast<std::size_t>(r.height - 1 - j) * line,
                 line);
  }
}

// Copies a rectangle into tightly packed rows. The checks come before the first write, so false
// means the destination is untouched. The source is only read, even with flip.
bool DDS::CopyRect(const unsigned char* source, int sw, int sh, int x, int y, unsigned char* destination, int w,
                   int h, int bpp, int flip, unsigned int format) {
  if (!source || !destination || w < 1 || h < 1 || x < 0 || y < 0 || sw < 1 || sh < 1) return false;
  if (is_dxt(format)) {
    const int block = block_bytes(format);
    const long long across = (sw + 3) / 4, down = (sh + 3) / 4;
    // Everything is counted in blocks here and bpp is not used: x and y round down to a block, w
    // and h round up. With x 8 and w 10, 3 blocks are taken from block 2 on.
    const long long bx = x / 4, by = y / 4, bw = (w + 3) / 4, bh = (h + 3) / 4;
    if (bx + bw > across || by + bh > down) return false;
    const std::size_t row = static_cast<std::size_t>(bw * block);
    for (long long i = 0; i < bh; ++i) {
      // Flipping reads the block rows from the bottom up: with by 1 and bh 2, rows 2 and then 1.
      // The pixels inside each block are turned after the copy.
      const long long from = flip ? by + bh - 1 - i : by + i;
      unsigned char* to = destination + static_cast<std::size_t>(i) * row;
      std::memcpy(to, source + static_cast<std::size_t>(block * (bx + across * from)), row);
      if (flip) flip_blocks(format, to, static_cast<int>(bw));
    }
    return true;
  }
  // Widened before adding, so that a large x plus w cannot overflow and slip past the test.
  if (bpp < 1 || static_cast<long long>(x) + w > sw || static_cast<long long>(y) + h > sh) return false;
  const std::size_t row = static_cast<std::size_t>(w) * bpp;
  for (int i = 0; i < h; ++i) {
    const long long from = flip ? y + h - 1 - i : y + i;
    std::memcpy(destination + static_cast<std::size_t>(i) * row,
                source + static_cast<std::size_t>(bpp) * static_cast<std::size_t>(x + static_cast<long long>(sw) * from),
                row);
  }
  return true;
}

bool DDS::IsCompressed(const DDS* image) { return image && is_dxt(image->format); }

void DDS::TextureParameters(const DDS* image, int flags) {
  // Acts on whichever texture is bound to this target; a null image counts as a 2D one.
  const GLenum target = image && image->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  // Flag 8 asks for mipmaps with smooth filtering, 16 clamps across and 32 clamps down. Without
  // flag 8 the nearest texel is taken and further levels are not used.
  const bool mipmapped = (flags & 8) != 0;
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mipmapped ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, (flags & 16) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, (flags & 32) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}

void DDS::UploadTexture2D(const DDS* image, int mipmaps) {
  if (!uploadable(image)) return;
  // The further levels to send: what the header gave, but no more than the sides allow. The loop
  // also stops at the end of the records, since GetMipLevels counts level 0 as well.
  const int n = std::min(image->mipmapcount, GetMipLevels(image->width, image->height));
  UnpackState unpack;
  upload_level(GL_TEXTURE_2D, 0, image->format, image->components, image->width, image->height, image->size,
               image->dxt);
  int last = 0;
  if (n > 0 && mipmaps && !image->mipmaps.empty() && image->mipmaps[0].width && image->mipmaps[0].height) {
    for (int i = 1; i <= n && i - 1 < static_cast<int>(image->mipmaps.size()); ++i) {
      const DDS& level = image->mipmaps[static_cast<std::size_t>(i - 1)];
      if (level.width == 0 || level.height == 0 || !level.dxt) break;
      upload_level(GL_TEXTURE_2D, i, image->format, image->components, level.width, level.height, level.size,
                   level.dxt);
      last = i;
    }
  }
  // When mipmaps is 0, last is still 0 and sampling keeps to the base level.
  limit_levels(GL_TEXTURE_2D, last);
}

// Cuts the rectangle out of each level and uploads it as a texture of its own, not into part of an
// existing one. The buffer is working space whose contents are overwritten by each level.
void DDS::UploadTextureSubImage2D(const DDS* image, int x, int y, int w, int h, unsigned char* buffer, int mipmaps,
                                  unsigned int target, int flip) {
  if (!uploadable(image) || !buffer || w < 1 || h < 1) return;
  const int n = std::min(image->mipmapcount, GetMipLevels(w, h));
  // The buffer holds w x h pixels of 4 bytes; a rectangle of fewer than 4 x 4 pixels still takes
  // one whole block, which may be more.
  const long long needed = DDSLevelBytes(w, h, image->format, image->components);
  std::vector<unsigned char> wider;
  unsigned char* work = buffer;
  // A 1 x 1 rectangle in DXT1 needs 8 bytes where the buffer has 4. Further levels are never
  // larger than level 0, so this one check serves them all.
  if (needed > static_cast<long long>(w) * h * 4) {
    wider.resize(static_cast<std::size_t>(needed));
    work = wider.data();
  }
  UnpackState unpack;
  auto copy_and_upload = [&](const DDS& level, int level_no, int lx, int ly, int lw, int lh) {
    if (!level.dxt || !CopyRect(level.dxt, level.width, level.height, lx, ly, work, lw, lh, image->components, flip,
                                image->format))
      return false;
    const long long bytes = DDSLevelBytes(lw, lh, image->format, image->components);
    // GL has taken its copy when the call returns, so the next level may overwrite the same
    // working space.
    upload_level(target, level_no, image->format, image->components, lw, lh, static_cast<int>(bytes), work);
    return true;
  };
  if (!copy_and_upload(*image, 0, x, y, w, h)) return;
  int last = 0;
  for (int k = 1; mipmaps && k <= n && k - 1 < static_cast<int>(image->mipmaps.size()); ++k) {
    // Position and size shrink together: a 64 x 32 rectangle at 16, 8 is 16 x 8 at 4, 2 on level
    // 2.
    const int d = 1 << k;
    // Stops once the shorter side would reach 0: 64 x 32 ends after level 5, which is 2 x 1, and
    // limit_levels then makes the chain complete.
    if (h / d == 0 || w / d == 0) break;
    if (!copy_and_upload(image->mipmaps[static_cast<std::size_t>(k - 1)], k, x / d, y / d, w / d, h / d)) break;
    last = k;
  }
  limit_levels(target, last);
}

void DDS::UploadTextureCubeMap(const DDS* image) {
  if (!image || image->target != GL_TEXTURE_CUBE_MAP || image->mipmaps.size() != 6 || image->format == 0) return;
  UnpackState unpack;
  int last = 0;
  for (int f = 0; f < 6; ++f) {
    const DDS& face = image->mipmaps[static_cast<std::size_t>(f)];
    if (!uploadable(&face)) return;
    // The faces lie in mipmaps in GL's own order, +X, -X, +Y, -Y, +Z, -Z, so the index can be
    // added to the first target.
    const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + f;
    upload_level(target, 0, image->format, image->components, face.width, face.height, face.size, face.dxt);
    const int levels = std::min<int>(face.mipmapcount, static_cast<int>(face.mipmaps.size()));
    for (int j = 0; j < levels; ++j) {
      const DDS& level = face.mipmaps[static_cast<std::size_t>(j)];
      upload_level(target, j + 1, image->format, image->components, level.width, level.height, level.size,
                   level.dxt);
    }
    // The last face speaks for all six: LoadDDS builds them from one chain, so their level counts
    // are equal.
    last = levels;
  }
  limit_levels(GL_TEXTURE_CUBE_MAP, last);
}

void DDS::FreeDDS(DDS* image, int free_buffer) {
  if (!image) return;
  // Memory the caller passed to LoadDDS is not deleted, whatever free_buffer says. With
  // free_buffer 0 an owned buffer lives on, and whoever took its pointer must delete it.
  if (free_buffer && image->owns_buffer) delete[] image->buffer;
  delete image;
}

DDS* LoadDDS_(const char* file, int flip, unsigned char* memory, std::size_t length) {
  // A std::string must not be built from a null pointer, so a null name becomes an empty one; with
  // memory given, the name does not matter.
  return DDS::LoadDDS(file ? file : "", flip != 0, memory, length);
}

void FreeDDS_(DDS* image, int free_buffer) { DDS::FreeDDS(image, free_buffer); }

int GetMipLevels_(int width, int height) { return GetMipLevels(width, height); }

int CopyRect_(const unsigned char* source, int sw, int sh, int x, int y, unsigned char* destination, int w, int h,
              int bpp, int flip, unsigned int format) {
  return DDS::CopyRect(source, sw, sh, x, y, destination, w, h, bpp, flip, format) ? 1 : 0;
}

// Hands out the pointer stored in the record, unlike the two functions below, which give the
// address of the field so that callers can also write it.
unsigned char* DDSFieldPtr(DDS* record, int id) {
  if (!record) return nullptr;
  if (id == kDDS_buffer) return record->buffer;
  if (id == kDDS_dxt) return record->dxt;
  return nullptr;
}

int* DDSFieldIntPtr(DDS* record, int id) {
  if (!record) return nullptr;
  switch (id) {
    case kDDS_width:
      return &record->width;
    case kDDS_height:
      return &record->height;
    case kDDS_depth:
      return &record->depth;
    case kDDS_mipmapcount:
      return &record->mipmapcount;
    case kDDS_pitch:
      return &record->pitch;
    case kDDS_size:
      return &record->size;
    default: return nullptr;
  }
}

unsigned int* DDSFieldUIntPtr(DDS* record, int id) {
  if (!record) return nullptr;
  switch (id) {
    case kDDS_format:
      return &record->format;
    case kDDS_components:
      // The field is a signed int; the language allows it to be reached through the unsigned type
      // of the same size.
      return reinterpret_cast<unsigned int*>(&record->components);
    case kDDS_target:
      return &record->target;
    default: return nullptr;
  }
}

DDS* DDSFieldListPtr(DDS* record, int list, int index) {
  // For a cube map, index 0 to 5 picks a face; for a 2D image, index 0 is level 1. The pointer is
  // into the record's own list, so it must not be freed and ends with the record.
  if (!record || list != kDDS_mipmaps || index < 0 || index >= static_cast<int>(record->mipmaps.size())) return nullptr;
  return &record->mipmaps[static_cast<std::size_t>(index)];
}
