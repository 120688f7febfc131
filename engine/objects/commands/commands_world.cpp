// The display, world and settings commands (each does what the type function of the same name of
// TZantor2D, TGlobal3D or TUse does), the commands that reach the core's world statics through the
// settings' pointers, string fields by their pointer, pixel copies, the rendering counts, particle
// batches and the handle-list helpers.
#include "engine/core/flat/flat.h"
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/tarnel.h"

using commands::live;

// Whatever the type function may return is dropped and the command gives 0; RenderWorld and the
// commands after it pass the type function's own result back instead.
int BeginDraw2D(int mode) {
  TZantor2D::BeginDraw2D(mode);
  return 0;
}
int EndDraw2D(int mode) {
  TZantor2D::EndDraw2D(mode);
  return 0;
}
int RenderWorld() { return TGlobal3D::RenderWorld(); }
int UpdateWorld(float anim_speed) { return TGlobal3D::UpdateWorld(anim_speed); }
int ClearWorld(int entities, int brushes, int textures) { return TGlobal3D::ClearWorld(entities, brushes, textures); }
int AmbientLight(float red, float green, float blue) { return TGlobal3D::AmbientLight(red, green, blue); }
int AntiAlias(int samples) { return TGlobal3D::AntiAlias(samples); }
int MSAntiAlias(int enable) { return TGlobal3D::MSAntiAlias(enable); }
int Wireframe(int enable) { return TGlobal3D::Wireframe(enable); }
int Collisions(int src_type, int dest_type, int method, int response) {
  return TGlobal3D::Collisions(src_type, dest_type, method, response);
}
int ClearCollisions() { return TGlobal3D::ClearCollisions(); }
int CheckFramebufferStatus(int target) { return TGlobal3D::CheckFramebufferStatus(target); }
// The reason ModelFailure gives for X files tells the user to call LibraryMeshes(1), so a change
// to this command's name or codes must be made in that text too.
int LibraryMeshes(int code) { return TUse::LibraryMeshes(code); }
// ModelFailure names this command when both bits of Mesh_Loader leave no reader switched on; keep
// its message in step.
int AssimpStreamMeshes(int code, int flags) { return TUse::AssimpStreamMeshes(code, flags); }
int MeshDebugLog(int code) { return TUse::MeshDebugLog(code); }
int MeshTransform(int code) { return TUse::MeshTransform(code); }
// Nine floats of one type are passed in the order given, so swapped elements compile without
// notice.
int Matrix3DS(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return TUse::Matrix3DS(a, b, c, d, e, f, g, h, i);
}
int MatrixMD2(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return TUse::MatrixMD2(a, b, c, d, e, f, g, h, i);
}
int LibraryTextures(int code) { return TUse::LibraryTextures(code); }
int TextureFrames(int a, int b, int c, int d, int e, int f) { return TUse::TextureFrames(a, b, c, d, e, f); }
int TextureFaces(int a, int b, int c, int d, int e, int f) { return TUse::TextureFaces(a, b, c, d, e, f); }
int CubemapFlip(int code) { return TUse::CubemapFlip(code); }
int MeshTextureFlags(int flags) { return TUse::MeshTextureFlags(flags); }

// Before the display is open the pointers are not bound: nothing is written and 0 is read.
int SetDisplaySize(int width, int height) {
  // Only the core's stored numbers are written; nothing here resizes a window. Each pointer is
  // tested by itself, so one being bound does not vouch for the other.
  if (TGlobal3D::width) *TGlobal3D::width = width;
  if (TGlobal3D::height) *TGlobal3D::height = height;
  return 0;
}
// A caller that divides by the size must allow for the 0 given before the display is open.
int DisplayWidth() { return TGlobal3D::width ? *TGlobal3D::width : 0; }
int DisplayHeight() { return TGlobal3D::height ? *TGlobal3D::height : 0; }

int CountRenderedTriangles() { return CountRenderedTriangles_(); }
int CountRenderedVertices() { return CountRenderedVertices_(); }
int CountRenderedSurfaces() { return CountRenderedSurfaces_(); }

int CopyPixels(int x, int y, int src_width, int src_height, int width, int height, unsigned char* src,
               unsigned char* dest, int bytes_per_pixel, int flip) {
  // The flat function takes its arguments in another order: source and its size, the position,
  // then the destination and its size. So CopyPixels(2, 3, 64, 32, 16, 8, src, dest, 4, 0) becomes
  // CopyPixels_(src, 64, 32, 2, 3, dest, 16, 8, 4, 0). The buffers are bare pointers, so the
  // caller answers for their sizes.
  CopyPixels_(src, src_width, src_height, x, y, dest, width, height, bytes_per_pixel, flip);
  return 0;
}

// A Null handle gives an empty string, which looks the same as a field that is empty. Reading asks
// only that the handle is not Null, while SetString asks alive.
std::string GetString(const std::shared_ptr<TBrush>& brush, const char* field) {
  return brush ? brush->GetString(field) : std::string();
}
std::string GetString(const Ent& ent, const char* field) { return ent ? ent->GetString(field) : std::string(); }
std::string GetString(const Tex& tex, const char* field) { return tex ? tex->GetString(field) : std::string(); }
// The result is an empty string whether or not the write was made; it is not the new value, so
// read it back with GetString if it matters.
std::string SetString(const std::shared_ptr<TBrush>& brush, const char* field, const std::string& value) {
  if (alive(brush)) brush->SetString(field, value);
  return "";
}
std::string SetString(const Ent& ent, const char* field, const std::string& value) {
  if (alive(ent)) ent->SetString(field, value);
  return "";
}
std::string SetString(const Tex& tex, const char* field, const std::string& value) {
  if (alive(tex)) tex->SetString(field, value);
  return "";
}

// The particle commands are flat functions on the core entity, so live turns the handle into the
// core pointer first.
int ParticleColor(const Ent& ent, float red, float green, float blue, float alpha) {
  ParticleColor_(live(ent), red, green, blue, alpha);
  return 0;
}
int ParticleVector(const Ent& ent, float x, float y, float z) {
  ParticleVector_(live(ent), x, y, z);
  return 0;
}
int ParticleTrail(const Ent& ent, int frames) {
  ParticleTrail_(live(ent), frames);
  return 0;
}

// Only ent, the receiver, is checked; object is passed on as it is. The list is a reference, so
// the method works on the caller's own list and not on a copy.
int EntityListRemove(const Ent& ent, HandleList<TEntity>& list, const Ent& object) {
  if (alive(ent)) ent->EntityListRemove(list, object);
  return 0;
}
