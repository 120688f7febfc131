// TStencil: the handle over a core stencil (meshes that mask what is drawn afterwards) and the
// stencil commands.
#pragma once

#include <memory>

class Stencil;
class TMesh;

class TStencil {
 public:
  Stencil* instance = nullptr;
  int exists = 0;

  TStencil() = default;
  TStencil(const TStencil&) = delete;
  TStencil& operator=(const TStencil&) = delete;

  static std::shared_ptr<TStencil> CreateObject(Stencil* instance);
  static void FreeObject(Stencil* instance);
  static std::shared_ptr<TStencil> GetObject(Stencil* instance);
  static Stencil* GetInstance(const std::shared_ptr<TStencil>& h);
  void InitFields();
  static std::shared_ptr<TStencil> CreateStencil();
  int StencilAlpha(float alpha);
  int StencilClsColor(float red, float green, float blue);
  int StencilClsMode(int cls_color, int cls_zbuffer);
  int StencilMesh(const std::shared_ptr<TMesh>& mesh, int mode = 1);
  int StencilMode(int value, int mode = 1);
  // Draws the stencil and masks what follows; Null turns the stencil test off.
  static int UseStencil(const std::shared_ptr<TStencil>& stencil);
  int FreeStencil();
};
