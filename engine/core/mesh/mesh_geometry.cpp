// Mesh geometry operations: merging, flipping, painting and vertex colours, fitting, scaling,
// rotating, moving and transforming the vertices, normals, point-light baking, the collision tree,
// mesh intersection and the skinning set-up (bones, bone weights, bone lists).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/motion/bone.h"
#include "engine/core/material/brush.h"
#include "engine/core/collision/collision.h"
#include "engine/core/collision/coltree.h"
#include "engine/core/scene/maths.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"

namespace {

// The surfaces numbered 1 to no_surfs (none on a repeated mesh), in list order.
template <class F>
void for_each_numbered(const Mesh& mesh, F f) {
  for (int i = 1; i <= mesh.no_surfs; ++i)
    if (Surface* s = mesh.GetSurface(i)) f(*s);
}

// Vertices and triangles that the arrays really hold; the accessors may have cut them short.
size_t vertex_count(const Surface& s, const VertexArray& array, size_t comps) {
  return s.no_verts > 0 ? std::min(size_t(s.no_verts), array.size() / comps) : 0;
}
size_t triangle_count(const Surface& s) { return s.no_tris > 0 ? std::min(size_t(s.no_tris), s.tris.size() / 3) : 0; }

const float* slot(const VertexArray& array, size_t v, size_t comps) {
  return (v + 1) * comps <= array.size() ? &array[v * comps] : nullptr;
}

// (x, y, z, w) times m as a row vector, in place; no division by w.
void times_matrix(float v[3], float w, const Matrix& m) {
  float r[3];
  for (int j = 0; j < 3; ++j) r[j] = v[0] * m.grid[0][j] + v[1] * m.grid[1][j] + v[2] * m.grid[2][j] + w * m.grid[3][j];
  for (int j = 0; j < 3; ++j) v[j] = r[j];
}

// Every stored triple (positions or normals) of the numbered surfaces, changed in place by f.
template <class F>
void for_each_stored(const Mesh& mesh, bool normals, F f) {
  for_each_numbered(mesh, [&](Surface& s) {
    VertexArray& array = normals ? s.vert_norm : s.vert_coords;
    const size_t n = vertex_count(s, array, 3);
    for (size_t v = 0; v < n; ++v) f(&array[v * 3]);
  });
}

void mark_all(const Mesh& mesh, int bits) {
  for_each_numbered(mesh, [&](Surface& s) {
    s.reset_vbo |= bits;
    // Copies that share the surfaces hold the moved vertices too.
    if (bits & Surface::kCoords) s.GeometryChanged();
  });
}

}  // namespace

void Mesh::append_geometry(const Mesh& src, Mesh& dest, const Matrix* m) {
  for (int i = 1; i <= src.no_surfs; ++i) {
    const Surface* s = src.GetSurface(i);
    if (!s || (s->no_verts <= 0 && s->no_tris <= 0)) continue;
    // Only the vertices that 16-bit indices can reach are taken, and only triangles on them.
    const size_t nv = std::min(vertex_count(*s, s->vert_coords, 3), size_t(Surface::kMaxVertices));

    // The first surface with an equal brush that still has room for all of them; else a new one.
    Surface* d = nullptr;
    for (int k = 1; k <= dest.no_surfs && !d; ++k) {
      Surface* candidate = dest.GetSurface(k);
      if (candidate && Brush::CompareBrushes(candidate->brush, s->brush) &&
          size_t(std::max(candidate->no_verts, 0)) + nv <= size_t(Surface::kMaxVertices))
        d = candidate;
    }
    if (!d) d = dest.CreateSurface(s->brush);
    const int offset = std::max(d->no_verts, 0);

    for (size_t v = 0; v < nv; ++v) {
      float pos[3] = {s->vert_coords[v * 3], s->vert_coords[v * 3 + 1], s->vert_coords[v * 3 + 2]};
      const float* n = slot(s->vert_norm, v, 3);
      float nrm[3] = {n ? n[0] : 0, n ? n[1] : 0, n ? n[2] : 0};
      if (m) {
        times_matrix(pos, 1, *m);
        times_matrix(nrm, 0, *m);
      }
      const int added = d->AddVertex(pos[0], pos[1], -pos[2], 0, 0, 0);
      if (added < 0) break;
      const size_t a = size_t(added);
      std::copy(nrm, nrm + 3, &d->vert_norm[a * 3]);
      if (const float* c = slot(s->vert_col, v, 4)) std::copy(c, c + 4, &d->vert_col[a * 4]);
      if (const float* t = slot(s->vert_tex_coords0, v, 2)) std::copy(t, t + 2, &d->vert_tex_coords0[a * 2]);
      if (const float* t = slot(s->vert_tex_coords1, v, 2)) std::copy(t, t + 2, &d->vert_tex_coords1[a * 2]);
    }
    const size_t nt = triangle_count(*s);
    for (size_t t = 0; t < nt; ++t) {
      const int a = s->TriangleVertex(int(t), 0), b = s->TriangleVertex(int(t), 1), c = s->TriangleVertex(int(t), 2);
      if (size_t(std::max({a, b, c})) >= nv) continue;  // a corner past the vertices would index garbage
      d->AddTriangle(a + offset, b + offset, c + offset);
    }
    d->reset_vbo = Surface::kAll;
  }
  dest.reset_col_tree = 1;
  dest.ResetBounds();
}

void Mesh::AddMesh(Mesh* dest) {
  // Merging a mesh into itself would walk surfaces that the merge keeps growing. A destination
  // marked -1 (a repeat, an MD2 model) numbers no surface to merge into and takes none; a
  // sprite's surface is the quad every sprite shares, which takes nothing either.
  if (!dest || dest == this || dest->no_surfs < 0 || (dest->kinds & kSpriteKind)) return;
  append_geometry(*this, *dest, nullptr);
}

void Mesh::FlipMesh() {
  for_each_numbered(*this, [](Surface& s) {
    const size_t nt = triangle_count(s);
    for (size_t t = 0; t < nt; ++t) std::swap(s.tris[t * 3], s.tris[t * 3 + 2]);
    const size_t nv = vertex_count(s, s.vert_norm, 3);
    for (size_t k = 0; k < nv * 3; ++k) s.vert_norm[k] = -s.vert_norm[k];
    s.reset_vbo |= Surface::kNormals | Surface::kTris;
  });
  reset_col_tree = 1;
}

void Mesh::PaintMesh(const Brush* bru) {
  for_each_numbered(*this, [&](Surface& s) { s.PaintSurface(bru); });
}

void Mesh::MeshColor(float r, float g, float b, float a) {
  for_each_numbered(*this, [&](Surface& s) { s.SurfaceColor(r, g, b, a); });
}

void Mesh::MeshColor(float r, float g, float b) {
  for_each_numbered(*this, [&](Surface& s) { s.SurfaceColor(r, g, b); });
}

void Mesh::MeshRed(float r) {
  for_each_numbered(*this, [&](Surface& s) { s.SurfaceRed(r); });
}

void Mesh::MeshGreen(float g) {
  for_each_numbered(*this, [&](Surface& s) { s.SurfaceGreen(g); });
}

void Mesh::MeshBlue(float b) {
  for_each_numbered(*this, [&](Surface& s) { s.SurfaceBlue(b); });
}

void Mesh::MeshAlpha(float a) {
  for_each_numbered(*this, [&](Surface& s) { s.SurfaceAlpha(a); });
}

void Mesh::FitMesh(float x, float y, float z, float width, float height, float depth, int uniform) {
  GetBounds();
  const float extent[3] = {max_x - min_x, max_y - min_y, max_z - min_z};
  float corner[3] = {x, y, z};
  float size[3] = {width, height, depth};

  if (uniform == 1) {
    float ratio[3];
    for (int k = 0; k < 3; ++k) {
      ratio[k] = extent[k] / size[k];
      if (std::isnan(ratio[k])) ratio[k] = 0;  // 0 / 0: an empty axis into an empty size
    }
    const int dominant = (ratio[0] >= ratio[1] && ratio[0] >= ratio[2]) ? 0 : (ratio[2] >= ratio[1] ? 2 : 1);
    const float r = ratio[dominant];
    for (int k = 0; k < 3; ++k) {
      if (k == dominant) continue;
      const float fitted = r > 0 ? extent[k] / r : 0;
      corner[k] += (size[k] - fitted) / 2;
      size[k] = fitted;
    }
  }

  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for_each_numbered(*this, [&](Surface& s) {
    for (int v = 0; v < s.no_verts; ++v) {
      const float p[3] = {s.VertexX(v), s.VertexY(v), s.VertexZ(v)};
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
  });

  bool flat[3];
  float normal_factor[3];
  for (int k = 0; k < 3; ++k) {
    const float diff = hi[k] - lo[k];
    flat[k] = diff > -1e-4f && diff < 1e-4f;
    // A flat axis (or one fitted to no size) keeps its normal component: scaling it by the
    // extent over the new size would zero the normals of a flat mesh or make them infinite.
    const float f = extent[k] / size[k];
    normal_factor[k] = (flat[k] || !std::isfinite(f)) ? 1.0f : f;
  }

  for_each_numbered(*this, [&](Surface& s) {
    for (int v = 0; v < s.no_verts; ++v) {
      const float p[3] = {s.VertexX(v), s.VertexY(v), s.VertexZ(v)};
      float q[3];
      for (int k = 0; k < 3; ++k) q[k] = flat[k] ? corner[k] : corner[k] + (p[k] - lo[k]) / (hi[k] - lo[k]) * size[k];
      s.VertexCoords(v, q[0], q[1], q[2]);
      s.VertexNormal(v, s.VertexNX(v) * normal_factor[0], s.VertexNY(v) * normal_factor[1],
                     s.VertexNZ(v) * normal_factor[2]);
    }
  });
  mark_all(*this, Surface::kCoords | Surface::kNormals);
  reset_col_tree = 1;
  ResetBounds();
}

void Mesh::ScaleMesh(float x, float y, float z) {
  for_each_stored(*this, false, [&](float* p) {
    p[0] *= x;
    p[1] *= y;
    p[2] *= z;
  });
  mark_all(*this, Surface::kCoords);
  reset_col_tree = 1;
  ResetBounds();
}

void Mesh::RotateMesh(float pitch, float yaw, float roll) {
  const float cp = float(CosDeg(pitch)), sp = float(SinDeg(pitch));
  const float cy = float(CosDeg(yaw)), sy = float(SinDeg(yaw));
  const float cr = float(CosDeg(roll)), sr = float(SinDeg(roll));
  auto rotate = [&](float* p) {
    const float x = p[0], y = p[1], z = p[2];
    p[0] = x * (cy * cr + sy * sp * sr) + y * (sy * sp * cr - cy * sr) + z * (sy * cp);
    p[1] = x * (cp * sr) + y * (cp * cr) - z * sp;
    p[2] = x * (cy * sp * sr - sy * cr) + y * (sy * sr + cy * sp * cr) + z * (cy * cp);
  };
  for_each_stored(*this, false, rotate);
  for_each_stored(*this, true, rotate);
  mark_all(*this, Surface::kCoords | Surface::kNormals);
  reset_col_tree = 1;
  ResetBounds();
}

void Mesh::PositionMesh(float x, float y, float z) {
  for_each_stored(*this, false, [&](float* p) {
    p[0] += x;
    p[1] += y;
    p[2] -= z;
  });
  mark_all(*this, Surface::kCoords);
  reset_col_tree = 1;
  ResetBounds();
}

void Mesh::UpdateNormals() {
  for (Surface* s : surf_list) s->UpdateNormals();
}

void Mesh::TransformMesh(const Matrix& m) {
  for_each_stored(*this, false, [&](float* p) { times_matrix(p, 1, m); });
  for_each_stored(*this, true, [&](float* n) { times_matrix(n, 0, m); });
  mark_all(*this, Surface::kCoords | Surface::kNormals);
  reset_col_tree = 1;
  ResetBounds();
}

void Mesh::LightMesh(float r, float g, float b, float range, float x, float y, float z) {
  if (range == 0) {
    for (Surface* s : surf_list)
      for (int v = 0; v < s->no_verts; ++v)
        s->VertexColor(v, s->VertexRed(v) + r, s->VertexGreen(v) + g, s->VertexBlue(v) + b, 1);
    return;
  }
  for_each_numbered(*this, [&](Surface& s) {
    const float alpha = brush.alpha < 1 ? brush.alpha : s.brush->alpha;
    for (int v = 0; v < s.no_verts; ++v) {
      const float d[3] = {x - s.VertexX(v), y - s.VertexY(v), z - s.VertexZ(v)};
      float n[3] = {s.VertexNX(v), s.VertexNY(v), s.VertexNZ(v)};
      Normalise3(n[0], n[1], n[2]);  // no normal comes out zero: no facing, the vertex stays as it is
      const float facing = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
      // Written as "not above 0" so that a position that is not a number also leaves the vertex alone.
      if (!(facing > 0)) continue;
      const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      const float intensity = (facing / dist) * (range / dist);
      s.VertexColor(v, s.VertexRed(v) + r * intensity, s.VertexGreen(v) + g * intensity,
                    s.VertexBlue(v) + b * intensity, alpha);
    }
  });
}

void Mesh::hold_tree() {
  // A tree set from outside becomes held, unless the mesh is a repeat whose tree is its source's.
  const bool borrowed = follows_tree || (no_surfs < 0 && shared_surf == 1);
  if (col_tree && col_tree != tree_hold.get() && !borrowed) tree_hold.reset(col_tree, &FreeColTree);
}

void Mesh::drop_tree() {
  hold_tree();
  tree_hold.reset();
  col_tree = nullptr;
}

std::shared_ptr<Mesh::TreeSlot> Mesh::lend_tree() {
  if (follows_tree && tree_slot) return tree_slot;
  if (!tree_slot) {
    tree_slot = std::make_shared<TreeSlot>();
    tree_slot->owner = this;
  }
  hold_tree();
  tree_slot->tree = tree_hold;
  return tree_slot;
}

void Mesh::TreeCheck() {
  if (follows_tree) {
    // A repeat collides with its source's geometry: the source brings its tree up to date.
    if (tree_slot && tree_slot->owner) tree_slot->owner->TreeCheck();
    tree_hold = tree_slot ? tree_slot->tree : nullptr;
    col_tree = tree_hold.get();
    reset_col_tree = 0;
    return;
  }
  hold_tree();
  if (reset_col_tree == 1) {
    drop_tree();
    reset_col_tree = 0;
  } else if (col_tree) {
    return;
  }

  MeshInfo* info = NewMeshInfo();
  int offset = 0;
  for (int i = 1; i <= no_surfs; ++i) {
    const Surface* s = GetSurface(i);
    if (!s) continue;
    const size_t nt = triangle_count(*s), nv = vertex_count(*s, s->vert_coords, 3);
    if (nt == 0 || nv == 0) continue;
    // The tree numbers its vertices with 16 bits; a surface past that would wrap onto others.
    if (size_t(offset) + nv > size_t(Surface::kMaxVertices)) continue;
    std::vector<std::uint16_t> tris;
    tris.reserve(nt * 3);
    for (size_t t = 0; t < nt; ++t) {
      const std::uint16_t a = s->tris[t * 3 + 2], b = s->tris[t * 3 + 1], c = s->tris[t * 3];
      if (a >= nv || b >= nv || c >= nv) continue;
      for (std::uint16_t corner : {a, b, c}) tris.push_back(std::uint16_t(corner + offset));
    }
    std::vector<float> verts(s->vert_coords.begin(), s->vert_coords.begin() + long(nv * 3));
    for (size_t v = 0; v < nv; ++v) verts[v * 3 + 2] = -verts[v * 3 + 2];
    info->AddSurface(int(tris.size() / 3), int(nv), tris.data(), verts.data(), i);
    offset += int(nv);
  }
  tree_hold.reset(CreateColTree(info), &FreeColTree);
  col_tree = tree_hold.get();
  FreeMeshInfo(info);
  if (tree_slot) tree_slot->tree = tree_hold;
}

namespace {

// The world-space corners of every triangle of the numbered surfaces with vertices or triangles.
std::vector<float> world_triangles(const Mesh& mesh) {
  std::vector<float> out;
  for_each_numbered(mesh, [&](Surface& s) {
    if (s.no_verts <= 0 && s.no_tris <= 0) return;
    const size_t nt = triangle_count(s);
    for (size_t t = 0; t < nt; ++t) {
      if (!s.TriangleWithin(int(t))) continue;  // a corner the surface lacks is nowhere
      for (int k = 0; k < 3; ++k) {
        const int v = s.TriangleVertex(int(t), k);
        Entity::TFormPoint(s.VertexX(v), s.VertexY(v), s.VertexZ(v), &mesh, nullptr);
        out.insert(out.end(), {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z});
      }
    }
  });
  return out;
}

}  // namespace

int Mesh::MeshesIntersect(const Mesh* other) const {
  if (!other) return 0;
  const std::vector<float> mine = world_triangles(*this);
  if (mine.empty()) return 0;
  const std::vector<float> theirs = world_triangles(*other);
  for (size_t i = 0; i < mine.size(); i += 9) {
    const float *a0 = &mine[i], *a1 = &mine[i + 3], *a2 = &mine[i + 6];
    for (size_t j = 0; j < theirs.size(); j += 9) {
      const float *b0 = &theirs[j], *b1 = &theirs[j + 3], *b2 = &theirs[j + 6];
      if (IntersectTriangles(a0, a1, a2, b0, b1, b2) || IntersectTriangles(b2, b1, b0, a2, a1, a0)) return 1;
    }
  }
  return 0;
}

void Mesh::SkinMesh(int surf_no, int vid, int b1, float w1, int b2, float w2, int b3, float w3, int b4, float w4) {
  if (anim_surf_list.empty()) return;
  if (surf_no < 1 || surf_no > int(anim_surf_list.size())) surf_no = int(anim_surf_list.size());
  Surface& s = *anim_surf_list[size_t(surf_no - 1)];
  if (vid < 0) return;
  const size_t v = size_t(vid);
  auto put = [v](auto& array, auto value) {
    if (v < array.size()) array[v] = value;
  };
  put(s.vert_bone1_no, b1);
  put(s.vert_bone2_no, b2);
  put(s.vert_bone3_no, b3);
  put(s.vert_bone4_no, b4);
  put(s.vert_weight1, w1);
  put(s.vert_weight2, w2);
  put(s.vert_weight3, w3);
  put(s.vert_weight4, w4);
}

Bone* Mesh::CreateBone(Entity* parent_ent) {
  Bone* bone = Bone::NewBone();
  bone->keys = new AnimationKeys;
  ListBone(bone);
  Register(bone, parent_ent, "Bone");

  // A mesh whose bones already play frames (read from a file, or added since the first bone)
  // gives the new bone keys over all of them, so that SetAnimKey can key it at any of them.
  if (anim == 1 && !anim_seqs_last.empty()) bone->keys->Cover(anim_seqs_last[0]);
  if (anim == 0) {
    if (anim_seqs_first.empty()) anim_seqs_first.push_back(0);
    if (anim_seqs_last.empty()) anim_seqs_last.push_back(0);
    anim_seqs_first[0] = 0;
    anim_seqs_last[0] = 0;
    animate_by_bones(false);
  } else if (anim == 2 && frames_hold_one_shape()) {
    // Frames AddAnimSeq gave a plain mesh, not yet keyed to other shapes, are kept for its bones,
    // so that a bone made after them turns as one made before.
    animate_by_bones(true);
    if (!anim_seqs_last.empty()) bone->keys->Cover(anim_seqs_last[0]);
  }
  return bone;
}

bool Mesh::frames_hold_one_shape() const {
  for (const Surface* surf : surf_list) {
    const size_t floats = size_t(std::max(surf->no_verts, 0)) * 3;
    const auto& c = surf->vert_coords;
    for (size_t at = floats; floats > 0 && at + floats <= c.size(); at += floats)
      if (!std::equal(c.begin(), c.begin() + long(floats), c.begin() + long(at))) return false;
  }
  return true;
}

void Mesh::animate_by_bones(bool reuse_frames) {
  const size_t reused = reuse_frames ? anim_surf_list.size() : 0;
  anim = 1;
  anim_render = 1;
  for (size_t i = 0; i < surf_list.size(); ++i) {
    Surface* surf = surf_list[i];
    const size_t n = size_t(std::max(surf->no_verts, 0));
    Surface* frame = i < reused ? anim_surf_list[i] : new Surface;
    if (i >= reused) anim_surf_list.push_back(frame);
    frame->no_verts = surf->no_verts;
    // A vertex-animated surface holds a block of coordinates per key frame, the first its shape:
    // the blocks after it count as room beyond its vertices, as a grown array's spare room does.
    frame->vert_coords = surf->vert_coords;
    frame->vmin = surf->vmin;
    frame->vmax = surf->vmax;
    frame->reset_vbo |= Surface::kCoords;
    for (auto* ids : {&frame->vert_bone1_no, &frame->vert_bone2_no, &frame->vert_bone3_no, &frame->vert_bone4_no})
      ids->assign(n + 1, 0);
    for (auto* w : {&frame->vert_weight1, &frame->vert_weight2, &frame->vert_weight3, &frame->vert_weight4})
      w->assign(n + 1, 0.0f);
  }
}

void Mesh::CopyBonesList(const Entity* ent, std::vector<Bone*>& list) {
  if (!ent) return;
  for (Entity* child : ent->child_list) {
    if (auto* bone = dynamic_cast<Bone*>(child)) list.push_back(bone);
    CopyBonesList(child, list);
  }
}
