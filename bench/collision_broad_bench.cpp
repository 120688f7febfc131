// The collision step among many movers: N spheres each moving a unit among N still spheres
// (sphere against sphere, stop), one world update timed, at N = 1,000, 4,000 and 16,000 with the
// targets near each sweep found through the grid, and through the walk of every target beside it
// where that finishes in reasonable time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/core/collision/broad_phase.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

namespace bench {

namespace {

struct Move {
  Pivot* mover;
  float from[3], to[3];
};

// Movers and still spheres of radius 0.5 strewn through a cube that grows with n, about one of
// each in every 27 cubic units, so that a sweep meets the same crowd at every n.
void collide_among(benchmark::State& state, bool grid) {
  const int n = int(state.range(0));
  const float side = 3 * std::cbrt(float(n));
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> place(0, side), step(-0.6f, 0.6f);
  std::vector<Pivot*> still;
  for (int i = 0; i < n; ++i) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->PositionEntity(place(rng), place(rng), place(rng), 1);
    p->EntityRadius(0.5f, 0);
    p->EntityType(2, 0);
    still.push_back(p);
  }
  std::vector<Move> moves;
  for (int i = 0; i < n; ++i) {
    Move m{Pivot::CreatePivot(nullptr), {place(rng), place(rng), place(rng)}, {}};
    for (int a = 0; a < 3; ++a) m.to[a] = m.from[a] + step(rng);
    m.mover->EntityRadius(0.5f, 0);
    m.mover->EntityType(1, 0);
    moves.push_back(m);
  }
  Global::Collisions(1, 2, 1, 1);
  broad_phase::enabled = grid;
  double impacts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (Move& m : moves) {
      m.mover->PositionEntity(m.from[0], m.from[1], m.from[2], 1);
      m.mover->ResetEntity();
      m.mover->PositionEntity(m.to[0], m.to[1], m.to[2], 1);
    }
    state.ResumeTiming();
    Global::UpdateWorld(1);
    state.PauseTiming();
    for (const Move& m : moves) impacts += m.mover->CountCollisions();
    state.ResumeTiming();
  }
  broad_phase::enabled = true;
  state.counters["per_mover"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["impacts"] = impacts / double(state.iterations());
  Global::ClearCollisions();
  for (const Move& m : moves) m.mover->FreeEntity();
  for (Pivot* p : still) p->FreeEntity();
}

void CollideAmongGrid(benchmark::State& state) { collide_among(state, true); }
void CollideAmongEveryTarget(benchmark::State& state) { collide_among(state, false); }

}  // namespace

BENCHMARK(CollideAmongGrid)->Name("collision/among/grid")->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(CollideAmongEveryTarget)
    ->Name("collision/among/every_target")
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

}  // namespace bench
