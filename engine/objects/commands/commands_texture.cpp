// The texture commands: the texture type functions, forwards to the texture handle, and the
// flat functions that take the core texture.
#include "engine/core/flat/flat.h"
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/commands/load_failure.h"
#include "engine/objects/tarnel.h"

using commands::call;
using commands::live;
using commands::set;

namespace {

// The object layer's own texture loading says on the debug log why a load failed (the file not
// there, not an image, no GL context): its line is the one line of the failure. The core's loading
// says it on standard output, and on the log only that there was no GL context.
void report_failed_texture(std::string_view command, const std::string& file) {
  if (TGlobal3D::Texture_Loader != 2) return;
  const std::string why = commands::ImageFailure(file);
  if (why != commands::kNoGLContext) commands::LogFailedLoad(command, file, why);
}

}  // namespace

Tex CreateTexture(int width, int height, int flags, int frames) {
  return TTexture::CreateTexture(width, height, flags, frames);
}
Tex LoadTexture(const std::string& file, int flags, const Tex& tex) {
  Tex loaded = TTexture::LoadTexture(file, flags, tex);
  if (!loaded) report_failed_texture("LoadTexture", file);
  return loaded;
}
std::shared_ptr<TMaterial> LoadMaterial(const std::string& file, int flags, int frame_width, int frame_height,
                                        int first_frame, int frame_count) {
  std::shared_ptr<TMaterial> loaded =
      TMaterial::LoadMaterial(file, flags, frame_width, frame_height, first_frame, frame_count);
  if (!loaded) commands::LogFailedLoad("LoadMaterial", file, commands::ImageFailure(file));
  return loaded;
}
Tex LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height, int first_frame,
                    int frame_count, const Tex& tex) {
  Tex loaded = TTexture::LoadAnimTexture(file, flags, frame_width, frame_height, first_frame, frame_count, tex);
  if (!loaded) report_failed_texture("LoadAnimTexture", file);
  return loaded;
}
Tex NewTexture() { return TTexture::NewTexture(); }
Tex CopyTexture(const Tex& tex, int flags) { return call(tex, &TTexture::Copy, flags); }
int FreeTexture(const Tex& tex) { return set(tex, &TTexture::FreeTexture); }
int TextureFilter(const std::string& match_text, int flags) { return TTexture::TextureFilter(match_text, flags); }
int ClearTextureFilters() { return TTexture::ClearTextureFilters(); }
std::string TextureName(const Tex& tex) { return call(tex, &TTexture::TextureName); }

int TextureWidth(const Tex& tex) { return TextureWidth_(live(tex)); }
int TextureHeight(const Tex& tex) { return TextureHeight_(live(tex)); }

int TextureFlags(const Tex& tex, int flags) { return set(tex, &TTexture::TextureFlags, flags); }
int TextureBlend(const Tex& tex, int mode) { return set(tex, &TTexture::TextureBlend, mode); }
int TextureCoords(const Tex& tex, int coord_set) { return set(tex, &TTexture::TextureCoords, coord_set); }
int ScaleTexture(const Tex& tex, float u, float v) { return set(tex, &TTexture::ScaleTexture, u, v); }
int PositionTexture(const Tex& tex, float u, float v) { return set(tex, &TTexture::PositionTexture, u, v); }
int RotateTexture(const Tex& tex, float angle) { return set(tex, &TTexture::RotateTexture, angle); }

// A Null or freed handle passes null, which the core ignores.
int TextureAnIsotropic(const Tex& tex, float level) {
  TextureAnIsotropic_(live(tex), level);
  return 0;
}
int TextureMultitex(const Tex& tex, float factor) {
  TextureMultitex_(live(tex), factor);
  return 0;
}
int TextureGLTexEnvi(const Tex& tex, int target, int parameter, int value) {
  TextureGLTexEnvi_(live(tex), target, parameter, value);
  return 0;
}
int TextureGLTexEnvf(const Tex& tex, int target, int parameter, float value) {
  TextureGLTexEnvf_(live(tex), target, parameter, value);
  return 0;
}
int SetCubeFace(const Tex& tex, int face) {
  SetCubeFace_(live(tex), face);
  return 0;
}
int SetCubeMode(const Tex& tex, int mode) {
  SetCubeMode_(live(tex), mode);
  return 0;
}

int BufferToTex(const Tex& tex, unsigned char* buffer, int frame) {
  return set(tex, &TTexture::BufferToTex, buffer, frame);
}
int TexToBuffer(const Tex& tex, unsigned char* buffer, int frame) {
  return set(tex, &TTexture::TexToBuffer, buffer, frame);
}
int BackBufferToTex(const Tex& tex, int frame, int unused, int copy_mode) {
  return set(tex, &TTexture::BackBufferToTex, frame, unused, copy_mode);
}
int CameraToTex(const Tex& tex, const std::shared_ptr<TCamera>& cam, int frame) {
  return set(tex, &TTexture::CameraToTex, cam, frame);
}
int DepthBufferToTex(const Tex& tex, const std::shared_ptr<TCamera>& cam) {
  return set(tex, &TTexture::DepthBufferToTex, cam);
}

// Before the display is open the pointer is not bound yet, and there is nothing to write.
int GlobalAnIsotropic(float level) {
  if (TTexture::global_aniso) *TTexture::global_aniso = level;
  return 0;
}
