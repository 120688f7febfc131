// Flat functions of textures: creation and loading, how a texture is applied, its direct members,
// the texture-environment list, the filters and cache, the transfers and the pixel copy.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/flat/flat.h"
#include "engine/core/scene/draw_hold.h"
#include "engine/core/material/texture.h"

namespace {

// Appends one entry to the texture's environment list, or empties the list when target or pname
// is 0. A full list takes nothing more.
template <typename Store>
void texture_env(Texture* tex, int target, int pname, Store store) {
  if (!tex) return;
  // Either zero is enough to empty the list, and the value passed along with it is then not
  // stored.
  if (target == 0 || pname == 0) {
    tex->glenv_count = 0;
    std::fill(std::begin(tex->glenv_target), std::end(tex->glenv_target), 0);
    std::fill(std::begin(tex->glenv_pname), std::end(tex->glenv_pname), 0);
    std::fill(std::begin(tex->glenv_ivalue), std::end(tex->glenv_ivalue), 0);
    std::fill(std::begin(tex->glenv_fvalue), std::end(tex->glenv_fvalue), 0.0f);
    return;
  }
  // The count is also the index of the next free slot, so it must lie from 0 to kEnvEntries - 1
  // before anything is written.
  if (tex->glenv_count < 0 || tex->glenv_count >= Texture::kEnvEntries) return;
  const int i = tex->glenv_count;
  tex->glenv_target[i] = target;
  tex->glenv_pname[i] = pname;
  // store writes the value in the form its caller needs, at the same index as target and pname.
  // With a count of 2 the entry goes to slot 2 in each array and the count then becomes 3.
  store(i);
  tex->TextureBlend(9);
  ++tex->glenv_count;
}

}  // namespace

extern "C" {

Texture* NewTexture_(void) { return Texture::NewTexture(); }
Texture* CreateTexture_(int width, int height, int flags) { return Texture::CreateTexture(width, height, flags); }
Texture* LoadTexture_(const char* file, int flags, Texture* tex) {
  // tex is optional and goes through as given; only the file name is required.
  return file ? Texture::LoadTexture(file, flags, tex) : nullptr;
}
Texture* LoadAnimTexture_(const char* file, int flags, int frame_width, int frame_height, int first, int count,
                          Texture* tex) {
  return file ? Texture::LoadAnimTexture(file, flags, frame_width, frame_height, first, count, tex) : nullptr;
}
Texture* LoadMaterial_(const char* file, int flags, int frame_width, int frame_height, int first, int count) {
  return file ? Texture::LoadMaterial(file, flags, frame_width, frame_height, first, count) : nullptr;
}
Texture* CopyTexture_(Texture* tex, int flags) { return tex ? tex->Copy(flags) : nullptr; }
void FreeTexture_(Texture* tex) {
  // The closure copies the pointer, so it can run after this function has returned.
  if (tex) draw_hold::free_later(tex, [tex] { tex->FreeTexture(); });
}
void TextureBlend_(Texture* tex, int blend) {
  if (tex) tex->TextureBlend(blend);
}
void TextureCoords_(Texture* tex, int coords) {
  if (tex) tex->TextureCoords(coords);
}
void ScaleTexture_(Texture* tex, float u, float v) {
  if (tex) tex->ScaleTexture(u, v);
}
void PositionTexture_(Texture* tex, float u, float v) {
  if (tex) tex->PositionTexture(u, v);
}
void RotateTexture_(Texture* tex, float angle) {
  if (tex) tex->RotateTexture(angle);
}
void TextureMultitex_(Texture* tex, float factor) {
  if (tex) tex->TextureMultitex(factor);
}
void TextureAnIsotropic_(Texture* tex, float level) {
  if (tex) tex->TextureAnIsotropic(level);
}
void TextureFlags_(Texture* tex, int flags) {
  // Sets the field alone; nothing is loaded or uploaded again by this call.
  if (tex) tex->flags = flags;
}
void SetCubeFace_(Texture* tex, int face) {
  if (tex) tex->cube_face = face;
}
void SetCubeMode_(Texture* tex, int mode) {
  if (tex) tex->cube_mode = mode;
}
int TextureWidth_(Texture* tex) { return tex ? tex->width : 0; }
int TextureHeight_(Texture* tex) { return tex ? tex->height : 0; }
// The text belongs to the texture's own string, so the pointer is good only until that string
// changes or the texture is freed. Callers that need it longer must copy it.
const char* TextureName_(Texture* tex) { return tex ? tex->file.c_str() : nullptr; }

int CountMipmaps_(Texture* tex) {
  if (!tex) return 0;
  // The longer side decides, as halving goes on until both sides are 1.
  const int size = std::max(tex->width, tex->height);
  // A texture without a size has no levels (the logarithm of 0 has no integer value).
  if (size < 1) return 0;
  // The level at full size is the added 1: 256 by 64 gives log2(256) = 8 and so 9 levels, and 100
  // by 50 gives 6.64, rounded down to 6, and so 7.
  return static_cast<int>(std::floor(std::log2(static_cast<double>(size)))) + 1;
}

void TextureGLTexEnvi_(Texture* tex, int target, int pname, int value) {
  // Capturing by reference is fine because texture_env calls the closure before it returns. The
  // closure reads tex only after texture_env has found it not null.
  texture_env(tex, target, pname, [&](int i) { tex->glenv_ivalue[i] = value; });
}
void TextureGLTexEnvf_(Texture* tex, int target, int pname, float value) {
  texture_env(tex, target, pname, [&](int i) {
    // The integer slot is set to 0 so that an entry made here carries its value only as a float.
    tex->glenv_ivalue[i] = 0;
    tex->glenv_fvalue[i] = value;
    // Set inside the closure, so a full list or a call that empties it leaves multitex_factor as
    // it was.
    tex->multitex_factor = value;
  });
}

void TextureFilter_(const char* match_text, int flags) {
  if (match_text) Texture::TextureFilter(match_text, flags);
}
void ClearTextureFilters_(void) { Texture::ClearTextureFilters(); }
void FilterFlags_(Texture* tex) {
  if (tex) tex->FilterFlags();
}
Texture* TexInList_(Texture* tex) { return tex ? tex->TexInList() : nullptr; }

void BufferToTex_(Texture* tex, unsigned char* buffer, int frame) {
  // The buffer carries no length, so the caller must make sure it is large enough for the
  // texture's frame; the same goes for TexToBuffer_.
  if (tex && buffer) tex->BufferToTex(buffer, frame);
}
void TexToBuffer_(Texture* tex, unsigned char* buffer, int frame) {
  if (tex && buffer) tex->TexToBuffer(buffer, frame);
}
void BackBufferToTex_(Texture* tex, int frame, int unused, unsigned char copy_mode) {
  if (tex) tex->BackBufferToTex(frame, unused, copy_mode);
}
// The last parameter has no name and is ignored, whatever the caller passes.
void CameraToTex_(Texture* tex, Camera* cam, int) {
  if (tex && cam) tex->CameraToTex(cam);
}
void DepthBufferToTex_(Texture* tex, Camera* cam) {
  // With no camera the current depth buffer is copied.
  if (tex) tex->DepthBufferToTex(cam);
}

void CopyPixels_(unsigned char* src, int src_width, int src_height, int x, int y, unsigned char* dest, int width,
                 int height, int bytes_per_pixel, int flip) {
  // Only the two pointers are tested; sizes and offsets go on unchanged, so they must fit the
  // buffers.
  if (src && dest) Texture::CopyPixels(src, src_width, src_height, x, y, dest, width, height, bytes_per_pixel, flip);
}

}  // extern "C"
