// Flat functions of stencils, stencil shadows and post-processing effects.
#include <GL/glew.h>

#include <string>

#include "engine/core/flat/flat.h"
#include "engine/core/scene/draw_hold.h"
#include "engine/core/render/postfx.h"
#include "engine/core/render/shadow.h"
#include "engine/core/render/stencil.h"

extern "C" {

// Gives C callers the stencil, shadow volume and post-processing classes. Settings are forwarded
// to the object they name, and calls on a null object are skipped, but the shadow functions
// without an object argument act on state that ShadowObject keeps for the whole program. Stencils
// and shadows are not freed directly: the freeing is handed to draw_hold as a callable, which
// decides when it runs.
Stencil* CreateStencil_(void) { return Stencil::CreateStencil(); }
void FreeStencil_(Stencil* stencil) {
  // The lambda copies the pointer, so it can still run after this function has returned. The
  // pointer is not tested here, and null is passed on like any other value.
  draw_hold::after_draw([stencil] { Stencil::FreeStencil(stencil); });
}
void StencilMesh_(Stencil* stencil, Mesh* mesh, int mode) {
  if (stencil && mesh) stencil->StencilMesh(mesh, mode);
}
void StencilMode_(Stencil* stencil, int value, int mode) {
  if (stencil) stencil->StencilMode(value, mode);
}
void StencilClsMode_(Stencil* stencil, int cls_color, int cls_zbuffer) {
  if (stencil) stencil->StencilClsMode(cls_color, cls_zbuffer);
}
void StencilClsColor_(Stencil* stencil, float red, float green, float blue) {
  if (stencil) stencil->StencilClsColor(red, green, blue);
}
void StencilAlpha_(Stencil* stencil, float alpha) {
  if (stencil) stencil->StencilAlpha(alpha);
}
// Null has a meaning here, unlike in the other stencil calls: it switches the stencil test off in
// OpenGL, which needs a current context. Passing null is thus how a caller ends stencilled
// drawing.
void UseStencil_(Stencil* stencil) {
  if (stencil)
    stencil->UseStencil();
  else
    glDisable(GL_STENCIL_TEST);
}

ShadowObject* CreateShadow_(Mesh* mesh, unsigned char is_static) {
  return mesh ? ShadowObject::CreateShadow(mesh, is_static) : nullptr;
}
void FreeShadow_(ShadowObject* shadow) {
  // draw_hold gets the pointer itself as well as the callable, while FreeStencil_ passes a
  // callable alone.
  if (shadow) draw_hold::free_later(shadow, [shadow] { shadow->FreeShadow(); });
}
void ResetShadow_(ShadowObject* shadow) {
  // A static caster's volume is reused until this flag is cleared.
  if (shadow) shadow->VCreated = 0;
}
void ShadowColor_(float red, float green, float blue, float alpha) {
  ShadowObject::ShadowColor(red, green, blue, alpha);
}
void ShadowInit_(void) { ShadowObject::ShadowInit(); }
void RenderVolume_(void) { ShadowObject::RenderVolume(); }
void ShadowRenderWorldZFail_(void) { ShadowObject::ShadowRenderWorldZFail(); }
void ShadowObjectUpdate_(Camera* cam) {
  if (cam) ShadowObject::Update(cam);
}
void RemoveShadowfromMesh_(Mesh* mesh) {
  if (mesh) ShadowObject::RemoveShadowfromMesh(mesh);
}
void UpdateAnim_(ShadowObject* shadow) {
  if (shadow) shadow->UpdateAnim();
}
void ShadowObjectInit_(ShadowObject* shadow) {
  if (shadow) shadow->Init();
}
void InitShadow_(ShadowObject* shadow) {
  if (shadow) shadow->InitShadow();
}
void UpdateCaster_(ShadowObject* shadow) {
  if (shadow) shadow->UpdateCaster();
}

PostFX* CreatePostFX_(Camera* cam, int passes) { return cam ? PostFX::CreatePostFX(cam, passes) : nullptr; }
void AddRenderTarget_(PostFX* fx, int pass, int count, unsigned char depth, int bits, float scale) {
  if (fx) fx->AddRenderTarget(pass, count, static_cast<char>(depth), bits, scale);
}
void PostFXShader_(PostFX* fx, int pass, Shader* material) {
  if (fx) fx->PostFXShader(pass, material);
}
// The name must be given as well as the effect, otherwise nothing is set for the pass.
void PostFXShaderPass_(PostFX* fx, int pass, const char* name, int value) {
  if (fx && name) fx->PostFXShaderPass(pass, name, value);
}
// Only the effect is tested. A null texture reaches PostFXTexture unchanged, as a null material or
// callback does in PostFXShader_ and PostFXFunction_.
void PostFXTexture_(PostFX* fx, int pass, Texture* tex, int unit, int frame) {
  if (fx) fx->PostFXTexture(pass, tex, unit, frame);
}
void PostFXFunction_(PostFX* fx, int pass, ShaderCallback callback) {
  if (fx) fx->PostFXFunction(pass, callback);
}

}  // extern "C"
