// The notice of freed core objects: one list of subscribers per kind.
#include "engine/core/scene/freed_notice.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace freed_notice {
namespace {

// Function-local, so that a subscription made while another file's statics are built finds its
// list ready.
template <typename T>
std::vector<void (*)(T*)>& subscribers() {
  // Each T gets a static list of its own, so the subscribers of one kind never hear of another. It
  // goes out by reference because subscribe and raise must work on the same vector.
  static std::vector<void (*)(T*)> list;
  return list;
}

template <typename T>
void subscribe(void (*subscriber)(T*)) {
  auto& list = subscribers<T>();
  // Null is turned away here, which lets raise call each entry unchecked. A repeated function
  // keeps its first position, so running the start-up subscriptions twice neither lengthens the
  // list nor changes the order of calls.
  if (subscriber && std::find(list.begin(), list.end(), subscriber) == list.end()) list.push_back(subscriber);
}

template <typename T>
void raise(T* obj) {
  if (!obj) return;
  const auto& list = subscribers<T>();
  // A subscriber that frees another object of the same kind enters this function again. The inner
  // call walks the same list with its own i, and the outer walk then goes on from where it stood.
  for (std::size_t i = 0; i < list.size(); ++i) list[i](obj);
}

}  // namespace

// T is deduced from the parameter's type, and that alone picks the list.
void on_entity_freed(void (*subscriber)(Entity*)) { subscribe(subscriber); }
void on_surface_freed(void (*subscriber)(Surface*)) { subscribe(subscriber); }
void on_brush_freed(void (*subscriber)(Brush*)) { subscribe(subscriber); }
void on_texture_freed(void (*subscriber)(Texture*)) { subscribe(subscriber); }
void on_shader_freed(void (*subscriber)(Shader*)) { subscribe(subscriber); }
void on_shader_object_freed(void (*subscriber)(ShaderObject*)) { subscribe(subscriber); }
void on_shadow_freed(void (*subscriber)(ShadowObject*)) { subscribe(subscriber); }
void on_postfx_freed(void (*subscriber)(PostFX*)) { subscribe(subscriber); }
void on_action_freed(void (*subscriber)(Action*)) { subscribe(subscriber); }
void on_constraint_freed(void (*subscriber)(Constraint*)) { subscribe(subscriber); }
void on_rigid_body_freed(void (*subscriber)(RigidBody*)) { subscribe(subscriber); }

void entity_freed(Entity* ent) { raise(ent); }
void surface_freed(Surface* surf) { raise(surf); }
void brush_freed(Brush* brush) { raise(brush); }
void texture_freed(Texture* tex) { raise(tex); }
void shader_freed(Shader* shader) { raise(shader); }
void shader_object_freed(ShaderObject* obj) { raise(obj); }
void shadow_freed(ShadowObject* shadow) { raise(shadow); }
void postfx_freed(PostFX* fx) { raise(fx); }
void action_freed(Action* action) { raise(action); }
void constraint_freed(Constraint* con) { raise(con); }
void rigid_body_freed(RigidBody* rb) { raise(rb); }

}  // namespace freed_notice
