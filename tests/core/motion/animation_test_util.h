// Shared pieces of the animation tests: meshes with bones and keys made by hand, and the maths
// of the expectations worked in double precision, apart from the engine's own.
#pragma once

#include <array>
#include <cmath>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/bone.h"

namespace animtest {

using Quat = std::array<double, 4>;  // w, x, y, z
using Mat3 = std::array<std::array<double, 3>, 3>;

// Room for keys at frames 0 to frames.
inline void key_frames(Bone* b, int frames) {
  AnimationKeys& k = *b->keys;
  k.frames = frames;
  const auto n = std::size_t(frames) + 1;
  k.flags.assign(n, 0);
  for (auto* v : {&k.px, &k.py, &k.pz, &k.sx, &k.sy, &k.sz, &k.qw, &k.qx, &k.qy, &k.qz}) v->assign(n, 0.0f);
}

inline void key_pos(Bone* b, int f, float x, float y, float z) {
  AnimationKeys& k = *b->keys;
  const auto i = std::size_t(f);
  k.flags[i] |= 1;
  k.px[i] = x;
  k.py[i] = y;
  k.pz[i] = z;
}

inline void key_rot(Bone* b, int f, Quat q) {
  AnimationKeys& k = *b->keys;
  const auto i = std::size_t(f);
  k.flags[i] |= 4;
  k.qw[i] = float(q[0]);
  k.qx[i] = float(q[1]);
  k.qy[i] = float(q[2]);
  k.qz[i] = float(q[3]);
}

// A turn by deg degrees about the unit axis (x, y, z).
inline Quat turn(double deg, double x, double y, double z) {
  const double h = deg * 3.14159265358979323846 / 360.0;
  return {std::cos(h), x * std::sin(h), y * std::sin(h), z * std::sin(h)};
}

inline Quat slerp(const Quat& a, const Quat& b, double t) {
  double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  Quat bb = b;
  if (dot < 0) {
    dot = -dot;
    for (double& v : bb) v = -v;
  }
  const double angle = std::acos(std::min(dot, 1.0));
  Quat out;
  if (angle < 1e-9) {
    for (int i = 0; i < 4; ++i) out[i] = a[i] + (bb[i] - a[i]) * t;
    return out;
  }
  const double wa = std::sin((1 - t) * angle) / std::sin(angle), wb = std::sin(t * angle) / std::sin(angle);
  for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * bb[i];
  return out;
}

// The textbook rotation matrix of the quaternion (w, x, y, z), indexed [row][column].
inline Mat3 rotation(const Quat& q) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
           {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
           {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// A mesh of one surface holding the given stored points, ready for bones.
inline Mesh* mesh_of_points(std::initializer_list<std::array<float, 3>> points) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  for (const auto& p : points) s->AddVertex(p[0], p[1], p[2]);
  // The points are wanted as stored, whatever AddVertex does with z.
  std::size_t i = 0;
  for (const auto& p : points)
    for (float c : p) s->vert_coords[i++] = c;
  return m;
}

inline void weight(Mesh* m, int vertex, int b1, float w1, int b2 = 0, float w2 = 0) {
  m->SkinMesh(1, vertex, b1, w1, b2, w2, 0, 0, 0, 0);
}

// Stored coordinate c of vertex v of the mesh's first animated surface.
inline float posed(const Mesh* m, int v, int c) { return m->anim_surf_list[0]->vert_coords[std::size_t(v * 3 + c)]; }

}  // namespace animtest
