// TGlobal3D: the settings' defaults and the binding of the core's world statics at display opening.
#include "engine/objects/world/global3d.h"

#include <algorithm>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/material/shader.h"
#include "engine/objects/render/shadow.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/special/terrain.h"
#include "platform/graphics.h"

// Holds the world state the object layer shares. The raw pointers start null and own nothing:
// InitGlobals aims them at the core's own variables, so a write through one changes the core
// directly, and code that may run earlier must test for null. InitGlobals also wraps the core's
// root pivot, calls the InitGlobals of other classes, and rebuilds the reader matrices and cube
// map tables. SetDefaults repeats the start values given in these definitions, so a default must
// be changed in both places.
int* TGlobal3D::width = nullptr;
int* TGlobal3D::height = nullptr;
int* TGlobal3D::Mode = nullptr;
int* TGlobal3D::depth = nullptr;
int* TGlobal3D::rate = nullptr;
float* TGlobal3D::ambient_red = nullptr;
float* TGlobal3D::ambient_green = nullptr;
float* TGlobal3D::ambient_blue = nullptr;
int* TGlobal3D::vbo_enabled = nullptr;
int* TGlobal3D::vbo_min_tris = nullptr;
int* TGlobal3D::Shadows_enabled = nullptr;
float* TGlobal3D::anim_speed = nullptr;
int* TGlobal3D::fog_enabled = nullptr;
int* TGlobal3D::alpha_enable = nullptr;
int* TGlobal3D::blend_mode = nullptr;
int* TGlobal3D::fx1 = nullptr;
int* TGlobal3D::fx2 = nullptr;
std::shared_ptr<TPivot> TGlobal3D::root_ent;
// EndDraw2D updates this camera's fog, but only while the handle is also in
// HandleRegistry::cam_list.
std::shared_ptr<TCamera> TGlobal3D::camera_in_use;
std::shared_ptr<TShader> TGlobal3D::ambient_shader;
std::shared_ptr<TMatPtr> TGlobal3D::Matrix_3DS;
std::shared_ptr<TMatPtr> TGlobal3D::Matrix_MD2;
int TGlobal3D::pivots_exist = 0;
std::shared_ptr<TPivot> TGlobal3D::piv1o;
std::shared_ptr<TPivot> TGlobal3D::piv1;
std::shared_ptr<TPivot> TGlobal3D::piv11;
std::shared_ptr<TPivot> TGlobal3D::piv111;
std::shared_ptr<TPivot> TGlobal3D::piv2o;
std::shared_ptr<TPivot> TGlobal3D::piv2;
// Owns the graphics OpenDisplay3D creates; platform::SetGraphics gets just the raw pointer. An
// opening with usecanvas nonzero does not set it.
std::unique_ptr<platform::Graphics> TGlobal3D::gfx_obj;
unsigned char TGlobal3D::txt_red = 255;
unsigned char TGlobal3D::txt_green = 255;
unsigned char TGlobal3D::txt_blue = 255;
int TGlobal3D::Log_New = 0;
int TGlobal3D::Log_Del = 0;
int TGlobal3D::Log_3DS = 0;
int TGlobal3D::Log_B3D = 0;
int TGlobal3D::Log_MD2 = 0;
int TGlobal3D::Log_Assimp = 0;
int TGlobal3D::Log_OBJ = 0;
// Set at the end of OpenDisplay3D; 0 also means that no number led the driver's version text.
float TGlobal3D::GL_Version = 0;
int TGlobal3D::Texture_Loader = 1;
int TGlobal3D::Mesh_Loader = 1;
int TGlobal3D::Mesh_Flags = -1;
int TGlobal3D::Mesh_Transform = 0;
int TGlobal3D::Loader_3DS2 = 0;
// InitGlobals fills entries 0 to 5 of this table and of Cubemap_Face, and leaves 6 to 11 alone.
int TGlobal3D::Cubemap_Frame[12] = {};
int TGlobal3D::Cubemap_Face[12] = {};
int TGlobal3D::Flip_Cubemap = 1;
// 9 is the flags 1 and 8 together, the same value GraphicsInit passes to TextureFilter_.
int TGlobal3D::Texture_Flags = 9;

void TGlobal3D::SetDefaults() {
  // The list holds the addresses of the pointers, so the loop clears the pointers and leaves the
  // core's values untouched.
  int** ints[] = {&width,           &height,      &Mode,         &depth,      &rate, &vbo_enabled, &vbo_min_tris,
                  &Shadows_enabled, &fog_enabled, &alpha_enable, &blend_mode, &fx1,  &fx2};
  for (int** p : ints) *p = nullptr;
  float** floats[] = {&ambient_red, &ambient_green, &ambient_blue, &anim_speed};
  for (float** p : floats) *p = nullptr;
  // From here on the shared handles lose just the share held by this class; one held elsewhere
  // lives on.
  root_ent = nullptr;
  camera_in_use = nullptr;
  ambient_shader = nullptr;
  Matrix_3DS = nullptr;
  Matrix_MD2 = nullptr;
  pivots_exist = 0;
  for (auto* p : {&piv1o, &piv1, &piv11, &piv111, &piv2o, &piv2}) *p = nullptr;
  // The owner lets go, so a graphics created by OpenDisplay3D is destroyed here.
  gfx_obj = nullptr;
  txt_red = txt_green = txt_blue = 255;
  Log_New = Log_Del = Log_3DS = Log_B3D = Log_MD2 = Log_Assimp = Log_OBJ = 0;
  GL_Version = 0;
  Texture_Loader = 1;
  Mesh_Loader = 1;
  Mesh_Flags = -1;
  Mesh_Transform = 0;
  Loader_3DS2 = 0;
  std::fill(std::begin(Cubemap_Frame), std::end(Cubemap_Frame), 0);
  std::fill(std::begin(Cubemap_Face), std::end(Cubemap_Face), 0);
  Flip_Cubemap = 1;
  Texture_Flags = 9;
}

namespace {

std::shared_ptr<TMatPtr> reader_matrix(float a, float b, float c, float d, float e, float f, float g, float h,
                                       float i) {
  auto m = TMatPtr::NewMatPtr();
  // A null from NewMatPtr is passed on, which leaves the caller's matrix handle empty. The
  // identity must be loaded before the nine values go in, or it would overwrite them.
  if (m) {
    m->LoadIdentity();
    m->SetIdentity(a, b, c, d, e, f, g, h, i);
  }
  return m;
}

}  // namespace

// Can run again for a later display opening: the pointers are bound anew and both reader matrices
// are replaced.
void TGlobal3D::InitGlobals() {
  width = StaticIntPtr(kClassGlobal, kGlobalVar_width);
  height = StaticIntPtr(kClassGlobal, kGlobalVar_height);
  Mode = StaticIntPtr(kClassGlobal, kGlobalVar_Mode);
  depth = StaticIntPtr(kClassGlobal, kGlobalVar_depth);
  rate = StaticIntPtr(kClassGlobal, kGlobalVar_rate);
  ambient_red = StaticFloatPtr(kClassGlobal, kGlobalVar_ambient_red);
  ambient_green = StaticFloatPtr(kClassGlobal, kGlobalVar_ambient_green);
  ambient_blue = StaticFloatPtr(kClassGlobal, kGlobalVar_ambient_blue);
  vbo_enabled = StaticIntPtr(kClassGlobal, kGlobalVar_vbo_enabled);
  vbo_min_tris = StaticIntPtr(kClassGlobal, kGlobalVar_vbo_min_tris);
  Shadows_enabled = StaticIntPtr(kClassGlobal, kGlobalVar_Shadows_enabled);
  anim_speed = StaticFloatPtr(kClassGlobal, kGlobalVar_anim_speed);
  fog_enabled = StaticIntPtr(kClassGlobal, kGlobalVar_fog_enabled);
  alpha_enable = StaticIntPtr(kClassGlobal, kGlobalVar_alpha_enable);
  blend_mode = StaticIntPtr(kClassGlobal, kGlobalVar_blend_mode);
  fx1 = StaticIntPtr(kClassGlobal, kGlobalVar_fx1);
  fx2 = StaticIntPtr(kClassGlobal, kGlobalVar_fx2);

  // A second display opening keeps the root's handle: the entities' parent fields and the
  // mirrors already hold it.
  Pivot* root = StaticPivotPtr(kClassGlobal, kGlobalVar_root_ent);
  // The instance test covers a core whose root has changed: the old handle would still point at
  // the former pivot.
  if (!root_ent || root_ent->instance != root) root_ent = TPivot::CreateObject(root);

  TCamera::InitGlobals();
  TEntity::InitGlobals();
  TLight::InitGlobals();
  TPick::InitGlobals();
  TShadowObject::InitGlobals();
  TTerrain::InitGlobals();
  TTexture::InitGlobals();

  // The earlier reader matrices are replaced; their handles leave the map and take their core
  // matrices with them once nothing holds them.
  for (auto* m : {&Matrix_3DS, &Matrix_MD2})
    if (*m) TMatPtr::FreeObject((*m)->instance);
  // The -1 reverses the third axis: (1, 2, 3) becomes (1, 2, -3).
  Matrix_3DS = reader_matrix(1, 0, 0, 0, 1, 0, 0, 0, -1);
  const float* md2 = kMatrixMD2Start;
  Matrix_MD2 = reader_matrix(md2[0], md2[1], md2[2], md2[3], md2[4], md2[5], md2[6], md2[7], md2[8]);

  // The core is given positions 0 to 5, while Cubemap_Face keeps the listed numbers by the same
  // positions: entry 0 is 34070 and entry 3 is 34074. The order of the list therefore matters.
  TextureFaces_(0, 1, 2, 3, 4, 5);
  const int faces[6] = {34070, 34073, 34069, 34074, 34071, 34072};
  for (int i = 0; i < 6; ++i) Cubemap_Face[i] = faces[i];
  TextureFrames_(0, 1, 2, 3, 4, 5);
  // Each frame maps to itself, so entry 4 holds 4, in step with the TextureFrames_ call.
  for (int i = 0; i < 6; ++i) Cubemap_Frame[i] = i;
}
