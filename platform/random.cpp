// The generator is SplitMix64, written out here so that a seed yields the same numbers whatever the
// standard library's distributions do.
#include "platform/random.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace platform {

namespace {

constexpr int kDefaultSeed = 0x1234;

struct Generator {
  int seed = kDefaultSeed;
  std::uint64_t state = static_cast<std::uint64_t>(kDefaultSeed);
};

Generator& generator() {
  static Generator g;
  return g;
}

std::uint64_t next() {
  std::uint64_t z = (generator().state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Uniform in [0, 1) from the top 53 bits.
double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

}  // namespace

void SeedRnd(int seed) {
  generator().seed = seed;
  generator().state = static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed));
}

int RndSeed() { return generator().seed; }

int Rand(int lo, int hi) {
  if (hi < lo) std::swap(lo, hi);
  auto span = static_cast<std::int64_t>(hi) - lo + 1;
  auto offset = static_cast<std::int64_t>(std::floor(unit() * static_cast<double>(span)));
  if (offset >= span) offset = span - 1;
  return static_cast<int>(lo + offset);
}

double Rnd(double lo, double hi) {
  if (hi < lo) std::swap(lo, hi);
  double r = lo + unit() * (hi - lo);
  return r < hi ? r : lo;
}

}  // namespace platform
