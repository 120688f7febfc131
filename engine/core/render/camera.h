// Camera: the entity that owns one view of the scene (viewport, clearing, projection, fog), the
// matrices and frustum of its last update, the frustum test and point projection, and the render
// pass that draws what it sees.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/render/render_list.h"
#include "engine/core/scene/entity_registry.h"
#include "engine/core/scene/entity.h"

class Mesh;
class Sprite;
class Surface;
class Texture;

// One key's quads of the render-mode-2 sprites of a camera pass; it lives for that pass only.
struct SpriteBatchEntry {
  std::unique_ptr<Surface> surf;
  Texture* tex = nullptr;
  int blend = 0;
  int order = 0;
  Mesh* mesh = nullptr;  // nothing sets it
};

class Camera : public Entity {
 public:
  // Members in accessor order.
  int vx = 0, vy = 0;  // GL window coordinates: y of the bottom edge from the window bottom
  int vwidth = 0, vheight = 0;
  float cls_r = 0, cls_g = 0, cls_b = 0;
  char cls_color = 1;
  char cls_zbuffer = 1;
  float range_near = 1, range_far = 1000;
  float zoom = 1;
  int proj_mode = 1;  // 1 perspective, 2 orthographic, other values no projection
  int fog_mode = 0;   // 1 or more: linear fog
  float fog_r = 0, fog_g = 0, fog_b = 0;
  float fog_range_near = 1, fog_range_far = 1000;
  int project_enabled = 0;
  float mod_mat[16] = {};  // GL column order
  float proj_mat[16] = {};
  int Viewport[4] = {};
  float frustum[6][4] = {};  // right, left, bottom, top, far, near; (a, b, c, d), GL space

  static float projected_x, projected_y, projected_z;
  // The cameras in the order they were made; the frame sorts it by order before drawing.
  static PlacedRegistry<Camera> cam_list;
  RegistryPlace cam_place;
  // The meshes of the last camera pass in drawing order; emptied when the next pass starts.
  static RenderList render_list;
  // Counts the fills of render_list: each pass's rebuild starts a new one.
  static std::uint64_t render_fill;
  // The sprite batch of the pass being drawn (empty between passes), and the batch mesh whose
  // Render runs after the render list: made by the first pass, kept for the process.
  static std::vector<std::unique_ptr<SpriteBatchEntry>> sprite_batch;
  static Mesh* batch_mesh;

  // A new camera under parent (null means the root), in the entity registry and cam_list.
  static Camera* CreateCamera(Entity* parent_ent);

  // y is measured from the window top.
  void CameraViewport(int x, int y, int width, int height);
  void CameraClsColor(float r, float g, float b);  // 0-255
  void CameraClsMode(int cls_col, int cls_z);
  void CameraRange(float near_range, float far_range);
  void CameraZoom(float zoom_factor);
  void CameraProjMode(int mode);
  void CameraFogMode(int mode);
  void CameraFogColor(float r, float g, float b);  // 0-255
  void CameraFogRange(float near_range, float far_range);
  float* CameraProjMatrix() { return proj_mat; }

  // Projects a world point (interface z) into the viewport, top-down; results in projected_*.
  void CameraProject(float x, float y, float z);
  static float ProjectedX() { return projected_x; }
  static float ProjectedY() { return projected_y; }
  static float ProjectedZ() { return projected_z; }

  void UpdateProjMatrix();
  void ExtractFrustum();
  // 0 when outside the frustum, else the distance from the near plane plus the radius.
  float EntityInFrustum(Entity* ent);
  // The scales along each axis over ent and its ancestors (what EntityScaleX, Y and Z, global,
  // give), which a mesh's cull radius grows by.
  static void LineageScale(const Entity* ent, float (&scale)[3]);
  // The frustum's planes laid out to test a sphere against four at a time: the first four, then
  // far and near, the near plane again in the places left (testing a plane twice tests the same).
  // The render list's still scan makes one a pass and tests every entry with it.
  struct SphereTest {
    using Four = float __attribute__((vector_size(16)));
    Four a[2], b[2], c[2], d[2];
    explicit SphereTest(const float (&planes)[6][4]) {
      for (int p = 0; p < 8; ++p) {
        const float* plane = planes[p < 6 ? p : 5];
        a[p / 4][p % 4] = plane[0];
        b[p / 4][p % 4] = plane[1];
        c[p / 4][p % 4] = plane[2];
        d[p / 4][p % 4] = plane[3];
      }
    }
    // 0 when the sphere of world centre (x, y, z), interface z, lies on the outer side of a plane,
    // else its distance from the near plane plus the radius.
    float Depth(float x, float y, float z, float radius) const {
      const Four first = a[0] * x + b[0] * y - c[0] * z + d[0];
      const Four second = a[1] * x + b[1] * y - c[1] * z + d[1];
      using Halves = unsigned long long __attribute__((vector_size(16)));
      const auto outside = reinterpret_cast<Halves>((first <= -radius) | (second <= -radius));
      if (outside[0] | outside[1]) return 0;
      return second[1] + radius;
    }
  };
  // The test of EntityInFrustum for a sphere of world centre (x, y, z), interface z.
  float SphereInFrustum(float x, float y, float z, float radius) const {
    return SphereTest(frustum).Depth(x, y, z, radius);
  }
  // As EntityInFrustum, refreshing a mesh's bounds first.
  float EntityInView(Entity* ent);
  void accFrustum(float left, float right, float bottom, float top, float near_dist, float far_dist, float pixdx,
                  float pixdy, float eyedx, float eyedy, float focus);
  void accPerspective(float fovy, float aspect, float near_dist, float far_dist, float pixdx, float pixdy, float eyedx,
                      float eyedy, float focus);

  // The per-entity step of the pass's tree walk: culls, orients sprites, batches, sets the sort
  // distance and inserts the mesh into render_list.
  static void UpdateEntityRender(Entity* ent, Camera* cam);
  // Empties render_list and fills it again from the scene tree, seen from this camera's last
  // update (its frustum): the pass without drawing.
  void BuildRenderList();
  // Inserts the mesh into render_list by its order and sort distance (alpha_order): positive
  // orders first by descending order, then opaque, then blended far to near, then negative orders.
  static void RenderListAdd(Mesh* mesh);
  // Over the surfaces with vertices and triangles of the meshes of render_list.
  static int CountRenderedTriangles();
  static int CountRenderedVertices();
  static int CountRenderedSurfaces();
  // Turns the sprite towards this camera by its view mode and fills its render matrix mat_sp.
  void UpdateSprite(Sprite* sprite);
  // Appends the sprite's quad, placed by its render matrix, to surf.
  static void AddTransformedSpriteToSurface(Sprite* sprite, Surface* surf);

  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;
  // Subscribed to the freed-object notice: the camera in use is let go when it is freed.
  static void EntityFreed(Entity* ent);
  // Takes a freed entity out of the pass's array of walked entities, so that no pass reaches it.
  static void DropDrawEntry(Entity* ent);
  // Where a mesh listed once in the current fill was put in render_list (it may have moved down
  // since, when the list closed up behind entries that went before it).
  static std::size_t ListedPlace(const Mesh& mesh);
  // Takes a freed mesh's entries out of render_list.
  static void DropListed(Mesh* mesh);
  // Viewport, scissor, clear, fog, projection, inverse camera matrix and frustum for one pass.
  void Update() override;
  // One camera pass: set-up, lights, the render list rebuilt from the scene tree and drawn.
  void Render() override;

 private:
  Camera();
  void CopyCameraSettings(const Camera& from);
};
