// Entity: the scene-graph node and base of every scene object; its tree links, transforms,
// brush, order, names, animation state and collision settings.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/scene/draw_marks.h"
#include "engine/core/scene/entity_registry.h"
#include "engine/core/scene/kept_blocks.h"
#include "engine/core/scene/maths.h"
#include "engine/core/scene/shared_array.h"

class Entity;
class Surface;
class Texture;
struct Particle;

namespace broad_phase {
// Told of every change of a pickable entity's placement, pick mode, radius or box.
void PickTargetChanged(const Entity* e);
}  // namespace broad_phase

// Where the picks' grids hold an entity (0 for nowhere); a copy starts held nowhere.
struct PickSlot {
  std::uint32_t n = 0;

  PickSlot() = default;
  PickSlot(const PickSlot&) {}
  PickSlot& operator=(const PickSlot&) { return *this; }
};

// One recorded collision of a moving entity.
struct CollisionImpact {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float time = 0;
  class Entity* ent = nullptr;
  Surface* surf = nullptr;
  int tri = 0;
};

// Per-frame keys of one animated node. A copy shares the arrays with its source until either
// changes them.
class AnimationKeys {
 public:
  int frames = 0;
  SharedArray<int> flags;  // bits: 1 position, 2 scale, 4 rotation
  SharedArray<float> px, py, pz;
  SharedArray<float> sx, sy, sz;
  SharedArray<float> qw, qx, qy, qz;

  // Frames 0 to last: every per-frame vector holds them, frames added holding no key.
  void Cover(int last) {
    frames = last;
    const std::size_t n = std::size_t(std::max(last, 0)) + 1;
    flags.resize(n, 0);
    for (auto* v : {&px, &py, &pz, &sx, &sy, &sz, &qw, &qx, &qy, &qz}) v->resize(n, 0.0f);
  }
};

class Entity {
 public:
  // What a refresh of a subtree reads and writes comes first, in four cache lines: an entity is
  // allocated on a line boundary (operator new below), so a leaf whose kept local matrix holds
  // touches three of them. Line 0 holds the table pointer, the draw marks, the marks of shared
  // fields and of a current local matrix, and the child list's first part (whose two pointers
  // tell its emptiness); line 1 the rest of the child list, the parent, the local position,
  // scale and angles and the hidden mark; line 2 the world matrix; line 3 the local matrix kept
  // from the last refresh. Everything else follows.
  //
  // Where the camera pass's array of drawn entities holds this entity: its index, and the
  // array's generation it was put there in (0 for never).
  std::uint32_t draw_slot = 0, draw_gen = 0;
  // Set once a pointer into this entity's fields was handed to the program: anything may change
  // through it unseen, so the pass compares this entity's and its descendants' placements each
  // time instead of trusting the marks.
  bool fields_shared = false;
  mutable bool local_valid = false;
  // Read by every refresh of the world matrix, beside the draw marks: a pickable entity's tells
  // the picks' grids.
  PickSlot pick_slot;
  EntityRegistry child_list{&Entity::child_place};
  Entity* parent = nullptr;
  float px = 0, py = 0, pz = 0;
  float sx = 1, sy = 1, sz = 1;
  float rx = 0, ry = 0, rz = 0;
  int hide = 0;
  Matrix mat;
  // The local matrix (scale, turn, position) as the last refresh built it from the fields, so a
  // refresh carried down from a moved ancestor takes one product. It holds while local_valid is
  // set: building it sets the mark; MQ_Turn, MQ_SetMatrix and MarkPlaced clear it, and code that
  // writes position, turn or scale straight into the fields ends with UpdateMat (which builds
  // every local matrix of the subtree afresh) or MarkPlaced. An entity whose fields were handed
  // to the program never trusts it.
  mutable Matrix local;
  Matrix rotmat;
  float qw = 1, qx = 0, qy = 0, qz = 0;
  Brush brush;
  int order = 0;
  float alpha_order = 0;
  float cull_radius = 0;
  int obscurer = 0;  // here, it fills the gap before the name
  std::string name;
  std::string class_name;
  int anim = 0;
  int anim_render = 0;
  int anim_mode = 0;
  float anim_time = 0;
  float anim_speed = 0;
  int anim_seq = 0;
  int anim_trans = 0;
  int anim_dir = 1;
  std::vector<int> anim_seqs_first{0};
  std::vector<int> anim_seqs_last{0};
  int no_seqs = 0;
  int anim_update = 0;
  int anim_list = 0;
  int collision_type = 0;
  float radius_x = 1, radius_y = 1;
  float box_x = -1, box_y = -1, box_z = -1;
  float box_w = 2, box_h = 2, box_d = 2;
  int no_collisions = 0;
  std::vector<CollisionImpact*> collisions;
  float old_x = 0, old_y = 0, old_z = 0;
  float new_x = 0, new_y = 0, new_z = 0;
  float new_no = 0, new_mx = 0, new_my = 0;
  int new_hit = 0;
  Matrix old_mat;
  int dynamic = 0;
  float dynamic_x = 0, dynamic_y = 0, dynamic_z = 0;
  float dynamic_yaw = 0, dynamic_pitch = 0, dynamic_roll = 0;
  int pick_mode = 0;
  // Where this entity stands in the entity registry, in its parent's child list, among the
  // animated entities, in the collision list of its type and among the pickable entities.
  RegistryPlace registry_place, child_place, animate_place, collision_place, pick_place;
  // How many live actions work on or aim at this entity (one naming it as both counts twice):
  // a free with none has no action to look for.
  int actions_naming = 0;
  // The classes the camera pass treats apart, set by their constructors, so that its walk asks
  // no run-time type question.
  enum Kind : unsigned char { kMeshKind = 1, kSpriteKind = 2, kParticleBatchKind = 4, kTerrainKind = 8 };
  unsigned char kinds = 0;

  static EntityRegistry entity_list;
  static EntityRegistry animate_list;
  // Result of the last TFormPoint, TFormVector or TFormNormal, engine z.
  static float tformed_x, tformed_y, tformed_z;

  // Every entity starts on a cache line, so its refresh fields take the lines laid out above.
  // The class itself asks for no alignment: code that meets an entity elsewhere assumes none.
  static constexpr std::size_t kLine = 64;
  // Entities are made and freed in crowds: their memory is kept for the next ones (kept_blocks.h).
  static void* operator new(std::size_t size) { return kept_blocks::take(size, kLine); }
  static void operator delete(void* p, std::size_t size) { kept_blocks::give(p, size, kLine); }

  virtual ~Entity() = default;

  // The virtual interface, in this order.
  virtual Entity* CopyEntity(Entity* parent_ent) = 0;
  virtual void FreeEntity();
  virtual void Update() {}
  virtual void Render() {}

  // Tree.
  void AddParent(Entity* parent_ent);
  void EntityParent(Entity* new_parent, int keep);
  Entity* GetParent() const { return parent; }
  int CountChildren() const { return static_cast<int>(child_list.size()); }
  Entity* GetChild(int n) const;
  Entity* FindChild(const std::string& child_name);
  int CountAllChildren(int start) const;
  Entity* GetChildFromAll(int n, int& counter, Entity* from);
  void WalkTree(void (*callback)(Entity* ent, void* argument), void* argument);
  int Hidden() const;
  // True when e is this entity or one of its ancestors.
  bool HasInLineage(const Entity* e) const;

  // Matrix maintenance.
  void MQ_GetMatrix(Matrix& out) const;
  void MQ_Update();
  void UpdateChildren();
  void UpdateMat(int flag = 0);
  void MQ_GetInvMatrix(Matrix& out) const;
  void MQ_GetScaleXYZ(float& x, float& y, float& z) const;
  void MQ_Turn(float angle, float ax, float ay, float az, int global);
  void MQ_SetMatrix(const Matrix& m);
  Matrix* EntityMatrix() { return &mat; }

  // Placement; angles in degrees, positions with the interface's z.
  void PositionEntity(float x, float y, float z, int global);
  void MoveEntity(float x, float y, float z);
  void TranslateEntity(float x, float y, float z, int global);
  void TurnEntity(float pitch, float yaw, float roll, int global);
  void RotateEntity(float pitch, float yaw, float roll, int global);
  void ScaleEntity(float x, float y, float z, int global);
  void PointEntity(Entity* target, float roll);
  void AlignToVector(float x, float y, float z, int axis, float rate);

  // Queries.
  float EntityX(int global) const;
  float EntityY(int global) const;
  float EntityZ(int global) const;
  float EntityPitch(int global) const;
  float EntityYaw(int global) const;
  float EntityRoll(int global) const;
  float EntityScaleX(int global) const;
  float EntityScaleY(int global) const;
  float EntityScaleZ(int global) const;
  float EntityDistance(const Entity* other) const;
  float EntityDistanceSquared(const Entity* other) const;
  float DeltaYaw(const Entity* other) const;
  float DeltaPitch(const Entity* other) const;

  // Appearance: recursive 1 applies the same call to the whole subtree.
  void EntityColor(float r, float g, float b, int recursive);
  void EntityRed(float r, int recursive);
  void EntityGreen(float g, int recursive);
  void EntityBlue(float b, int recursive);
  void EntityAlpha(float a, int recursive);
  void EntityShininess(float s, int recursive);
  void EntityBlend(int mode, int recursive);
  void EntityFX(int fx, int recursive);
  void EntityTexture(Texture* texture, int frame, int index, int recursive);
  void PaintEntity(const Brush& source);
  Brush* GetEntityBrush() const;

  // Order, visibility and names.
  void EntityOrder(int new_order, int recursive);
  void ShowEntity() { SetHide(0); }
  void HideEntity() { SetHide(1); }
  // Sets the hidden mark; a change of it changes what the pass walks.
  void SetHide(int value) {
    if (hide != value) draw_marks::structure_changed();
    hide = value;
  }
  // The world matrix was written: the pass takes this entity's world bounds afresh, and the
  // next refresh builds the local matrix from the fields again.
  void MarkPlaced() const {
    local_valid = false;
    draw_marks::placed(draw_gen, draw_slot);
    if (pick_slot.n != 0) broad_phase::PickTargetChanged(this);
  }
  void ShareFields() {
    if (!fields_shared) draw_marks::structure_changed();
    fields_shared = true;
  }
  void NameEntity(const std::string& new_name) { name = new_name; }
  std::string EntityName() const { return name; }
  std::string EntityClass() const { return class_name; }

  // Animation sequences.
  void Animate(int mode, float speed, int seq, int trans);
  void SetAnimTime(float time, int seq);
  int AnimLength() const;
  float AnimTime() const;
  int ExtractAnimSeq(int first, int last, int seq);
  int AddAnimSeq(int length);
  int LoadAnimSeq(const std::string& file);
  void SetAnimKey(float frame, int pos, int rot, int scale);
  // True when seq numbers a sequence of this entity's tables.
  bool HasSeq(int seq) const;
  // The frame the current sequence plays from: its last one at a negative speed, else its first.
  float AnimStartFrame() const;

  // Collision and pick settings and results; impacts are numbered from 1.
  void EntityType(int type, int recursive);
  int GetEntityType() const { return collision_type; }
  void EntityRadius(float rx, float ry);
  void EntityBox(float x, float y, float z, float w, float h, float d);
  void ResetEntity();
  Entity* EntityCollided(int type);
  int CountCollisions() const { return no_collisions; }
  float CollisionX(int i) const;
  float CollisionY(int i) const;
  float CollisionZ(int i) const;
  float CollisionNX(int i) const;
  float CollisionNY(int i) const;
  float CollisionNZ(int i) const;
  float CollisionTime(int i) const;
  Entity* CollisionEntity(int i) const;
  Surface* CollisionSurface(int i) const;
  int CollisionTriangle(int i) const;
  void EntityPickMode(int mode, int obscure);

  // Space conversion; results in tformed_x, tformed_y, tformed_z.
  static void TFormPoint(float x, float y, float z, const Entity* src, const Entity* dest);
  static void TFormVector(float x, float y, float z, const Entity* src, const Entity* dest);
  static void TFormNormal(float x, float y, float z, const Entity* src, const Entity* dest);
  static float TFormedX() { return tformed_x; }
  static float TFormedY() { return tformed_y; }
  static float TFormedZ() { return tformed_z; }

 protected:
  Entity() = default;
  // The creation step every scene object shares, in this order: its class name, its link under
  // parent_ent (at the root's top level when null), the entity registry, then its world matrix.
  // Static so that a class may register an entity of another class it creates (a mesh its bones).
  static void Register(Entity* ent, Entity* parent_ent, const char* cls);
  // Copies the entity part of this entity into a fresh copy, attached under parent_ent.
  // Copies position, scale, turn (angles, quaternion and rotation matrix), names and order.
  void CopyPlacement(Entity* copy) const;
  void CopyEntityPart(Entity* copy, Entity* parent_ent);
  // Releases what the base keeps besides its members (collision impacts).
  void ReleaseEntityStorage();
  // The impact numbered i from 1, or null out of range.
  const CollisionImpact* Impact(int i) const;
  // Refreshes mat and then every descendant: every command that changes a local value ends so.
  void Refresh();
  EntityRegistry& SiblingList();

 public:
  // The record of the emitter that emitted this entity as a particle, while it lives there (the
  // emitter keeps it right); a free by another road nulls the record's entity through it.
  Particle* particle_record = nullptr;

  // Kept by whatever layer is built over the core, for its own bookkeeping of this entity; the
  // core starts it empty and never reads it (a copy starts empty too).
  void* layer_slot = nullptr;

  // Fills the entity to whole cache lines, so that a derived class's first fields start on one
  // (the mesh keeps what a draw reads on its first line); shorten it when a member is added.
  char line_fill[16] = {};
};

static_assert(sizeof(Entity) % Entity::kLine == 0, "an entity fills whole cache lines");
