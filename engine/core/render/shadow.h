// Stencil shadows: a shadow object per caster mesh with its triangle neighbours and its volume
// mesh, and the z-fail stencil pass that darkens what the volumes cover.
#pragma once

#include <memory>
#include <vector>

class Camera;
class Entity;
class Mesh;
class Surface;

// One triangle of the caster, with its neighbours across its three edges.
struct ShadowTriangle {
  int surf_index = 0;                  // the caster's surface it came from, 0-based
  int tri_index = 0;                   // within that surface
  float corner[3][3] = {};             // model space, engine frame, corners in TriangleVertex order
  float world[3][3] = {};              // the corners in world space for the volume being built
  int facing = 0;                      // 1 when the triangle faces the light
  int neighbour_id[3] = {-1, -1, -1};  // edges 0 (corner 0 to 1), 1 (1 to 2), 2 (2 to 0)
  ShadowTriangle* neighbour[3] = {};
};

class ShadowObject {
 public:
  // Members in accessor order (field ids 2 to 8).
  Mesh* Parent = nullptr;  // the caster; not owned
  int cnt_tris = -1;       // the last record's index
  std::vector<std::unique_ptr<ShadowTriangle>> tris;
  Mesh* ShadowMesh = nullptr;       // owned; in the entity registry, never in the scene tree
  Surface* ShadowVolume = nullptr;  // the volume mesh's first surface
  char Render = 0;                  // 1 when the volume was built for the current light
  char Static = 0;                  // built once, then reused for every light and frame
  char VCreated = 0;

  // Statics in accessor order (var ids 9 to 19) after the registry (list 1).
  static std::vector<ShadowObject*> shadow_list;
  static float VolumeLength;
  static char top_caps;
  static int parallel;
  static float light_x, light_y, light_z;
  static int midStencilVal;
  static float ShadowRed, ShadowGreen, ShadowBlue, ShadowAlpha;

  // A shadow object for the caster, listed, its triangles linked; turns shadows on. Needs a GL
  // context (the stencil bits are read when shadows turn on).
  static ShadowObject* CreateShadow(Mesh* caster, int is_static);
  // Takes this object out of the registry, frees its volume mesh and deletes it; shadows turn off
  // when the registry is left empty.
  void FreeShadow();
  static void ShadowColor(float red, float green, float blue, float alpha);  // 0-255 each
  static void ShadowInit();
  // The first listed object casting for the mesh leaves the registry (every entry of it); the
  // object itself stays, and so does the shadow switch.
  static void RemoveShadowfromMesh(Mesh* caster);

  void Init();
  void InitShadow();
  // Model-space corners again from the caster's animated surfaces.
  void UpdateAnim();
  // Rebuilds the volume for the light at (light_x, light_y, light_z).
  void UpdateCaster();
  // The shadow pass of one camera, light by light; the camera's clear flags are kept.
  static void Update(Camera* cam);
  static void ShadowRenderWorldZFail();
  static void RenderVolume();

  // Subscribed to the freed-object notice: freeing an entity drops every shadow object cast by it
  // or whose volume mesh it is, so that none is left pointing at it.
  static void EntityFreed(Entity* ent);
  // ClearWorld: every shadow object, listed or not, is freed.
  static void FreeAll();

  ShadowObject(const ShadowObject&) = delete;
  ShadowObject& operator=(const ShadowObject&) = delete;

 private:
  ShadowObject() = default;
  ~ShadowObject() = default;
  void LinkNeighbours();
  // Every object not yet freed, listed or not.
  static std::vector<ShadowObject*> live;
};
