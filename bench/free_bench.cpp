// The cost of making and freeing many entities: 100000 pivots freed one by one (oldest first,
// as a program walking its list frees them) and by ClearWorld, against the floor of making and
// deleting as many heap objects of a pivot's size kept in a vector.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_main.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

namespace bench {

namespace {

constexpr int kPivots = 100000;

void make_pivots(std::vector<Pivot*>& made) {
  made.clear();
  for (int i = 0; i < kPivots; ++i) made.push_back(Pivot::CreatePivot(nullptr));
}

// One round before timing, so that the heap has grown to hold it: the first touch of fresh pages
// would otherwise cost more than the work measured.
void free_one_by_one(benchmark::State& state) {
  std::vector<Pivot*> made;
  made.reserve(kPivots);
  make_pivots(made);
  for (Pivot* p : made) p->FreeEntity();
  for (auto _ : state) {
    make_pivots(made);
    for (Pivot* p : made) p->FreeEntity();
  }
}

void clear_world(benchmark::State& state) {
  StartFromAnEmptyWorld();
  std::vector<Pivot*> made;
  made.reserve(kPivots);
  make_pivots(made);
  Global::ClearWorld(1, 0, 0);
  for (auto _ : state) {
    make_pivots(made);
    Global::ClearWorld(1, 0, 0);
  }
}

struct Plain {
  unsigned char bytes[sizeof(Pivot)];
};

void plain_round(std::vector<Plain*>& made) {
  made.clear();
  for (int i = 0; i < kPivots; ++i) made.push_back(new Plain());
  benchmark::DoNotOptimize(made.data());
  for (Plain* p : made) delete p;
}

void plain_objects(benchmark::State& state) {
  std::vector<Plain*> made;
  made.reserve(kPivots);
  plain_round(made);
  for (auto _ : state) plain_round(made);
}

const bool registered = [] {
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->MinTime(0.3);
  };
  add(SceneBenchName("free_one_by_one", "ours"), free_one_by_one);
  add(SceneBenchName("clear_world", "ours"), clear_world);
  add(SceneBenchName("free_plain_objects", "raw"), plain_objects);
  return true;
}();

}  // namespace

}  // namespace bench
