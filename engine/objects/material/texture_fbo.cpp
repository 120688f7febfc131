// A camera's view or depth rendered into a texture: the core's transfers from GL 2.1 on, and below
// it the same work through the EXT framebuffer entry points, drawn by the camera handle.
#include <GL/glew.h>

#include <cstddef>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/material/texture.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/texture_target.h"
#include "engine/core/scene/global.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/world/free_after_draw.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/world/hardware_info.h"

namespace {

constexpr int kFramebufferField = 17;

bool below_gl_2_1() { return TGlobal3D::GL_Version + 1e-4f < 2.1f; }

Camera* camera_of(const std::shared_ptr<TCamera>& camera) { return static_cast<Camera*>(core_of(camera)); }

// GL cube faces by the texture's cube_face: -X, +Z, +X, -Z, -Y, +Y.
constexpr GLenum kCubeFaces[6] = {
    GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
};

void bind_on_unit0(GLenum target, GLuint name) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(target, name);
}

// The texture's framebuffer names: made (zeroed) on first use with wanted names; an array of the
// other kind of render (two names for a camera, one for depth) is refused, so that neither render
// uses a name the other made.
unsigned int* framebuffer_names(Texture* tex, std::size_t wanted, bool& first_use) {
  first_use = tex->framebuffer.empty();
  if (first_use) return TextureFieldUIntArrayAlloc(tex, kFramebufferField, static_cast<int>(wanted));
  return tex->framebuffer.size() == wanted ? tex->framebuffer.data() : nullptr;
}

// The camera of the render becomes the one in use on both sides, is drawn, and casts the shadows
// when they are on.
void render_camera(const std::shared_ptr<TCamera>& camera) {
  TGlobal3D::camera_in_use = camera;
  Global::camera_in_use = camera_of(camera);
  // The core's own render: the flat one refuses to run inside the render into the texture.
  camera_of(camera)->Render();
  const int* shadows =
      TGlobal3D::Shadows_enabled ? TGlobal3D::Shadows_enabled : StaticIntPtr(kClassGlobal, kGlobalVar_Shadows_enabled);
  if (shadows && *shadows == 1) ShadowObjectUpdate_(camera_of(camera));
}

}  // namespace

int TTexture::CameraToTex(const std::shared_ptr<TCamera>& camera, int frame) {
  if (camera && refused_during_draw("CameraToTex")) return 0;
  if (below_gl_2_1()) return CameraToTexEXT(camera, 0);
  if (core_of(this) && camera) CameraToTex_(core_of(this), camera_of(camera), frame);
  return 0;
}

int TTexture::DepthBufferToTex(const std::shared_ptr<TCamera>& camera) {
  if (camera && refused_during_draw("DepthBufferToTex")) return 0;
  if (below_gl_2_1()) return DepthBufferToTexEXT(camera, 0);
  if (core_of(this)) DepthBufferToTex_(core_of(this), camera_of(camera));
  return 0;
}

int TTexture::CameraToTexEXT(const std::shared_ptr<TCamera>& camera, int /*frame*/) {
  // A 3D material's handle binds no fields: it is no target.
  if (!exists || !width || !camera_of(camera) || !GLEW_EXT_framebuffer_object || *width <= 0 || *height <= 0)
    return 0;
  const bool cube = (*flags & Texture::kCubeMap) != 0;
  const bool face_known = !cube || (*cube_face >= 0 && *cube_face < 6);
  const GLenum bind = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  const GLenum image = !cube ? GL_TEXTURE_2D : face_known ? kCubeFaces[*cube_face] : GL_TEXTURE_CUBE_MAP_POSITIVE_X;
  bool first_use = false;
  unsigned int* names = framebuffer_names(instance, 2, first_use);
  if (!names) return 0;
  // Frees asked for during the render wait for its end: the texture is read after it.
  const texture_target::Scope target(*height, !cube);
  bind_on_unit0(bind, *texture);
  if (first_use) {
    glGenFramebuffersEXT(1, &names[0]);
    glGenRenderbuffersEXT(1, &names[1]);
    if (cube)
      for (GLenum face : kCubeFaces)
        glTexImage2D(face, 0, GL_RGBA8, *width, *height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    else
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, *width, *height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  const GLuint fbo = names[0], rbo = names[1];

  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
  if (face_known) glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, image, *texture, 0);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rbo);
  const bool depth_stencil = THardwareInfo::DepthStencil == 1;
  glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, depth_stencil ? GL_DEPTH24_STENCIL8_EXT : GL_DEPTH_COMPONENT, *width,
                           *height);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, rbo);
  if (depth_stencil)
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, rbo);

  render_camera(camera);

  // The render bound other textures on unit 0: the mipmaps are built for this one.
  bind_on_unit0(bind, *texture);
  glGenerateMipmapEXT(bind);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  return 0;
}

int TTexture::DepthBufferToTexEXT(const std::shared_ptr<TCamera>& camera, int /*frame*/) {
  if (!exists || !width || *width <= 0 || *height <= 0) return 0;  // (no fields: a 3D material)
  bind_on_unit0(GL_TEXTURE_2D, *texture);
  if (!camera_of(camera)) {
    const int* screen_height = TGlobal3D::height ? TGlobal3D::height : StaticIntPtr(kClassGlobal, kGlobalVar_height);
    const int y = (screen_height ? *screen_height : 0) - *height;
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, y, *width, *height, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    return 0;
  }
  if (!GLEW_EXT_framebuffer_object) return 0;
  bool first_use = false;
  unsigned int* names = framebuffer_names(instance, 1, first_use);
  if (!names) return 0;
  const texture_target::Scope target(*height, false);
  if (first_use) {
    glGenFramebuffersEXT(1, &names[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, *width, *height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE,
                 nullptr);
  }
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, names[0]);
  // Depth only: without a colour attachment the framebuffer is complete only with no colour buffers.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, *texture, 0);
  render_camera(camera);
  bind_on_unit0(GL_TEXTURE_2D, *texture);
  glGenerateMipmapEXT(GL_TEXTURE_2D);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  return 0;
}
