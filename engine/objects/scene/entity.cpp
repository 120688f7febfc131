// TEntity: binding a core entity's members, its child-list mirror with the queue of entities whose
// children are not all wrapped yet, freeing and re-parenting that keep the mirrors right, and the
// forwards of the entity methods.
#include "engine/objects/scene/entity.h"

#include <algorithm>
#include "engine/objects/registry/core_object.h"
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/registry/handle_log.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/world/free_after_draw.h"

namespace {

using Registry = HandleRegistry;

unsigned char flag(int v) { return static_cast<unsigned char>(v != 0); }
Entity* core_root() { return static_cast<Entity*>(StaticPivotPtr(kClassGlobal, kGlobalVar_root_ent)); }

void rebuild_entity_registry_mirror(HandleList<TEntity>& list, int& cursor, int list_id) {
  list.clear();
  cursor = 0;
  const int n = StaticListSize(kClassEntity, list_id);
  for (int i = 0; i < n; ++i)
    if (auto h = TEntity::GetObject(StaticListNextEntity(kClassEntity, list_id, &cursor))) list.push_back(h);
}

}  // namespace

bool follow_wrapped_entity(HandleList<TEntity>& list, int& cursor, const EntityRegistry& core,
                           RegistryPlace Entity::*place, const std::shared_ptr<TEntity>& h) {
  Entity* e = h ? h->instance : nullptr;
  if (!e) return false;
  const RegistryPlace& p = e->*place;
  const int n = static_cast<int>(core.size());
  if (p.strayed) return false;
  // An entity the core list does not hold leaves a mirror that has seen the whole list as it is.
  if (!core.holds(e)) return cursor == n;
  // The entries the mirror has not consumed may be the entity and others that have no handle yet,
  // or one still being made that follows on its own (the rest of a subtree the core has just
  // copied): the mirror passes over those as a reading of the whole list would. One with a handle
  // the mirror lacks needs that reading.
  if (cursor > n) return false;
  for (int i = cursor; i < n; ++i) {
    const TEntity* x = slot_handle(core[static_cast<std::size_t>(i)]);
    if (x && x != h.get() && x->exists && !list_contains(list, x)) return false;
  }
  const HandleList<TEntity>& read = list;  // read only, so that the list's index of places stays
  auto index_of = [&](const std::shared_ptr<TEntity>& x) { return (x->instance->*place).index; };
  // Most often the entity is the core list's last: then it joins the mirror's end without a search.
  if (read.empty() || index_of(read.back()) < p.index) {
    if (!read.empty() && !core.holds(read.back()->instance)) return false;
    list.push_back(h);
    cursor = n;
    return true;
  }
  // Otherwise it most often stands a few places before the end (a copy's handles are made parent
  // first, where the core lists the children first): its place is looked for from the back,
  // which costs the same however long the list is and whatever holes its frees left.
  bool in_order = true;
  list.insert_from_back(
      h, [&](const std::shared_ptr<TEntity>& x) { return index_of(x) <= p.index; },
      [&](const std::shared_ptr<TEntity>* before, const std::shared_ptr<TEntity>* after) {
        // The neighbours must stand in the same core list, or the order read from them means nothing.
        in_order = (!before || core.holds((*before)->instance)) && (!after || core.holds((*after)->instance));
        return in_order && (!before || *before != h);
      });
  if (!in_order) return false;
  cursor = n;
  return true;
}

float* TEntity::tformed_x = nullptr;
float* TEntity::tformed_y = nullptr;
float* TEntity::tformed_z = nullptr;

const std::shared_ptr<TEntity>* entity_handle_being_made = nullptr;

TEntity::TEntity() { log_handle_new(" New TEntity"); }
TEntity::~TEntity() { log_handle_del(" Del TEntity"); }

const char* TEntity::name() const { return EntityFieldStringPtr(core_of(this), kEntity_name); }
const char* TEntity::class_name() const { return EntityFieldStringPtr(core_of(this), kEntity_class_name); }
int* TEntity::anim_seqs_first() const { return EntityFieldIntPtr(core_of(this), kEntity_anim_seqs_first); }
int* TEntity::anim_seqs_last() const { return EntityFieldIntPtr(core_of(this), kEntity_anim_seqs_last); }

void TEntity::FreeObject(Entity* address) { Registry::ent_map.erase(address); }
std::shared_ptr<TEntity> TEntity::GetObject(Entity* address) {
  return find_handle<TEntity>(Registry::ent_map, address);
}
Entity* TEntity::GetInstance(const std::shared_ptr<TEntity>& ent) { return core_of(ent); }
std::shared_ptr<TEntity> TEntity::found(Entity* ent) { return GetObject(ent); }

void TEntity::InitGlobals() {
  tformed_x = StaticFloatPtr(kClassEntity, kEntityVar_tformed_x);
  tformed_y = StaticFloatPtr(kClassEntity, kEntityVar_tformed_y);
  tformed_z = StaticFloatPtr(kClassEntity, kEntityVar_tformed_z);
}

std::shared_ptr<TEntity> TEntity::root_handle() { return TGlobal3D::root_ent; }

std::shared_ptr<TMatPtr> EntityMatrixHandle::make(Matrix* m) { return TMatPtr::LookupOrCreate(m); }
std::shared_ptr<TBrush> EntityBrushHandle::make(Brush* b) { return TBrush::LookupOrCreateOwned(b); }

void TEntity::InitFields() {
  // A handle whose object is gone has nothing to bind.
  if (!instance) return;
  // The new handle can complete no queued mirror but its parent's, which follow_new_child sees to.
  rebuild_children();

  // Each member is bound by its field id: the first through the core's accessor, which tells the
  // core entity that its fields were handed out; the others at the places the accessor gave.
  bind_fields<kEntityFloatFields, &EntityFieldFloatPtr>(*this, instance);
  bind_fields<kEntityIntFields, &EntityFieldIntPtr>(*this, instance);

  std::shared_ptr<TEntity> own;
  const std::shared_ptr<TEntity>& self = entity_handle_being_made && entity_handle_being_made->get() == this
                                             ? *entity_handle_being_made
                                             : (own = shared_from_this());
  parent = handle_of_live(EntityFieldEntityPtr(instance, kEntity_parent));
  if (parent) parent->follow_new_child(self);

  first_over_entity = false;
  mat.bind(EntityFieldMatrixPtr(instance, kEntity_mat));
  rotmat.bind(EntityFieldMatrixPtr(instance, kEntity_rotmat));
  brush.bind(EntityFieldBrushPtr(instance, kEntity_brush));

  if (!follow_wrapped_entity(Registry::entity_list, Registry::entity_list_id, Entity::entity_list,
                             &Entity::registry_place, self))
    CopyList_(Registry::entity_list);
  // A copy of an animating mesh stands in the core's animated registry from the start.
  if (Entity::animate_list.holds(instance) &&
      !follow_wrapped_entity(Registry::animate_list, Registry::animate_list_id, Entity::animate_list,
                             &Entity::animate_place, self))
    CopyList_(Registry::animate_list);
  // The root is only looked at here, so no second owner of it is made.
  TEntity* const root = TGlobal3D::root_ent.get();
  if (!parent && root && root != this) root->follow_new_child(self);
  exists = 1;
}

void TEntity::follow_new_child(const std::shared_ptr<TEntity>& child) {
  if (!instance || !follow_wrapped_entity(child_list, child_list_id, instance->child_list, &Entity::child_place, child)) {
    CopyList(child_list);
    return;
  }
  const bool complete = child_list.size() == instance->child_list.size();
  const bool queued = list_contains(Registry::child_list_queue, this);
  if (complete && queued) list_remove(Registry::child_list_queue, this);
  if (!complete && !queued) Registry::child_list_queue.push_back(shared_from_this());
}

void TEntity::follow_moved_child(const std::shared_ptr<TEntity>& child) {
  Entity* core = instance;
  const bool strayed = child->instance->child_place.strayed;
  if (!core || strayed || !child_list.erase_pointer(child.get())) {
    CopyList(child_list);
    return;
  }
  child_list_id = static_cast<int>(core->child_list.size());
}

void TEntity::rebuild_children() {
  child_list.clear();
  child_list_id = 0;
  const int n = EntityFieldListSize(instance, kEntity_child_list);
  for (int i = 0; i < n; ++i) {
    Entity* child = EntityFieldListNext(instance, kEntity_child_list, &child_list_id);
    if (auto h = handle_of_live(child))
      child_list.push_back(h);
    else if (child && !list_contains(Registry::child_list_queue, this))
      Registry::child_list_queue.push_back(shared_from_this());
  }
}

void TEntity::AddList(HandleList<TEntity>& list) {
  auto root = root_handle();
  TEntity* owner = nullptr;
  if (&list == &child_list)
    owner = this;
  else if (root && &list == &root->child_list)
    owner = root.get();
  if (!owner || EntityFieldListSize(owner->instance, kEntity_child_list) == 0) return;
  auto h = GetObject(EntityFieldListNext(owner->instance, kEntity_child_list, &owner->child_list_id));
  if (!h) return;
  if (owner == this && owner != root.get())
    list.push_back(h);
  else if (!list_contains(list, h.get()))
    list.push_back(h);
}

void TEntity::AddList_(HandleList<TEntity>& list) {
  if (&list == &Registry::entity_list) {
    if (StaticListSize(kClassEntity, kEntityList_entity_list) == 0) return;
    if (auto h = GetObject(StaticListNextEntity(kClassEntity, kEntityList_entity_list, &Registry::entity_list_id)))
      list.push_back(h);
  } else if (&list == &Registry::animate_list) {
    if (StaticListSize(kClassEntity, kEntityList_animate_list) == 0) return;
    auto h = GetObject(StaticListNextEntity(kClassEntity, kEntityList_animate_list, &Registry::animate_list_id));
    if (h && !list_contains(list, h.get())) list.push_back(h);
  }
}

void TEntity::CopyList(HandleList<TEntity>& list) {
  if (&list != &child_list) {
    list.clear();
    return;
  }
  rebuild_children();
  // Completes the mirrors of queued entities whose last unwrapped child just got its handle.
  // The walk goes over a copy: completing one takes it out of the queue.
  const HandleList<TEntity> queued = Registry::child_list_queue;
  for (const auto& q : queued) {
    if (!list_contains(Registry::child_list_queue, q.get())) continue;
    int cursor = 0;
    bool complete = true;
    const int n = EntityFieldListSize(q->instance, kEntity_child_list);
    for (int i = 0; i < n && complete; ++i) {
      Entity* child = EntityFieldListNext(q->instance, kEntity_child_list, &cursor);
      if (child && !GetObject(child)) complete = false;
    }
    if (!complete) continue;
    list_remove(Registry::child_list_queue, q.get());
    q->rebuild_children();
  }
}

void TEntity::CopyList_(HandleList<TEntity>& list) {
  auto root = root_handle();
  if (&list == &Registry::entity_list) {
    rebuild_entity_registry_mirror(list, Registry::entity_list_id, kEntityList_entity_list);
  } else if (&list == &Registry::animate_list) {
    rebuild_entity_registry_mirror(list, Registry::animate_list_id, kEntityList_animate_list);
  } else if (root && &list == &root->child_list) {
    root->rebuild_children();
  } else {
    list.clear();
  }
}

// On a child list the core keeps the tree whole: the entity added comes under the list's owner,
// the child removed goes to the root; the mirrors follow that move.
void TEntity::EntityListAdd(HandleList<TEntity>& list, const std::shared_ptr<TEntity>& ent) {
  auto root = root_handle();
  if (&list == &child_list || (root && &list == &root->child_list)) {
    if (!alive(ent)) return;
    Entity* owner = &list == &child_list ? core_of(this) : root->instance;
    ent->follow_core_move([&](Entity* child) { EntityFieldListAdd(owner, kEntity_child_list, child); });
  } else if (&list == &Registry::entity_list || &list == &Registry::animate_list) {
    StaticListAddEntity(&list == &Registry::entity_list ? kEntityList_entity_list : kEntityList_animate_list,
                        core_of(this));
    AddList_(list);
  }
}

void TEntity::EntityListRemove(HandleList<TEntity>& list, const std::shared_ptr<TEntity>& ent) {
  auto root = root_handle();
  if (&list == &child_list) {
    if (!alive(ent)) return;
    ent->follow_core_move([&](Entity* child) { EntityFieldListRemove(core_of(this), kEntity_child_list, child); });
  } else if (root && &list == &root->child_list) {
    if (root.get() == this) return;
    EntityFieldListRemove(root->instance, kEntity_child_list, instance);
    list_remove(list, this);
    root->child_list_id = EntityFieldListSize(root->instance, kEntity_child_list);
  } else if (&list == &Registry::entity_list) {
    StaticListRemoveEntity(kEntityList_entity_list, instance);
    list_remove(list, this);
    Registry::entity_list_id = StaticListSize(kClassEntity, kEntityList_entity_list);
  } else if (&list == &Registry::animate_list) {
    StaticListRemoveEntity(kEntityList_animate_list, instance);
    list_remove(list, this);
    Registry::animate_list_id = StaticListSize(kClassEntity, kEntityList_animate_list);
  }
}

void TEntity::detach_own() {}

void TEntity::FreeEntity() {
  if (!exists || core_of(this) == core_root()) return;
  if (free_after_draw(this, &TEntity::FreeEntity)) return;
  // The core's freed-object notice takes every handle of the subtree off the handle side, each
  // kept alive by the entity map's reference while it goes; nothing here reads this one after.
  FreeEntity_(core_of(this));
}

void TEntity::FreeEntityList() {
  if (!core_of(this)) return;
  // Every wrapped core descendant leaves the handle side too; its handle may be missing from a
  // stale mirror, so the walk follows the core tree.
  std::vector<Entity*> subtree{instance};
  for (std::size_t i = 0; i < subtree.size(); ++i) {
    int cursor = 0;
    const int n = EntityFieldListSize(subtree[i], kEntity_child_list);
    for (int k = 0; k < n; ++k)
      if (Entity* child = EntityFieldListNext(subtree[i], kEntity_child_list, &cursor)) subtree.push_back(child);
  }
  auto keep = shared_from_this();
  for (Entity* e : subtree)
    if (auto h = GetObject(e)) detach_entity_handle(*h);
  detach_entity_handle(*this);
}

void TEntity::reparent(const std::shared_ptr<TEntity>& new_parent, int keep_global) {
  follow_core_move([&](Entity* self_core) { EntityParent_(self_core, core_of(new_parent), flag(keep_global)); });
}

void TEntity::follow_core_move(const std::function<void(Entity*)>& move) {
  auto self = shared_from_this();
  auto root = root_handle();
  std::shared_ptr<TEntity> old_owner = parent ? parent : root;
  Entity* self_core = core_of(this);
  if (!self_core) return;
  // The core entity whose child list holds a top-level entity is the root.
  auto holder_of = [&](Entity* core_parent) { return core_parent ? core_parent : core_root(); };
  Entity* old_holder = holder_of(EntityFieldEntityPtr(self_core, kEntity_parent));
  const bool listed = old_holder && old_holder->child_list.holds(self_core);
  const int old_size = old_holder ? EntityFieldListSize(old_holder, kEntity_child_list) : 0;
  const std::size_t old_place = self_core->child_place.index;
  move(self_core);
  parent = GetObject(EntityFieldEntityPtr(self_core, kEntity_parent));
  std::shared_ptr<TEntity> new_owner = parent ? parent : root;
  Entity* new_holder = holder_of(EntityFieldEntityPtr(self_core, kEntity_parent));
  const bool strayed = self_core->child_place.strayed;
  const bool now_listed = new_holder && new_holder->child_list.holds(self_core);
  // A call the core refused (or that changed nothing) leaves the mirrors as they are.
  if (!strayed && old_holder == new_holder && listed == now_listed &&
      (!listed || old_place == self_core->child_place.index) &&
      EntityFieldListSize(new_holder, kEntity_child_list) == old_size)
    return;
  // Taken out of its list into none (a block an octree files), or put back at the end of the same
  // list (a member mesh filed again): the owner's mirror follows the removal and the append.
  const int left = EntityFieldListSize(old_holder, kEntity_child_list);
  if (listed && !strayed && old_owner && old_owner->instance == old_holder &&
      ((!now_listed && left == old_size - 1) ||
       (now_listed && old_holder == new_holder && old_owner == new_owner && left == old_size))) {
    old_owner->follow_moved_child(self);
    if (now_listed) old_owner->follow_new_child(self);
    return;
  }
  const bool new_side = (old_holder != new_holder || !listed) && new_owner && new_owner->instance == new_holder;
  // An entity that stood in no child list (a mesh made bare) only joins its new owner's.
  if (!listed && now_listed && !strayed && new_side) {
    new_owner->follow_new_child(self);
    return;
  }
  // A move that the core did not make (or made within one list) leaves nothing to follow by the
  // change: the mirrors are read again from the core.
  const bool moved = new_side && listed && !strayed && old_owner && old_owner != new_owner &&
                     old_owner->instance == old_holder &&
                     EntityFieldListSize(old_holder, kEntity_child_list) == old_size - 1;
  if (!moved) {
    if (old_owner) old_owner->CopyList(old_owner->child_list);
    if (new_owner && new_owner != old_owner) new_owner->CopyList(new_owner->child_list);
    return;
  }
  old_owner->follow_moved_child(self);
  new_owner->follow_new_child(self);
}

int TEntity::SetParent(const std::shared_ptr<TEntity>& new_parent) {
  reparent(new_parent, 0);
  return 0;
}

int TEntity::AddParent(const std::shared_ptr<TEntity>& new_parent) {
  reparent(new_parent, 0);
  return 0;
}

int TEntity::EntityParent(const std::shared_ptr<TEntity>& new_parent, int global) {
  reparent(new_parent, global);
  return 0;
}

int TEntity::AddAnimSeq(int frames) {
  const int seq = AddAnimSeq_(core_of(this), frames);
  // A mesh without animation gains an animated surface for each of its surfaces.
  if (auto* mesh = dynamic_cast<TMesh*>(this)) mesh->follow_appended(mesh->anim_surf_list);
  return seq;
}
int TEntity::SetAnimKey(float frame, int pos_key, int rot_key, int scale_key) {
  SetAnimKey_(core_of(this), frame, pos_key, rot_key, scale_key);
  return 0;
}
int TEntity::AlignToVector(float x, float y, float z, int axis, float rate) {
  AlignToVector_(core_of(this), x, y, z, axis, rate);
  return 0;
}

std::string TEntity::GetString(const char* field) const {
  const char* text = nullptr;
  if (field && field == name()) text = name();
  if (field && field == class_name()) text = class_name();
  return text ? std::string(text) : std::string();
}

int TEntity::SetString(const char* field, const std::string& text) {
  if (!field) return 0;
  if (field == name())
    EntityFieldStringSet(core_of(this), kEntity_name, text.c_str());
  else if (field == class_name())
    EntityFieldStringSet(core_of(this), kEntity_class_name, text.c_str());
  return 0;
}

int TEntity::PositionEntity(float x, float y, float z, int global) {
  PositionEntity_(core_of(this), x, y, z, flag(global));
  return 0;
}
int TEntity::MoveEntity(float x, float y, float z) {
  MoveEntity_(core_of(this), x, y, z);
  return 0;
}
int TEntity::TranslateEntity(float x, float y, float z, int global) {
  TranslateEntity_(core_of(this), x, y, z, flag(global));
  return 0;
}
int TEntity::ScaleEntity(float x, float y, float z, int global) {
  ScaleEntity_(core_of(this), x, y, z, flag(global));
  return 0;
}
int TEntity::RotateEntity(float pitch, float yaw, float roll, int global) {
  RotateEntity_(core_of(this), -pitch, yaw, roll, flag(global));
  return 0;
}
int TEntity::TurnEntity(float pitch, float yaw, float roll, int global) {
  TurnEntity_(core_of(this), -pitch, yaw, roll, flag(global));
  return 0;
}
int TEntity::PointEntity(const std::shared_ptr<TEntity>& target, float roll) {
  PointEntity_(core_of(this), core_of(target), roll);
  return 0;
}
int TEntity::LoadAnimSeq(const std::string& file) { return LoadAnimSeq_(core_of(this), file.c_str()); }
int TEntity::ExtractAnimSeq(int first, int last, int seq) { return ExtractAnimSeq_(core_of(this), first, last, seq); }

int TEntity::Animate(int mode, float speed, int seq, int trans) {
  if (!core_of(this)) return 0;
  Animate_(core_of(this), mode, speed, seq, trans);
  // A copy takes its source's anim_list flag without joining the animated registry, and the core
  // adds only an entity not flagged yet: the mirror follows what the registry holds.
  if (Entity::animate_list.holds(core_of(this)) && !list_contains(Registry::animate_list, this))
    Registry::animate_list.push_back(shared_from_this());
  Registry::animate_list_id = StaticListSize(kClassEntity, kEntityList_animate_list);
  return 0;
}

int TEntity::SetAnimTime(float time, int seq) {
  SetAnimTime_(core_of(this), time, seq);
  return 0;
}
int TEntity::AnimSeq() { return AnimSeq_(core_of(this)); }
int TEntity::AnimLength() { return AnimLength_(core_of(this)); }
float TEntity::AnimTime() { return AnimTime_(core_of(this)); }
int TEntity::Animating() { return Animating_(core_of(this)); }

int TEntity::EntityColor(float red, float green, float blue, int recursive) {
  EntityColor_(core_of(this), red, green, blue, recursive);
  return 0;
}
int TEntity::EntityAlpha(float alpha) {
  EntityAlpha_(core_of(this), alpha);
  return 0;
}
int TEntity::EntityShininess(float shine) {
  EntityShininess_(core_of(this), shine);
  return 0;
}

int TEntity::EntityTexture(const std::shared_ptr<TTexture>& tex, int frame, int index) {
  EntityTexture_(core_of(this), TTexture::GetInstance(tex), frame, index);
  // A brush handle made later reads the textures then.
  if (brush.made()) brush.made()->InitFields();
  for (const auto& child : child_list)
    if (child->brush.made()) child->brush.made()->InitFields();
  return 0;
}

int TEntity::EntityBlend(int blend) {
  EntityBlend_(core_of(this), blend);
  return 0;
}
int TEntity::EntityFX(int fx) {
  EntityFX_(core_of(this), fx);
  return 0;
}
int TEntity::PaintEntity(const std::shared_ptr<TBrush>& b) {
  PaintEntity_(core_of(this), TBrush::GetInstance(b));
  if (brush.made()) brush.made()->InitFields();
  return 0;
}
std::shared_ptr<TBrush> TEntity::GetEntityBrush() { return TBrush::LookupOrCreate(GetEntityBrush_(core_of(this))); }
int TEntity::EntityOrder(int order_value) {
  EntityOrder_(core_of(this), order_value);
  return 0;
}

int TEntity::ShowEntity() {
  if (auto cam = std::dynamic_pointer_cast<TCamera>(shared_from_this())) TGlobal3D::camera_in_use = cam;
  ShowEntity_(core_of(this));
  return 0;
}

int TEntity::HideEntity() {
  HideEntity_(core_of(this));
  return 0;
}
int TEntity::NameEntity(const std::string& text) {
  NameEntity_(core_of(this), text.c_str());
  return 0;
}
// The root pivot is no entity's parent to a program: a pivot made without one names it, other
// top-level entities name nothing, and both read Null, before a display and after.
std::shared_ptr<TEntity> TEntity::GetParent() {
  Entity* p = GetParent_(core_of(this));
  return p && p != core_root() ? found(p) : nullptr;
}
float TEntity::EntityX(int global) { return EntityX_(core_of(this), flag(global)); }
float TEntity::EntityY(int global) { return EntityY_(core_of(this), flag(global)); }
float TEntity::EntityZ(int global) { return EntityZ_(core_of(this), flag(global)); }
float TEntity::EntityPitch(int global) { return -EntityPitch_(core_of(this), flag(global)); }
float TEntity::EntityYaw(int global) { return EntityYaw_(core_of(this), flag(global)); }
float TEntity::EntityRoll(int global) { return EntityRoll_(core_of(this), flag(global)); }

std::string TEntity::EntityClass() {
  const char* text = EntityClass_(core_of(this));
  return text ? text : "";
}
std::string TEntity::EntityName() {
  const char* text = EntityName_(core_of(this));
  return text ? text : "";
}

int TEntity::CountChildren() { return CountChildren_(core_of(this)); }
std::shared_ptr<TEntity> TEntity::GetChild(int index) { return found(GetChild_(core_of(this), index)); }
std::shared_ptr<TEntity> TEntity::FindChild(const std::string& child_name) {
  return found(FindChild_(core_of(this), child_name.c_str()));
}
std::shared_ptr<TEntity> TEntity::EntityPick(float range) { return found(EntityPick_(core_of(this), range)); }
std::shared_ptr<TEntity> TEntity::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return found(LinePick_(x, y, z, dx, dy, dz, radius));
}
int TEntity::EntityVisible(const std::shared_ptr<TEntity>& src, const std::shared_ptr<TEntity>& dest) {
  return EntityVisible_(core_of(src), core_of(dest));
}
float TEntity::EntityDistance(const std::shared_ptr<TEntity>& other) {
  return EntityDistance_(core_of(this), core_of(other));
}
float TEntity::DeltaYaw(const std::shared_ptr<TEntity>& other) { return DeltaYaw_(core_of(this), core_of(other)); }
float TEntity::DeltaPitch(const std::shared_ptr<TEntity>& other) { return -DeltaPitch_(core_of(this), core_of(other)); }

int TEntity::TFormPoint(float x, float y, float z, const std::shared_ptr<TEntity>& src,
                        const std::shared_ptr<TEntity>& dest) {
  TFormPoint_(x, y, z, core_of(src), core_of(dest));
  return 0;
}
int TEntity::TFormVector(float x, float y, float z, const std::shared_ptr<TEntity>& src,
                         const std::shared_ptr<TEntity>& dest) {
  TFormVector_(x, y, z, core_of(src), core_of(dest));
  return 0;
}
int TEntity::TFormNormal(float x, float y, float z, const std::shared_ptr<TEntity>& src,
                         const std::shared_ptr<TEntity>& dest) {
  TFormNormal_(x, y, z, core_of(src), core_of(dest));
  return 0;
}
float TEntity::TFormedX() { return TFormedX_(); }
float TEntity::TFormedY() { return TFormedY_(); }
float TEntity::TFormedZ() { return TFormedZ_(); }

float TEntity::GetMatElement(int row, int column) {
  if (!mat || !mat->grid || row < 0 || row > 3 || column < 0 || column > 3) return 0;
  return mat->grid[row * 4 + column];
}

int TEntity::ResetEntity() {
  ResetEntity_(core_of(this));
  return 0;
}
int TEntity::EntityRadius(float radius_x_value, float radius_y_value) {
  EntityRadius_(core_of(this), radius_x_value, radius_y_value);
  return 0;
}
int TEntity::EntityBox(float x, float y, float z, float w, float h, float d) {
  EntityBox_(core_of(this), x, y, z, w, h, d);
  return 0;
}
int TEntity::EntityType(int type, int recursive) {
  EntityType_(core_of(this), type, flag(recursive == 1));
  return 0;
}

void TEntity::follow_pick_registry() {
  const bool pickable = pick_mode && *pick_mode != 0;
  const bool mirrored = list_contains(Registry::pick_list, this);
  if (pickable && !mirrored) Registry::pick_list.push_back(shared_from_this());
  if (!pickable && mirrored) list_remove(Registry::pick_list, this);
  Registry::pick_list_id = StaticListSize(kClassPick, kPickList_pick_list);
}

int TEntity::EntityPickMode(int mode, int obscurer_value) {
  if (!core_of(this)) return 0;
  EntityPickMode_(core_of(this), mode, flag(obscurer_value));
  follow_pick_registry();
  return 0;
}

std::shared_ptr<TEntity> TEntity::EntityCollided(int type) { return found(EntityCollided_(core_of(this), type)); }
int TEntity::CountCollisions() { return CountCollisions_(core_of(this)); }
float TEntity::CollisionX(int index) { return CollisionX_(core_of(this), index); }
float TEntity::CollisionY(int index) { return CollisionY_(core_of(this), index); }
float TEntity::CollisionZ(int index) { return CollisionZ_(core_of(this), index); }
float TEntity::CollisionNX(int index) { return CollisionNX_(core_of(this), index); }
float TEntity::CollisionNY(int index) { return CollisionNY_(core_of(this), index); }
float TEntity::CollisionNZ(int index) { return CollisionNZ_(core_of(this), index); }
float TEntity::CollisionTime(int index) { return CollisionTime_(core_of(this), index); }
std::shared_ptr<TEntity> TEntity::CollisionEntity(int index) { return found(CollisionEntity_(core_of(this), index)); }
std::shared_ptr<TSurface> TEntity::CollisionSurface(int index) {
  return TSurface::GetObject(CollisionSurface_(core_of(this), index));
}
int TEntity::CollisionTriangle(int index) { return CollisionTriangle_(core_of(this), index); }
int TEntity::GetEntityType() { return GetEntityType_(core_of(this)); }
int TEntity::MeshCullRadius(float radius) {
  MeshCullRadius_(core_of(this), radius);
  return 0;
}
float TEntity::EntityScaleX(int global) { return EntityScaleX_(core_of(this), flag(global)); }
float TEntity::EntityScaleY(int global) { return EntityScaleY_(core_of(this), flag(global)); }
float TEntity::EntityScaleZ(int global) { return EntityScaleZ_(core_of(this), flag(global)); }
int TEntity::Hidden() { return Hidden_(core_of(this)); }
int TEntity::CountAllChildren(const std::shared_ptr<TEntity>& ent, int start) {
  return CountAllChildren_(core_of(ent), start);
}
std::shared_ptr<TEntity> TEntity::GetChildFromAll(int index, int& counter, const std::shared_ptr<TEntity>& start) {
  return found(GetChildFromAll_(core_of(this), index, &counter, core_of(start)));
}

int TEntity::ListParents(HandleList<TEntity>& list) {
  Entity* root = core_root();
  for (Entity* p = GetParent_(core_of(this)); p && p != root; p = GetParent_(p))
    if (auto h = found(p)) list.push_back(h);
  return 0;
}

int TEntity::UpdateMat(int load_identity) {
  UpdateMat_(core_of(this), flag(load_identity));
  return 0;
}
int TEntity::UpdateChildren(const std::shared_ptr<TEntity>& ent) {
  UpdateChildren_(core_of(ent));
  return 0;
}
float TEntity::EntityDistanceSquared(const std::shared_ptr<TEntity>& other) {
  return EntityDistanceSquared_(core_of(this), core_of(other));
}
int TEntity::MQ_Update() {
  MQ_Update_(core_of(this));
  return 0;
}
int TEntity::MQ_GetInvMatrix(const std::shared_ptr<TMatPtr>& matrix) {
  if (matrix && matrix->grid) MQ_GetInvMatrix_(core_of(this), matrix->grid);
  return 0;
}
int TEntity::MQ_GetMatrix(const std::shared_ptr<TMatPtr>& matrix) {
  if (matrix && matrix->grid) MQ_GetMatrix_(core_of(this), matrix->grid);
  return 0;
}
int TEntity::MQ_GetScaleXYZ(float& x, float& y, float& z) {
  MQ_GetScaleXYZ_(core_of(this), &x, &y, &z);
  return 0;
}
int TEntity::MQ_Turn(float angle, float ax, float ay, float az, int global) {
  MQ_Turn_(core_of(this), angle, ax, ay, az, global);
  return 0;
}
