// The object layer's texture loader: finding the file, the cache, decoding through the platform's
// pixmap chain, the alpha flags, and the upload of plain textures, frame strips and cube maps; the
// core loader when the settings ask for it; and copies.
#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include "engine/objects/registry/core_object.h"
#include <cctype>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/files/file.h"
#include "engine/core/flat/flat.h"
#include "engine/core/material/texture.h"
#include "engine/core/render/gl_context.h"
#include "engine/objects/commands/load_failure.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/material/texture_context.h"
#include "engine/objects/readers/dds.h"
#include "platform/debug_log.h"
#include "platform/filesystem.h"
#include "platform/pixmap.h"
#include "platform/stream.h"

namespace {

using Registry = HandleRegistry;
using platform::Pixmap;

constexpr int kRgba = 4;

bool opens(const std::string& url) { return platform::ReadStream(url) != nullptr; }

// What a load writes into a given texture, kept so that a load that ends without using the
// texture leaves it as it was.
struct KeyFields {
  std::string file, file_abs;
  int flags = 0;
  explicit KeyFields(const TTexture& t) : file(t.file()), file_abs(t.file_abs()), flags(*t.flags) {}
  void Restore(TTexture& t) const {
    t.SetString(t.file(), file);
    t.SetString(t.file_abs(), file_abs);
    *t.flags = flags;
  }
};

// A record this load made and will not hand out: it goes through the core's own free, which
// deletes only cached records, so it is entered in the cache list first.
void discard_record(const std::shared_ptr<TTexture>& t) {
  Texture* record = t->instance;
  StaticListAddTexture(kTextureList_tex_list, record);
  FreeTexture_(record);
}

void upload(GLenum target, int width, int height, const unsigned char* pixels) {
  gluBuild2DMipmaps(target, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

bool is_cube_face_target(int target) {
  return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

// Frames of fw x fh, left to right then top to bottom; a frame size that is not positive or larger
// than the image is cut to the image, so every frame lies inside it.
struct Grid {
  int fw, fh, per_row, rows;
  Grid(int width, int height, int frame_width, int frame_height)
      : fw(frame_width < 1 ? width : std::min(frame_width, width)),
        fh(frame_height < 1 ? height : std::min(frame_height, height)),
        per_row(std::max(1, width / fw)),
        rows(std::max(1, height / fh)) {}
  int Count() const { return per_row * rows; }
};

// What a load uploads from: the decoded pixmap, or for a DDS file the image the chain made of it
// (a cube-map image comes without a pixmap).
struct Source {
  std::shared_ptr<Pixmap> pixmap;
  std::shared_ptr<TDDS> dds;
  int width() const { return dds ? *dds->width : pixmap->width(); }
  int height() const { return dds ? *dds->height : pixmap->height(); }
};

bool names_dds(const std::string& url) {
  const auto dot = url.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string ext = url.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "dds";
}

// The image the pixmap chain listed for this load: the entry it appended whose pixmap came back, or,
// when no pixmap came back, a cube map it appended (the DDS pixmap loader gives cube maps none).
// Every other entry this load appended is freed, so no refused image stays listed.
std::shared_ptr<TDDS> take_dds_image(const std::string& url, const std::shared_ptr<Pixmap>& raw,
                                     std::size_t listed_before) {
  std::shared_ptr<TDDS> taken;
  std::vector<std::shared_ptr<TDDS>> appended(TDDS::dds_list.begin() + static_cast<std::ptrdiff_t>(listed_before),
                                              TDDS::dds_list.end());
  if (names_dds(url))
    for (const auto& h : appended) {
      const bool ours = raw ? h->pixmap == raw : *h->target == GL_TEXTURE_CUBE_MAP && *h->components != 0;
      if (ours) taken = h;
    }
  for (const auto& h : appended)
    if (h != taken) h->FreeDDS();
  return taken;
}

// The alpha and mask flags on an uncompressed DDS image of 4 bytes a pixel, which is uploaded from
// its own data, as the core loader treats the same file.
void apply_flags_to_dds(TTexture& t, const TDDS& dds) {
  if (dds.IsCompressed() || *dds.components != kRgba || !dds.dxt) return;
  Texture* record = t.instance;
  record->width = *dds.width;
  record->height = *dds.height;
  if (*t.flags & Texture::kAlpha) record->AlphaFromColour(dds.dxt);
  if (*t.flags & Texture::kMasked) record->MaskColour(dds.dxt, 0, 0, 0);
}

void load_cube_map(TTexture& t, const Source& s, int fw, int fh) {
  // Without a face size the faces are squares of the image's shorter side.
  if (fw < 1 || fh < 1) fw = fh = std::min(s.width(), s.height());
  const Grid grid(s.width(), s.height(), fw, fh);
  const int mipmaps = (*t.flags & Texture::kMipmapped) ? 1 : 0;
  std::vector<unsigned char> work(static_cast<std::size_t>(grid.fw) * grid.fh * kRgba);
  const int flip = TGlobal3D::Flip_Cubemap;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_CUBE_MAP, name);
  for (int i = 0; i < 6; ++i) {
    const int target = TGlobal3D::Cubemap_Face[i];
    // Before display opening fills the face table no face has a target to go to.
    if (!is_cube_face_target(target)) continue;
    const int f = ((TGlobal3D::Cubemap_Frame[i] % grid.Count()) + grid.Count()) % grid.Count();
    const int column = f % grid.per_row, row = (f / grid.per_row) % grid.rows;
    if (s.dds) {
      s.dds->TextureParameters(*t.flags);
      s.dds->UploadTextureSubImage2D(column * grid.fw, row * grid.fh, grid.fw, grid.fh, work.data(), mipmaps,
                                     static_cast<unsigned int>(target), flip);
      continue;
    }
    const Pixmap& p = *s.pixmap;
    CopyPixels_(const_cast<unsigned char*>(p.pixels()), p.width(), p.height(), column * grid.fw, row * grid.fh,
                work.data(), grid.fw, grid.fh, kRgba, flip);
    upload(static_cast<GLenum>(target), grid.fw, grid.fh, work.data());
  }
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  *t.texture = name;
  *t.no_frames = 1;
  *t.width = grid.fw;
  *t.height = grid.fh;
}

// A start past the last frame takes the last one; frames that would lie past it are not made.
int first_frame(const Grid& grid, int first) { return first < 0 ? 0 : std::min(first, grid.Count() - 1); }
int frames_made(const Grid& grid, int first, int count) {
  return std::clamp(count, 1, grid.Count() - first_frame(grid, first));
}

void load_frames(TTexture& t, const Source& s, int fw, int fh, int first, int count) {
  const Grid grid(s.width(), s.height(), fw, fh);
  const int mipmaps = (*t.flags & Texture::kMipmapped) ? 1 : 0;
  const int start = first_frame(grid, first);
  const int frames = frames_made(grid, first, count);
  int column = start % grid.per_row, row = start / grid.per_row;
  std::vector<unsigned char> work(static_cast<std::size_t>(grid.fw) * grid.fh * kRgba);
  *t.no_frames = frames;
  TextureFieldUIntArrayAlloc(t.instance, kTexture_frames, frames);
  for (int i = 0; i < frames; ++i) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    if (s.dds) {
      s.dds->TextureParameters(*t.flags);
      s.dds->UploadTextureSubImage2D(column * grid.fw, row * grid.fh, grid.fw, grid.fh, work.data(), mipmaps,
                                     GL_TEXTURE_2D, 0);
    } else {
      const Pixmap& p = *s.pixmap;
      CopyPixels_(const_cast<unsigned char*>(p.pixels()), p.width(), p.height(), column * grid.fw, row * grid.fh,
                  work.data(), grid.fw, grid.fh, kRgba, 0);
      upload(GL_TEXTURE_2D, grid.fw, grid.fh, work.data());
    }
    t.frames()[i] = name;
    if (++column == grid.per_row) {
      column = 0;
      ++row;
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  *t.texture = t.frames()[0];
  *t.width = grid.fw;
  *t.height = grid.fh;
}

void load_single(TTexture& t, const Source& s) {
  GLuint name = 0;
  glGenTextures(1, &name);
  if (s.dds) {
    const bool cube = *s.dds->target == GL_TEXTURE_CUBE_MAP;
    const GLenum bind = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(bind, name);
    s.dds->TextureParameters(*t.flags);
    if (cube) {
      s.dds->UploadTextureCubeMap();
      *t.flags |= Texture::kCubeMap;
    } else {
      s.dds->UploadTexture2D((*t.flags & Texture::kMipmapped) ? 1 : 0);
    }
    glBindTexture(bind, 0);
  } else {
    glBindTexture(GL_TEXTURE_2D, name);
    upload(GL_TEXTURE_2D, s.pixmap->width(), s.pixmap->height(), s.pixmap->pixels());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  *t.texture = name;
  *t.width = s.width();
  *t.height = s.height();
}

// The decoded image as packed RGBA with the alpha and mask flags applied: the decoded pixmap itself
// when it is already that and no one else holds it (a DDS image keeps its own), else a copy.
std::shared_ptr<Pixmap> decode(const std::shared_ptr<Pixmap>& decoded, int flags) {
  if (!decoded) return nullptr;
  const bool own = decoded.use_count() == 1 && decoded->format() == platform::PF_RGBA8888 &&
                   decoded->pitch() == decoded->width() * 4;
  auto rgba = own ? decoded : decoded->Convert(platform::PF_RGBA8888);
  if (!rgba) return nullptr;
  // The core makes alpha from the colour for flag 2 whatever the file holds, and both loaders give
  // the same texture for the same file and flags.
  if (flags & Texture::kAlpha) PixmapAlphaFromColour(*rgba);
  if (flags & Texture::kMasked) TTexture::ApplyMask(*rgba, 0, 0, 0);
  return rgba;
}

std::shared_ptr<TTexture> core_result(Texture* loaded, const std::shared_ptr<TTexture>& given) {
  // The core appended to its lists, whether it made a record or reused one.
  std::shared_ptr<TTexture> h;
  if (loaded) h = given && given->instance == loaded ? given : TTexture::CreateObject(loaded);
  if (!follow_append(Registry::tex_list, Registry::tex_list_id, kClassTexture, kTextureList_tex_list,
                     StaticListNextTexture, loaded, h))
    TTexture::CopyList_(Registry::tex_list);
  if (!follow_append(Registry::tex_list_all, Registry::tex_list_all_id, kClassTexture, kTextureList_tex_list_all,
                     StaticListNextTexture, loaded, h))
    TTexture::CopyList_(Registry::tex_list_all);
  return h;
}

// The cached texture this load may reuse. A given texture that is itself cached matches its own new
// file and flags, which it does not hold the image of unless they are the ones it had.
std::shared_ptr<TTexture> cached_twin(TTexture& t, const KeyFields& before) {
  const bool own_key = before.file == t.file() && before.flags == *t.flags;
  Texture* record = t.instance->TexInList(own_key ? nullptr : t.instance);
  return record ? TTexture::CreateObject(record) : nullptr;
}

// is_unique goes back to what it was on every way out of a copy.
struct UniqueLoads {
  int saved = TTexture::is_unique;
  UniqueLoads() { TTexture::is_unique = 1; }
  ~UniqueLoads() { TTexture::is_unique = saved; }
};

}  // namespace

// A texture is uploaded as it loads, so without a context no load can give one.
bool TextureContextReady(const std::string& url) {
  if (GLContextReady()) return true;
  platform::DebugLog(" No GL context, texture not loaded: " + url);
  return false;
}

namespace {

// The core's loader refuses a load without a context on standard output; the log says it too, when
// that is why the load failed (a file that is not there or no image is no matter of the context).
Texture* note_context(Texture* loaded, const std::string& url) {
  if (!loaded && commands::ImageFailure(url) == commands::kNoGLContext) TextureContextReady(url);
  return loaded;
}

}  // namespace

int TTexture::FileFind(std::string& url) {
  if (opens(url)) return 1;
  std::string bare = url.substr(url.find_last_of('\\') + 1);
  bare = bare.substr(bare.find_last_of('/') + 1);
  if (!bare.empty() && opens(bare)) {
    url = bare;
    return 1;
  }
  platform::DebugLog(" Invalid texture stream: " + url);
  return 0;
}

// A url that names neither a drive nor the root is taken from the current directory.
std::string TTexture::FileAbs(const std::string& url) {
  std::string out = url;
  if (url.find(':') == std::string::npos && (url.empty() || (url[0] != '/' && url[0] != '\\')))
    out = platform::CurrentDir() + "/" + url;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::shared_ptr<TTexture> TTexture::LoadTexture(const std::string& url, int flags,
                                                const std::shared_ptr<TTexture>& texture) {
  if (TGlobal3D::Texture_Loader != 2) return LoadAnimTextureStream(url, flags, 0, 0, 0, 1, texture);
  return core_result(note_context(LoadTexture_(url.c_str(), flags, GetInstance(texture)), url), texture);
}

std::shared_ptr<TTexture> TTexture::LoadAnimTexture(const std::string& url, int flags, int frame_width,
                                                    int frame_height, int first_frame, int frame_count,
                                                    const std::shared_ptr<TTexture>& texture) {
  if (TGlobal3D::Texture_Loader != 2)
    return LoadAnimTextureStream(url, flags, frame_width, frame_height, first_frame, frame_count, texture);
  return core_result(note_context(LoadAnimTexture_(url.c_str(), flags, frame_width, frame_height, first_frame,
                                                   frame_count, GetInstance(texture)),
                                  url),
                     texture);
}

std::shared_ptr<TTexture> TTexture::LoadCubeMapTextureStream(const std::string& url, int flags, int face_width,
                                                             int face_height, int, int,
                                                             const std::shared_ptr<TTexture>& texture) {
  return LoadAnimTextureStream(url, flags | Texture::kCubeMap, face_width, face_height, 0, 1, texture);
}

std::shared_ptr<TTexture> TTexture::LoadAnimTextureStream(const std::string& url, int flags, int fw, int fh,
                                                          int first, int count,
                                                          const std::shared_ptr<TTexture>& texture) {
  // A file this model load already failed to decode is not opened again.
  if (File::LoadScope::Failed(1, url)) {
    platform::DebugLog(" Texture already failed: " + url);
    return nullptr;
  }
  std::string found = url;
  if (!FileFind(found)) return nullptr;
  if (texture && !texture->exists) return nullptr;
  if (!TextureContextReady(found)) return nullptr;

  std::shared_ptr<TTexture> t = texture ? texture : NewTexture();
  if (!t) return nullptr;
  const KeyFields before(*t);
  auto give_up = [&]() -> std::shared_ptr<TTexture> {
    if (texture)
      before.Restore(*t);
    else
      discard_record(t);
    return nullptr;
  };
  t->SetString(t->file(), found);
  t->SetString(t->file_abs(), FileAbs(found));
  *t->flags = flags;
  t->FilterFlags();
  const bool cube = (*t->flags & Texture::kCubeMap) != 0;

  if (is_unique == 0) {
    if (auto cached = cached_twin(*t, before)) {
      // A single frame of a given size is cut as a texture of its own.
      const bool own_frame = !cube && fw >= 1 && fh >= 1 && count == 1 && cached != texture;
      if (!own_frame) {
        cached->TextureListAdd(Registry::tex_list_all);
        platform::DebugLog(" Texture already exists: " + url);
        if (cached != t) {
          if (texture)
            before.Restore(*t);
          else
            discard_record(t);
        }
        return cached;
      }
    }
  }

  // Decoded before the texture is listed, so that a file that does not decode leaves nothing cached.
  // Memory that runs out while decoding is this load's failure.
  const std::size_t listed_before = TDDS::dds_list.size();
  Source source;
  try {
    auto raw = platform::LoadPixmap(found, platform::PF_RGBA8888);
    auto dds = take_dds_image(found, raw, listed_before);
    source = Source{decode(std::exchange(raw, nullptr), *t->flags), std::move(dds)};
  } catch (const std::bad_alloc&) {
    source = Source{};
    take_dds_image(found, nullptr, listed_before);
  }
  if (!source.pixmap && !source.dds) {
    platform::DebugLog(" No pixmap texture loaded: " + url);
    File::LoadScope::NoteFailure(1, url);
    return give_up();
  }
  const bool strip = !cube && (count > 1 || (fw > 0 && fh > 0));
  if (strip && frames_made(Grid(source.width(), source.height(), fw, fh), first, count) > Texture::kMaxFrames) {
    if (source.dds) source.dds->FreeDDS();
    return give_up();
  }
  if (!list_contains(Registry::tex_list, t.get())) {
    t->TextureListAdd(Registry::tex_list);
    t->TextureListAdd(Registry::tex_list_all);
  }
  t->pixmap = source.pixmap;
  if (source.dds) apply_flags_to_dds(*t, *source.dds);

  if (cube)
    load_cube_map(*t, source, fw, fh);
  else if (count > 1 || (fw > 0 && fh > 0))
    load_frames(*t, source, fw, fh, first, count);
  else
    load_single(*t, source);
  if (source.dds) {
    *t->format = static_cast<int>(*source.dds->format);
    source.dds->FreeDDS();
  }
  t->no_mipmaps[0] = t->CountMipmaps();
  return t;
}

std::shared_ptr<TTexture> TTexture::Copy(int new_flags) {
  if (!exists) return nullptr;
  // A copy is its source's file loaded again as a 2D texture: a 3D material (whose handle binds no
  // fields) and a texture of no file (made or bare) have none to load.
  const Texture* record = core_of(this);
  if (!record || record->is3D || !blend) {
    platform::DebugLog(" Texture not copied, a 3D material: " + (record ? record->file : std::string()));
    return nullptr;
  }
  if (record->file.empty()) {
    platform::DebugLog(" Texture not copied, it has no file");
    return nullptr;
  }
  if (TGlobal3D::Texture_Loader == 2) return core_result(CopyTexture_(core_of(this), new_flags), nullptr);
  auto copy = Create();
  if (!copy) return nullptr;
  const std::string source_file = file();
  copy->SetString(copy->file(), source_file);
  copy->SetString(copy->file_abs(), FileAbs(source_file));
  *copy->blend = *blend;
  *copy->coords = *coords;
  *copy->u_scale = *u_scale;
  *copy->v_scale = *v_scale;
  *copy->u_pos = *u_pos;
  *copy->v_pos = *v_pos;
  *copy->angle = *angle;
  if (new_flags != 0) *flags = new_flags;

  std::shared_ptr<TTexture> loaded;
  {
    UniqueLoads unique;
    loaded = *no_frames < 2 ? LoadAnimTextureStream(source_file, *flags, 0, 0, 0, 1, copy)
                            : LoadAnimTextureStream(source_file, *flags, *width, *height, 0, *no_frames, copy);
  }
  if (!loaded) {
    discard_record(copy);
    return nullptr;
  }
  return loaded;
}
