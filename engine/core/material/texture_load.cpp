// Texture loading: image files (image_file.h) and DDS files into plain textures, frame strips and cube
// maps, through the texture cache; and copies that load a texture's file again.
#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/scene/global.h"
#include "engine/core/material/image_file.h"
#include "engine/core/material/texture.h"
#include "engine/core/readers/dds.h"
#include "engine/core/render/gl_context.h"
#include "engine/core/files/file.h"

namespace {

constexpr int kRgba = 4;

void report_load_failure(const std::string& name) {
  std::printf("Error: Can't Load File '%s'\n", name.c_str());
  std::fflush(stdout);
}

void report_no_context(const std::string& name) {
  std::printf("Error: Can't Load File '%s': no GL context\n", name.c_str());
  std::fflush(stdout);
}

// Upper and lower case are not mixed: "x.Dds" is read as an image file, not DDS.
bool is_dds_name(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string tail = name.substr(name.size() - 4);
  return tail == ".dds" || tail == ".DDS";
}

bool is_cube_face_target(int target) {
  return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

struct FreeDdsImage {
  void operator()(DDS* image) const { DDS::FreeDDS(image, 1); }
};

// The decoded file: RGBA pixels of an image file, or a DDS image.
struct Decoded {
  ImageFile image;
  std::unique_ptr<DDS, FreeDdsImage> dds;
  int width = 0, height = 0;
};

// The driver's limit on texture sides, and never more than kImageMaxSide (nor, with no context to
// ask, less).
int max_texture_side() {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  return side > 0 ? std::min<int>(side, kImageMaxSide) : kImageMaxSide;
}

bool decode(const std::string& name, bool dds, Decoded& out) {
  const int max_side = max_texture_side();
  if (dds) {
    out.dds.reset(DDS::LoadDDS(name, 0, nullptr));
    if (!out.dds) return false;
    out.width = out.dds->width;
    out.height = out.dds->height;
  } else {
    if (!out.image.Load(name, max_side)) return false;
    out.width = out.image.width;
    out.height = out.image.height;
  }
  return out.width > 0 && out.height > 0 && out.width <= max_side && out.height <= max_side;
}

// The RGBA pixels the alpha and mask flags work on: every decoded image, and a DDS image only when
// it is uncompressed, of 4 bytes a pixel, and holds them all.
unsigned char* rgba_pixels(const Decoded& d) {
  if (d.image.pixels) return d.image.pixels.get();
  const DDS* image = d.dds.get();
  if (!image || DDS::IsCompressed(image) || image->components != kRgba || !image->dxt) return nullptr;
  const long long needed = static_cast<long long>(d.width) * d.height * kRgba;
  return image->size >= needed ? image->dxt : nullptr;
}

// Frames of fw x fh laid out left to right, then top to bottom. A frame larger than the image is
// cut down to it, so every frame lies inside the image.
struct FrameGrid {
  int fw = 0, fh = 0;
  int per_row = 1, rows = 1;

  FrameGrid(int image_width, int image_height, int frame_width, int frame_height)
      : fw(std::min(frame_width, image_width)), fh(std::min(frame_height, image_height)) {
    per_row = std::max(1, image_width / fw);
    rows = std::max(1, image_height / fh);
  }
  long long Count() const { return static_cast<long long>(per_row) * rows; }
  // Column and row of frame f, which wraps around the frames of the image.
  void Locate(long long f, int& column, int& row) const {
    const long long index = ((f % Count()) + Count()) % Count();
    column = static_cast<int>(index % per_row);
    row = static_cast<int>(index / per_row);
  }
};

struct FrameBuffer {
  std::vector<unsigned char> bytes;
  explicit FrameBuffer(const FrameGrid& g)
      : bytes(static_cast<std::size_t>(g.fw) * static_cast<std::size_t>(g.fh) * kRgba) {}
};

void upload_mipmapped(GLenum target, int width, int height, const unsigned char* pixels) {
  gluBuild2DMipmaps(target, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

// The six faces, each the frame that the cube frame table names, to the target the face table names.
void load_cube_map(Texture& tex, Decoded& d, int fw, int fh) {
  if (fw <= 0 || fh <= 0) fw = fh = std::min(d.width, d.height);
  const FrameGrid grid(d.width, d.height, fw, fh);
  FrameBuffer buffer(grid);
  const int mipmaps = (tex.flags & Texture::kMipmapped) ? 1 : 0;
  const int flip = Global::cube_flip == 1 ? 1 : 0;

  tex.no_frames = 1;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_CUBE_MAP, name);
  for (int i = 0; i < 6; ++i) {
    int column = 0, row = 0;
    grid.Locate(Global::cube_frames[i], column, row);
    const int target = Global::cube_faces[i];
    // The face table is empty until display opening fills it; such a face has nowhere to go.
    if (!is_cube_face_target(target)) continue;
    if (d.dds) {
      DDS::TextureParameters(d.dds.get(), tex.flags);
      DDS::UploadTextureSubImage2D(d.dds.get(), column * grid.fw, row * grid.fh, grid.fw, grid.fh, buffer.bytes.data(),
                                   mipmaps, target, flip);
    } else {
      Texture::CopyPixels(d.image.pixels.get(), d.width, d.height, column * grid.fw, row * grid.fh, buffer.bytes.data(),
                          grid.fw, grid.fh, kRgba, flip);
      upload_mipmapped(target, grid.fw, grid.fh, buffer.bytes.data());
    }
  }
  tex.texture = name;
}

// The frames a strip makes from the first one on: those that would lie past the last frame of the
// image are not made.
int strip_frames(const FrameGrid& grid, int first, int count, int& column, int& row) {
  grid.Locate(first, column, row);
  const long long remaining = grid.Count() - (static_cast<long long>(row) * grid.per_row + column);
  return static_cast<int>(std::min<long long>(count, remaining));
}

void load_frame_strip(Texture& tex, Decoded& d, int fw, int fh, int first, int count) {
  const FrameGrid grid(d.width, d.height, fw, fh);
  int column = 0, row = 0;
  const int frames = strip_frames(grid, first, count, column, row);
  FrameBuffer buffer(grid);
  const int mipmaps = (tex.flags & Texture::kMipmapped) ? 1 : 0;

  tex.no_frames = frames;
  tex.frames.assign(static_cast<std::size_t>(frames), 0);
  for (int i = 0; i < frames; ++i) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    if (d.dds) {
      DDS::TextureParameters(d.dds.get(), tex.flags);
      DDS::UploadTextureSubImage2D(d.dds.get(), column * grid.fw, row * grid.fh, grid.fw, grid.fh, buffer.bytes.data(),
                                   mipmaps, GL_TEXTURE_2D, 0);
    } else {
      Texture::CopyPixels(d.image.pixels.get(), d.width, d.height, column * grid.fw, row * grid.fh, buffer.bytes.data(),
                          grid.fw, grid.fh, kRgba, 0);
      upload_mipmapped(GL_TEXTURE_2D, grid.fw, grid.fh, buffer.bytes.data());
    }
    tex.frames[static_cast<std::size_t>(i)] = name;
    if (++column == grid.per_row) {
      column = 0;
      ++row;
    }
  }
  tex.texture = tex.frames[0];
  tex.width = grid.fw;
  tex.height = grid.fh;
}

void load_single(Texture& tex, Decoded& d) {
  GLuint name = 0;
  glGenTextures(1, &name);
  if (d.dds) {
    DDS* image = d.dds.get();
    const bool cube = image->target == GL_TEXTURE_CUBE_MAP;
    glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
    DDS::TextureParameters(image, tex.flags);
    if (cube) {
      DDS::UploadTextureCubeMap(image);
      tex.flags |= Texture::kCubeMap;
    } else {
      DDS::UploadTexture2D(image, (tex.flags & Texture::kMipmapped) ? 1 : 0);
    }
  } else {
    glBindTexture(GL_TEXTURE_2D, name);
    upload_mipmapped(GL_TEXTURE_2D, d.width, d.height, d.image.pixels.get());
  }
  tex.texture = name;
}

enum class Shape { kByFlags, kCubeMap };

// What became of a build: made, not decoded, or decoded with no GL context to upload into.
enum class Built { kYes, kNotDecoded, kNoContext };
Built build(Texture& tex, const std::string& name, int fw, int fh, int first, int count);

Texture* load(std::string name, int flags, int fw, int fh, int first, int count, Texture* given, Shape shape) {
  name = File::ResourceFilePath(name);
  if (shape == Shape::kCubeMap) flags |= Texture::kCubeMap;

  std::unique_ptr<Texture> made(given ? nullptr : Texture::NewTexture());
  Texture* tex = given ? given : made.get();
  // A given record keeps what it had when the load fails.
  const std::string old_file = tex->file;
  const int old_flags = tex->flags;
  tex->file = name;
  tex->FileChanged(old_file);
  tex->flags = flags;
  tex->FilterFlags();

  const auto give_back = [&] {
    if (given) {
      given->file = old_file;
      given->FileChanged(name);
      given->flags = old_flags;
    }
  };
  // Nothing can be decoded from no file; such a load must not find a cached record without a name.
  // A file this model load already failed on is not opened again.
  if (name.empty() || File::LoadScope::Failed(0, name)) {
    report_load_failure(name);
    give_back();
    return nullptr;
  }

  if (Texture::copy_in_progress == 0) {
    Texture* found = tex->TexInList();
    // A given record that is cached itself matches its own new name: that is no hit unless it
    // already held this file with these flags.
    if (found == given && given && (old_file != tex->file || old_flags != tex->flags)) found = nullptr;
    if (found) {
      Texture::Enlist(Texture::tex_list_all, found);
      return found;
    }
  }
  const bool cached_before = given && Texture::tex_list.holds(given);
  Texture::Enlist(Texture::tex_list_all, tex);
  if (!cached_before) Texture::Enlist(Texture::tex_list, tex);

  // A failed load is not cached: a later load of the file tries again and fails again (within one
  // model load it is remembered instead). Memory that runs out is this load's failure.
  const auto fail = [&](Built why) {
    if (why == Built::kNoContext)
      report_no_context(name);
    else
      report_load_failure(name);
    File::LoadScope::NoteFailure(0, name);
    Texture::UnlistLast(Texture::tex_list_all, tex);
    if (!cached_before) Texture::UnlistLast(Texture::tex_list, tex);
    give_back();
    return nullptr;
  };
  try {
    const Built built = build(*tex, name, fw, fh, first, count);
    if (built != Built::kYes) return fail(built);
  } catch (const std::bad_alloc&) {
    return fail(Built::kNotDecoded);
  }
  made.release();
  return tex;
}

// Decodes the file and uploads it as the flags and frame sizes ask; the upload needs a context, and
// without one the load fails as a bad file does.
Built build(Texture& tex, const std::string& name, int fw, int fh, int first, int count) {
  const bool dds = is_dds_name(name);
  Decoded decoded;
  if (!decode(name, dds, decoded)) return Built::kNotDecoded;
  if (!GLContextReady()) return Built::kNoContext;
  const bool strip = !(tex.flags & Texture::kCubeMap) && count > 1 && fw > 0 && fh > 0;
  int column = 0, row = 0;
  if (strip && strip_frames(FrameGrid(decoded.width, decoded.height, fw, fh), first, count, column, row) >
                   Texture::kMaxFrames)
    return Built::kNotDecoded;
  tex.width = decoded.width;
  tex.height = decoded.height;

  if (unsigned char* rgba = rgba_pixels(decoded)) {
    if (tex.flags & Texture::kAlpha) tex.AlphaFromColour(rgba);
    if (tex.flags & Texture::kMasked) tex.MaskColour(rgba, 0, 0, 0);
  }

  if (tex.flags & Texture::kCubeMap) {
    load_cube_map(tex, decoded, fw, fh);
  } else if (count > 1 && fw > 0 && fh > 0) {
    load_frame_strip(tex, decoded, fw, fh, first, count);
  } else {
    load_single(tex, decoded);
  }
  if (decoded.dds) tex.format = static_cast<int>(decoded.dds->format);
  return Built::kYes;
}

// copy_in_progress goes back to 0 on every way out of a copy.
struct CopyInProgress {
  CopyInProgress() { Texture::copy_in_progress = 1; }
  ~CopyInProgress() { Texture::copy_in_progress = 0; }
};

}  // namespace

Texture* Texture::LoadTexture(const std::string& file, int flags, Texture* tex) {
  const std::string name = File::ResourceFilePath(file);
  if (name.empty()) return nullptr;
  return LoadAnimTexture(name, flags, 0, 0, 0, 1, tex);
}

Texture* Texture::LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height,
                                  int first_frame, int frame_count, Texture* tex) {
  return load(file, flags, frame_width, frame_height, first_frame, frame_count, tex, Shape::kByFlags);
}

Texture* Texture::LoadCubeMapTexture(const std::string& file, int flags, int face_width, int face_height,
                                     Texture* tex) {
  return load(file, flags, face_width, face_height, 0, 1, tex, Shape::kCubeMap);
}

Texture* Texture::Copy(int new_flags) {
  // A copy loads the source's file again as a 2D texture: a 3D texture and one of no file have none.
  if (is3D || file.empty()) return nullptr;
  auto copy = std::unique_ptr<Texture>(NewTexture());
  copy->file = file;
  copy->blend = blend;
  copy->coords = coords;
  copy->u_scale = u_scale;
  copy->v_scale = v_scale;
  copy->u_pos = u_pos;
  copy->v_pos = v_pos;
  copy->angle = angle;
  copy->file_abs = file_abs;
  if (new_flags != 0) flags = new_flags;

  Texture* loaded = nullptr;
  {
    CopyInProgress copying;
    loaded = no_frames < 2 ? LoadTexture(file, flags, copy.get())
                           : LoadAnimTexture(file, flags, width, height, 0, no_frames, copy.get());
  }
  if (!loaded) return nullptr;
  return copy.release();
}
