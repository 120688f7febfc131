// What the command files share: calling a handle's method with a Null receiver answered by the
// empty result, the core address of a live handle for the commands that call the core directly,
// and what a creating command makes of its parent.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/objects/registry/core_object.h"
#include "engine/objects/scene/entity.h"

class TBlob;
class TGeosphere;
class TOcTree;
class TParticleEmitter;
class TTerrain;
class TVoxelSprite;

namespace commands {

// A handle whose object was freed keeps only the old address, which may already belong to
// something else: a command given it as its receiver does nothing.
template <typename H>
bool takes(const std::shared_ptr<H>& h) {
  return alive(h);
}

// The receiver's method's result, or the empty result (0, "", Null) for a Null receiver or a freed
// object. A method that returns nothing gives 0, as a setter command does.
template <typename H, typename M, typename... Args>
auto call(const std::shared_ptr<H>& h, M method, Args&&... args) {
  using R = decltype(((*h).*method)(std::forward<Args>(args)...));
  if constexpr (std::is_void_v<R>) {
    if (takes(h)) ((*h).*method)(std::forward<Args>(args)...);
    return 0;
  } else {
    if (!takes(h)) return R{};
    return ((*h).*method)(std::forward<Args>(args)...);
  }
}

// A setter command: the method runs on a live receiver and the command gives 0 whatever it returns.
template <typename H, typename M, typename... Args>
int set(const std::shared_ptr<H>& h, M method, Args&&... args) {
  if (takes(h)) ((*h).*method)(std::forward<Args>(args)...);
  return 0;
}

// The core object of a handle whose object still exists; null for Null and for a freed one.
template <typename H>
auto live(const std::shared_ptr<H>& h) -> decltype(h->instance) {
  return core_of(h);
}

// The kinds whose creating commands give Null for a parent that was freed: the terrain family,
// voxel sprites, blobs and particle emitters. Every other kind is made at the root then, as for
// a Null parent.
template <typename T>
inline constexpr bool refuses_freed_parent =
    (std::is_same_v<T, TTerrain> || std::is_same_v<T, TGeosphere> || std::is_same_v<T, TOcTree> ||
     std::is_same_v<T, TVoxelSprite> || std::is_same_v<T, TBlob> || std::is_same_v<T, TParticleEmitter>);

// A creating command's object made by make(args..., parent): under a live parent; at the root for
// Null (make gets Null, which the core takes as the root); for a freed parent at the root as well,
// or Null for a kind above, and the freed handle never reaches make.
template <typename F, typename... Args>
auto made_under(const std::shared_ptr<TEntity>& parent, F&& make, Args&&... args) {
  using H = std::invoke_result_t<F, Args..., const std::shared_ptr<TEntity>&>;
  if (!parent || alive(parent)) return std::invoke(std::forward<F>(make), std::forward<Args>(args)..., parent);
  if constexpr (refuses_freed_parent<typename H::element_type>) return H{};
  return std::invoke(std::forward<F>(make), std::forward<Args>(args)..., std::shared_ptr<TEntity>{});
}

}  // namespace commands
