// The object layer's DDS images: the handle over a core image, its list and map, the DDS pixmap
// loader and the module initialiser that joins it to the chain.
#include "engine/objects/readers/dds.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/flat/accessors_fields.h"
#include "engine/core/readers/dds.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/registry/field_places.h"
#include "platform/debug_log.h"
#include "platform/stream.h"

// Turns DDS files into core images with handles, into pixmaps, and into 2D images drawn from GL
// textures. The pixmap loader parses a stream, enters the handle in dds_map and dds_list, and
// copies level 0's bytes into a pixmap. The image functions pick that handle up again as the
// newest list entry, upload its data to a bound texture, and either pass the texture on through
// platform::PixmapHandOver or read it back into the pixmap. FreeDDS ends the handle and its level
// handles, so it comes after the last use of the image's data.
std::vector<std::shared_ptr<TDDS>> TDDS::dds_list;
std::unordered_map<DDS*, std::shared_ptr<TDDS>> TDDS::dds_map;

namespace {

// The fewest remaining bytes LoadPixmap accepts; a shorter stream is refused before anything is
// read from it.
constexpr std::int64_t kHeaderBytes = 128;

// An unbound field counts as 0, so InitFields then makes no level handles.
int value_of(const int* p) { return p ? *p : 0; }

// The w x h rectangle at (x, y) of the image's level 0 as it lies in the file, into the pixmap's
// pixels; blocks beyond what the pixmap holds (a level smaller than one block) are cut off.
void copy_raw_rect(const TDDS& image, int x, int y, int w, int h, platform::Pixmap& into) {
  const unsigned int format = *image.format;
  const int components = static_cast<int>(*image.components);
  std::vector<unsigned char> rect(static_cast<std::size_t>(DDSLevelBytes(w, h, format, components)));
  CopyRect_(image.dxt, *image.width, *image.height, x, y, rect.data(), w, h, components, 0, format);
  // A 1 x 1 DXT1 image still takes a whole 8-byte block, while an RGB pixmap of that size has room
  // for 3 bytes of pixel, hence the smaller of the two sizes.
  std::memcpy(into.pixels(), rect.data(), std::min(rect.size(), into.byte_count()));
}

// Frees newest first. The loop ends because FreeDDS erases its own entry from dds_list, which
// holds only for handles whose exists is still set.
void free_listed_since(std::size_t count) {
  while (TDDS::dds_list.size() > count) TDDS::dds_list.back()->FreeDDS();
}

// The DDS image that the pixmap load of url listed, when it also gave the pixmap; an image listed
// without one (a cube map) is freed. Null, with the debug line, otherwise.
std::shared_ptr<TDDS> load_dds_pixmap(const std::string& url) {
  // The list size before the load shows whether this load listed an image, since another loader in
  // the chain may have answered for the url.
  const std::size_t before = TDDS::dds_list.size();
  const auto loaded = platform::LoadPixmap(url);
  std::shared_ptr<TDDS> image = TDDS::dds_list.size() > before ? TDDS::dds_list.back() : nullptr;
  // Comparing the pixmaps catches the case where the DDS loader listed an image but refused a
  // pixmap, and a later loader supplied one that does not belong to this image.
  if (image && (!loaded || image->pixmap != loaded)) {
    free_listed_since(before);
    image = nullptr;
  }
  if (!image) platform::DebugLog(" No pixmap image loaded: " + url);
  return image;
}

void note_uncompressed_images() {
  if (!platform::PixmapTakesCompressedTextures()) platform::DebugLog(" Draw2d not compressed textures version");
}

// A new GL texture bound to GL_TEXTURE_2D with the 2D image parameters; the binding it replaced
// comes back with the scope.
class ImageTexture {
 public:
  ImageTexture(const TDDS& image, int flags) {
    // The old binding has to be read before glBindTexture replaces it, and ImageParameters has to
    // follow the bind because it acts on whatever texture is bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    image.ImageParameters(flags);
  }
  // Only the binding is restored. The texture itself lives on here, as hand_over_or_read_back
  // either deletes it or passes it on.
  ~ImageTexture() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_)); }
  ImageTexture(const ImageTexture&) = delete;
  ImageTexture& operator=(const ImageTexture&) = delete;
  GLuint name() const { return name_; }

 private:
  GLint previous_ = 0;
  GLuint name_ = 0;
};

// Hands the texture to the next 2D frame when 2D images take compressed textures; otherwise reads
// level 0 back into the pixmap in its own byte order (RGB or RGBA) and deletes the texture.
void hand_over_or_read_back(const TDDS& image, GLuint name, platform::Pixmap& pixels) {
  if (platform::PixmapTakesCompressedTextures()) {
    // From here the slot holds the texture's name, and give_frame deletes it if the image leaves
    // it there.
    platform::PixmapHandOver() = {static_cast<int>(*image.format), name};
    return;
  }
  GLint w = 0, h = 0, pack = 4;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  const bool rgb = platform::BytesPerPixel(pixels.format()) == 3;
  // glGetTexImage writes the whole level without knowing the buffer's size, so it runs only when
  // the texture matches the pixmap and the bytes fit. On a mismatch the pixmap keeps its contents
  // and the texture is still deleted.
  if (w == pixels.width() && h == pixels.height() &&
      pixels.byte_count() >= static_cast<std::size_t>(w) * h * (rgb ? 3 : 4)) {
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    // Rows must be packed without padding: an RGB row 5 pixels wide is 15 bytes, but an alignment
    // of 4 would step 16 and run past a tightly packed pixmap. The caller's alignment is put back
    // afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, pixels.pixels());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
  }
  glDeleteTextures(1, &name);
}

// The frame takes the pixmap and a handed-over texture; a texture it could not take is deleted.
void give_frame(platform::Image& image, int frame, const std::shared_ptr<platform::Pixmap>& pixmap) {
  image.SetPixmap(frame, pixmap);
  platform::PixmapTextureHandOver& hand_over = platform::PixmapHandOver();
  // A name still in the slot after SetPixmap means the frame did not take the texture. It is
  // zeroed once deleted, so that the next frame cannot pick up a dead name.
  if (hand_over.gl_texture) {
    glDeleteTextures(1, &hand_over.gl_texture);
    hand_over.gl_texture = 0;
  }
}

}  // namespace

std::shared_ptr<TDDS> TDDS::CreateObject(DDS* record) {
  if (!record) return nullptr;
  auto handle = std::make_shared<TDDS>();
  // The map shares ownership, so the handle lives until FreeObject even if the caller drops it. An
  // earlier handle for the same record is replaced.
  dds_map[record] = handle;
  handle->instance = record;
  handle->InitFields();
  return handle;
}

std::shared_ptr<TDDS> TDDS::GetObject(DDS* record) {
  const auto it = dds_map.find(record);
  return it == dds_map.end() ? nullptr : it->second;
}

DDS* TDDS::GetInstance(const std::shared_ptr<TDDS>& handle) { return core_of(handle); }

// Drops only the map's share of the handle; the core record is not freed here.
void TDDS::FreeObject(DDS* record) { dds_map.erase(record); }

namespace {

// The members a DDS handle binds, in field id order.
constexpr FieldBinding<TDDS, unsigned char> kDDSByteFields[] = {FIELD_BINDING(DDS, buffer), FIELD_BINDING(DDS, dxt)};
constexpr FieldBinding<TDDS, int> kDDSIntFields[] = {FIELD_BINDING(DDS, width), FIELD_BINDING(DDS, height),
                                                     FIELD_BINDING(DDS, depth), FIELD_BINDING(DDS, mipmapcount),
                                                     FIELD_BINDING(DDS, pitch), FIELD_BINDING(DDS, size)};
constexpr FieldBinding<TDDS, unsigned int> kDDSUIntFields[] = {
    FIELD_BINDING(DDS, format), FIELD_BINDING(DDS, components), FIELD_BINDING(DDS, target)};

}  // namespace

void TDDS::InitFields() {
  bind_each(*this, instance, kDDSByteFields, &DDSFieldPtr);
  bind_each(*this, instance, kDDSIntFields, &DDSFieldIntPtr);
  bind_each(*this, instance, kDDSUIntFields, &DDSFieldUIntPtr);
  mipmaps.clear();
  // The count is readable only after the int fields are bound above.
  const int levels = value_of(mipmapcount);
  if (levels > 0) {
    mipmaps.resize(static_cast<std::size_t>(levels));
    for (int p = 0; p < levels; ++p) {
      DDS* level = DDSFieldListPtr(instance, kDDS_mipmaps, p);
      auto existing = GetObject(level);
      // A level already in the map keeps its handle, so a record does not get two. A new one goes
      // through CreateObject, which binds the level's own fields in turn.
      mipmaps[static_cast<std::size_t>(p)] = existing ? existing : CreateObject(level);
    }
  }
  exists = 1;
}

std::string TDDS::StringPtr(const void* pointer) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(pointer));
}

void TDDS::DebugFields(int a, int b) const {
  std::string prefix;
  // Counting starts at 1, so a larger argument of 3 gives two steps (four spaces), and 1 or less
  // gives none.
  for (int i = 1; i < std::max(a, b); ++i) prefix += "  ";
  platform::DebugLog(prefix + " DDS instance: " + StringPtr(instance));
  auto pointer_line = [&](const char* name, const void* p) {
    platform::DebugLog(prefix + " " + name + ": " + (p ? StringPtr(p) : "Null"));
  };
  auto value_line = [&](const char* name, const auto* p) {
    platform::DebugLog(prefix + " " + name + ": " + (p ? std::to_string(*p) : "Null"));
  };
  for (const auto& field : kDDSByteFields) pointer_line(field.name, this->*(field.member));
  for (const auto& field : kDDSIntFields) value_line(field.name, this->*(field.member));
  for (const auto& field : kDDSUIntFields) value_line(field.name, this->*(field.member));
  platform::DebugLog("");
}

void TDDS::FreeDDS() {
  if (!exists) return;
  // Cleared first, so a second call returns at once and the forwarding methods stop using the
  // record.
  exists = 0;
  platform::PixmapHandOver() = {};
  // The list's entry may be the last owner of this handle.
  std::shared_ptr<TDDS> keep = GetObject(instance);
  // Searched by identity; a handle that was never listed is simply not found and is freed all the
  // same.
  const auto it = std::find_if(dds_list.begin(), dds_list.end(), [this](const auto& h) { return h.get() == this; });
  if (it != dds_list.end()) {
    keep = *it;
    dds_list.erase(it);
  }
  // The record goes before vdr_buffer, so it does not outlive the bytes it was parsed from.
  FreeDDS_(instance, 0);
  vdr_buffer.reset();
  // The level handles outlive their records as dead handles, pointing at nothing.
  for (auto& level : mipmaps) {
    if (!level) continue;
    // The level's instance is the map key, so the entry must be erased before the assignment below
    // resets it. The pointer serves only as a key here, as the record is already gone.
    FreeObject(level->instance);
    *level = TDDS();
  }
  FreeObject(instance);
  instance = nullptr;
  buffer = dxt = nullptr;
  width = height = depth = mipmapcount = pitch = size = nullptr;
  format = components = target = nullptr;
}

// For the DXT formats a row is a row of 4 x 4 blocks, with the width rounded up: 5 pixels make 2
// blocks, so 16 bytes in DXT1 and 32 in DXT3 or DXT5. Otherwise 5 pixels of 3 components give 15
// bytes.
int TDDS::GetPitch(int width, unsigned int format, int components) {
  switch (format) {
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
      return ((width + 3) / 4) * 8;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
      return ((width + 3) / 4) * 16;
    default:
      return width * components;
  }
}

int TDDS::IsCompressed() const { return exists && DDS::IsCompressed(instance) ? 1 : 0; }

void TDDS::ImageParameters(int flags) const {
  const bool linear = (flags & platform::FILTEREDIMAGE) != 0, mipmapped = (flags & platform::MIPMAPPEDIMAGE) != 0;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  // Only the minifying filter has mipmapped forms. Flags 2 and 4 together give
  // GL_LINEAR_MIPMAP_LINEAR, and 4 alone gives GL_NEAREST_MIPMAP_NEAREST. The mipmapped forms need
  // a texture with further levels, so callers pass the same flag on to the upload.
  const GLint min_filter = linear ? (mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR)
                                  : (mipmapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
}

// On a freed handle the core call still happens, with a null image, whereas the uploads below do
// nothing.
void TDDS::TextureParameters(int flags) const { DDS::TextureParameters(exists ? instance : nullptr, flags); }

void TDDS::UploadTexture2D(int mipmap) const {
  if (exists) DDS::UploadTexture2D(instance, mipmap);
}

void TDDS::UploadTextureSubImage2D(int x, int y, int w, int h, unsigned char* work, int mipmap, unsigned int to,
                                   int flip) const {
  if (exists) DDS::UploadTextureSubImage2D(instance, x, y, w, h, work, mipmap, to, flip);
}

void TDDS::UploadTextureCubeMap() const {
  if (exists) DDS::UploadTextureCubeMap(instance);
}

std::shared_ptr<platform::Pixmap> TPixmapLoaderDDS::LoadPixmap(platform::Stream& stream) {
  const std::int64_t n = stream.Size() - stream.Pos();
  if (n < kHeaderBytes || n > platform::kMaxStreamBytes) return nullptr;
  // The magic is judged before the rest is read: a large file of another kind costs four bytes.
  unsigned char magic[4] = {};
  stream.ReadBytes(magic, 4);
  for (int i = 0; i < 4; ++i)
    if (std::tolower(magic[i]) != "dds "[i]) return nullptr;
  std::unique_ptr<unsigned char[]> block(new unsigned char[static_cast<std::size_t>(n)]);
  // The four bytes already taken go back in front, so the block holds everything from the stream's
  // starting position.
  std::memcpy(block.get(), magic, 4);
  stream.ReadBytes(block.get() + 4, n - 4);
  DDS* image = LoadDDS_("", 0, block.get(), static_cast<std::size_t>(n));
  if (!image) return nullptr;
  auto handle = TDDS::CreateObject(image);
  // Listed before the checks below, so that load_dds_pixmap can find and free the image when no
  // pixmap comes of it.
  TDDS::dds_list.push_back(handle);
  // Moving the pointer leaves the bytes at the same address, so whatever refers into the block
  // stays valid for as long as the handle keeps it.
  handle->vdr_buffer = std::move(block);

  const unsigned int components = *handle->components;
  if (*handle->target == GL_TEXTURE_CUBE_MAP || (components != 3 && components != 4)) return nullptr;
  const int w = *handle->width, h = *handle->height;
  auto pixmap = platform::CreatePixmap(w, h, components == 3 ? platform::PF_RGB888 : platform::PF_RGBA8888, 1);
  if (!pixmap) return nullptr;
  // For a compressed image the pixmap now holds DXT blocks, not pixels, until
  // hand_over_or_read_back replaces them with a read-back.
  copy_raw_rect(*handle, 0, 0, w, h, *pixmap);
  handle->pixmap = pixmap;
  return pixmap;
}

int InitDDSModule() {
  static bool done = false;
  // Later calls return here, so the chain does not get a second DDS loader.
  if (done) return 0;
  done = true;
  platform::RegisterPixmapLoader(std::make_unique<TPixmapLoaderDDS>());
  return 0;
}

std::shared_ptr<platform::Image> LoadImageDDS(const std::string& url, int flags, int mask_red, int mask_green,
                                              int mask_blue) {
  const auto dds = load_dds_pixmap(url);
  if (!dds) return nullptr;
  note_uncompressed_images();
  const auto pixmap = dds->pixmap;
  auto image = platform::CreateImage(pixmap->width(), pixmap->height(), 1, flags, mask_red, mask_green, mask_blue);
  if (image) {
    // The texture must stay bound through the upload and the read-back, as both work on the
    // current binding.
    ImageTexture texture(*dds, flags);
    dds->UploadTexture2D(flags & platform::MIPMAPPEDIMAGE);
    hand_over_or_read_back(*dds, texture.name(), *pixmap);
    give_frame(*image, 0, pixmap);
  }
  dds->FreeDDS();
  return image;
}

std::shared_ptr<platform::Image> LoadAnimImageDDS(const std::string& url, int cell_width, int cell_height,
                                                  int first_cell, int cell_count, int flags, int mask_red,
                                                  int mask_green, int mask_blue) {
  const auto dds = load_dds_pixmap(url);
  if (!dds) return nullptr;
  const platform::Pixmap& whole = *dds->pixmap;
  // A cell size of zero or less gives 0 cells, which fails the test below and so also keeps the
  // division by across from being reached.
  const int across = cell_width > 0 ? whole.width() / cell_width : 0;
  const int down = cell_height > 0 ? whole.height() / cell_height : 0;
  // A 256 x 128 image in 64 x 64 cells has 4 across and 2 down, so first cell 6 with count 2 fits
  // and count 3 does not. The wide type keeps the sum and product from overflowing.
  const bool fits = first_cell >= 0 && cell_count > 0 &&
                    static_cast<long long>(down) * across >= static_cast<long long>(first_cell) + cell_count;
  // The image is freed on refusal too: nothing else would take it out of the list.
  auto image = fits ? platform::CreateImage(cell_width, cell_height, cell_count, flags, mask_red, mask_green,
                                            mask_blue)
                    : nullptr;
  if (image) {
    note_uncompressed_images();
    // Scratch space for one cell at 4 bytes a pixel, reused for each frame.
    std::vector<unsigned char> work(static_cast<std::size_t>(cell_width) * static_cast<std::size_t>(cell_height) * 4);
    for (int i = 0; i < cell_count; ++i) {
      // With 4 cells across and 64 x 64 cells, cell 6 lies at column 2, row 1, so x is 128 and y
      // is 64.
      const int cell = first_cell + i, x = cell_width * (cell % across), y = cell_height * (cell / across);
      auto frame = platform::CreatePixmap(cell_width, cell_height, whole.format(), 1);
      // The frames from here on stay without a pixmap, and the image is still returned.
      if (!frame) break;
      ImageTexture texture(*dds, flags);
      dds->UploadTextureSubImage2D(x, y, cell_width, cell_height, work.data(), flags & platform::MIPMAPPEDIMAGE,
                                   GL_TEXTURE_2D, 0);
      // A handed-over texture is not read back, so the frame's pixmap gets its bytes straight from
      // the file data instead.
      if (platform::PixmapTakesCompressedTextures()) copy_raw_rect(*dds, x, y, cell_width, cell_height, *frame);
      hand_over_or_read_back(*dds, texture.name(), *frame);
      give_frame(*image, i, frame);
    }
  }
  dds->FreeDDS();
  return image;
}
