// Chaining running actions: n actions running on one pivot, then every second one appended to
// the one before it, which takes it out of the running list; then the pivot freed, and its actions
// with it, with the object layer started as a program has it. At three sizes, each ten times the
// last, the time per append and per action freed should stay the same; the append is read against
// making an action, timed in the same round.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/core/motion/action.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/registry/module.h"
#include "engine/objects/world/global3d.h"

namespace bench {

namespace {

constexpr int kSizes[] = {1000, 10000, 100000};

void append_running(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int n = int(state.range(0));
  std::vector<Action*> made;
  made.reserve(std::size_t(n));
  InitEngineModule();
  TGlobal3D::InitGlobals();
  double appends = 0, creates = 0, frees = 0;
  for (auto _ : state) {
    Pivot* pivot = Pivot::CreatePivot(nullptr);
    made.clear();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < n; ++i) made.push_back(Action::CreateAction(pivot, 1, nullptr, 1e9f, 0, 0, 0.001f));
    const Clock::time_point created = Clock::now();
    for (int i = 0; i + 1 < n; i += 2) Action::AppendAction(made[std::size_t(i)], made[std::size_t(i + 1)]);
    const Clock::time_point appended = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(appended - created).count());
    creates += std::chrono::duration<double>(created - start).count();
    appends += std::chrono::duration<double>(appended - created).count();
    if (Action::action_list.size() != std::size_t((n + 1) / 2)) {
      state.SkipWithError("the appends left another running list");
      return;
    }
    const Clock::time_point freeing = Clock::now();
    pivot->FreeEntity();  // and its actions with it
    frees += std::chrono::duration<double>(Clock::now() - freeing).count();
  }
  const double per_append = appends / double(state.iterations()) / double(n / 2);
  const double per_create = creates / double(state.iterations()) / double(n);
  state.counters["us_per_append"] = per_append * 1e6;
  state.counters["x_create"] = per_append / per_create;
  state.counters["us_per_free"] = frees / double(state.iterations()) / double(n) * 1e6;
}

const bool registered = [] {
  auto* b = benchmark::RegisterBenchmark("actions/append_running", append_running);
  for (int n : kSizes) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();
  return true;
}();

}  // namespace

}  // namespace bench
