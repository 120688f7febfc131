// The writer's smooth models for the demos: the material-preview ball on its plinth and the rounded
// cube, both one surface with smooth normals and texture coordinates.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/b3d_writer/b3d_shapes.h"

namespace b3dw {

namespace {

constexpr float kPi = 3.14159265358979f;

struct Vec {
  float x, y, z;
};

Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec normalised(Vec a) {
  const float l = std::sqrt(dot(a, a));
  return l > 0 ? Vec{a.x / l, a.y / l, a.z / l} : a;
}

Vec position(const Vertex& v) { return {v.pos[0], v.pos[1], v.pos[2]}; }
Vec normal(const Vertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }

Vertex make_vertex(Vec p, Vec n, float u, float v) {
  Vertex out;
  out.pos[0] = p.x;
  out.pos[1] = p.y;
  out.pos[2] = p.z;
  out.normal[0] = n.x;
  out.normal[1] = n.y;
  out.normal[2] = n.z;
  out.uvw[0][0] = u;
  out.uvw[0][1] = v;
  return out;
}

// Adds a triangle wound as the format's outside faces are (the cube's order: the right-handed cross
// product of its edges points out); triangles of no area are left out.
void add_outward(Mesh& mesh, Triangles& tris, int a, int b, int c) {
  const Vec pa = position(mesh.vertices[std::size_t(a)]);
  const Vec face = cross(sub(position(mesh.vertices[std::size_t(b)]), pa),
                         sub(position(mesh.vertices[std::size_t(c)]), pa));
  if (dot(face, face) < 1e-14f) return;
  const Vec out = normal(mesh.vertices[std::size_t(a)]);
  if (dot(face, out) >= 0)
    tris.tris.push_back({a, b, c});
  else
    tris.tris.push_back({a, c, b});
}

// A point of a profile turned about the y axis: its distance from the axis, height, and the normal's
// outward and upward parts.
struct ProfilePoint {
  float radius, y, nr, ny;
};

// Turns the profile about the y axis in the given number of segments. u runs once round, v along
// the profile by arc length scaled to v_length; the seam repeats its column so u reaches 1.
void revolve(Mesh& mesh, Triangles& tris, const std::vector<ProfilePoint>& profile, int segments, float v_start,
             float v_length) {
  std::vector<float> along(profile.size(), 0.0f);
  for (std::size_t i = 1; i < profile.size(); ++i)
    along[i] = along[i - 1] + std::hypot(profile[i].radius - profile[i - 1].radius, profile[i].y - profile[i - 1].y);
  const float total = along.back() > 0 ? along.back() : 1.0f;
  const int first = int(mesh.vertices.size());
  for (std::size_t i = 0; i < profile.size(); ++i) {
    const ProfilePoint& p = profile[i];
    for (int s = 0; s <= segments; ++s) {
      const float a = 2 * kPi * float(s) / float(segments);
      const Vec pos{p.radius * std::sin(a), p.y, p.radius * std::cos(a)};
      const Vec n = normalised({p.nr * std::sin(a), p.ny, p.nr * std::cos(a)});
      mesh.vertices.push_back(make_vertex(pos, n, float(s) / float(segments), v_start + v_length * along[i] / total));
    }
  }
  const int row = segments + 1;
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    for (int s = 0; s < segments; ++s) {
      const int a = first + int(i) * row + s, b = a + 1, c = a + row, d = c + 1;
      add_outward(mesh, tris, a, b, d);
      add_outward(mesh, tris, a, d, c);
    }
  }
}

// A quarter circle of the profile from angle a0 to a1 (radians, 0 pointing outward, pi/2 up) about
// (cr, cy), steps + 1 points.
void arc(std::vector<ProfilePoint>& out, float cr, float cy, float r, float a0, float a1, int steps) {
  for (int i = 0; i <= steps; ++i) {
    const float a = a0 + (a1 - a0) * float(i) / float(steps);
    out.push_back({cr + r * std::cos(a), cy + r * std::sin(a), std::cos(a), std::sin(a)});
  }
}

}  // namespace

Model MaterialPreview() {
  Model m;
  m.root.name = "mat";
  Mesh mesh;
  Triangles tris;
  const int segments = 64;

  // The ball: radius 0.7 about (0, 0.1), from the bottom pole to the top pole.
  std::vector<ProfilePoint> ball;
  arc(ball, 0.0f, 0.1f, 0.7f, -kPi / 2, kPi / 2, 48);
  revolve(mesh, tris, ball, segments, 0.0f, 1.0f);

  // The plinth: a disc of radius 1 from y -1 to -0.6 whose two rims are rounded (radius 0.08).
  const float rim = 0.08f;
  std::vector<ProfilePoint> plinth;
  for (int i = 0; i <= 6; ++i) plinth.push_back({(1 - rim) * float(i) / 6, -1.0f, 0, -1});
  arc(plinth, 1 - rim, -1 + rim, rim, -kPi / 2, 0, 8);
  for (int i = 1; i < 6; ++i) plinth.push_back({1.0f, -1 + rim + (0.4f - 2 * rim) * float(i) / 6, 1, 0});
  arc(plinth, 1 - rim, -0.6f - rim, rim, 0, kPi / 2, 8);
  for (int i = 1; i <= 6; ++i) plinth.push_back({(1 - rim) * (1 - float(i) / 6), -0.6f, 0, 1});
  revolve(mesh, tris, plinth, segments, 1.0f, 1.0f);

  mesh.surfaces.push_back(tris);
  m.root.mesh = mesh;
  return m;
}

Model RoundedCube() {
  Model m;
  m.root.name = "rounded";
  Mesh mesh;
  Triangles tris;
  const float r = 0.2f;
  const int cells = 24;
  // Grid lines gather toward the edges, where the rounding needs them.
  std::vector<float> grid(cells + 1);
  for (int i = 0; i <= cells; ++i) {
    const float s = 2 * float(i) / float(cells) - 1;
    grid[std::size_t(i)] = std::copysign(1 - std::pow(1 - std::fabs(s), 1.6f), s);
  }
  // Each face: its outward axis and the axes across (u) and down (v) it, as the plain cube has them.
  const float axes[6][3][3] = {
      {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const auto& face : axes) {
    const int first = int(mesh.vertices.size());
    for (int j = 0; j <= cells; ++j) {
      for (int i = 0; i <= cells; ++i) {
        const float a = grid[std::size_t(i)], b = grid[std::size_t(j)];
        const Vec p{face[0][0] + a * face[1][0] + b * face[2][0], face[0][1] + a * face[1][1] + b * face[2][1],
                    face[0][2] + a * face[1][2] + b * face[2][2]};
        const Vec inner{std::clamp(p.x, r - 1, 1 - r), std::clamp(p.y, r - 1, 1 - r), std::clamp(p.z, r - 1, 1 - r)};
        const Vec n = normalised(sub(p, inner));
        const Vec pos{inner.x + r * n.x, inner.y + r * n.y, inner.z + r * n.z};
        mesh.vertices.push_back(make_vertex(pos, n, (a + 1) / 2, (b + 1) / 2));
      }
    }
    const int row = cells + 1;
    for (int j = 0; j < cells; ++j) {
      for (int i = 0; i < cells; ++i) {
        const int v0 = first + j * row + i, v1 = v0 + 1, v2 = v0 + row, v3 = v2 + 1;
        add_outward(mesh, tris, v0, v1, v3);
        add_outward(mesh, tris, v0, v3, v2);
      }
    }
  }
  mesh.surfaces.push_back(tris);
  m.root.mesh = mesh;
  return m;
}

}  // namespace b3dw
