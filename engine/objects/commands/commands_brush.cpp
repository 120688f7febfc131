// The brush commands: forwards to the brush handle.
#include "engine/core/material/brush.h"
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/commands/load_failure.h"
#include "engine/objects/tarnel.h"

using commands::call;

// Forwards the brush commands to TBrush. Creating and loading call its static functions, since
// there is no brush yet to check; the others go through call, which runs the method only on a live
// brush and otherwise gives the empty result, 0 or Null by the command's type. LoadBrush also
// looks into the core brush afterwards, to log a texture that did not load.
std::shared_ptr<TBrush> CreateBrush(float red, float green, float blue) {
  return TBrush::CreateBrush(red, green, blue);
}
// A brush comes back whether or not its texture loads; without one it is reported.
std::shared_ptr<TBrush> LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
  std::shared_ptr<TBrush> brush = TBrush::LoadBrush(file, flags, u_scale, v_scale);
  // The core pointer is tested first because slot 0 can only be read on a brush that exists; a
  // Null brush is returned without a log entry.
  if (Brush* core = core_of(brush); core && !core->tex[0]) {
    commands::LogFailedLoad("LoadBrush", file, commands::ImageFailure(file) + "; the brush has no texture");
  }
  return brush;
}
int FreeBrush(const std::shared_ptr<TBrush>& brush) { return call(brush, &TBrush::FreeBrush); }
std::shared_ptr<TBrush> CopyBrush(const std::shared_ptr<TBrush>& brush) { return call(brush, &TBrush::Copy); }
int BrushColor(const std::shared_ptr<TBrush>& brush, float red, float green, float blue) {
  return call(brush, &TBrush::BrushColor, red, green, blue);
}
int BrushAlpha(const std::shared_ptr<TBrush>& brush, float alpha) { return call(brush, &TBrush::BrushAlpha, alpha); }
int BrushShininess(const std::shared_ptr<TBrush>& brush, float shine) {
  return call(brush, &TBrush::BrushShininess, shine);
}
int BrushBlend(const std::shared_ptr<TBrush>& brush, int blend) { return call(brush, &TBrush::BrushBlend, blend); }
int BrushFX(const std::shared_ptr<TBrush>& brush, int fx) { return call(brush, &TBrush::BrushFX, fx); }
int BrushTexture(const std::shared_ptr<TBrush>& brush, const std::shared_ptr<TTexture>& tex, int frame, int index) {
  // Only the brush is checked for being alive; tex reaches the method as given, Null or freed
  // included.
  return call(brush, &TBrush::BrushTexture, tex, frame, index);
}
std::shared_ptr<TTexture> GetBrushTexture(const std::shared_ptr<TBrush>& brush, int index) {
  return call(brush, &TBrush::GetBrushTexture, index);
}
int BrushGLColor(const std::shared_ptr<TBrush>& brush, float red, float green, float blue, float alpha) {
  return call(brush, &TBrush::BrushGLColor, red, green, blue, alpha);
}
int BrushGLBlendFunc(const std::shared_ptr<TBrush>& brush, int src, int dest) {
  return call(brush, &TBrush::BrushGLBlendFunc, src, dest);
}
