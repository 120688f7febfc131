// The object layer's DDS images: the handle over a core image, its list and map, the DDS pixmap
// loader and the module initialiser that joins it to the chain.
#include "engine/objects/readers/dds.h"

#include <GL/glew.h>

#include <algorithm>
#include "engine/objects/registry/core_object.h"
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/readers/dds.h"
#include "platform/debug_log.h"
#include "platform/stream.h"

std::vector<std::shared_ptr<TDDS>> TDDS::dds_list;
std::unordered_map<DDS*, std::shared_ptr<TDDS>> TDDS::dds_map;

namespace {

constexpr std::int64_t kHeaderBytes = 128;

int value_of(const int* p) { return p ? *p : 0; }

}  // namespace

std::shared_ptr<TDDS> TDDS::CreateObject(DDS* record) {
  if (!record) return nullptr;
  auto handle = std::make_shared<TDDS>();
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

void TDDS::FreeObject(DDS* record) { dds_map.erase(record); }

void TDDS::InitFields() {
  buffer = DDSFieldPtr(instance, 1);
  dxt = DDSFieldPtr(instance, 9);
  width = DDSFieldIntPtr(instance, 3);
  height = DDSFieldIntPtr(instance, 4);
  depth = DDSFieldIntPtr(instance, 5);
  mipmapcount = DDSFieldIntPtr(instance, 6);
  pitch = DDSFieldIntPtr(instance, 7);
  size = DDSFieldIntPtr(instance, 8);
  format = DDSFieldUIntPtr(instance, 10);
  components = DDSFieldUIntPtr(instance, 11);
  target = DDSFieldUIntPtr(instance, 12);
  mipmaps.clear();
  const int levels = value_of(mipmapcount);
  if (levels > 0) {
    mipmaps.resize(static_cast<std::size_t>(levels));
    for (int p = 0; p < levels; ++p) {
      DDS* level = DDSFieldListPtr(instance, 2, p);
      auto existing = GetObject(level);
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
  for (int i = 1; i < std::max(a, b); ++i) prefix += "  ";
  platform::DebugLog(prefix + " DDS instance: " + StringPtr(instance));
  auto pointer_line = [&](const char* name, const void* p) {
    platform::DebugLog(prefix + " " + name + ": " + (p ? StringPtr(p) : "Null"));
  };
  auto int_line = [&](const char* name, const int* p) {
    platform::DebugLog(prefix + " " + name + ": " + (p ? std::to_string(*p) : "Null"));
  };
  auto uint_line = [&](const char* name, const unsigned int* p) {
    platform::DebugLog(prefix + " " + name + ": " + (p ? std::to_string(*p) : "Null"));
  };
  pointer_line("buffer", buffer);
  pointer_line("dxt", dxt);
  int_line("width", width);
  int_line("height", height);
  int_line("depth", depth);
  int_line("mipmapcount", mipmapcount);
  int_line("pitch", pitch);
  int_line("size", size);
  uint_line("format", format);
  uint_line("components", components);
  uint_line("target", target);
  platform::DebugLog("");
}

void TDDS::FreeDDS() {
  if (!exists) return;
  exists = 0;
  // The list's entry may be the last owner of this handle.
  std::shared_ptr<TDDS> keep = GetObject(instance);
  const auto it = std::find_if(dds_list.begin(), dds_list.end(), [this](const auto& h) { return h.get() == this; });
  if (it != dds_list.end()) {
    keep = *it;
    dds_list.erase(it);
  }
  FreeDDS_(instance, 0);
  vdr_buffer.reset();
  // The level handles outlive their records as dead handles, pointing at nothing.
  for (auto& level : mipmaps) {
    if (!level) continue;
    FreeObject(level->instance);
    *level = TDDS();
  }
  FreeObject(instance);
  instance = nullptr;
  buffer = dxt = nullptr;
  width = height = depth = mipmapcount = pitch = size = nullptr;
  format = components = target = nullptr;
}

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
  std::unique_ptr<unsigned char[]> block(new unsigned char[static_cast<std::size_t>(n)]);
  stream.ReadBytes(block.get(), n);
  DDS* image = LoadDDS_("", 0, block.get(), static_cast<std::size_t>(n));
  if (!image) return nullptr;
  auto handle = TDDS::CreateObject(image);
  TDDS::dds_list.push_back(handle);
  handle->vdr_buffer = std::move(block);

  const unsigned int components = *handle->components;
  if (*handle->target == GL_TEXTURE_CUBE_MAP || (components != 3 && components != 4)) return nullptr;
  const int w = *handle->width, h = *handle->height;
  auto pixmap = platform::CreatePixmap(w, h, components == 3 ? platform::PF_RGB888 : platform::PF_RGBA8888, 1);
  if (!pixmap) return nullptr;
  // Level 0 as it lies in the file; the blocks of a level smaller than one block are cut to the
  // pixmap's bytes.
  const long long bytes = DDSLevelBytes(w, h, *handle->format, static_cast<int>(components));
  std::vector<unsigned char> level(static_cast<std::size_t>(bytes));
  CopyRect_(handle->dxt, w, h, 0, 0, level.data(), w, h, static_cast<int>(components), 0, *handle->format);
  std::memcpy(pixmap->pixels(), level.data(), std::min(level.size(), pixmap->byte_count()));
  handle->pixmap = pixmap;
  return pixmap;
}

int InitDDSModule() {
  static bool done = false;
  if (done) return 0;
  done = true;
  platform::RegisterPixmapLoader(std::make_unique<TPixmapLoaderDDS>());
  return 0;
}
