// LoadMaterial: a 3D texture whose depth slices are the frames of one image strip.
#include <GL/glew.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/material/texture.h"
#include "engine/readers/file_core.h"

namespace {

constexpr int kRgba = 4;

struct FreeStbPixels {
  void operator()(unsigned char* p) const { stbi_image_free(p); }
};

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

  int width = 0, height = 0, channels = 0;
  std::unique_ptr<unsigned char, FreeStbPixels> pixels(stbi_load(name.c_str(), &width, &height, &channels, kRgba));
  if (!pixels || frame_width > width || frame_height > height) return nullptr;
  // Only whole frames that lie inside the image become slices.
  const long long held = static_cast<long long>(width / frame_width) * (height / frame_height);
  const int depth = static_cast<int>(std::min<long long>(frame_count, held));

  auto tex = std::unique_ptr<Texture>(NewTexture());
  tex->file = name;
  tex->flags = flags;
  tex->FilterFlags();
  tex->is3D = 1;

  std::vector<unsigned char> slices;
  copy_frames(pixels.get(), width, height, frame_width, frame_height, depth, slices);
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
  tex_list.push_back(tex.get());
  return tex.release();
}
