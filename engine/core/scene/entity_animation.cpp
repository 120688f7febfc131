// An entity's animation sequences: starting, stopping and setting frames, cutting and adding
// sequences, loading one from a model file, and recording keys by hand.
#include <algorithm>
#include <cmath>

#include "engine/core/motion/animation.h"
#include "engine/core/motion/bone.h"
#include "engine/core/scene/entity.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/b3d_reader.h"

namespace {

bool keys_hold(const AnimationKeys& k, size_t index) {
  if (index >= k.flags.size()) return false;
  for (auto* v : {&k.px, &k.py, &k.pz, &k.sx, &k.sy, &k.sz, &k.qw, &k.qx, &k.qy, &k.qz})
    if (index >= v->size()) return false;
  return true;
}

// Appends a loaded bone's keys after dropping this bone's last entry (the frame both share).
void append_keys(AnimationKeys& to, const AnimationKeys& from) {
  if (!to.flags.empty()) to.flags.pop_back();
  to.flags.append(from.flags.begin(), from.flags.end());
  SharedArray<float>* dst[] = {&to.px, &to.py, &to.pz, &to.sx, &to.sy, &to.sz, &to.qw, &to.qx, &to.qy, &to.qz};
  const SharedArray<float>* src[] = {&from.px, &from.py, &from.pz, &from.sx, &from.sy,
                                     &from.sz, &from.qw, &from.qx, &from.qy, &from.qz};
  for (int i = 0; i < 10; ++i) {
    if (!dst[i]->empty()) dst[i]->pop_back();
    dst[i]->append(src[i]->begin(), src[i]->end());
  }
}

// t wrapped into first..last as repeated steps of the length would leave it, without looping.
float wrap_frame(float t, float first, float last) {
  float n = last - first;
  if (n <= 0) return t;
  if (!std::isfinite(t)) return first;
  if (t > last) {
    float d = std::fmod(t - last, n);
    return d == 0 ? last : last - n + d;
  }
  if (t < first) {
    float d = std::fmod(first - t, n);
    return d == 0 ? first : first + n - d;
  }
  return t;
}

// The longest sequence one call adds, as many frames as one model file may hold, and the last
// frame sequence 0 may reach: frame numbers are kept as floats too, which count whole frames
// exactly up to 2^24.
constexpr int kMaxAddedFrames = 65536;
constexpr int kMaxLastFrame = 1 << 24;

}  // namespace

bool Entity::HasSeq(int seq) const {
  return seq >= 0 && static_cast<size_t>(seq) < anim_seqs_first.size() &&
         static_cast<size_t>(seq) < anim_seqs_last.size();
}

float Entity::AnimStartFrame() const {
  if (!HasSeq(anim_seq)) return 0;
  return static_cast<float>(anim_speed < 0 ? anim_seqs_last[anim_seq] : anim_seqs_first[anim_seq]);
}

void Entity::Animate(int mode, float speed, int seq, int trans) {
  if (!HasSeq(seq)) return;
  anim_mode = mode;
  anim_speed = speed;
  anim_seq = seq;
  anim_trans = trans;
  anim_time = trans > 0 ? 0.0f : AnimStartFrame();
  anim_update = 1;
  // A copy takes its source's mark but joins the list only while the source was animating, so
  // the mark alone does not tell that this entity is there.
  if (anim_list == 0 || !animate_list.holds(this)) {
    anim_list = 1;
    animate_list.push_back(this);
  }
}

void Entity::SetAnimTime(float time, int seq) {
  if (!HasSeq(seq)) return;
  anim_seq = seq;
  anim_mode = -1;
  anim_trans = 0;
  anim_update = 0;
  anim_speed = 0;
  int f = anim_seqs_first[seq], l = anim_seqs_last[seq];
  float t = wrap_frame(time + f, float(f), float(l));
  if (auto* mesh = dynamic_cast<Mesh*>(this)) Animation::AnimateMesh(mesh, t, f, l);
  anim_time = t;
}

int Entity::AnimLength() const {
  if (!HasSeq(anim_seq)) return 0;
  return anim_seqs_last[anim_seq] - anim_seqs_first[anim_seq];
}

// A sequence played once and stopped still reads the frame it stopped on.
float Entity::AnimTime() const {
  if (anim_trans > 0 || !HasSeq(anim_seq)) return 0;
  return anim_time - anim_seqs_first[anim_seq];
}

int Entity::ExtractAnimSeq(int first, int last, int seq) {
  if (!HasSeq(seq)) return 0;
  if (seq != 0) {
    first += anim_seqs_first[seq];
    last += anim_seqs_first[seq];
  }
  no_seqs += 1;
  anim_seqs_first.push_back(first);
  anim_seqs_last.push_back(last);
  return no_seqs;
}

int Entity::AddAnimSeq(int length) {
  // A negative length would run the sequence backwards and size the key vectors below zero; an
  // oversized one would ask for memory without bound. Both are refused, changing nothing.
  if (length < 0 || length > kMaxAddedFrames || !HasSeq(0)) return 0;
  if (anim != 0 && (anim_seqs_last[0] < 0 || anim_seqs_last[0] > kMaxLastFrame - length)) return 0;
  auto* mesh = dynamic_cast<Mesh*>(this);
  if (anim == 0) {
    if (!mesh) return no_seqs;
    anim = 2;
    anim_render = 1;
    anim_seqs_first[0] = 0;
    anim_seqs_last[0] = length;
    for (Surface* surf : mesh->surf_list) {
      // The coordinate array becomes one block of the surface's vertices per key frame, so any
      // spare room at its end goes first.
      surf->vert_coords.resize(static_cast<size_t>(surf->no_verts) * 3);
      Surface* frames = Surface::NewSurface();
      frames->no_verts = surf->no_verts;
      frames->vert_coords = surf->vert_coords;
      frames->vmin = surf->vmin;
      frames->vmax = surf->vmax;
      frames->vert_weight4 = {0.0f, static_cast<float>(length)};
      mesh->anim_surf_list.push_back(frames);
      surf->vert_coords.insert(surf->vert_coords.end(), frames->vert_coords.begin(), frames->vert_coords.end());
    }
    return no_seqs;
  }

  int start = anim_seqs_last[0];
  no_seqs += 1;
  anim_seqs_first.push_back(start);
  anim_seqs_last.push_back(start + length);
  anim_seqs_last[0] = start + length;
  if (mesh && anim == 1) {
    for (Bone* bone : mesh->bones) {
      if (!bone || !bone->keys) continue;
      bone->keys->Cover(anim_seqs_last[0]);
    }
  } else if (mesh && anim == 2) {
    for (Surface* frames : mesh->anim_surf_list)
      if (!frames->vert_weight4.empty()) frames->vert_weight4.back() = static_cast<float>(anim_seqs_last[0]);
  }
  return no_seqs;
}

int Entity::LoadAnimSeq(const std::string& file) {
  Mesh* loaded = LoadB3DMesh(file, nullptr);
  if (!loaded) return 0;
  if (anim == 0 || loaded->anim == 0) {
    loaded->FreeEntity();
    return 0;
  }
  int start = anim_seqs_last[0];
  int added = loaded->anim_seqs_last[0];
  no_seqs += 1;
  anim_seqs_first.push_back(start);
  anim_seqs_last.push_back(start + added);
  anim_seqs_last[0] = start + added;
  if (auto* mesh = dynamic_cast<Mesh*>(this)) {
    for (Bone* bone : mesh->bones) {
      if (!bone || !bone->keys) continue;
      auto* found = dynamic_cast<Bone*>(loaded->FindChild(bone->name));
      if (found && found->keys) append_keys(*bone->keys, *found->keys);
      // A bone the file does not animate still covers every frame, holding no keys there.
      bone->keys->Cover(anim_seqs_last[0]);
    }
  }
  loaded->FreeEntity();
  return no_seqs;
}

void Entity::SetAnimKey(float frame, int pos, int rot, int scale) {
  auto* mesh = dynamic_cast<Mesh*>(this);
  if (!mesh || frame < 0 || !std::isfinite(frame)) return;
  if (anim == 1) {
    size_t k = static_cast<size_t>(frame);
    for (Bone* bone : mesh->bones) {
      if (!bone || !bone->keys || !keys_hold(*bone->keys, k)) continue;
      AnimationKeys& keys = *bone->keys;
      keys.flags[k] = 0;
      if (rot) {
        float x, y, z, w;
        bone->rotmat.ToQuat(x, y, z, w);
        keys.flags[k] = 4;
        keys.qw[k] = -w;
        keys.qx[k] = x;
        keys.qy[k] = y;
        keys.qz[k] = z;
      }
      if (pos) {
        keys.flags[k] += 1;
        keys.px[k] = bone->px;
        keys.py[k] = bone->py;
        keys.pz[k] = -bone->pz;
      }
      if (scale) {
        keys.flags[k] += 2;
        keys.sx[k] = bone->sx;
        keys.sy[k] = bone->sy;
        keys.sz[k] = bone->sz;
      }
    }
    return;
  }
  if (anim != 2) return;
  size_t pairs = std::min(mesh->surf_list.size(), mesh->anim_surf_list.size());
  for (size_t s = 0; s < pairs; ++s) {
    Surface* surf = mesh->surf_list[s];
    Surface* frames = mesh->anim_surf_list[s];
    WeightArray& list = frames->vert_weight4;
    size_t n = static_cast<size_t>(frames->no_verts);
    // The surface holds one block of n vertices per stored key frame.
    if (surf->vert_coords.size() != list.size() * n * 3 || surf->vert_coords.size() < n * 3) continue;
    size_t i = std::lower_bound(list.begin(), list.end(), frame) - list.begin();
    list.insert(list.begin() + static_cast<long>(i), frame);
    std::vector<float> block(n * 3);
    float f = 1.0f / rotmat.ColumnSum();
    for (size_t j = 0; j < n; ++j) {
      float v[3] = {surf->vert_coords[j * 3], surf->vert_coords[j * 3 + 1], surf->vert_coords[j * 3 + 2]};
      if (pos) {
        v[0] += px;
        v[1] += py;
        v[2] -= pz;
      }
      if (scale) {
        v[0] *= sx;
        v[1] *= sy;
        v[2] *= sz;
      }
      if (rot) {
        const auto& r = rotmat.grid;
        float x = (v[0] * r[0][0] + v[1] * r[1][0] + v[2] * r[2][0]) * f;
        float y = (v[0] * r[0][1] + v[1] * r[1][1] + v[2] * r[2][1]) * f;
        float z = (v[0] * r[0][2] + v[1] * r[1][2] + v[2] * r[2][2]) * f;
        v[0] = x;
        v[1] = y;
        v[2] = z;
      }
      block[j * 3] = v[0];
      block[j * 3 + 1] = v[1];
      block[j * 3 + 2] = v[2];
    }
    surf->vert_coords.insert(surf->vert_coords.begin() + static_cast<long>(i * n * 3), block.begin(), block.end());
  }
}
