// What the object layer costs a program per object: pivots, cubes and brushes made and freed
// through the program's commands (handles) and through the core's flat functions, at 1000 and at
// 100000 objects, against the same flat functions before the object layer has started (each road
// in processes of its own, since the layer cannot be stopped again). Pivots and cubes are freed
// oldest first, as a program walking its list frees them; brushes newest first. Also a chain
// of actions built, run and freed, at 1000 and at 100000 actions. The same rounds can be run alone
// for an instruction counter (CountRounds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/core/flat/flat.h"
#include "engine/core/motion/action.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/registry/module.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/world/global3d.h"

namespace bench {

// One round of making n objects of a kind and freeing them again, through the flat functions.
void FlatRound(const std::string& kind, int n) {
  if (kind == "brushes") {
    std::vector<Brush*> made;
    made.reserve(n);
    for (int i = 0; i < n; ++i) made.push_back(CreateBrush_(255, 255, 255));
    for (auto it = made.rbegin(); it != made.rend(); ++it) FreeBrush_(*it);
    return;
  }
  std::vector<Entity*> made;
  made.reserve(n);
  for (int i = 0; i < n; ++i) made.push_back(kind == "pivots" ? static_cast<Entity*>(CreatePivot_(nullptr)) : CreateCube_(nullptr));
  for (Entity* e : made) FreeEntity_(e);
}

// The same round through the program's commands.
void HandleRound(const std::string& kind, int n) {
  if (kind == "brushes") {
    std::vector<std::shared_ptr<TBrush>> made;
    made.reserve(n);
    for (int i = 0; i < n; ++i) made.push_back(CreateBrush());
    for (auto it = made.rbegin(); it != made.rend(); ++it) FreeBrush(*it);
    return;
  }
  std::vector<std::shared_ptr<TEntity>> made;
  made.reserve(n);
  for (int i = 0; i < n; ++i) made.push_back(kind == "pivots" ? std::shared_ptr<TEntity>(CreatePivot()) : CreateCube());
  for (const auto& e : made) FreeEntity(e);
}

namespace {

constexpr int kSizes[] = {1000, 100000};
const char* const kKinds[] = {"pivots", "cubes", "brushes"};
// The core alone (the flat functions before the object layer has started), the same functions with
// the layer started, and the program's commands.
const char* const kWhos[] = {"alone", "flat", "handles"};

std::string bench_name(const std::string& who, const std::string& kind, int n) {
  return "objects/" + who + "/" + kind + "/" + std::to_string(n);
}

void start_object_layer() {
  InitEngineModule();
  TGlobal3D::InitGlobals();
}

// Each road's rounds run in a process of their own started for them, the same for the three, so
// that no road finds a heap that another one's rounds (or the run's other benchmarks) left behind:
// the time of a round of a thousand pivots depends more on that than on the road. The figure is a
// warm round's, the best after the first.
void make_and_free(benchmark::State& state, const std::string& spec, int n) {
  state.counters["per_object_us"] = TimeFreshRounds(state, spec, n, false).warm_us;
}

// A chain of n actions on one pivot, each one step long: built by appending every new action to
// the one before, run until the last has finished, then every action freed.
void action_chain(benchmark::State& state, int n) {
  start_object_layer();
  Pivot* pivot = CreatePivot_(nullptr);
  std::vector<Action*> chain;
  chain.reserve(n);
  for (auto _ : state) {
    chain.clear();
    for (int i = 0; i < n; ++i) {
      chain.push_back(ActionMoveBy_(pivot, 0, 0, 1, 1));
      if (i > 0) AppendAction_(chain[i - 1], chain[i]);
    }
    while (!Action::action_list.empty()) Action::Update();
    for (Action* a : chain) FreeAction_(a);
    if (!Action::finished_list.empty()) {
      state.SkipWithError("actions were left");
      break;
    }
  }
  FreeEntity_(pivot);
  state.counters["per_object_us"] =
      benchmark::Counter(n * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const bool registered = [] {
  for (const char* kind : kKinds)
    for (int n : kSizes)
      for (const char* who : kWhos) {
        const std::string name = bench_name(who, kind, n), spec = name.substr(std::string("objects/").size());
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { make_and_free(s, spec, n); })
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(kFreshProcesses)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
      }
  for (int n : kSizes)
    benchmark::RegisterBenchmark(bench_name("core", "action_chain", n).c_str(),
                                 [=](benchmark::State& s) { action_chain(s, n); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2);
  return true;
}();

// The rounds an instruction counter measures: nothing else runs inside this function.
[[gnu::noinline]] void counted_rounds(bool handles, const std::string& kind, int n, int rounds) {
  for (int r = 0; r < rounds; ++r) handles ? HandleRound(kind, n) : FlatRound(kind, n);
}

}  // namespace

int CountRounds(const std::string& spec) {
  const std::regex form("(alone|flat|handles)/(pivots|cubes|brushes)/([1-9][0-9]{0,6})");
  std::smatch part;
  if (!std::regex_match(spec, part, form)) {
    std::fprintf(stderr, "--count_rounds takes WHO/KIND/N: alone, flat or handles; pivots, cubes or brushes\n");
    return 1;
  }
  const std::string who = part[1], kind = part[2];
  const int n = std::stoi(part[3]);
  if (who != "alone") start_object_layer();
  const bool handles = who == "handles";
  // One round first, so that the pools, maps and heap have grown as they do in a running program;
  // then enough rounds for 100000 objects at least.
  handles ? HandleRound(kind, n) : FlatRound(kind, n);
  const int rounds = std::max(1, 100000 / n);
  counted_rounds(handles, kind, n, rounds);
  std::printf("objects counted: %lld\n", static_cast<long long>(n) * rounds);
  return 0;
}

void PrintHandleTable(const std::map<std::string, double>& times) {
  auto per_object = [&](const std::string& name, int n) {
    auto it = times.find(name);
    return it == times.end() ? 0.0 : it->second * 1e3 / n;  // times are in ms a round
  };
  std::printf("\n%-34s %10s %10s %10s %10s %10s\n", "make and free (us an object)", "alone", "flat", "handles",
              "flat/alone", "hand/alone");
  for (const char* kind : kKinds)
    for (int n : kSizes) {
      const double alone = per_object(bench_name("alone", kind, n), n);
      const double flat = per_object(bench_name("flat", kind, n), n);
      const double handles = per_object(bench_name("handles", kind, n), n);
      const std::string label = std::to_string(n) + " " + kind;
      std::printf("%-34s %10.3f %10.3f %10.3f %10.2f %10.2f\n", label.c_str(), alone, flat, handles,
                  alone > 0 ? flat / alone : 0, alone > 0 ? handles / alone : 0);
    }
  for (int n : kSizes) {
    const std::string label = "chain of " + std::to_string(n) + " actions";
    std::printf("%-34s %10s %10.3f\n", label.c_str(), "", per_object(bench_name("core", "action_chain", n), n));
  }
}

}  // namespace bench
