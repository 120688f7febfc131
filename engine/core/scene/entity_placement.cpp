// Entity placement commands (position, move, turn, rotate, scale, point, align) and the queries
// of world position, angles, scale and distance.
#include <cmath>

#include "engine/core/scene/entity.h"

namespace {

// The product of one axis's scale over e and all its ancestors.
float lineage_scale(const Entity* e, float Entity::*axis) {
  float s = 1;
  for (; e; e = e->parent) s *= e->*axis;
  return s;
}

struct WorldPos {
  float x, y, z;  // interface z
};
WorldPos world_pos(const Entity* e) { return {e->mat.grid[3][0], e->mat.grid[3][1], -e->mat.grid[3][2]}; }

// The first three cells of a row as a four-value row vector times m.
void row_times(const float in[4], const Matrix& m, float out[4]) {
  for (int j = 0; j < 4; ++j)
    out[j] = in[0] * m.grid[0][j] + in[1] * m.grid[1][j] + in[2] * m.grid[2][j] + in[3] * m.grid[3][j];
}

}  // namespace

void Entity::PositionEntity(float x, float y, float z, int global) {
  if (global == 1 && parent) {
    TFormPoint(x, y, z, nullptr, parent);
    x = tformed_x;
    y = tformed_y;
    z = tformed_z;
  }
  px = x;
  py = y;
  pz = z;
  Refresh();
}

void Entity::MoveEntity(float x, float y, float z) {
  const auto& r = rotmat.grid;
  float f = 1.0f / rotmat.ColumnSum();
  float zi = -z;
  float dx = (x * r[0][0] + y * r[1][0] + zi * r[2][0]) * f;
  float dy = (x * r[0][1] + y * r[1][1] + zi * r[2][1]) * f;
  float dz = (x * r[0][2] + y * r[1][2] + zi * r[2][2]) * f;
  px += dx;
  py += dy;
  pz -= dz;
  Refresh();
}

void Entity::TranslateEntity(float x, float y, float z, int global) {
  // A world move under a parent is carried into the parent's space, so the entity moves by exactly
  // (x, y, z) in the world; otherwise it moves along the parent's axes.
  if (global && parent) {
    TFormVector(x, y, z, nullptr, parent);
    x = tformed_x;
    y = tformed_y;
    z = tformed_z;
  }
  px += x;
  py += y;
  pz += z;
  Refresh();
}

void Entity::TurnEntity(float pitch, float yaw, float roll, int global) {
  if (pitch != 0) MQ_Turn(pitch, 1, 0, 0, global);
  if (yaw != 0) MQ_Turn(yaw, 0, 1, 0, global);
  if (roll != 0) MQ_Turn(roll, 0, 0, 1, global);
  Refresh();
}

void Entity::RotateEntity(float pitch, float yaw, float roll, int global) {
  rotmat.LoadIdentity();
  rotmat.Rotate(pitch, yaw, roll);
  if (global && parent) {
    // World angles are read through the rotations of the ancestors alone (EntityPitch and its
    // kin), so the angles asked are turned back through the inverse of that chain. The parent's
    // inverse world matrix would carry its scale too, and an uneven scale does not cancel out of
    // it: the result would be off the angles asked. Position and scale play no part here.
    Matrix chain;
    for (const Entity* p = parent; p; p = p->parent) chain.Multiply2(p->rotmat);
    chain.Transpose();  // the inverse of a rotation
    rotmat.Multiply2(chain);
  }
  Refresh();
}

void Entity::ScaleEntity(float x, float y, float z, int global) {
  if (global && parent) {
    float gx = lineage_scale(parent, &Entity::sx), gy = lineage_scale(parent, &Entity::sy),
          gz = lineage_scale(parent, &Entity::sz);
    if (gx != 0) x /= gx;
    if (gy != 0) y /= gy;
    if (gz != 0) z /= gz;
  }
  sx = x;
  sy = y;
  sz = z;
  Refresh();
}

void Entity::PointEntity(Entity* target, float roll) {
  WorldPos a = world_pos(this), t = world_pos(target);
  float dx = a.x - t.x, dz = a.z - t.z;
  float pitch = static_cast<float>(ATan2Deg(t.y - a.y, std::sqrt(dx * dx + dz * dz)));
  float yaw = static_cast<float>(ATan2Deg(a.x - t.x, t.z - a.z));
  RotateEntity(pitch, yaw, roll, 1);
}

void Entity::AlignToVector(float x, float y, float z, int axis, float rate) {
  if (axis < 1 || axis > 3) return;
  float len = Length3(x, y, z);
  if (len < 0.000001f) return;
  // The axis as it points in the world before the turn, left in tformed_x .. tformed_z.
  const float unit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  TFormVector(unit[axis - 1][0], unit[axis - 1][1], unit[axis - 1][2], this, nullptr);
  Normalise3(tformed_x, tformed_y, tformed_z);

  // The turn is made in the parent's space, where rotmat lives: the axis there is its row of
  // rotmat times the entity's own scale, and the target is carried in through the parent's
  // inverse. Turning rotmat by a pure rotation keeps it one, whatever the parent's scale. The
  // interface's z axis is GL's -z, hence the sign on the third.
  const float own_scale[3] = {sx, sy, -sz};
  const float* row = rotmat.grid[axis - 1];
  const float s = own_scale[axis - 1];
  float c[3] = {row[0] * s, row[1] * s, row[2] * s};
  float t[3] = {x / len, y / len, -z / len};
  if (parent) {
    const auto& m = parent->mat.grid;
    float det = m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) + m[0][1] * (m[1][2] * m[2][0] - m[2][2] * m[1][0]) +
                m[0][2] * (m[2][1] * m[1][0] - m[1][1] * m[2][0]);
    // A parent with a zero axis flattens the entity: no turn of it shows in the world as the one
    // asked for, so it stays as it is.
    if (det == 0 || !std::isfinite(det)) return;
    Matrix p_inv;
    parent->mat.GetInverse2(p_inv);
    float d[3];
    for (int j = 0; j < 3; ++j) d[j] = t[0] * p_inv.grid[0][j] + t[1] * p_inv.grid[1][j] + t[2] * p_inv.grid[2][j];
    for (int j = 0; j < 3; ++j) t[j] = d[j];
  }
  float c_len = Length3(c[0], c[1], c[2]), t_len = Length3(t[0], t[1], t[2]);
  if (!(c_len > 0) || !(t_len > 0) || !std::isfinite(c_len) || !std::isfinite(t_len))
    return;  // a zero scale leaves no axis to turn

  Matrix f;
  f.FromToRotation(c[0] / c_len, c[1] / c_len, c[2] / c_len, t[0] / t_len, t[1] / t_len, t[2] / t_len);
  if (rate < 1) {
    Matrix part;
    InterpolateMatrix(part, f, rate);
    f = part;
  }
  rotmat.Multiply2(f);
  Refresh();
}

float Entity::EntityX(int global) const { return global ? mat.grid[3][0] : px; }
float Entity::EntityY(int global) const { return global ? mat.grid[3][1] : py; }
float Entity::EntityZ(int global) const { return global ? -mat.grid[3][2] : pz; }

namespace {

// Row `row` of the entity's rotation, in world terms when global is 1.
void angle_row(const Entity* e, int row, int global, float out[4]) {
  const float* r = e->rotmat.grid[row];
  float v[4] = {r[0], r[1], r[2], r[3]};
  if (global == 1) {
    for (const Entity* p = e->parent; p; p = p->parent) {
      float t[4];
      row_times(v, p->rotmat, t);
      for (int j = 0; j < 4; ++j) v[j] = t[j];
    }
  }
  for (int j = 0; j < 4; ++j) out[j] = v[j];
}

}  // namespace

float Entity::EntityPitch(int global) const {
  float v[4];
  angle_row(this, 2, global, v);
  return static_cast<float>(-ATan2Deg(v[1], std::sqrt(v[0] * v[0] + v[2] * v[2])));
}

float Entity::EntityYaw(int global) const {
  float v[4];
  angle_row(this, 2, global, v);
  return static_cast<float>(ATan2Deg(v[0], v[2]));
}

float Entity::EntityRoll(int global) const {
  float a[4], b[4];
  angle_row(this, 0, global, a);
  angle_row(this, 1, global, b);
  return static_cast<float>(ATan2Deg(a[1], b[1]));
}

float Entity::EntityScaleX(int global) const { return global == 1 ? lineage_scale(this, &Entity::sx) : sx; }
float Entity::EntityScaleY(int global) const { return global == 1 ? lineage_scale(this, &Entity::sy) : sy; }
float Entity::EntityScaleZ(int global) const { return global == 1 ? lineage_scale(this, &Entity::sz) : sz; }

float Entity::EntityDistanceSquared(const Entity* other) const {
  float dx = mat.grid[3][0] - other->mat.grid[3][0];
  float dy = mat.grid[3][1] - other->mat.grid[3][1];
  float dz = mat.grid[3][2] - other->mat.grid[3][2];
  return dx * dx + dy * dy + dz * dz;
}

float Entity::EntityDistance(const Entity* other) const { return std::sqrt(EntityDistanceSquared(other)); }

float Entity::DeltaYaw(const Entity* other) const {
  WorldPos a = world_pos(this), o = world_pos(other);
  return static_cast<float>(-(ATan2Deg(o.x - a.x, o.z - a.z) + EntityYaw(1)));
}

float Entity::DeltaPitch(const Entity* other) const {
  WorldPos a = world_pos(this), o = world_pos(other);
  float dx = o.x - a.x, dz = o.z - a.z;
  return static_cast<float>(-(ATan2Deg(a.y - o.y, std::sqrt(dx * dx + dz * dz)) + EntityPitch(1)));
}
