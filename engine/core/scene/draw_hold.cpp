// The draw hold: a depth count of the draws under way and the work they put off.
#include "engine/core/scene/draw_hold.h"

#include <list>
#include <utility>
#include <vector>

#include "engine/core/scene/freed_notice.h"

namespace draw_hold {
namespace {

int depth = 0;
std::vector<std::function<void()>>& waiting() {
  static std::vector<std::function<void()>> work;
  return work;
}

// The frees put off by address, each marked once its object has gone by another road.
struct HeldFree {
  const void* object;
  bool gone;
};
std::list<HeldFree>& held_frees() {
  static std::list<HeldFree> frees;
  return frees;
}

template <typename T>
void gone_meanwhile(T* object) {
  for (HeldFree& f : held_frees())
    if (f.object == object) f.gone = true;
}

void hear_of_frees() {
  static bool subscribed = false;
  if (subscribed) return;
  subscribed = true;
  freed_notice::on_entity_freed(&gone_meanwhile<Entity>);
  freed_notice::on_surface_freed(&gone_meanwhile<Surface>);
  freed_notice::on_brush_freed(&gone_meanwhile<Brush>);
  freed_notice::on_texture_freed(&gone_meanwhile<Texture>);
  freed_notice::on_shader_freed(&gone_meanwhile<Shader>);
  freed_notice::on_shader_object_freed(&gone_meanwhile<ShaderObject>);
  freed_notice::on_shadow_freed(&gone_meanwhile<ShadowObject>);
  freed_notice::on_action_freed(&gone_meanwhile<Action>);
  freed_notice::on_constraint_freed(&gone_meanwhile<Constraint>);
  freed_notice::on_rigid_body_freed(&gone_meanwhile<RigidBody>);
}

}  // namespace

Scope::Scope() { ++depth; }

Scope::~Scope() {
  if (--depth > 0) return;
  // No draw holds anything now: the waiting work runs as it would have outside a draw.
  std::vector<std::function<void()>> work = std::move(waiting());
  waiting().clear();
  for (auto& next : work) next();
}

bool under_way() { return depth > 0; }

void after_draw(std::function<void()> work) {
  if (!work) return;
  if (depth == 0) {
    work();
    return;
  }
  waiting().push_back(std::move(work));
}

void free_later(const void* object, std::function<void()> free) {
  if (depth == 0) {
    free();
    return;
  }
  hear_of_frees();
  const auto held = held_frees().insert(held_frees().end(), HeldFree{object, false});
  waiting().push_back([held, free = std::move(free)] {
    const bool gone = held->gone;
    held_frees().erase(held);
    if (!gone) free();
  });
}

}  // namespace draw_hold
