// TMesh's own vertex work: ground planes rebuilt around the camera in use, vertices transformed
// by a matrix handle, and vertex normals from the faces that use them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/registry/core_object.h"

std::shared_ptr<TMesh> TMesh::CreatePlane(int divisions, const std::shared_ptr<TEntity>& parent_ent) {
  auto plane = CreateMesh(parent_ent);
  if (!plane) return nullptr;
  TSurface::CreateObject(CreateSurface_(plane->mesh(), nullptr));
  plane->CopyList(plane->surf_list);
  plane->plane_divisions = divisions;
  HandleRegistry::plane_list.push_back(plane);
  return plane;
}

int TMesh::UpdatePlane(const std::shared_ptr<TMesh>& plane) {
  const auto& cam = TGlobal3D::camera_in_use;
  if (!plane || !plane->exists || !cam || !cam->exists) return 0;
  const float range = *cam->range_far;
  auto surf = plane->GetSurface(1);
  if (!surf) return 0;
  if (surf->CountVertices() > 0) surf->ClearSurface(1, 1);

  const int d = std::clamp(plane->plane_divisions, 1, 64);
  const int n = d + 1;
  // Centred on the camera for odd divisions too (a whole-number half would leave it off-centre).
  const float half = static_cast<float>(d) / 2.0f;
  float cell = 1.5f * range / static_cast<float>(d);
  cell *= 2.0f;
  for (int i = 0; i <= d; ++i) {
    const float z = (static_cast<float>(i) - half) * cell;
    for (int j = 0; j <= d; ++j) {
      const float x = (static_cast<float>(j) - half) * cell;
      surf->AddVertex(x, 0, z, x, -z, 0);
      surf->VertexNormal(i * n + j, 0, 1, 0);
    }
  }
  for (int r = 0; r < d; ++r)
    for (int c = 0; c < d; ++c) {
      const int l = r * n + c;
      surf->AddTriangle(l, l + n, l + n + 1);
      surf->AddTriangle(l + n + 1, l + 1, l);
    }

  const float cx = cam->EntityX(1);
  const float cz = cam->EntityZ(1);
  Brush* own = EntityFieldBrushPtr(plane->instance, kEntity_brush);
  if (Texture* tex = BrushFieldTexturePtr(own, kBrush_tex, 0)) {
    const float u_scale = *TextureFieldFloatPtr(tex, kTexture_u_scale);
    const float v_scale = *TextureFieldFloatPtr(tex, kTexture_v_scale);
    PositionTexture_(tex, -(u_scale * cx), v_scale * cz);
  }
  // Globally, so that a plane under a moved parent still lies under the camera.
  plane->PositionEntity(cx, 0, cz, 1);
  return 0;
}

int TMesh::TransformVertices(const std::shared_ptr<TMatPtr>& matrix) {
  if (!matrix || !core_of(this)) return 0;
  for (const auto& s : surf_list) {
    if (!s || s->CountVertices() < 1) continue;
    float* v = s->vert_coords();
    for (int k = 0, n = s->CountVertices(); k < n; ++k) {
      float x = v[k * 3], y = v[k * 3 + 1], z = v[k * 3 + 2];
      matrix->TransformVec(x, y, z, 1);
      v[k * 3] = x;
      v[k * 3 + 1] = y;
      v[k * 3 + 2] = z;
    }
    // The moved vertices reach the buffers and the bounds (of every mesh listing the surface) at
    // the next draw.
    *s->reset_vbo |= Surface::kCoords;
    if (Surface* core = TSurface::GetInstance(s)) core->GeometryChanged();
  }
  if (Mesh* m = mesh()) m->ResetBounds();
  return 0;
}

// Normals in the mesh's own space (the space they are drawn in), each the unit mean of the faces
// that use the vertex; a face of no area has no direction and counts for nothing.
int TMesh::UpdateVerticesNormals(const std::shared_ptr<TSurface>& surf) {
  if (!alive(surf)) return 0;
  struct Face {
    int corner[3];
    float n[3];
  };
  std::vector<Face> faces;
  for (int k = 0, t = surf->CountTriangles(); k < t; ++k) {
    Face f{};
    float p[3][3];
    for (int c = 0; c < 3; ++c) {
      f.corner[c] = surf->TriangleVertex(k, c);
      p[c][0] = surf->VertexX(f.corner[c]);
      p[c][1] = surf->VertexY(f.corner[c]);
      p[c][2] = surf->VertexZ(f.corner[c]);
    }
    const float a[3] = {p[0][0] - p[1][0], p[0][1] - p[1][1], p[0][2] - p[1][2]};
    const float b[3] = {p[0][0] - p[2][0], p[0][1] - p[2][1], p[0][2] - p[2][2]};
    const float cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float length = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    if (length == 0.0f) continue;
    for (int c = 0; c < 3; ++c) f.n[c] = cross[c] / length;
    faces.push_back(f);
  }
  for (int j = 0, v = surf->CountVertices(); j < v; ++j) {
    float sum[3] = {0, 0, 0};
    int count = 0;
    for (const Face& f : faces) {
      if (f.corner[0] != j && f.corner[1] != j && f.corner[2] != j) continue;
      for (int c = 0; c < 3; ++c) sum[c] += f.n[c];
      ++count;
    }
    const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    // A vertex no face uses keeps the normal it has.
    if (count == 0 || length == 0.0f) continue;
    surf->VertexNormal(j, sum[0] / length, sum[1] / length, sum[2] / length);
  }
  return 1;
}
