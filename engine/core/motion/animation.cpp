// Mesh posing: skeletal meshes from their bones' keys or their bones' own transforms, vertex
// frames by blending, baked frames by choosing a group of surfaces; and skinning.
#include "engine/core/motion/animation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/bone.h"

namespace {

constexpr int kPositionKey = 1, kRotationKey = 4;

// Whether frame holds a key of the kind, the arrays it needs being long enough to read it.
bool has_key(const AnimationKeys* k, int frame, int kind) {
  if (!k || frame < 0) return false;
  const auto f = static_cast<std::size_t>(frame);
  if (f >= k->flags.size() || (k->flags[f] & kind) == 0) return false;
  if (kind == kPositionKey) return f < k->px.size() && f < k->py.size() && f < k->pz.size();
  return f < k->qw.size() && f < k->qx.size() && f < k->qy.size() && f < k->qz.size();
}

// The keys of one kind around frame f of first..last: the latest at or before the base frame
// (else the latest of the range, reached by wrapping back) and the next after it (else the
// earliest of the range, reached by wrapping on).
struct KeyPair {
  bool found = false;
  int prev = 0, next = 0;
};

KeyPair find_keys(const AnimationKeys* k, int base, int first, int last, int kind) {
  KeyPair p;
  for (int i = std::min(base, last); i >= first && !p.found; --i)
    if (has_key(k, i, kind)) p = {true, i, i};
  for (int i = last; i >= first && !p.found; --i)
    if (has_key(k, i, kind)) p = {true, i, i};
  if (!p.found) return p;
  bool next = false;
  for (int i = std::max(base + 1, first); i <= last && !next; ++i)
    if (has_key(k, i, kind)) p.next = i, next = true;
  for (int i = first; i <= last && !next; ++i)
    if (has_key(k, i, kind)) p.next = i, next = true;
  return p;
}

// How far f lies from the previous key towards the next, 0 to 1. A pair that wraps runs from the
// previous key to the end of the range and on from its start, the range's ends being one frame,
// as the loop mode plays it.
float key_fraction(const KeyPair& p, float f, int first, int last) {
  float span, done;
  if (p.next > p.prev) {
    span = float(p.next - p.prev);
    done = f - float(p.prev);
  } else {
    span = float(last - p.prev) + float(p.next - first);
    done = f >= float(p.prev) ? f - float(p.prev) : float(last - p.prev) + (f - float(first));
  }
  if (!(span > 0)) return 0;
  return std::clamp(done / span, 0.0f, 1.0f);
}

// The rest rotation in the keys' convention: the readers keep the node's quaternion as the file
// gives it and turn only the keys (w and z negated) into the mirrored frame.
void rest_rotation(const Bone& b, float q[4]) {
  q[0] = -b.n_qw;
  q[1] = b.n_qx;
  q[2] = b.n_qy;
  q[3] = -b.n_qz;
}

void set_rotation(Bone& b, const float q[4]) {
  b.kqw = q[0];
  b.kqx = q[1];
  b.kqy = q[2];
  b.kqz = q[3];
  b.rotmat.LoadIdentity();
  QuatToMat(q[0], q[1], q[2], q[3], b.rotmat);
}

// The shared end of every skeletal pose of one bone, (X, Y, Z) being its position as the keys
// hold it (z stored mirrored).
void pose_tail(Bone& b, float x, float y, float z) {
  b.px = x;
  b.py = y;
  b.pz = -z;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) b.mat2.grid[i][j] = b.rotmat.grid[i][j];
  b.mat2.grid[3][0] = x;
  b.mat2.grid[3][1] = y;
  b.mat2.grid[3][2] = z;
  b.mat2.grid[3][3] = b.rotmat.grid[3][3];
  if (auto* above = dynamic_cast<Bone*>(b.parent)) b.mat2.Multiply2(above->mat2);
  b.tform_mat.Overwrite(b.inv_mat);
  b.tform_mat.Multiply2(b.mat2);
}

void finish_skeletal_pose(Mesh* mesh) {
  mesh->MQ_Update();
  Animation::VertexDeform(mesh);
}

// The position and rotation of one bone at frame f of first..last.
void pose_bone_at(Bone& b, float f, int first, int last) {
  const int base = static_cast<int>(f);
  const AnimationKeys* k = b.keys;

  float pos[3] = {b.n_px, b.n_py, b.n_pz};
  const KeyPair pk = find_keys(k, base, first, last, kPositionKey);
  if (pk.found) {
    const auto i = std::size_t(pk.prev), n = std::size_t(pk.next);
    const float u = key_fraction(pk, f, first, last);
    const float from[3] = {k->px[i], k->py[i], k->pz[i]}, to[3] = {k->px[n], k->py[n], k->pz[n]};
    for (int c = 0; c < 3; ++c) pos[c] = from[c] + (to[c] - from[c]) * u;
  }
  b.kx = pos[0];
  b.ky = pos[1];
  b.kz = pos[2];

  float rot[4];
  rest_rotation(b, rot);
  const KeyPair rk = find_keys(k, base, first, last, kRotationKey);
  if (rk.found) {
    const auto i = std::size_t(rk.prev), n = std::size_t(rk.next);
    const float from[4] = {k->qw[i], k->qx[i], k->qy[i], k->qz[i]}, to[4] = {k->qw[n], k->qx[n], k->qy[n], k->qz[n]};
    if (rk.prev == rk.next)
      std::copy(from, from + 4, rot);
    else
      Slerp(from, to, rot, key_fraction(rk, f, first, last));
  }
  set_rotation(b, rot);
  pose_tail(b, pos[0], pos[1], pos[2]);
}

void animate_bones(Mesh* mesh, float time, int first, int last) {
  if (last < first) last = first;
  float f = std::isfinite(time) ? std::max(float(first), std::min(time, float(last))) : float(first);
  for (Bone* b : mesh->bones)
    if (b) pose_bone_at(*b, f, first, last);
  finish_skeletal_pose(mesh);
}

// Baked frames sit in groups of n surfaces; the group drawn is brought to the front by swapping,
// so that every baked surface stays in the list once and each frame can be shown again.
void swap_groups(std::vector<Surface*>& list, std::size_t a, std::size_t b, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) std::swap(list[a * n + j], list[b * n + j]);
}

void show_baked_group(Mesh* mesh, float time) {
  const std::size_t n = mesh->surf_list.size();
  std::vector<Surface*>& list = mesh->anim_surf_list;
  if (n == 0 || !std::isfinite(time) || time < 0) return;
  const std::size_t groups = list.size() / n;
  const auto g = static_cast<std::size_t>(time);
  if (g >= groups) return;
  auto front = static_cast<std::size_t>(std::max(mesh->baked_front, 0));
  if (front >= groups) front = 0;
  if (front != 0) swap_groups(list, 0, front, n);
  if (g != 0) swap_groups(list, 0, g, n);
  mesh->baked_front = static_cast<int>(g);
}

// A surface and its animation surface when the pair holds the vertex frames it claims.
struct FramePair {
  const Surface* frames;
  Surface* posed;
  std::size_t floats;  // floats of one frame
};

bool frame_pair(Mesh* mesh, std::size_t s, FramePair& out) {
  if (s >= mesh->surf_list.size() || s >= mesh->anim_surf_list.size()) return false;
  Surface* a = mesh->anim_surf_list[s];
  const Surface* surf = mesh->surf_list[s];
  if (!a || !surf || a->no_verts <= 0) return false;
  out = {surf, a, std::size_t(a->no_verts) * 3};
  return a->vert_coords.size() >= out.floats;
}

bool holds_frame(const FramePair& p, std::size_t k) { return p.frames->vert_coords.size() >= (k + 1) * p.floats; }

void animate_vertex_frames(Mesh* mesh, float time) {
  for (std::size_t s = 0; s < mesh->anim_surf_list.size(); ++s) {
    FramePair p;
    if (!frame_pair(mesh, s, p)) continue;
    const WeightArray& t = p.posed->vert_weight4;
    const std::size_t q = t.size();
    if (q == 0) continue;
    p.posed->reset_vbo |= Surface::kCoords;
    std::size_t prev, next;
    if (time <= t[0]) {
      prev = q - 1;
      next = 0;
    } else {
      // Past the last key time the last frame holds.
      next = q - 1;
      for (std::size_t i = 1; i < q; ++i)
        if (t[i] >= time) {
          next = i;
          break;
        }
      prev = t[next] >= time ? next - 1 : next;
    }
    float range = t[next] - t[prev];
    if (range == 0) range = 1;
    const float u = (time - t[prev]) / range;
    if (!holds_frame(p, prev) || !holds_frame(p, next)) continue;
    const float* a = &p.frames->vert_coords[prev * p.floats];
    const float* b = &p.frames->vert_coords[next * p.floats];
    float* out = p.posed->vert_coords.data();
    for (std::size_t j = 0; j < p.floats; ++j) out[j] = b[j] * u + a[j] * (1 - u);
  }
}

void blend_bones_towards(Mesh* mesh, float t, int first) {
  for (Bone* b : mesh->bones) {
    if (!b) continue;
    const AnimationKeys* k = b->keys;
    const auto f = std::size_t(std::max(first, 0));
    float pos[3] = {b->n_px, b->n_py, b->n_pz};
    if (has_key(k, first, kPositionKey)) {
      const float from[3] = {b->kx, b->ky, b->kz}, to[3] = {k->px[f], k->py[f], k->pz[f]};
      for (int c = 0; c < 3; ++c) pos[c] = from[c] + (to[c] - from[c]) * t;
    }
    float rot[4];
    rest_rotation(*b, rot);
    if (has_key(k, first, kRotationKey)) {
      const float from[4] = {b->kqw, b->kqx, b->kqy, b->kqz}, to[4] = {k->qw[f], k->qx[f], k->qy[f], k->qz[f]};
      Slerp(from, to, rot, t);
    }
    // The current key stays as it was: every step blends from the pose the transition began at.
    b->rotmat.LoadIdentity();
    QuatToMat(rot[0], rot[1], rot[2], rot[3], b->rotmat);
    pose_tail(*b, pos[0], pos[1], pos[2]);
  }
  finish_skeletal_pose(mesh);
}

void blend_frames_towards(Mesh* mesh, int first) {
  // Without steps left the transition ends at its target in this step.
  const float e = mesh->anim_trans > 0 ? 1.0f / float(mesh->anim_trans) : 1.0f;
  for (std::size_t s = 0; s < mesh->anim_surf_list.size(); ++s) {
    FramePair p;
    if (!frame_pair(mesh, s, p)) continue;
    const WeightArray& t = p.posed->vert_weight4;
    p.posed->reset_vbo |= Surface::kCoords;
    std::size_t x = 0;
    if (!t.empty() && t[0] < float(first))
      for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i] >= float(first)) {
          x = i;
          break;
        }
    if (!holds_frame(p, x)) continue;
    const float* target = &p.frames->vert_coords[x * p.floats];
    float* out = p.posed->vert_coords.data();
    for (std::size_t j = 0; j < p.floats; ++j) out[j] = out[j] * (1 - e) + target[j] * e;
  }
}

// The rotation of a bone's rotmat as a key quaternion (w, x, y, z), w negated as keys keep it.
void key_from_rotmat(Bone& b) {
  const auto& m = b.rotmat.grid;
  const float s = m[0][0] + m[1][1] + m[2][2] + 1;
  float w;
  if (double(s) > 0.0001) {
    const float r = std::sqrt(s);
    b.kqx = (m[1][2] - m[2][1]) * 0.5f / r;
    b.kqy = (m[2][0] - m[0][2]) * 0.5f / r;
    b.kqz = (m[0][1] - m[1][0]) * 0.5f / r;
    w = 0.5f * r;
  } else if (m[0][0] > m[2][2] && m[0][0] > m[1][1]) {
    const double e = std::sqrt(1.0 + m[0][0] - (m[2][2] + m[1][1]));
    const auto f = float(1 / (2 * e));
    b.kqx = float(2 * e * 0.25);
    b.kqy = (m[1][0] + m[0][1]) * f;
    b.kqz = (m[2][0] + m[0][2]) * f;
    w = (m[1][2] - m[2][1]) * f;
  } else if (m[1][1] > m[2][2]) {
    const double e = std::sqrt(1.0 + m[1][1] - (m[0][0] + m[2][2]));
    const auto f = float(1 / (2 * e));
    b.kqy = float(2 * e * 0.25);
    b.kqx = (m[1][0] + m[0][1]) * f;
    b.kqz = (m[2][1] + m[1][2]) * f;
    w = (m[2][0] - m[0][2]) * f;
  } else {
    const double e = std::sqrt(1.0 + m[2][2] - (m[0][0] + m[1][1]));
    const auto f = float(1 / (2 * e));
    b.kqz = float(2 * e * 0.25);
    b.kqx = (m[2][0] + m[0][2]) * f;
    b.kqy = (m[2][1] + m[1][2]) * f;
    w = (m[0][1] - m[1][0]) * f;
  }
  b.kqw = -w;
}

// The bone matrix applied to a stored point, as the row-vector convention has it.
void add_weighted(const Matrix& t, const float* p, float w, float* out) {
  const auto& g = t.grid;
  for (int c = 0; c < 3; ++c) out[c] += w * (p[0] * g[0][c] + p[1] * g[1][c] + p[2] * g[2][c] + g[3][c]);
}

// The bone numbered bk (1-based) of the mesh, or null for 0, a number past the vector or a bone
// freed since.
const Bone* bone_no(const Mesh* mesh, int bk) {
  if (bk < 1 || std::size_t(bk) > mesh->bones.size()) return nullptr;
  return mesh->bones[std::size_t(bk - 1)];
}

template <class Array, class T>
T at_or(const Array& v, std::size_t i, T fallback) {
  return i < v.size() ? v[i] : fallback;
}

}  // namespace

void Animation::AnimateMesh(Mesh* mesh, float time, int first, int last) {
  if (!mesh || mesh->anim <= 0) return;
  mesh->anim_render = 1;
  if (mesh->anim == 1)
    animate_bones(mesh, time, first, last);
  else if (mesh->anim == 64)
    show_baked_group(mesh, time);
  else
    animate_vertex_frames(mesh, time);
}

void Animation::AnimateMesh2(Mesh* mesh, float t, int first, int) {
  if (!mesh) return;
  if (mesh->anim == 1) {
    mesh->anim_render = 1;
    blend_bones_towards(mesh, t, first);
  } else if (mesh->anim == 2) {
    mesh->anim_render = 1;
    blend_frames_towards(mesh, first);
  }
}

void Animation::AnimateMesh3(Mesh* mesh) {
  if (!mesh || mesh->anim != 1) return;
  mesh->anim_render = 1;
  for (Bone* b : mesh->bones) {
    if (!b) continue;
    key_from_rotmat(*b);
    b->kx = b->px;
    b->ky = b->py;
    b->kz = -b->pz;
    pose_tail(*b, b->px, b->py, -b->pz);
  }
  finish_skeletal_pose(mesh);
}

void Animation::VertexDeform(Mesh* mesh) {
  if (!mesh) return;
  for (std::size_t s = 0; s < mesh->anim_surf_list.size() && s < mesh->surf_list.size(); ++s) {
    Surface* a = mesh->anim_surf_list[s];
    const Surface* surf = mesh->surf_list[s];
    if (!a || !surf) continue;
    a->reset_vbo |= Surface::kCoords;
    const std::size_t verts = std::min({std::size_t(std::max(a->no_verts, 0)), a->vert_coords.size() / 3,
                                        surf->vert_coords.size() / 3});
    const BoneArray* ids[4] = {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no, &a->vert_bone4_no};
    const WeightArray* ws[4] = {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3, &a->vert_weight4};
    for (std::size_t v = 0; v < verts; ++v) {
      const float* p = &surf->vert_coords[v * 3];
      float out[3] = {0, 0, 0};
      int used = 0;
      for (int k = 0; k < 4; ++k) {
        const Bone* bone = bone_no(mesh, at_or(*ids[k], v, 0));
        if (!bone) break;  // the chain stops at the first bone that is not there
        add_weighted(bone->tform_mat, p, at_or(*ws[k], v, 0.0f), out);
        ++used;
      }
      if (used == 0) continue;
      std::copy(out, out + 3, &a->vert_coords[v * 3]);
    }
  }
}
