// TUse's switches over TGlobal3D's settings, and TUtility's approach step.
#include "engine/core/flat/flat.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/scene/maths_handles.h"

namespace {

// The one setting of a 0/1 switch; other codes change nothing.
void switch_to(int code, int& setting, int for_0, int for_1) {
  if (code == 0) setting = for_0;
  if (code == 1) setting = for_1;
}

// Writes into the existing matrix, so holders of the handle see the new values. Before a display
// opening has made the matrix the handle is null and the nine values are dropped, not kept for
// later.
int set_reader_matrix(const std::shared_ptr<TMatPtr>& m, float a, float b, float c, float d, float e, float f, float g,
                      float h, float i) {
  if (m) m->SetIdentity(a, b, c, d, e, f, g, h, i);
  return 0;
}

}  // namespace

int TUse::LibraryMeshes(int code) {
  // Replaces the whole mask instead of adding a bit, so a 4 or 8 left by AssimpStreamMeshes goes
  // away and loads are accepted again.
  switch_to(code, TGlobal3D::Mesh_Loader, 1, 2);
  return 0;
}

int TUse::AssimpStreamMeshes(int code, int flags) {
  // Tested before both writes, so that a rejected code leaves the old flags in place as well.
  if (code != 0 && code != 1) return 0;
  TGlobal3D::Mesh_Loader = code == 0 ? 4 : 8;
  TGlobal3D::Mesh_Flags = flags;
  return 0;
}

int TUse::MeshDebugLog(int code) {
  if (code != 0 && code != 1) return 0;
  TGlobal3D::Log_3DS = TGlobal3D::Log_B3D = TGlobal3D::Log_MD2 = TGlobal3D::Log_Assimp = TGlobal3D::Log_OBJ = code;
  return 0;
}

int TUse::MeshTransform(int code) {
  switch_to(code, TGlobal3D::Mesh_Transform, 0, 1);
  return 0;
}

int TUse::Matrix3DS(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return set_reader_matrix(TGlobal3D::Matrix_3DS, a, b, c, d, e, f, g, h, i);
}

int TUse::MatrixMD2(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return set_reader_matrix(TGlobal3D::Matrix_MD2, a, b, c, d, e, f, g, h, i);
}

int TUse::LibraryTextures(int code) {
  switch_to(code, TGlobal3D::Texture_Loader, 1, 2);
  return 0;
}

int TUse::TextureFrames(int a, int b, int c, int d, int e, int f) {
  TextureFrames_(a, b, c, d, e, f);
  const int frames[6] = {a, b, c, d, e, f};
  // The array has twelve entries; the first six are written and the others keep their values.
  for (int k = 0; k < 6; ++k) TGlobal3D::Cubemap_Frame[k] = frames[k];
  return 0;
}

int TUse::TextureFaces(int a, int b, int c, int d, int e, int f) {
  const int slots[6] = {a, b, c, d, e, f};
  // A slot outside the six faces rejects the whole order, in both copies, so the two stay alike.
  for (int slot : slots)
    if (slot < 0 || slot > 5) return 0;
  TextureFaces_(a, b, c, d, e, f);
  const int faces[6] = {34070, 34073, 34069, 34074, 34071, 34072};  // -X, +Z, +X, -Z, +Y, -Y
  // The argument's position picks the face and its value picks the entry: a = 1 puts -X (34070) in
  // entry 1. With a repeated slot the later face wins, so 0, 0, 2, 3, 4, 5 leaves +Z in entry 0
  // and the old face in entry 1.
  for (int k = 0; k < 6; ++k) TGlobal3D::Cubemap_Face[slots[k]] = faces[k];
  return 0;
}

int TUse::CubemapFlip(int code) {
  switch_to(code, TGlobal3D::Flip_Cubemap, 0, 1);
  return 0;
}

int TUse::MeshTextureFlags(int flags) {
  TGlobal3D::Texture_Flags = flags;
  return 0;
}

// From 10 towards 20 at rate 0.25 the result is 12.5. The rate is not clamped: 0 stays put, 1
// lands on the target and more than 1 passes it.
float TUtility::UpdateValue(float current, float target, float rate) { return current + (target - current) * rate; }
