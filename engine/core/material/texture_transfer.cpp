// Texture transfers: pixel buffers to and from a texture, the back buffer and the depth buffer
// into a texture, and a camera rendered into a texture through a framebuffer object.
#include <GL/glew.h>
#include <GL/glu.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state_arrays.h"
#include "engine/core/render/texture_target.h"
#include "engine/core/scene/draw_hold.h"
#include "engine/core/scene/global.h"
#include "engine/core/render/shadow.h"
#include "engine/core/material/texture.h"

namespace {

constexpr int kRgba = 4;

// GL targets of the cube faces by cube_face: -X, +Z, +X, -Z, -Y, +Y.
constexpr GLenum kFaceTargets[6] = {
    GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
};

// The texture's bind target, and the image target its transfers read and write; false for a cube
// face outside 0 to 5, which has no image target.
struct Targets {
  GLenum bind = GL_TEXTURE_2D;
  GLenum image = GL_TEXTURE_2D;
};
bool targets_of(const Texture& tex, Targets& out) {
  if (!(tex.flags & Texture::kCubeMap)) {
    out = {GL_TEXTURE_2D, GL_TEXTURE_2D};
    return true;
  }
  if (tex.cube_face < 0 || tex.cube_face > 5) return false;
  out = {GL_TEXTURE_CUBE_MAP, kFaceTargets[tex.cube_face]};
  return true;
}

std::size_t rgba_bytes(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kRgba;
}

// Transfers bind on unit 0 whatever the last draw left active; the draw's caches then forget the
// unit they had active.
void bind_on_unit0(GLenum target, GLuint name) {
  glActiveTexture(GL_TEXTURE0);
  gl_state::forget_arrays();
  glBindTexture(target, name);
}

// Tightly packed rows for the reads and uploads here, the caller's alignments restored after.
class PackedRows {
 public:
  PackedRows() {
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack_);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  ~PackedRows() {
    glPixelStorei(GL_PACK_ALIGNMENT, pack_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_);
  }
  PackedRows(const PackedRows&) = delete;
  PackedRows& operator=(const PackedRows&) = delete;

 private:
  GLint pack_ = 4, unpack_ = 4;
};

// The first name of an array that a camera render (two names) or a depth render (one name) made;
// an array the other kind made is refused, so neither uses a name it did not make.
bool framebuffer_fits(const std::vector<unsigned int>& names, std::size_t wanted) {
  return names.empty() || names.size() == wanted;
}

}  // namespace

void Texture::BufferToTex(const unsigned char* buffer, int /*frame*/) {
  Targets t;
  if (!buffer || rgba_bytes(width, height) == 0 || !targets_of(*this, t)) return;
  PackedRows rows;
  bind_on_unit0(t.bind, texture);
  gluBuild2DMipmaps(t.image, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
}

// GLU keeps images at a power-of-two size, so level 0 may be larger or smaller than the record
// says; the caller's buffer holds width x height pixels only.
void Texture::TexToBuffer(unsigned char* buffer, int /*frame*/) {
  Targets t;
  if (!buffer || rgba_bytes(width, height) == 0 || !targets_of(*this, t)) return;
  PackedRows rows;
  bind_on_unit0(t.bind, texture);
  GLint gl_width = 0, gl_height = 0;
  glGetTexLevelParameteriv(t.image, 0, GL_TEXTURE_WIDTH, &gl_width);
  glGetTexLevelParameteriv(t.image, 0, GL_TEXTURE_HEIGHT, &gl_height);
  if (gl_width <= 0 || gl_height <= 0) return;
  if (gl_width == width && gl_height == height) {
    glGetTexImage(t.image, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    return;
  }
  std::vector<unsigned char> level(rgba_bytes(gl_width, gl_height));
  glGetTexImage(t.image, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
  gluScaleImage(GL_RGBA, gl_width, gl_height, GL_UNSIGNED_BYTE, level.data(), width, height, GL_UNSIGNED_BYTE, buffer);
}

void Texture::BackBufferToTex(int /*frame*/, int /*unused*/, int copy_mode) {
  Targets t;
  if (rgba_bytes(width, height) == 0 || !targets_of(*this, t)) return;
  const int y = Global::height - height;
  if (flags & kCubeMap) {
    bind_on_unit0(t.bind, texture);
    glCopyTexImage2D(t.image, 0, GL_RGBA, 0, y, width, height, 0);
    return;
  }
  bind_on_unit0(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  if (copy_mode != 0) {
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, y, width, height, 0);
    u_scale = 1;
    v_scale = -1;
    return;
  }
  PackedRows rows;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * kRgba;
  std::vector<unsigned char> window(rgba_bytes(width, height));
  glReadPixels(0, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
  // GL reads bottom row first; the texture's first row is the window's top row.
  std::vector<unsigned char> upright(window.size());
  for (int k = 0; k < height; ++k)
    std::memcpy(&upright[static_cast<std::size_t>(k) * row_bytes],
                &window[static_cast<std::size_t>(height - 1 - k) * row_bytes], row_bytes);
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upright.data());
}

void Texture::CameraToTex(Camera* cam) {
  Targets t;
  // A render from inside a draw would rebuild the render list and the camera in use under it.
  if (!cam || draw_hold::under_way() || !framebuffer_fits(framebuffer, 2)) return;
  // Declared first, so that the frees it holds run once nothing here reads the texture or camera.
  const texture_target::Scope target(height, !(flags & kCubeMap));
  const bool face_known = targets_of(*this, t);
  if (!face_known) t = {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X};
  Global::camera_in_use = cam;
  bind_on_unit0(t.bind, texture);

  if (framebuffer.empty()) {
    GLuint fbo = 0, rbo = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &rbo);
    framebuffer = {fbo, rbo};
    if (t.bind == GL_TEXTURE_CUBE_MAP) {
      for (GLenum face : kFaceTargets)
        glTexImage2D(face, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
  }

  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[0]);
  if (face_known) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t.image, texture, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, framebuffer[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_STENCIL, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, framebuffer[1]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, framebuffer[1]);

  cam->Render();
  if (Global::Shadows_enabled == 1) ShadowObject::Update(cam);

  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  // The render bound other textures on unit 0: the mipmaps are built for this one.
  bind_on_unit0(t.bind, texture);
  glGenerateMipmap(t.bind);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void Texture::DepthBufferToTex(Camera* cam) {
  if (rgba_bytes(width, height) == 0) return;
  bind_on_unit0(GL_TEXTURE_2D, texture);
  if (!cam) {
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, Global::height - height, width, height, 0);
    return;
  }
  if (draw_hold::under_way() || !framebuffer_fits(framebuffer, 1)) return;
  // The depth keeps GL's order of rows, as the depth buffer's copy above does.
  const texture_target::Scope target(height, false);
  Global::camera_in_use = cam;
  if (framebuffer.empty()) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    framebuffer = {fbo};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE,
                 nullptr);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[0]);
  // Depth only: without a colour attachment the framebuffer is complete only with no colour buffers.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  cam->Render();
  bind_on_unit0(GL_TEXTURE_2D, texture);
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
