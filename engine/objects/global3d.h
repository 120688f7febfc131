// TGlobal3D: the object layer's settings, the handles of the root pivot, the camera in use and the
// ambient material, and the pointers into the core's world statics bound at display opening.
#pragma once

#include <memory>

class TCamera;
class TMatPtr;
class TPivot;
class TShader;

class TGlobal3D {
 public:
  // Bound to the core's world statics by InitGlobals; null before it.
  static int* width;
  static int* height;
  static int* Mode;
  static int* depth;
  static int* rate;
  static float* ambient_red;
  static float* ambient_green;
  static float* ambient_blue;
  static int* vbo_enabled;
  static int* vbo_min_tris;
  static int* Shadows_enabled;
  static float* anim_speed;
  static int* fog_enabled;
  static int* alpha_enable;
  static int* blend_mode;
  static int* fx1;
  static int* fx2;

  static std::shared_ptr<TPivot> root_ent;         // the scene's root pivot, from InitGlobals on
  static std::shared_ptr<TCamera> camera_in_use;   // the last camera made or shown
  static std::shared_ptr<TShader> ambient_shader;  // the world's material
  static std::shared_ptr<TMatPtr> Matrix_3DS;      // applied by the 3DS readers
  static std::shared_ptr<TMatPtr> Matrix_MD2;      // applied by the MD2 reader

  // The object layer's own settings.
  static int pivots_exist;
  static unsigned char txt_red, txt_green, txt_blue;
  static int Log_New, Log_Del;
  static int Log_3DS, Log_B3D, Log_MD2, Log_Assimp, Log_OBJ;
  static float GL_Version;
  static int Texture_Loader;  // 1 the object layer loads textures, 2 the core
  static int Mesh_Loader;     // bits: 1 the object layer's readers, 2 the core's
  static int Mesh_Flags;
  static int Mesh_Transform;
  static int Loader_3DS2;
  static int Cubemap_Frame[12];
  static int Cubemap_Face[12];
  static int Flip_Cubemap;
  static int Texture_Flags;

  // Writes the defaults of a fresh module.
  static void SetDefaults();
  // Binds the core's world statics and the handle types' static pointers, wraps the root pivot
  // (keeping its handle when it has one), makes the reader matrices and resets the cube orders.
  static void InitGlobals();
};
