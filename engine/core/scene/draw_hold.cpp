// The draw hold: a depth count of the draws under way and the work they put off.
#include "engine/core/scene/draw_hold.h"

#include <memory>
#include <unordered_map>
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

// The frees put off, by address, each with its mark of whether its object has gone by another
// road since it was asked for.
std::unordered_multimap<const void*, std::shared_ptr<bool>>& held_frees() {
  static std::unordered_multimap<const void*, std::shared_ptr<bool>> frees;
  return frees;
}

template <typename T>
void gone_meanwhile(T* object) {
  auto& held = held_frees();
  if (held.empty()) return;
  const auto [first, last] = held.equal_range(object);
  for (auto at = first; at != last; ++at) *at->second = true;
  held.erase(first, last);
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
  auto gone = std::make_shared<bool>(false);
  held_frees().emplace(object, gone);
  waiting().push_back([object, gone, free = std::move(free)] {
    if (*gone) return;
    // Out of the held frees first: the free's own notice then marks only the others of the object.
    auto& held = held_frees();
    const auto [first, last] = held.equal_range(object);
    for (auto at = first; at != last; ++at)
      if (at->second == gone) {
        held.erase(at);
        break;
      }
    free();
  });
}

}  // namespace draw_hold
