// Camera creation, settings, the per-pass GL set-up, the frustum and its tests, and projection.
#include "engine/core/render/camera.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/texture_target.h"
#include "engine/core/scene/projection.h"

float Camera::projected_x = 0;
float Camera::projected_y = 0;
float Camera::projected_z = 0;
PlacedRegistry<Camera> Camera::cam_list(&Camera::cam_place);

namespace {

constexpr float kColourFactor = 1.0f / 255.0f;

// Half-extents of the near plane that both the stored and the drawn projection use.
struct Bounds {
  float aspect, top;
};
Bounds view_bounds(const Camera& cam) {
  float aspect = static_cast<float>(cam.vwidth) / static_cast<float>(cam.vheight);
  double half = std::atan(1.0 / (cam.zoom * aspect));
  return {aspect, static_cast<float>(cam.range_near * std::sin(half) / std::cos(half))};
}

}  // namespace

Camera::Camera() : vwidth(Global::width), vheight(Global::height) {
  // Until the first update reads the GL viewport back, the jitter of accFrustum divides by this.
  Viewport[2] = vwidth;
  Viewport[3] = vheight;
}

Camera* Camera::CreateCamera(Entity* parent_ent) {
  auto* cam = new Camera;
  Register(cam, parent_ent, "Camera");
  cam_list.push_back(cam);
  cam->UpdateProjMatrix();
  return cam;
}

void Camera::CameraViewport(int x, int y, int width, int height) {
  vx = x;
  vwidth = width;
  vheight = height;
  vy = Global::height - height - y;
  UpdateProjMatrix();
}

void Camera::CameraClsColor(float r, float g, float b) {
  cls_r = r * kColourFactor;
  cls_g = g * kColourFactor;
  cls_b = b * kColourFactor;
}

void Camera::CameraClsMode(int cls_col, int cls_z) {
  cls_color = cls_col != 0 ? 1 : 0;
  cls_zbuffer = cls_z != 0 ? 1 : 0;
}

void Camera::CameraRange(float near_range, float far_range) {
  range_near = near_range;
  range_far = far_range;
  UpdateProjMatrix();
}

void Camera::CameraZoom(float zoom_factor) {
  zoom = zoom_factor;
  UpdateProjMatrix();
}

// The stored projection follows at once, so culling and projection use what the next pass draws.
void Camera::CameraProjMode(int mode) {
  proj_mode = mode;
  UpdateProjMatrix();
}

void Camera::CameraFogMode(int mode) { fog_mode = mode; }

void Camera::CameraFogColor(float r, float g, float b) {
  fog_r = r * kColourFactor;
  fog_g = g * kColourFactor;
  fog_b = b * kColourFactor;
}

void Camera::CameraFogRange(float near_range, float far_range) {
  fog_range_near = near_range;
  fog_range_far = far_range;
}

void Camera::UpdateProjMatrix() {
  const auto [aspect, top] = view_bounds(*this);
  const float n = range_near, f = range_far;
  std::fill(std::begin(proj_mat), std::end(proj_mat), 0.0f);
  switch (proj_mode) {
    case 1:
      proj_mat[0] = n / (aspect * top);
      proj_mat[5] = n / top;
      proj_mat[10] = (n + f) / (n - f);
      proj_mat[11] = -1;
      proj_mat[14] = -2 * n * f / (f - n);
      break;
    case 2:
      proj_mat[0] = 1 / (aspect * top);
      proj_mat[5] = 1 / top;
      proj_mat[10] = -2 / (f - n);
      proj_mat[14] = (n + f) / (n - f);
      proj_mat[15] = 1;
      break;
    default:  // drawn without projection, so culled against the identity too
      proj_mat[0] = proj_mat[5] = proj_mat[10] = proj_mat[15] = 1;
      break;
  }
}

void Camera::accFrustum(float left, float right, float bottom, float top, float near_dist, float far_dist, float pixdx,
                        float pixdy, float eyedx, float eyedy, float focus) {
  // The pixel term is skipped without jitter, so an empty viewport cannot make it 0 / 0.
  float dx = eyedx * near_dist / focus;
  float dy = eyedy * near_dist / focus;
  if (pixdx != 0 && Viewport[2] > 0) dx += (right - left) * pixdx / static_cast<float>(Viewport[2]);
  if (pixdy != 0 && Viewport[3] > 0) dy += (top - bottom) * pixdy / static_cast<float>(Viewport[3]);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (texture_target::mirrored()) glScalef(1, -1, 1);
  if (proj_mode == 1)
    glFrustum(left - dx, right - dx, bottom - dy, top - dy, near_dist, far_dist);
  else if (proj_mode == 2)
    glOrtho(left - dx, right - dx, bottom - dy, top - dy, near_dist, far_dist);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(-eyedx, -eyedy, 0);
}

void Camera::accPerspective(float fovy, float aspect, float near_dist, float far_dist, float pixdx, float pixdy,
                            float eyedx, float eyedy, float focus) {
  float top = near_dist * std::tan(fovy / 2);
  accFrustum(-aspect * top, aspect * top, -top, top, near_dist, far_dist, pixdx, pixdy, eyedx, eyedy, focus);
}

void Camera::Update() {
  // The viewport's y as the program gave it counts from the top of what is drawn into.
  const int bottom = texture_target::viewport_bottom(Global::height - vheight - vy, vheight, Global::height);
  glViewport(vx, bottom, vwidth, vheight);
  glScissor(vx, bottom, vwidth, vheight);

  glClearColor(cls_r, cls_g, cls_b, 1);
  GLbitfield bits = (cls_color ? GL_COLOR_BUFFER_BIT : 0) | (cls_zbuffer ? GL_DEPTH_BUFFER_BIT : 0);
  if (bits) glClear(bits);

  // Written at every update: with several cameras the flag must be this camera's during its pass.
  if (fog_mode < 1) {
    glDisable(GL_FOG);
    Global::fog_enabled = 0;
  } else {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, fog_range_near);
    glFogf(GL_FOG_END, fog_range_far);
    const float colour[4] = {fog_r, fog_g, fog_b, 1};
    glFogfv(GL_FOG_COLOR, colour);
    Global::fog_enabled = 1;
  }

  float jx = 0, jy = 0;
  if (Global::antialias && Global::aa_pass >= 0 && Global::aa_pass < 16) {
    jx = Global::aa_jitter[Global::aa_pass][0];
    jy = Global::aa_jitter[Global::aa_pass][1];
  }
  const auto [aspect, top] = view_bounds(*this);
  accFrustum(-aspect * top, aspect * top, -top, top, range_near, range_far, jx, jy, 0, 0, 1);

  Matrix view;
  mat.GetInverse(view);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&view.grid[0][0]);
  std::copy(&view.grid[0][0], &view.grid[0][0] + 16, mod_mat);

  // Projections and picks after a render into a texture still measure in the window.
  if (texture_target::under_way()) {
    const int window[4] = {vx, vy, vwidth, vheight};
    std::copy(window, window + 4, Viewport);
  } else {
    glGetIntegerv(GL_VIEWPORT, Viewport);
  }
  ExtractFrustum();
}

void Camera::ExtractFrustum() {
  float clip[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += mod_mat[4 * i + k] * proj_mat[4 * k + j];
      clip[4 * i + j] = sum;
    }
  auto column = [&clip](int c, int row) { return clip[4 * row + c]; };
  // Right, left, bottom, top, far, near: column 3 minus or plus column 0, 1 or 2.
  const int axis[6] = {0, 0, 1, 1, 2, 2};
  const float sign[6] = {-1, 1, 1, -1, -1, 1};
  for (int p = 0; p < 6; ++p) {
    for (int row = 0; row < 4; ++row) frustum[p][row] = column(3, row) + sign[p] * column(axis[p], row);
    float len = Length3(frustum[p][0], frustum[p][1], frustum[p][2]);
    if (len != 0)
      for (float& v : frustum[p]) v /= len;
  }
}

namespace {

// The world centre of a mesh's bounds and the factor its cull radius grows by in the world, kept
// while its world matrix, extents, cull radius and the scales of its lineage stay the same.
const Mesh::CullSphere& cull_sphere_of(Mesh* mesh) {
  Mesh::CullSphere& c = mesh->cull_sphere;
  const float extents[7] = {mesh->min_x, mesh->min_y, mesh->min_z, mesh->max_x,
                            mesh->max_y, mesh->max_z, mesh->cull_radius};
  float scale[3];
  Camera::LineageScale(mesh, scale);
  if (c.known && std::memcmp(c.extents, extents, sizeof extents) == 0 &&
      std::memcmp(c.lineage_scale, scale, sizeof scale) == 0 &&
      std::memcmp(c.world.grid, mesh->mat.grid, sizeof c.world.grid) == 0)
    return c;
  Entity::TFormPoint((mesh->min_x + mesh->max_x) / 2, (mesh->min_y + mesh->max_y) / 2,
                     (mesh->min_z + mesh->max_z) / 2, mesh, nullptr);
  c.x = Entity::tformed_x;
  c.y = Entity::tformed_y;
  c.z = Entity::tformed_z;
  // The sphere must hold a mirrored mesh too, so the scale counts by its size, not its sign.
  c.scale = std::max({std::fabs(scale[0]), std::fabs(scale[1]), std::fabs(scale[2])});
  std::memcpy(c.extents, extents, sizeof extents);
  std::memcpy(c.lineage_scale, scale, sizeof scale);
  c.world.Overwrite(mesh->mat);
  c.known = true;
  return c;
}

}  // namespace

void Camera::LineageScale(const Entity* ent, float (&scale)[3]) {
  scale[0] = scale[1] = scale[2] = 1;
  for (const Entity* e = ent; e; e = e->parent) {
    scale[0] *= e->sx;
    scale[1] *= e->sy;
    scale[2] *= e->sz;
  }
}

float Camera::EntityInFrustum(Entity* ent) {
  float x, y, z, radius = std::fabs(ent->cull_radius);
  if (ent->kinds & kMeshKind) {
    const Mesh::CullSphere& c = cull_sphere_of(static_cast<Mesh*>(ent));
    x = c.x;
    y = c.y;
    z = c.z;
    radius *= c.scale;
  } else {
    x = ent->mat.grid[3][0];
    y = ent->mat.grid[3][1];
    z = -ent->mat.grid[3][2];
  }
  return SphereInFrustum(x, y, z, radius);
}

float Camera::EntityInView(Entity* ent) {
  if (ent->kinds & kMeshKind) static_cast<Mesh*>(ent)->GetBounds();
  return EntityInFrustum(ent);
}

// From where the camera stands now and with its current settings, as the next render will see
// it: not from the view of its last update, which a camera not yet drawn does not have.
void Camera::CameraProject(float x, float y, float z) {
  project_enabled = 1;
  Matrix view;
  mat.GetInverse(view);
  // The viewport an update sets, in the window (as after a render into a texture too).
  const int viewport[4] = {vx, vy, vwidth, vheight};
  float wx = 0, wy = 0, wz = 0;
  if (!Project(x, y, -z, &view.grid[0][0], proj_mat, viewport, &wx, &wy, &wz)) wx = wy = wz = 0;
  projected_x = wx - static_cast<float>(vx);
  projected_y = static_cast<float>(vy + vheight) - wy;
  projected_z = wz;
}

void Camera::CopyCameraSettings(const Camera& from) {
  vx = from.vx;
  vy = from.vy;
  vwidth = from.vwidth;
  vheight = from.vheight;
  cls_r = from.cls_r;
  cls_g = from.cls_g;
  cls_b = from.cls_b;
  cls_color = from.cls_color;
  cls_zbuffer = from.cls_zbuffer;
  range_near = from.range_near;
  range_far = from.range_far;
  zoom = from.zoom;
  proj_mode = from.proj_mode;
  fog_mode = from.fog_mode;
  fog_r = from.fog_r;
  fog_g = from.fog_g;
  fog_b = from.fog_b;
  fog_range_near = from.fog_range_near;
  fog_range_far = from.fog_range_far;
  Viewport[0] = vx;
  Viewport[1] = vy;
  Viewport[2] = vwidth;
  Viewport[3] = vheight;
}

Entity* Camera::CopyEntity(Entity* parent_ent) {
  auto* copy = new Camera;
  CopyEntityPart(copy, parent_ent);
  cam_list.push_back(copy);
  copy->CopyCameraSettings(*this);
  copy->UpdateProjMatrix();
  return copy;
}

void Camera::FreeEntity() {
  Entity::FreeEntity();
  cam_list.remove(this);
  ReleaseEntityStorage();
  delete this;
}

void Camera::EntityFreed(Entity* ent) {
  if (Global::camera_in_use == ent) Global::camera_in_use = nullptr;
  // Only a mesh is ever listed, and only one that a pass or RenderListAdd put there. Before its
  // entry in the walked array goes: the entry may hold where the pass listed it.
  if (ent->kinds & kMeshKind) DropListed(static_cast<Mesh*>(ent));
  DropDrawEntry(ent);
}
