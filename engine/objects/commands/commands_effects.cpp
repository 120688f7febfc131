// The shadow, stencil and post-processing commands: their type functions and forwards to their
// handles.
#include "engine/core/flat/flat.h"
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/tarnel.h"

using commands::set;

// Forwards the shadow, stencil and post-processing commands to their handles. Commands on an
// existing object go through set, which does nothing for a Null or freed receiver and gives 0 in
// either case, so the caller cannot tell a skipped command from one that ran. The creating
// commands, UseStencil and ShadowColor bypass it, as they call static functions or the core.
ShadowH CreateShadow(const MeshH& mesh, int is_static) { return TShadowObject::CreateShadow(mesh, is_static); }
int FreeShadow(const ShadowH& shadow) { return set(shadow, &TShadowObject::FreeShadow); }
int ResetShadow(const ShadowH& shadow) { return set(shadow, &TShadowObject::ResetShadow); }
int ShadowColor(float red, float green, float blue, float alpha) {
  // No shadow handle is involved: the colour goes to the core without naming a shadow.
  ShadowColor_(red, green, blue, alpha);
  return 0;
}

StencilH CreateStencil() { return TStencil::CreateStencil(); }
// The stencil is an ordinary argument here, not a receiver, so a Null one reaches
// TStencil::UseStencil instead of being skipped.
int UseStencil(const StencilH& stencil) { return TStencil::UseStencil(stencil); }
int StencilAlpha(const StencilH& stencil, float alpha) { return set(stencil, &TStencil::StencilAlpha, alpha); }
int StencilClsColor(const StencilH& stencil, float red, float green, float blue) {
  return set(stencil, &TStencil::StencilClsColor, red, green, blue);
}
int StencilClsMode(const StencilH& stencil, int cls_color, int cls_zbuffer) {
  return set(stencil, &TStencil::StencilClsMode, cls_color, cls_zbuffer);
}
int StencilMesh(const StencilH& stencil, const MeshH& mesh, int mode) {
  // Only the stencil is checked; the mesh is passed on as given.
  return set(stencil, &TStencil::StencilMesh, mesh, mode);
}
int StencilMode(const StencilH& stencil, int value, int mode) { return set(stencil, &TStencil::StencilMode, value, mode); }
int FreeStencil(const StencilH& stencil) { return set(stencil, &TStencil::FreeStencil); }

PostFXH CreatePostFX(const std::shared_ptr<TCamera>& cam, int passes) { return TPostFX::CreatePostFX(cam, passes); }
int AddRenderTarget(const PostFXH& fx, int pass, int count, int depth, int bits, float scale) {
  return set(fx, &TPostFX::AddRenderTarget, pass, count, depth, bits, scale);
}
int PostFXShader(const PostFXH& fx, int pass, const ShaderH& shader) {
  return set(fx, &TPostFX::PostFXShader, pass, shader);
}
int PostFXShaderPass(const PostFXH& fx, int pass, const std::string& name, int value) {
  return set(fx, &TPostFX::PostFXShaderPass, pass, name, value);
}
int PostFXBuffer(const PostFXH& fx, int pass, int source_pass, int buffer, int unit) {
  return set(fx, &TPostFX::PostFXBuffer, pass, source_pass, buffer, unit);
}
int PostFXTexture(const PostFXH& fx, int pass, const Tex& tex, int unit, int frame) {
  return set(fx, &TPostFX::PostFXTexture, pass, tex, unit, frame);
}
int PostFXFunction(const PostFXH& fx, int pass, void (*callback)()) {
  // The callback is a plain function pointer without arguments, so it is not told which effect or
  // pass it runs for.
  return set(fx, &TPostFX::PostFXFunction, pass, callback);
}
