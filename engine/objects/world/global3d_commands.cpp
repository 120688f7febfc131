// The commands of display, world and settings: each does what the type function of the same name
// of TZantor2D, TGlobal3D or TUse does.
#include "engine/objects/tarnel.h"

// Gives programs plain functions over static methods: each hands its arguments on in the same
// order and keeps no state of its own. The two 2D draw calls return a fixed 0, while the others
// return what the method gives. Settings made through the TUse calls stay in TGlobal3D's statics,
// so they act on later loads rather than on the call itself.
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
// During a draw the clear is queued to run after it, so a return from here does not mean that the
// world is already empty.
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
int LibraryMeshes(int code) { return TUse::LibraryMeshes(code); }
int AssimpStreamMeshes(int code, int flags) { return TUse::AssimpStreamMeshes(code, flags); }
int MeshDebugLog(int code) { return TUse::MeshDebugLog(code); }
int MeshTransform(int code) { return TUse::MeshTransform(code); }
int Matrix3DS(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return TUse::Matrix3DS(a, b, c, d, e, f, g, h, i);
}
int MatrixMD2(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return TUse::MatrixMD2(a, b, c, d, e, f, g, h, i);
}
int LibraryTextures(int code) { return TUse::LibraryTextures(code); }
int TextureFrames(int a, int b, int c, int d, int e, int f) { return TUse::TextureFrames(a, b, c, d, e, f); }
// The arguments are slot numbers from 0 to 5, one for each face in a fixed face order, not face
// codes.
int TextureFaces(int a, int b, int c, int d, int e, int f) { return TUse::TextureFaces(a, b, c, d, e, f); }
int CubemapFlip(int code) { return TUse::CubemapFlip(code); }
int MeshTextureFlags(int flags) { return TUse::MeshTextureFlags(flags); }
