// The draw hold: a depth count of the draws under way and the work they put off.
#include "engine/core/scene/draw_hold.h"

#include <utility>
#include <vector>

namespace draw_hold {
namespace {

int depth = 0;
std::vector<std::function<void()>>& waiting() {
  static std::vector<std::function<void()>> work;
  return work;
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

}  // namespace draw_hold
