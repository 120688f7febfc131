// The handle registry: every map from core address to handle, every mirror of a core registry with
// its cursor and the queue of incomplete child-list mirrors; and the handle side's reaction to the
// core freeing an object, by whatever road.
#pragma once

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/objects/registry/address_map.h"
#include "engine/objects/registry/handle_list.h"
#include "engine/objects/registry/handle_pool.h"

class Action;
class Brush;
class Constraint;
class Entity;
class PostFX;
class RigidBody;
class ShadowObject;
class Stencil;
class Shader;
class ShaderObject;
class Surface;
class Texture;

class TAction;
class TAnimationKeys;
class TBrush;
class TCamera;
class TConstraint;
class TEntity;
class TLight;
class TMatPtr;
class TMesh;
class TPostFX;
class TQuatPtr;
class TRigidBody;
class TShader;
class TShaderObject;
class TShadowObject;
class TStencil;
class TSurface;
class TTexture;
class TVecPtr;

// An entry of the entity map leaving it marks its entity's layer slot (see slot_handle in engine/objects/scene/entity.h):
// by whatever road the entry leaves (a free, a handle letting go of its entity, a reset), the slot
// stops naming a handle that the map no longer keeps alive.
struct EntityMapHooks {
  static void left(const void* key);
};
// An entry of the brush map leaving it marks its brush's layer slot (see TBrush::of_live).
struct BrushMapHooks {
  static void left(const void* key);
};
template <typename H>
struct HandleMapHooks {
  using type = NoMapHooks;
};
template <>
struct HandleMapHooks<TEntity> {
  using type = EntityMapHooks;
};
template <>
struct HandleMapHooks<TBrush> {
  using type = BrushMapHooks;
};
template <typename H>
using HandleMap = AddressMap<std::shared_ptr<H>, typename HandleMapHooks<H>::type>;
template <typename H>
using HandleList = PooledList<std::shared_ptr<H>>;

// Process-wide; made empty by the module initialiser. A cursor counts the elements of its core
// registry that the mirror has consumed, so at rest it equals the registry's size.
struct HandleRegistry {
  static HandleMap<TEntity> ent_map;  // every entity subtype
  static HandleMap<TBrush> brush_map;
  static HandleMap<TTexture> tex_map;
  static HandleMap<TSurface> surf_map;
  static HandleMap<TShader> shader_map;
  static HandleMap<TShaderObject> shaderobject_map;
  static HandleMap<TAnimationKeys> animkeys_map;
  static HandleMap<TMatPtr> matptr_map;
  static HandleMap<TVecPtr> vecptr_map;
  static HandleMap<TQuatPtr> quatptr_map;
  static HandleMap<TShadowObject> shad_map;
  static HandleMap<TStencil> stencil_map;
  static HandleMap<TPostFX> postfx_map;

  static HandleList<TEntity> entity_list;  // registry (12, 1)
  static int entity_list_id;
  static HandleList<TEntity> animate_list;  // registry (12, 26)
  static int animate_list_id;
  static HandleList<TEntity> child_list_queue;  // entities with children that have no handle yet
  static HandleList<TCamera> cam_list;          // registry (6, 1)
  static int cam_list_id;
  static HandleList<TLight> light_list;  // registry (25, 5)
  static int light_list_id;
  static HandleList<TEntity> pick_list;  // the pickable registry (35, 1)
  static int pick_list_id;
  static HandleList<TBrush> brush_list;  // registry (5, 12)
  static int brush_list_id;
  static HandleList<TTexture> tex_list;  // registry (52, 2)
  static int tex_list_id;
  static HandleList<TTexture> tex_list_all;  // registry (52, 20)
  static int tex_list_all_id;
  static HandleList<TShadowObject> shadow_list;  // registry (46, 1)
  static int shadow_list_id;
  static HandleList<TMesh> plane_list;  // every ground plane, in creation order
  static HandleMap<TAction> action_map;
  static HandleList<TAction> action_list;  // registry (1, 1), rebuilt by every action handle's InitFields
  static int action_list_id;
  // Not the program's lists: each handle made, seen weakly, so that a core free can null its address.
  static std::vector<std::weak_ptr<TConstraint>> constraint_handles;
  static std::vector<std::weak_ptr<TRigidBody>> rigid_body_handles;

  // Empties every map, list and queue and sets every cursor to 0.
  static void Reset();
};

// The map's handle for an address, as type T; null when there is none or it is of another type.
template <typename T, typename H>
std::shared_ptr<T> find_handle(const HandleMap<H>& map, const void* address) {
  if (!address) return nullptr;
  auto entry = map.find(address);
  if (entry == map.end()) return nullptr;
  return std::dynamic_pointer_cast<T>(entry->second);
}

// Takes the address out of the map only while the map holds this very handle there.
template <typename H, typename T>
void erase_handle(HandleMap<H>& map, const void* address, const T* handle) {
  auto entry = map.find(address);
  if (entry != map.end() && entry->second.get() == handle) map.erase(entry);
}

// The same, for an entry that may still wait under the ticket; the ticket is spent. Gives the
// map's reference to the handle (null when the map did not hold it), so that a caller may keep
// the handle alive with it instead of taking a reference of its own.
template <typename H, typename T>
std::shared_ptr<H> take_handle(HandleMap<H>& map, const void* address, const T* handle, PendingTicket& ticket) {
  std::shared_ptr<H> taken;
  auto same = [&](const std::shared_ptr<H>& held) { return held.get() == handle; };
  const bool waited = map.take_pending(ticket, address, same, &taken);
  ticket = {};
  if (waited) return taken;
  auto entry = map.find(address);
  if (entry != map.end() && same(entry->second)) return map.take(entry);
  return nullptr;
}
template <typename H, typename T>
void erase_handle(HandleMap<H>& map, const void* address, const T* handle, PendingTicket& ticket) {
  take_handle(map, address, handle, ticket);
}

// Both cost the same however long the list is, unless a handle stands in it twice.
template <typename H, typename T>
bool list_contains(const HandleList<H>& list, const T* handle) {
  return list.holds_pointer(static_cast<const H*>(handle));
}

// Removes every occurrence; returns how many there were.
template <typename H, typename T>
int list_remove(HandleList<H>& list, const T* handle) {
  return static_cast<int>(list.erase_pointers(static_cast<const H*>(handle)));
}

// A mirror's answer to its core registry (code, list) appending the object of handle h: when the
// mirror had consumed every element before it, h joins at the end and the cursor moves past it;
// otherwise false, and the caller reads the registry again.
template <typename H, typename Next, typename Object>
bool follow_append(HandleList<H>& mirror, int& cursor, int code, int list, Next next, const Object* object,
                   const std::shared_ptr<H>& h) {
  const int n = StaticListSize(code, list);
  if (!h || n == 0 || cursor != n - 1) return false;
  int last = n - 1;
  if (next(code, list, &last) != object) return false;
  mirror.push_back(h);
  cursor = n;
  return true;
}

// The handle side of a core free: the object's handle (if any) leaves every map, mirror and the
// queue, its exists flag drops to 0, and the mirrors' cursors stop counting the object. Safe to
// run more than once for one free, and for objects that never had a handle; run while the core
// object's memory is still there. An entity's gives the entity map's reference to its handle
// (null when the map held none), which keeps the handle alive while the caller holds it.
std::shared_ptr<TEntity> handle_entity_freed(Entity* ent);
void handle_brush_freed(Brush* brush);
void handle_texture_freed(Texture* tex);
void handle_surface_freed(Surface* surf);
void handle_shader_freed(Shader* shader);
void handle_shader_object_freed(ShaderObject* object);
void handle_shadow_freed(ShadowObject* shadow);
void handle_postfx_freed(PostFX* fx);
void handle_action_freed(Action* action);
void handle_constraint_freed(Constraint* con);
void handle_rigid_body_freed(RigidBody* rb);

// Connects the handle side to the core's freed-object notice (the module initialiser runs it), so
// that every core free, by any road, reaches the handles.
void subscribe_to_core_frees();

// Runs the handle side for an entity and every core descendant of it.
void entity_subtree_freeing(Entity* ent);
// Sets the cursor of every core-registry mirror to its registry's size, after such a free.
void resync_registry_cursors();
// After a core step that may append entities of its own to the registries (an update's particles):
// the mirrors' cursors pass over them, and the root is queued for a child without a handle.
void follow_core_appends();
