// TShadowObject: the handle over a core shadow object (a mesh that casts stencil shadows), the
// mirror of the shadow registry, the shadow statics and the shadow commands.
#pragma once

#include <memory>

#include "engine/core/flat/accessors.h"
#include "engine/objects/registry/field_places.h"
#include "engine/objects/registry/handle_registry.h"

class ShadowObject;
class TCamera;
class TMesh;
class TSurface;

class TShadowObject {
 public:
  std::shared_ptr<TMesh> Parent;  // the caster
  int* cnt_tris = nullptr;
  std::shared_ptr<TMesh> ShadowMesh;      // the volume mesh
  std::shared_ptr<TSurface> ShadowVolume;  // never bound
  char *Render = nullptr, *Static = nullptr, *VCreated = nullptr;
  ShadowObject* instance = nullptr;
  int exists = 0;

  // Bound to the core's shadow statics by InitGlobals; null before it.
  static float* VolumeLength;
  static char* top_caps;
  static int* parallel;
  static float *light_x, *light_y, *light_z;
  static int* midStencilVal;
  static float *ShadowRed, *ShadowGreen, *ShadowBlue, *ShadowAlpha;

  TShadowObject() = default;
  TShadowObject(const TShadowObject&) = delete;
  TShadowObject& operator=(const TShadowObject&) = delete;

  static std::shared_ptr<TShadowObject> CreateObject(ShadowObject* instance);
  static void FreeObject(ShadowObject* instance);
  static std::shared_ptr<TShadowObject> GetObject(ShadowObject* instance);
  static ShadowObject* GetInstance(const std::shared_ptr<TShadowObject>& h);
  static void InitGlobals();
  void InitFields();
  int DebugFields(int debug_subobjects, int debug_base_types);
  static int DebugGlobals(int debug_subobjects, int debug_base_types);
  static void AddList_(HandleList<TShadowObject>& list);
  static void CopyList_(HandleList<TShadowObject>& list);
  int ResetShadow();
  static std::shared_ptr<TShadowObject> CreateShadow(const std::shared_ptr<TMesh>& mesh, int is_static = 0);
  int FreeShadow();
  static int ShadowInit();
  int RemoveShadowfromMesh(const std::shared_ptr<TMesh>& mesh);
  static int Update(const std::shared_ptr<TCamera>& cam);
  static int RenderVolume();
  int UpdateAnim();
  int Init();
  int InitShadow();
  int UpdateCaster();
  static int ShadowRenderWorldZFail();
};

// The flags a shadow object handle binds, in field id order.
constexpr FieldBinding<TShadowObject, char> kShadowObjectCharFields[] = {
    FIELD_BINDING(ShadowObject, Render), FIELD_BINDING(ShadowObject, Static), FIELD_BINDING(ShadowObject, VCreated)};
