// LoadMaterial: a 3D texture whose depth slices are the frames of one image strip.
#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/material/image_file.h"
#include "engine/core/material/texture.h"
#include "engine/core/files/file.h"
#include "engine/core/render/gl_context.h"

namespace {

constexpr int kRgba = 4;

// Frames 0 to count - 1 of the image, left to right then top to bottom, one slice after another.
void copy_frames(const unsigned char* image, int width, int height, int fw, int fh, int count,
                 std::vector<unsigned char>& slices) {
  const int per_row = width / fw;
  const std::size_t slice_bytes = static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh) * kRgba;
  slices.assign(slice_bytes * static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    Texture::CopyPixels(image, width, height, (i % per_row) * fw, (i / per_row) * fh,
                        slices.data() + slice_bytes * static_cast<std::size_t>(i), fw, fh, kRgba, 0);
  }
}

}  // namespace

Texture* Texture::LoadMaterial(const std::string& file, int flags, int frame_width, int frame_height, int,
                               int frame_count) {
  const std::string name = File::ResourceFilePath(file);
  if (name.empty() || frame_width <= 0 || frame_height <= 0 || frame_count <= 0) return nullptr;
  // The slices are uploaded through an entry point that only a context gives.
  if (!GLContextReady()) return nullptr;

  // A volume GL does not take (a side or a depth past its 3D texture limit) is not made.
  GLint most = 0;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &most);
  if (frame_width > most || frame_height > most) return nullptr;

  ImageFile image;
  if (!image.Load(name)) return nullptr;
  const int width = image.width, height = image.height;
  if (frame_width > width || frame_height > height) return nullptr;
  // Only whole frames that lie inside the image become slices.
  const long long held = static_cast<long long>(width / frame_width) * (height / frame_height);
  const int depth = static_cast<int>(std::min<long long>(frame_count, held));
  if (depth > most) return nullptr;

  auto tex = std::unique_ptr<Texture>(NewTexture());
  tex->file = name;
  tex->flags = flags;
  tex->FilterFlags();
  tex->is3D = 1;

  std::vector<unsigned char> slices;
  copy_frames(image.pixels.get(), width, height, frame_width, frame_height, depth, slices);
  GLuint gl_name = 0;
  glGenTextures(1, &gl_name);
  glBindTexture(GL_TEXTURE_3D, gl_name);
  tex->no_frames = depth;
  glTexParameteri(GL_TEXTURE_3D, GL_GENERATE_MIPMAP, 1);
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, frame_width, frame_height, depth, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               slices.data());

  tex->width = frame_width;
  tex->height = frame_height;
  tex->texture = gl_name;
  Enlist(tex_list, tex.get());
  return tex.release();
}
