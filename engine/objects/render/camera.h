// TCamera and TLight: the entity handles over core cameras and lights, their bound members, the
// mirrors of the camera and light registries, and the camera and light commands.
#pragma once

#include <memory>

#include "engine/core/flat/accessors.h"
#include "engine/objects/registry/field_places.h"
#include "engine/objects/scene/entity.h"

class Camera;
class Light;
class TMesh;
class TSprite;
class TSurface;

class TCamera : public TEntity {
 public:
  int *vx = nullptr, *vy = nullptr, *vwidth = nullptr, *vheight = nullptr;
  float *cls_r = nullptr, *cls_g = nullptr, *cls_b = nullptr;
  char *cls_color = nullptr, *cls_zbuffer = nullptr;
  float *range_near = nullptr, *range_far = nullptr, *zoom = nullptr;
  int *proj_mode = nullptr, *fog_mode = nullptr;
  float *fog_r = nullptr, *fog_g = nullptr, *fog_b = nullptr, *fog_range_near = nullptr, *fog_range_far = nullptr;
  int* project_enabled = nullptr;
  float *mod_mat = nullptr, *proj_mat = nullptr;  // 16 floats each
  int* Viewport = nullptr;                        // 4 ints
  float* frustum = nullptr;                       // 24 floats

  static float* projected_x;
  static float* projected_y;
  static float* projected_z;

  TCamera();
  ~TCamera() override;

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent_ent = nullptr) override;
  int Update() override;
  static void InitGlobals();
  void InitFields() override;
  int DebugFields(int debug_subobjects, int debug_base_types) override;
  static void AddList_(HandleList<TCamera>& list);
  static void CopyList_(HandleList<TCamera>& list);
  // A frame's draw first sorts the core's camera registry by descending order, keeping ties in
  // place; run just before it, this makes the same move in the mirror.
  static void FollowFrameOrder();
  void FreeEntity() override;
  static std::shared_ptr<TCamera> CreateObject(Camera* instance);
  int CameraListAdd(HandleList<TCamera>& list);
  int CameraListRemove(HandleList<TCamera>& list);
  int UpdateFog();
  static std::shared_ptr<TCamera> CreateCamera(const std::shared_ptr<TEntity>& parent_ent = nullptr);
  int CameraViewport(int x, int y, int width, int height);
  int CameraClsColor(float r, float g, float b);
  int CameraClsMode(int cls_color_value, int cls_zbuffer_value);
  int CameraRange(float near_range, float far_range);
  int CameraZoom(float zoom_value);
  int CameraProjMode(int mode = 1);
  std::shared_ptr<TEntity> CameraPick(float x, float y);
  int CameraFogMode(int mode);
  int CameraFogColor(float r, float g, float b);
  int CameraFogRange(float near_range, float far_range);
  int CameraProject(float x, float y, float z);
  static float ProjectedX();
  static float ProjectedY();
  static float ProjectedZ();
  int EntityInView(const std::shared_ptr<TEntity>& ent);
  int Render();
  // Turns the sprite to this camera (its render matrix).
  int UpdateSprite(const std::shared_ptr<TSprite>& sprite);
  // Appends the sprite's quad, placed by its render matrix, to the surface.
  int AddTransformedSpriteToSurface(const std::shared_ptr<TSprite>& sprite, const std::shared_ptr<TSurface>& surf);
  // Puts the mesh into the pass's render list by its draw order, without culling.
  int RenderListAdd(const std::shared_ptr<TMesh>& mesh);
  int ExtractFrustum();
  float EntityInFrustum(const std::shared_ptr<TEntity>& ent);
  // The projection of this camera's mode, jittered by pixels (pixdx, pixdy) and shifted by the eye
  // offset (eyedx, eyedy) at the focus distance; fovy in radians.
  int accPerspective(float fovy, float aspect, float near_dist, float far_dist, float pixdx, float pixdy, float eyedx,
                     float eyedy, float focus);
  int accFrustum(float left, float right, float bottom, float top, float near_dist, float far_dist, float pixdx,
                 float pixdy, float eyedx, float eyedy, float focus);
  int UpdateProjMatrix();
  static int UpdateEntityRender(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam);

 protected:
  void detach_own() override;
};

class TLight : public TEntity {
 public:
  static constexpr int kRows = 8;

  char *cast_shadow = nullptr, *light_type = nullptr;
  float *Range = nullptr, *red = nullptr, *green = nullptr, *blue = nullptr;
  float *inner_ang = nullptr, *outer_ang = nullptr;

  static int* light_no;
  static int* no_lights;
  static int* max_lights;
  static int* gl_light;
  // GL's own values of each GL light, one row per light.
  static float ambient[kRows][4];
  static float diffuse[kRows][4];
  static float specular[kRows][4];
  static float position[kRows][4];
  static float spotDirection[kRows][3];
  static float spotExponent[kRows][1];
  static float spotCutoff[kRows][1];
  static float constantAtt[kRows][1];
  static float linearAtt[kRows][1];
  static float quadraticAtt[kRows][1];

  TLight();
  ~TLight() override;

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent_ent = nullptr) override;
  int Update() override;
  static void InitGlobals();
  void InitFields() override;
  int DebugFields(int debug_subobjects, int debug_base_types) override;
  // The light statics: the GL light counters and the table's address.
  static int DebugGlobals(int debug_subobjects, int debug_base_types);
  static void AddList_(HandleList<TLight>& list);
  static void CopyList_(HandleList<TLight>& list);
  void FreeEntity() override;
  static std::shared_ptr<TLight> CreateObject(Light* instance);
  // Zeroes the ten tables.
  static void ClearTables();
  static int GetLightValues();
  static int SetLightValues();
  static std::shared_ptr<TLight> CreateLight(int type = 1, const std::shared_ptr<TEntity>& parent_ent = nullptr);
  int LightRange(float range);
  int LightColor(float r, float g, float b);
  int LightConeAngles(float inner, float outer);

 protected:
  void detach_own() override;
};

// The plain members camera and light handles bind; a dump prints them in these orders.
constexpr FieldBinding<TCamera, char> kCameraCharFields[] = {FIELD_BINDING(Camera, cls_color),
                                                             FIELD_BINDING(Camera, cls_zbuffer)};
constexpr FieldBinding<TCamera, int> kCameraIntFields[] = {FIELD_BINDING(Camera, vx),
                                                           FIELD_BINDING(Camera, vy),
                                                           FIELD_BINDING(Camera, vwidth),
                                                           FIELD_BINDING(Camera, vheight),
                                                           FIELD_BINDING(Camera, proj_mode),
                                                           FIELD_BINDING(Camera, fog_mode),
                                                           FIELD_BINDING(Camera, project_enabled)};
constexpr FieldBinding<TCamera, float> kCameraFloatFields[] = {
    FIELD_BINDING(Camera, cls_r),          FIELD_BINDING(Camera, cls_g),        FIELD_BINDING(Camera, cls_b),
    FIELD_BINDING(Camera, range_near),     FIELD_BINDING(Camera, range_far),    FIELD_BINDING(Camera, zoom),
    FIELD_BINDING(Camera, fog_r),          FIELD_BINDING(Camera, fog_g),        FIELD_BINDING(Camera, fog_b),
    FIELD_BINDING(Camera, fog_range_near), FIELD_BINDING(Camera, fog_range_far)};
constexpr FieldBinding<TLight, char> kLightCharFields[] = {FIELD_BINDING(Light, cast_shadow),
                                                           FIELD_BINDING(Light, light_type)};
constexpr FieldBinding<TLight, float> kLightFloatFields[] = {
    FIELD_BINDING(Light, Range), FIELD_BINDING(Light, red),       FIELD_BINDING(Light, green),
    FIELD_BINDING(Light, blue),  FIELD_BINDING(Light, inner_ang), FIELD_BINDING(Light, outer_ang)};
