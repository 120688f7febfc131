// The six primitive meshes: quad, plane, cube, sphere, cylinder and cone. Positions are given in
// the engine frame (the surface stores them mirrored); curved shapes use degree trigonometry in
// double precision with angles that advance by repeated single-precision addition from 90.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/scene/maths.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"

namespace {

bool segments_valid(int segments) { return segments >= Mesh::kMinSegments && segments <= Mesh::kMaxSegments; }

float cosd(float a) { return float(CosDeg(a)); }
float sind(float a) { return float(SinDeg(a)); }

// A vertex with the same texture coordinates in both sets.
int add_vertex2(Surface* s, float x, float y, float z, float u, float v) {
  const int i = s->AddVertex(x, y, z, u, v, 0);
  s->VertexTexCoords(i, u, v, 0, 1);
  return i;
}

// Gives a new surface's arrays at once the sizes that adding verts vertices and tris triangles one
// by one grows them to (the capacities double past each count), so that each array is allocated
// once instead of once a doubling; the slots beyond the counts are zero, as growing leaves them.
void size_like_adding(Surface* s, int verts, int tris) {
  while (s->vert_array_size <= verts) s->vert_array_size *= 2;
  while (s->tri_array_size <= tris) s->tri_array_size *= 2;
  const std::size_t vcap = std::size_t(s->vert_array_size);
  for (auto [array, comps] : {std::pair{&s->vert_coords, 3}, {&s->vert_norm, 3}, {&s->vert_tex_coords0, 2},
                              {&s->vert_tex_coords1, 2}, {&s->vert_col, 4}})
    array->resize(vcap * std::size_t(comps), 0.0f);
  s->tris.resize(std::size_t(s->tri_array_size) * 3, 0);
}

void update_all_normals(Mesh* mesh) {
  for (int i = 1; i <= mesh->CountSurfaces(); ++i) mesh->GetSurface(i)->UpdateNormals();
}

// A flat square of four vertices with one normal, texture set 0 only, two triangles.
Mesh* flat_square(Entity* parent_ent, const float corners[4][3], const float normal[3]) {
  static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  Mesh* mesh = Mesh::CreateMesh(parent_ent);
  Surface* s = mesh->CreateSurface();
  for (int i = 0; i < 4; ++i) {
    s->AddVertex(corners[i][0], corners[i][1], corners[i][2], uv[i][0], uv[i][1], 0);
    s->VertexNormal(i, normal[0], normal[1], normal[2]);
  }
  s->AddTriangle(0, 1, 2);
  s->AddTriangle(0, 2, 3);
  return mesh;
}

}  // namespace

Mesh* Mesh::CreateQuad(Entity* parent_ent) {
  static const float corners[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
  static const float normal[3] = {0, 0, -1};
  return flat_square(parent_ent, corners, normal);
}

Mesh* Mesh::CreatePlane(int, Entity* parent_ent) {
  static const float corners[4][3] = {{-50000, 0, -50000}, {-50000, 0, 50000}, {50000, 0, 50000}, {50000, 0, -50000}};
  static const float normal[3] = {0, 1, 0};
  return flat_square(parent_ent, corners, normal);
}

Mesh* Mesh::CreateCube(Entity* parent_ent) {
  struct CubeVertex {
    float x, y, z, nx, ny, nz, u, v;
  };
  static const CubeVertex verts[24] = {
      {-1, -1, -1, 0, 0, -1, 0, 1}, {-1, 1, -1, 0, 0, -1, 0, 0}, {1, 1, -1, 0, 0, -1, 1, 0},
      {1, -1, -1, 0, 0, -1, 1, 1},  {-1, -1, 1, 0, 0, 1, 1, 1},  {-1, 1, 1, 0, 0, 1, 1, 0},
      {1, 1, 1, 0, 0, 1, 0, 0},     {1, -1, 1, 0, 0, 1, 0, 1},   {-1, -1, 1, 0, -1, 0, 0, 1},
      {-1, 1, 1, 0, 1, 0, 0, 0},    {1, 1, 1, 0, 1, 0, 1, 0},    {1, -1, 1, 0, -1, 0, 1, 1},
      {-1, -1, -1, 0, -1, 0, 0, 0}, {-1, 1, -1, 0, 1, 0, 0, 1},  {1, 1, -1, 0, 1, 0, 1, 1},
      {1, -1, -1, 0, -1, 0, 1, 0},  {-1, -1, 1, -1, 0, 0, 0, 1}, {-1, 1, 1, -1, 0, 0, 0, 0},
      {1, 1, 1, 1, 0, 0, 1, 0},     {1, -1, 1, 1, 0, 0, 1, 1},   {-1, -1, -1, -1, 0, 0, 1, 1},
      {-1, 1, -1, -1, 0, 0, 1, 0},  {1, 1, -1, 1, 0, 0, 0, 0},   {1, -1, -1, 1, 0, 0, 0, 1},
  };
  static const int faces[12][3] = {{0, 1, 2},   {0, 2, 3},   {6, 5, 4},    {7, 6, 4},    {14, 13, 9},  {10, 14, 9},
                                   {8, 12, 15}, {8, 15, 11}, {22, 18, 19}, {23, 22, 19}, {16, 17, 21}, {16, 21, 20}};
  Mesh* mesh = CreateMesh(parent_ent);
  Surface* s = mesh->CreateSurface();
  size_like_adding(s, 24, 12);
  for (const CubeVertex& cv : verts) {
    const int i = add_vertex2(s, cv.x, cv.y, cv.z, cv.u, cv.v);
    s->VertexNormal(i, cv.nx, cv.ny, cv.nz);
  }
  for (const auto& f : faces) s->AddTriangle(f[0], f[1], f[2]);
  return mesh;
}

Mesh* Mesh::CreateSphere(int segments, Entity* parent_ent) {
  if (!segments_valid(segments)) return nullptr;
  const int S = std::min(segments, kMaxSphereSegments);  // one surface must stay within 65536 vertices
  const int N = 2 * S;
  const float b = 360.0f / float(N);
  const float a = 1.0f / float(N);
  const float d = 1.0f / float(S);
  // The point at polar angle t (from +y) and azimuth p.
  auto point = [](float t, float p, float out[3]) {
    out[0] = -cosd(p) * sind(t);
    out[1] = cosd(t);
    out[2] = sind(p) * sind(t);
  };
  // The point on ring k (polar angle k b): the southern rings are the northern ones mirrored in y,
  // as the south cap's ring is, so that the last band meets that cap exactly.
  auto ring_point = [&](int k, float p, float out[3]) {
    if (2 * k <= S) return point(float(k) * b, p, out);
    point(float(S - k) * b, p, out);
    out[1] = -out[1];
  };

  Mesh* mesh = CreateMesh(parent_ent);
  Surface* s = mesh->CreateSurface();

  // Each column's azimuths are worked from its number rather than summed step by step, so that
  // the last column ends exactly where the first begins and the seam closes.
  auto azimuth = [&](int column) { return 90 + float(column % N) * b; };
  float u = 1;
  for (int i = 1; i <= N; ++i) {
    float r1[3], r2[3];
    const float p = azimuth(i - 1);
    point(b, p, r1);
    point(b, azimuth(i), r2);
    const int north = s->AddVertex(0, 1, 0, u - a / 2, 0, 0);
    const int south = s->AddVertex(0, -1, 0, u - a / 2, 1, 0);
    const int first = s->AddVertex(r1[0], r1[1], r1[2], u, d, 0);
    const int first_m = s->AddVertex(r1[0], -r1[1], r1[2], u, 1 - d, 0);
    const int second = s->AddVertex(r2[0], r2[1], r2[2], u - a, d, 0);
    const int second_m = s->AddVertex(r2[0], -r2[1], r2[2], u - a, 1 - d, 0);
    s->AddTriangle(north, first, second);
    s->AddTriangle(second_m, first_m, south);
    u -= a;
  }

  u = 1;
  for (int j = 1; j <= N; ++j) {
    float v = d;
    const float p = azimuth(j - 1), p2 = azimuth(j);
    for (int k = 1; k <= S - 2; ++k) {
      float q[4][3];
      ring_point(k, p, q[0]);
      ring_point(k + 1, p, q[1]);
      ring_point(k, p2, q[2]);
      ring_point(k + 1, p2, q[3]);
      const int v1 = add_vertex2(s, q[0][0], q[0][1], q[0][2], u, v);
      const int v2 = add_vertex2(s, q[1][0], q[1][1], q[1][2], u, v + d);
      const int v3 = add_vertex2(s, q[2][0], q[2][1], q[2][2], u - a, v);
      const int v4 = add_vertex2(s, q[3][0], q[3][1], q[3][2], u - a, v + d);
      s->AddTriangle(v3, v1, v2);
      s->AddTriangle(v4, v3, v2);
      v += d;
    }
    u -= a;
  }

  update_all_normals(mesh);
  return mesh;
}

Mesh* Mesh::CreateCylinder(int segments, int solid, Entity* parent_ent) {
  if (!segments_valid(segments)) return nullptr;
  const int S = segments;
  const float c = 360.0f / float(S);
  const float d = 1.0f / float(S);

  Mesh* mesh = CreateMesh(parent_ent);
  Surface* side = mesh->CreateSurface();
  Surface* caps = solid == 1 ? mesh->CreateSurface() : nullptr;

  if (caps) {
    float ang = 90;
    for (int k = 0; k < S; ++k) {
      const float x = -cosd(ang), z = sind(ang);
      const float u = (x + 1) / 2, v = (z + 1) / 2;
      add_vertex2(caps, x, 1, z, u, v);
      add_vertex2(caps, x, -1, z, u, v);
      ang += c;
    }
    auto top = [](int k) { return 2 * k; };
    auto bottom = [](int k) { return 2 * k + 1; };
    for (int k = 2; k < S; ++k) {
      caps->AddTriangle(top(0), top(k - 1), top(k));
      caps->AddTriangle(bottom(k), bottom(k - 1), bottom(0));
    }
  }

  for (float y : {1.0f, -1.0f}) {
    const float v = y > 0 ? 0.0f : 1.0f;
    float ang = 90;
    for (int k = 0; k <= S; ++k) {
      add_vertex2(side, -cosd(ang), y, sind(ang), 1 - float(k) * d, v);
      ang += c;
    }
  }
  auto top = [](int k) { return k; };
  auto bottom = [S](int k) { return S + 1 + k; };
  for (int k = 0; k < S; ++k) {
    side->AddTriangle(top(k + 1), top(k), bottom(k));
    side->AddTriangle(bottom(k + 1), top(k + 1), bottom(k));
  }

  update_all_normals(mesh);
  return mesh;
}

Mesh* Mesh::CreateCone(int segments, int solid, Entity* parent_ent) {
  if (!segments_valid(segments)) return nullptr;
  const int S = segments;
  const float o = 360.0f / float(S);
  const float d = 1.0f / float(S);

  Mesh* mesh = CreateMesh(parent_ent);
  Surface* side = mesh->CreateSurface();
  Surface* base = solid == 1 ? mesh->CreateSurface() : nullptr;

  // Side: one apex vertex per segment, rim points around from 90 degrees.
  std::vector<int> apex, rim;
  float ang = 90;
  apex.push_back(add_vertex2(side, 0, 1, 0, 1 - d / 2, 0));
  rim.push_back(add_vertex2(side, -cosd(ang), -1, sind(ang), 1, 1));
  ang += o;
  rim.push_back(add_vertex2(side, -cosd(ang), -1, sind(ang), 1 - d, 1));
  side->AddTriangle(rim[1], apex[0], rim[0]);
  for (int k = 1; k < S; ++k) {
    apex.push_back(add_vertex2(side, 0, 1, 0, 1 - float(k) * d - d / 2, 0));
    ang += o;
    rim.push_back(add_vertex2(side, -cosd(ang), -1, sind(ang), 1 - float(k + 1) * d, 1));
    side->AddTriangle(rim[size_t(k) + 1], apex[size_t(k)], rim[size_t(k)]);
  }

  if (base) {
    float bang = 90;
    for (int k = 0; k <= S; ++k) {
      const float x = -cosd(bang), z = sind(bang);
      add_vertex2(base, x, -1, z, (x + 1) / 2, (z + 1) / 2);
      bang += o;
    }
    for (int k = 1; k < S; ++k) base->AddTriangle(k + 1, k, 0);
  }

  update_all_normals(mesh);
  return mesh;
}
