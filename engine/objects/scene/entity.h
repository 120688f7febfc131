// TEntity: the handle over a core entity and the base of every entity handle; its child-list
// mirror, its bound members and the entity methods, most of them forwards to the flat functions.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/flat/accessors.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/entity_registry.h"
#include "engine/objects/registry/field_places.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/registry/lazy_handle.h"

class Brush;
class Entity;
class Matrix;
class TBrush;
class TMatPtr;
class TSurface;
class TTexture;

// The roads by which an entity handle's own matrix and brush handles are made when first read.
struct EntityMatrixHandle {
  static std::shared_ptr<TMatPtr> make(Matrix* m);
};
struct EntityBrushHandle {
  static std::shared_ptr<TBrush> make(Brush* b);
};
using MatrixMember = LazyHandle<TMatPtr, Matrix, EntityMatrixHandle>;

class TEntity : public std::enable_shared_from_this<TEntity> {
 public:
  HandleList<TEntity> child_list;  // mirror of the core child list
  std::shared_ptr<TEntity> parent;
  // Made when first read, as is brush.
  MatrixMember mat, rotmat;
  float *px = nullptr, *py = nullptr, *pz = nullptr;
  float *sx = nullptr, *sy = nullptr, *sz = nullptr;
  float *rx = nullptr, *ry = nullptr, *rz = nullptr;
  float *qw = nullptr, *qx = nullptr, *qy = nullptr, *qz = nullptr;
  LazyHandle<TBrush, Brush, EntityBrushHandle> brush;  // the embedded brush
  int* order = nullptr;
  float* alpha_order = nullptr;
  int* hide = nullptr;
  float* cull_radius = nullptr;
  int *anim = nullptr, *anim_render = nullptr, *anim_mode = nullptr;
  float *anim_time = nullptr, *anim_speed = nullptr;
  int *anim_seq = nullptr, *anim_trans = nullptr, *anim_dir = nullptr;
  int *no_seqs = nullptr, *anim_update = nullptr, *anim_list = nullptr, *collision_type = nullptr;
  float *radius_x = nullptr, *radius_y = nullptr;
  float *box_x = nullptr, *box_y = nullptr, *box_z = nullptr, *box_w = nullptr, *box_h = nullptr, *box_d = nullptr;
  int *no_collisions = nullptr, *pick_mode = nullptr, *obscurer = nullptr;
  Entity* instance = nullptr;
  int child_list_id = 0;
  int exists = 0;
  int is_anim = 0;
  // While the entity map's entry of this handle waits to be entered: where it waits.
  PendingTicket map_ticket;
  // Set while the first handle ever made over its entity binds its fields: then no map entry
  // of a mesh's own matrix (mat_sp) can be waiting, and its entry may wait too.
  bool first_over_entity = false;

  // The core's strings and arrays move when they change, so they are read through the core on
  // every use instead of being bound once.
  const char* name() const;
  const char* class_name() const;
  int* anim_seqs_first() const;
  int* anim_seqs_last() const;

  static float* tformed_x;
  static float* tformed_y;
  static float* tformed_z;

  TEntity(const TEntity&) = delete;
  TEntity& operator=(const TEntity&) = delete;
  virtual ~TEntity();

  virtual std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent_ent = nullptr) = 0;
  virtual int Update() = 0;
  static void FreeObject(Entity* instance);
  static std::shared_ptr<TEntity> GetObject(Entity* instance);
  static Entity* GetInstance(const std::shared_ptr<TEntity>& ent);
  static void InitGlobals();
  virtual void InitFields();
  // Writes the fields to the debug log; the counters switch on and deepen the dumps of referred
  // objects and of the base type's part.
  virtual int DebugFields(int debug_subobjects, int debug_base_types);

  // Mirror operations.
  void AddList(HandleList<TEntity>& list);
  static void AddList_(HandleList<TEntity>& list);
  void CopyList(HandleList<TEntity>& list);
  static void CopyList_(HandleList<TEntity>& list);
  void EntityListAdd(HandleList<TEntity>& list, const std::shared_ptr<TEntity>& ent);
  void EntityListRemove(HandleList<TEntity>& list, const std::shared_ptr<TEntity>& ent);

  int AddAnimSeq(int frames);
  int SetAnimKey(float frame, int pos_key = 1, int rot_key = 1, int scale_key = 1);
  int AlignToVector(float x, float y, float z, int axis, float rate = 1);
  std::string GetString(const char* field) const;
  int SetString(const char* field, const std::string& text);
  virtual void FreeEntity();
  // Takes this handle (not the core entity) out of every map and mirror; exists drops to 0.
  virtual void FreeEntityList();
  int SetParent(const std::shared_ptr<TEntity>& new_parent);
  int PositionEntity(float x, float y, float z, int global = 0);
  int MoveEntity(float x, float y, float z);
  int TranslateEntity(float x, float y, float z, int global = 0);
  int ScaleEntity(float x, float y, float z, int global = 0);
  int RotateEntity(float pitch, float yaw, float roll, int global = 0);
  int TurnEntity(float pitch, float yaw, float roll, int global = 0);
  int PointEntity(const std::shared_ptr<TEntity>& target, float roll = 0);
  int LoadAnimSeq(const std::string& file);
  int ExtractAnimSeq(int first, int last, int seq = 0);
  int Animate(int mode = 1, float speed = 1, int seq = 0, int trans = 0);
  int SetAnimTime(float time, int seq = 0);
  int AnimSeq();
  int AnimLength();
  float AnimTime();
  int Animating();
  int EntityColor(float red, float green, float blue, int recursive = 0);
  int EntityAlpha(float alpha);
  int EntityShininess(float shine);
  int EntityTexture(const std::shared_ptr<TTexture>& tex, int frame = 0, int index = 0);
  int EntityBlend(int blend);
  int EntityFX(int fx);
  int PaintEntity(const std::shared_ptr<TBrush>& b);
  std::shared_ptr<TBrush> GetEntityBrush();
  int EntityOrder(int order_value);
  int ShowEntity();
  int HideEntity();
  int NameEntity(const std::string& text);
  int EntityParent(const std::shared_ptr<TEntity>& new_parent, int global = 1);
  // Brings both parents' mirrors and parent up to date around any core call that may move this
  // entity to another parent, or out of its child list (an octree's filing).
  void follow_core_move(const std::function<void(Entity*)>& move);
  std::shared_ptr<TEntity> GetParent();
  float EntityX(int global = 0);
  float EntityY(int global = 0);
  float EntityZ(int global = 0);
  float EntityPitch(int global = 0);
  float EntityYaw(int global = 0);
  float EntityRoll(int global = 0);
  std::string EntityClass();
  std::string EntityName();
  int CountChildren();
  std::shared_ptr<TEntity> GetChild(int index);
  std::shared_ptr<TEntity> FindChild(const std::string& child_name);
  std::shared_ptr<TEntity> EntityPick(float range);
  std::shared_ptr<TEntity> LinePick(float x, float y, float z, float dx, float dy, float dz, float radius = 0);
  int EntityVisible(const std::shared_ptr<TEntity>& src, const std::shared_ptr<TEntity>& dest);
  float EntityDistance(const std::shared_ptr<TEntity>& other);
  float DeltaYaw(const std::shared_ptr<TEntity>& other);
  float DeltaPitch(const std::shared_ptr<TEntity>& other);
  static int TFormPoint(float x, float y, float z, const std::shared_ptr<TEntity>& src,
                        const std::shared_ptr<TEntity>& dest);
  static int TFormVector(float x, float y, float z, const std::shared_ptr<TEntity>& src,
                         const std::shared_ptr<TEntity>& dest);
  static int TFormNormal(float x, float y, float z, const std::shared_ptr<TEntity>& src,
                         const std::shared_ptr<TEntity>& dest);
  static float TFormedX();
  static float TFormedY();
  static float TFormedZ();
  float GetMatElement(int row, int column);
  int ResetEntity();
  int EntityRadius(float radius_x_value, float radius_y_value = 0);
  int EntityBox(float x, float y, float z, float w, float h, float d);
  int EntityType(int type, int recursive = 0);
  int EntityPickMode(int mode, int obscurer_value = 1);
  std::shared_ptr<TEntity> EntityCollided(int type);
  int CountCollisions();
  float CollisionX(int index);
  float CollisionY(int index);
  float CollisionZ(int index);
  float CollisionNX(int index);
  float CollisionNY(int index);
  float CollisionNZ(int index);
  float CollisionTime(int index);
  std::shared_ptr<TEntity> CollisionEntity(int index);
  std::shared_ptr<TSurface> CollisionSurface(int index);
  int CollisionTriangle(int index);
  int GetEntityType();
  int MeshCullRadius(float radius);
  float EntityScaleX(int global = 0);
  float EntityScaleY(int global = 0);
  float EntityScaleZ(int global = 0);
  int Hidden();
  static int CountAllChildren(const std::shared_ptr<TEntity>& ent, int start = 0);
  std::shared_ptr<TEntity> GetChildFromAll(int index, int& counter, const std::shared_ptr<TEntity>& start = nullptr);
  int ListParents(HandleList<TEntity>& list);
  int UpdateMat(int load_identity = 0);
  int AddParent(const std::shared_ptr<TEntity>& new_parent);
  static int UpdateChildren(const std::shared_ptr<TEntity>& ent);
  float EntityDistanceSquared(const std::shared_ptr<TEntity>& other);
  int MQ_Update();
  int MQ_GetInvMatrix(const std::shared_ptr<TMatPtr>& matrix);
  int MQ_GetMatrix(const std::shared_ptr<TMatPtr>& matrix);
  int MQ_GetScaleXYZ(float& x, float& y, float& z);
  int MQ_Turn(float angle, float ax, float ay, float az, int global = 0);

 protected:
  TEntity();
  // What a subtype adds to taking the handle out of the handle side (its own mirrors and maps).
  virtual void detach_own();
  // Rebuilds the child-list mirror from the core, queueing this handle for children without one.
  void rebuild_children();
  // Follows the core's change to this entity's children: child has just been wrapped (appended by
  // the core or already listed there), or has just left for another parent. Either reads the
  // mirror again from the core when the change is not the plain one.
  void follow_new_child(const std::shared_ptr<TEntity>& child);
  void follow_moved_child(const std::shared_ptr<TEntity>& child);
  // The handle whose child-list mirror holds top-level entities (the root's).
  static std::shared_ptr<TEntity> root_handle();
  // Re-links under a new core parent and brings both parents' mirrors and parent up to date.
  void reparent(const std::shared_ptr<TEntity>& new_parent, int keep_global);
  // The result of a core pick or search through the entity map: Null for an unwrapped entity.
  static std::shared_ptr<TEntity> found(Entity* ent);
  // Brings the pickable mirror in step after this entity's pick mode may have changed.
  void follow_pick_registry();

  friend std::shared_ptr<TEntity> handle_entity_freed(Entity* ent);
  friend std::shared_ptr<TEntity> detach_entity_handle(TEntity& h);
};

// Enters a newly wrapped entity's handle in a mirror of an entity registry or child list, at its
// core place, when the core has just appended it or the mirror has already counted it; false
// (nothing changed) when the mirror must be read again from the core.
bool follow_wrapped_entity(HandleList<TEntity>& list, int& cursor, const EntityRegistry& core,
                           RegistryPlace Entity::*place, const std::shared_ptr<TEntity>& h);

// Takes the handle out of every map, mirror and the queue (exists drops to 0); the core entity
// and the mirrors' cursors are left alone. Gives the entity map's reference to the handle (null
// when the map held none); the caller keeps the handle alive through the call.
std::shared_ptr<TEntity> detach_entity_handle(TEntity& h);

// A core entity's layer slot, as this layer keeps it: empty while no handle was ever made over the
// entity, its handle while the entity map holds one for it (entered or waiting), and the address
// of entity_slot_mark once that entry has left the map. Read only while the entity lives.
extern char entity_slot_mark;
inline TEntity* slot_handle(const Entity* e) {
  void* slot = e->layer_slot;
  return slot != &entity_slot_mark ? static_cast<TEntity*>(slot) : nullptr;
}
// The entity map's handle for a live core entity (Null for none), read from its slot.
inline std::shared_ptr<TEntity> handle_of_live(Entity* e) {
  TEntity* h = e ? slot_handle(e) : nullptr;
  return h ? h->shared_from_this() : nullptr;
}

// While create_entity_handle binds a new handle's fields: the handle, as the maker holds it, so
// that the binding takes no reference of its own to enter it in the mirrors (null otherwise).
extern const std::shared_ptr<TEntity>* entity_handle_being_made;

// Makes a handle of type T over the core entity: the existing handle when the address already has
// one of the type (Null when it has one of another type), else a new one entered in the entity map
// with its fields bound.
template <typename T, typename C>
std::shared_ptr<T> create_entity_handle(C* instance) {
  if (!instance) return nullptr;
  Entity* const e = instance;
  // The binding of a new handle may make handles of other entities: each one is shown its own.
  struct Making {
    const std::shared_ptr<TEntity>* before = entity_handle_being_made;
    explicit Making(const std::shared_ptr<TEntity>& h) { entity_handle_being_made = &h; }
    ~Making() { entity_handle_being_made = before; }
  };
  if (!e->layer_slot) {
    // Never wrapped: the map holds nothing for it, so its entry waits to be entered. The handle
    // and its count in one block.
    std::shared_ptr<TEntity> h = make_handle<T>();
    h->instance = instance;
    e->layer_slot = h.get();
    h->map_ticket = HandleRegistry::ent_map.defer(e, h);
    h->first_over_entity = true;
    {
      const Making making(h);
      h->InitFields();
    }
    return std::static_pointer_cast<T>(std::move(h));
  }
  // One search for the lookup and the entry.
  auto [entry, fresh] = HandleRegistry::ent_map.try_emplace(static_cast<const void*>(e));
  if (!fresh) return std::dynamic_pointer_cast<T>(entry->second);
  std::shared_ptr<TEntity> h = make_handle<T>();
  entry->second = h;
  e->layer_slot = h.get();
  h->instance = instance;
  {
    const Making making(h);
    h->InitFields();
  }
  return std::static_pointer_cast<T>(std::move(h));
}

// The members an entity handle binds, in field id order; every one a plain member of the core entity.
constexpr FieldBinding<TEntity, float> kEntityFloatFields[] = {
    FIELD_BINDING(Entity, px),        FIELD_BINDING(Entity, py),          FIELD_BINDING(Entity, pz),
    FIELD_BINDING(Entity, sx),        FIELD_BINDING(Entity, sy),          FIELD_BINDING(Entity, sz),
    FIELD_BINDING(Entity, rx),        FIELD_BINDING(Entity, ry),          FIELD_BINDING(Entity, rz),
    FIELD_BINDING(Entity, qw),        FIELD_BINDING(Entity, qx),          FIELD_BINDING(Entity, qy),
    FIELD_BINDING(Entity, qz),        FIELD_BINDING(Entity, alpha_order), FIELD_BINDING(Entity, cull_radius),
    FIELD_BINDING(Entity, anim_time), FIELD_BINDING(Entity, anim_speed),  FIELD_BINDING(Entity, radius_x),
    FIELD_BINDING(Entity, radius_y),  FIELD_BINDING(Entity, box_x),       FIELD_BINDING(Entity, box_y),
    FIELD_BINDING(Entity, box_z),     FIELD_BINDING(Entity, box_w),       FIELD_BINDING(Entity, box_h),
    FIELD_BINDING(Entity, box_d)};
constexpr FieldBinding<TEntity, int> kEntityIntFields[] = {
    FIELD_BINDING(Entity, order),         FIELD_BINDING(Entity, hide),      FIELD_BINDING(Entity, anim),
    FIELD_BINDING(Entity, anim_render),   FIELD_BINDING(Entity, anim_mode), FIELD_BINDING(Entity, anim_seq),
    FIELD_BINDING(Entity, anim_trans),    FIELD_BINDING(Entity, anim_dir),  FIELD_BINDING(Entity, no_seqs),
    FIELD_BINDING(Entity, anim_update),   FIELD_BINDING(Entity, anim_list), FIELD_BINDING(Entity, collision_type),
    FIELD_BINDING(Entity, no_collisions), FIELD_BINDING(Entity, pick_mode), FIELD_BINDING(Entity, obscurer)};
