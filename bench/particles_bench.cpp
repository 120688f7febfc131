// The cost of one world update of 10000 live particles of one emitter (moved, faded, tinted,
// scaled and turned), against the floor of the same velocity and position sums over a plain array.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_main.h"
#include "engine/core/motion/particles.h"
#include "engine/core/render/sprite.h"
#include "engine/core/scene/entity.h"

namespace bench {

namespace {

constexpr int kParticles = 10000;

void emitter_update(benchmark::State& state) {
  StartFromAnEmptyWorld();
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->EmitterRate(2);
  // Lives far beyond the run: every timed update moves all of them and frees none.
  e->EmitterParticleLife(0, 1 << 30, 0);
  e->EmitterParticleSpeed(0.01f, 0.02f);
  e->EmitterVector(0, 1, 0, 0, -1, 0);
  e->EmitterVariance(0.5f);
  e->EmitterParticleAlpha(1, 0, 0.5f, 1);
  e->EmitterParticleColor(255, 200, 0, 255, 0, 0, 255, 100, 0, 0);
  e->EmitterParticleScale(1, 1, 3, 3, 2, 2, 1);
  e->EmitterParticleRotate(1, 5, 0, 0);
  for (int i = 0; i < kParticles; ++i) e->Update();
  e->HideEntity();
  for (auto _ : state) e->Update();
  state.counters["particles"] = static_cast<double>(e->particles.size());
  e->FreeEntity();
  tmpl->FreeEntity();
}

struct PlainParticle {
  float x, y, z, vx, vy, vz;
  int life;
};

void plain_update(benchmark::State& state) {
  std::vector<PlainParticle> all(kParticles, PlainParticle{0, 0, 0, 0.001f, 0.002f, 0.003f, 1 << 30});
  for (auto _ : state) {
    for (PlainParticle& p : all) {
      p.vy += 0.0001f;
      p.x += p.vx;
      p.y += p.vy;
      p.z += p.vz;
      --p.life;
    }
    benchmark::DoNotOptimize(all.data());
  }
}

const bool registered = [] {
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
  };
  add(SceneBenchName("particles_update", "ours"), emitter_update);
  add(SceneBenchName("particles_update_plain", "raw"), plain_update);
  return true;
}();

}  // namespace

}  // namespace bench
