// Entity transforms: the local and world matrices, their inverse, and conversion between spaces.
#include <cstring>

#include "engine/core/scene/entity.h"
#include "engine/core/scene/maths.h"

float Entity::tformed_x = 0;
float Entity::tformed_y = 0;
float Entity::tformed_z = 0;

namespace {

// Four floats of a matrix row, added and scaled four at a time (a GCC and Clang vector type: a
// scalar times it multiplies each of the four).
typedef float Row4 __attribute__((vector_size(16)));

inline Row4 load_row(const float* row) {
  Row4 r;
  std::memcpy(&r, row, sizeof r);
  return r;
}

// The parent's world matrix as the product reads it: a copy of its own, so that it stays in
// registers while the children's matrices are written, and so that out may be the parent's.
struct ParentRows {
  Row4 p[4];
  explicit ParentRows(const Matrix& m) {
    for (int i = 0; i < 4; ++i) p[i] = load_row(m.grid[i]);
  }
};

// Cell k of a row in all four places.
typedef int Lanes4 __attribute__((vector_size(16)));
template <int k>
inline Row4 lane(Row4 r) {
#if defined(__clang__)
  return __builtin_shufflevector(r, r, k, k, k, k);
#else
  return __builtin_shuffle(r, Lanes4{k, k, k, k});
#endif
}

// One row of the world matrix: the local row (l[0], l[1], l[2], l[3]) times the parent's rows,
// added in that order; the row is read once and each cell spread from it.
inline void world_row(const float* l, const ParentRows& parent, float* out) {
  const Row4* p = parent.p;
  const Row4 r = load_row(l);
  Row4 row = lane<0>(r) * p[0];
  row += lane<1>(r) * p[1];
  row += lane<2>(r) * p[2];
  row += lane<3>(r) * p[3];
  std::memcpy(out, &row, sizeof row);
}

// e's local matrix from its fields into out: rows 0 to 2 the scaled turn, row 3 the position.
inline void build_local(const Entity& e, Matrix& out) {
  const float t[3] = {e.px, e.py, -e.pz};
  const float s[3] = {e.sx, e.sy, e.sz};
  const auto& r = e.rotmat.grid;
  for (int i = 0; i < 4; ++i) {
    const float si = i < 3 ? s[i] : 1.0f;
    for (int j = 0; j < 3; ++j) out.grid[i][j] = si * (r[i][j] + t[j] * r[i][3]);
    out.grid[i][3] = si * r[i][3];
  }
}

// The local matrix times the parent's world matrix, into out.
inline void world_from_local(const Matrix& local, const ParentRows& parent, Matrix& out) {
  for (int i = 0; i < 4; ++i) world_row(local.grid[i], parent, out.grid[i]);
}

// How many children ahead of the one refreshed the refresh lines of a child are fetched.
constexpr std::ptrdiff_t kAhead = 8;

// Asks for the three lines of e that a leaf's refresh touches.
inline void fetch_refresh_lines(const Entity* e) {
  __builtin_prefetch(e);
  __builtin_prefetch(&e->mat, 1);
  __builtin_prefetch(&e->local);
}

// Refreshes the world matrices below e, whose own is current, parents first. The children lie
// side by side in the child list's array but far apart in memory: the three lines a leaf's
// refresh touches (the marks and the child list's ends, the world matrix, the kept local
// matrix) are fetched kAhead children ahead while the others are refreshed, and those of the
// first kAhead children all at once on entry, so that their misses overlap. With kKeptLocal a
// child whose kept local matrix holds takes it as it is (the refresh that a placement command
// carries down); otherwise each local matrix is built from the fields again. A leaf costs its
// product, its draw mark and the look at its child list.
template <bool kKeptLocal>
void refresh_below(const Entity& e) {
  const ParentRows world(e.mat);
  const EntityRegistry& children = e.child_list;
  const auto first = children.begin(), last = children.end();
  for (auto it = first; it != last && it - first < kAhead; ++it) fetch_refresh_lines(*it);
  bool pickable = false;
  for (auto it = first; it != last; ++it) {
    if (last - it > kAhead) fetch_refresh_lines(it[kAhead]);
    Entity& child = **it;
    if (!kKeptLocal || !child.local_valid || child.fields_shared) {
      build_local(child, child.local);
      child.local_valid = true;
    }
    world_from_local(child.local, world, child.mat);
    draw_marks::placed(child.draw_gen, child.draw_slot);
    pickable |= child.pick_slot.n != 0;
    if (!child.child_list.empty()) refresh_below<kKeptLocal>(child);
  }
  // The picks hear of the moved children after the loop, which so calls nothing but itself.
  if (pickable)
    for (Entity* child : children)
      if (child->pick_slot.n != 0) broad_phase::PickTargetChanged(child);
}

}  // namespace

void Entity::MQ_GetMatrix(Matrix& out) const {
  // Its own world matrix keeps the local matrix it was built from; any other goes through a
  // local one.
  Matrix scratch;
  Matrix& l = &out == &mat ? local : scratch;
  build_local(*this, l);
  if (&l == &local) local_valid = true;
  if (parent)
    world_from_local(l, ParentRows(parent->mat), out);
  else
    out.Overwrite(l);
}

// Refreshes this world matrix and then every descendant's from their fields, parents first.
void Entity::MQ_Update() {
  MQ_GetMatrix(mat);
  draw_marks::placed(draw_gen, draw_slot);
  if (pick_slot.n != 0) broad_phase::PickTargetChanged(this);
  UpdateChildren();
}

void Entity::UpdateChildren() {
  if (!child_list.empty()) refresh_below<false>(*this);
}

void Entity::UpdateMat(int) { MQ_Update(); }

// A placement command changed this entity's fields alone: its local matrix is built again, and
// the descendants' kept ones are taken as they are.
void Entity::Refresh() {
  MQ_GetMatrix(mat);
  draw_marks::placed(draw_gen, draw_slot);
  if (pick_slot.n != 0) broad_phase::PickTargetChanged(this);
  if (!child_list.empty()) refresh_below<true>(*this);
}

void Entity::MQ_GetInvMatrix(Matrix& out) const {
  Matrix inv;  // the parent's inverse world matrix, or the identity
  if (parent) parent->MQ_GetInvMatrix(inv);

  Matrix local_inv;  // T(-px, -py, +pz) x rotmat transposed x S'
  local_inv.Overwrite(rotmat);
  local_inv.Transpose();
  Matrix trans;
  trans.SetTranslate(-px, -py, pz);
  local_inv.Multiply(trans);
  bool scaled = sx != 0 && sy != 0 && sz != 0;
  const float is[3] = {scaled ? 1 / sx : 1.0f, scaled ? 1 / sy : 1.0f, scaled ? 1 / sz : 1.0f};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) local_inv.grid[i][j] *= is[j];

  inv.Multiply2(local_inv);
  out.Overwrite(inv);
}

void Entity::MQ_GetScaleXYZ(float& x, float& y, float& z) const {
  Matrix world;
  MQ_GetMatrix(world);
  float f = 1.0f / world.ColumnSum();
  const auto& g = world.grid;
  x = Length3(g[0][0] * f, g[0][1] * f, g[0][2] * f);
  y = Length3(g[1][0] * f, g[1][1] * f, g[1][2] * f);
  z = Length3(g[2][0] * f, g[2][1] * f, g[2][2] * f);
}

void Entity::MQ_Turn(float angle, float ax, float ay, float az, int global) {
  float qx, qy, qz, qw;
  Quaternion_FromAngleAxis(angle, ax, ay, az, qx, qy, qz, qw);
  Matrix q;
  quat_row_form(qx, qy, qz, qw, q);
  float r[4][4];
  const auto& m = rotmat.grid;
  if (global) {
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 3; ++j) r[i][j] = m[i][0] * q.grid[0][j] + m[i][1] * q.grid[1][j] + m[i][2] * q.grid[2][j];
      r[i][3] = m[i][3];
    }
  } else {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) r[i][j] = q.grid[i][0] * m[0][j] + q.grid[i][1] * m[1][j] + q.grid[i][2] * m[2][j];
    for (int j = 0; j < 4; ++j) r[3][j] = m[3][j];
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) rotmat.grid[i][j] = r[i][j];
  local_valid = false;  // the world matrix waits for a refresh
}

void Entity::MQ_SetMatrix(const Matrix& m) {
  mat.Overwrite(m);
  MarkPlaced();
  float x = m.grid[3][0], y = m.grid[3][1], z = -m.grid[3][2];
  if (parent) {
    TFormPoint(x, y, z, nullptr, parent);
    x = tformed_x;
    y = tformed_y;
    z = tformed_z;
  }
  px = x;
  py = y;
  pz = z;
}

namespace {

// p := p x m, divided by the sum of m's fourth column.
void transform_row(float p[4], const Matrix& m) {
  float r[4];
  for (int j = 0; j < 4; ++j)
    r[j] = p[0] * m.grid[0][j] + p[1] * m.grid[1][j] + p[2] * m.grid[2][j] + p[3] * m.grid[3][j];
  float f = 1.0f / m.ColumnSum();
  for (int j = 0; j < 4; ++j) p[j] = r[j] * f;
}

void tform(float x, float y, float z, float w, const Entity* src, const Entity* dest) {
  float p[4] = {x, y, -z, w};
  if (src) transform_row(p, src->mat);
  if (dest) {
    Matrix inv;
    dest->MQ_GetInvMatrix(inv);
    transform_row(p, inv);
  }
  Entity::tformed_x = p[0];
  Entity::tformed_y = p[1];
  Entity::tformed_z = -p[2];
}

}  // namespace

void Entity::TFormPoint(float x, float y, float z, const Entity* src, const Entity* dest) {
  tform(x, y, z, 1, src, dest);
}

void Entity::TFormVector(float x, float y, float z, const Entity* src, const Entity* dest) {
  tform(x, y, z, 0, src, dest);
}

void Entity::TFormNormal(float x, float y, float z, const Entity* src, const Entity* dest) {
  // A normal goes by the inverse transpose of what carries the surface, so that it stays at right
  // angles to it under an uneven scale; the length is dropped, so the cofactors (signed by the
  // determinant, which keeps a mirrored normal facing out) stand for the source's inverse, and the
  // destination's inverse transposed is its own matrix transposed.
  float n[3] = {x, y, -z};
  if (src) {
    const auto& m = src->mat.grid;
    float c[3][3];
    for (int i = 0; i < 3; ++i) {
      const float* a = m[(i + 1) % 3];
      const float* b = m[(i + 2) % 3];
      c[i][0] = a[1] * b[2] - a[2] * b[1];
      c[i][1] = a[2] * b[0] - a[0] * b[2];
      c[i][2] = a[0] * b[1] - a[1] * b[0];
    }
    const float det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
    const float sign = det < 0 ? -1.0f : 1.0f;
    float r[3];
    for (int j = 0; j < 3; ++j) r[j] = sign * (n[0] * c[0][j] + n[1] * c[1][j] + n[2] * c[2][j]);
    for (int j = 0; j < 3; ++j) n[j] = r[j];
  }
  if (dest) {
    const auto& m = dest->mat.grid;
    float r[3];
    for (int j = 0; j < 3; ++j) r[j] = n[0] * m[j][0] + n[1] * m[j][1] + n[2] * m[j][2];
    for (int j = 0; j < 3; ++j) n[j] = r[j];
  }
  tformed_x = n[0];
  tformed_y = n[1];
  tformed_z = -n[2];
  Normalise3(tformed_x, tformed_y, tformed_z);
}
