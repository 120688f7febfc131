// TGlobal3D: the object layer's settings, the handles of the root pivot, the camera in use and the
// ambient material, the pointers into the core's world statics bound at display opening, and the
// world functions (render, update, clear) with their handle side.
#pragma once

#include <memory>

#include "engine/core/readers/md2_format.h"
#include "engine/objects/registry/handle_registry.h"

namespace platform {
class Graphics;
}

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
  // The 3x3 part, row by row, that Matrix_MD2 starts with: the file's z up becomes y. Before a
  // display opening makes the matrix, the MD2 reader turns by it, as the core's reader always does.
  static constexpr const float* kMatrixMD2Start = md2::kStartTurn;

  // Handles of the core's six collision helper pivots, made by the first UpdateWorld.
  static int pivots_exist;
  static std::shared_ptr<TPivot> piv1o, piv1, piv11, piv111, piv2o, piv2;
  // The window graphics that display opening opened when the program had no canvas.
  static std::unique_ptr<platform::Graphics> gfx_obj;

  // The object layer's own settings.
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
  // The world statics and the root, camera and material handles, one line each to the debug log.
  static int DebugGlobals(int debug_subobjects, int debug_base_types);

  // The object layer's default GL state, pushed once as the saved 2D level (display opening).
  static int GraphicsInit();
  // Lighting, depth test, fog, culling, scissor test, normalising, vertex and normal arrays on.
  static int EnableStates();
  // Writes the framebuffer status of the target to the debug log.
  static int CheckFramebufferStatus(int target);

  // Rebuild one of the mirrors of a core registry; any other list is left alone.
  static int CopyList(HandleList<TEntity>& list);
  static int CopyList(HandleList<TCamera>& list);
  static int CopyList(HandleList<TLight>& list);
  static int CopyList(HandleList<TShadowObject>& list);
  static int CopyList(HandleList<TTexture>& list);

  static int Wireframe(int enable);
  static int AmbientLight(float red, float green, float blue);
  static int ClearCollisions();
  static int Collisions(int src_type, int dest_type, int method, int response);
  static int AntiAlias(int samples);
  static int MSAntiAlias(int enable);
  static int RenderWorld();
  // Updates the world, then wraps the collision helper pivots once.
  static int UpdateWorld(float anim_speed = 1);
  static int RenderCamera(const std::shared_ptr<TCamera>& cam);
  // Animates that one mesh; anything else, Null included, is ignored.
  static int UpdateEntityAnim(const std::shared_ptr<TEntity>& mesh);
  static int InitCollisionPivots();
  static int FreeCollisionPivots();
  // Frees every top-level entity (parent Null or the root), passes + 1 times; passes ends at -1.
  static int FreeAllEntities(int& passes);
  static int ClearWorld(int entities = 1, int brushes = 1, int textures = 1);
};

// Switches that set TGlobal3D's settings from small codes; a code outside the listed ones changes
// nothing.
class TUse {
 public:
  static int LibraryMeshes(int code);                    // 0 our readers, 1 the core's
  static int AssimpStreamMeshes(int code, int flags);    // 0 and 1: no reader accepts loads then
  static int MeshDebugLog(int code);                     // every reader's log switch
  static int MeshTransform(int code);                    // the 3DS readers' transform
  static int Matrix3DS(float a, float b, float c, float d, float e, float f, float g, float h, float i);
  static int MatrixMD2(float a, float b, float c, float d, float e, float f, float g, float h, float i);
  static int LibraryTextures(int code);                  // 0 our loading, 1 the core's
  static int TextureFrames(int a, int b, int c, int d, int e, int f);  // cube-map frame order
  static int TextureFaces(int a, int b, int c, int d, int e, int f);   // slots of -X, +Z, +X, -Z, +Y, -Y
  static int CubemapFlip(int code);
  static int MeshTextureFlags(int flags);                // flags of textures the readers load
};

class TUtility {
 public:
  // One step of current towards target: current + (target - current) * rate.
  static float UpdateValue(float current, float target, float rate);
};
