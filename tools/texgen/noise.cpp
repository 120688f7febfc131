// Tiling value noise.
#include "tools/texgen/noise.h"

#include <cmath>

namespace texgen {

// Hashes a grid point to a repeatable value from 0 to 1 inclusive. Unsigned arithmetic makes the
// overflow well defined, and the 24 bits kept fit a float exactly.
float lattice(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                    seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffff);
}

namespace {

// The remainder of a negative number is negative in C++, hence the second step: -1 with period 4
// gives 3.
int wrap(int i, int period) { return ((i % period) + period) % period; }

// The slope is zero at 0 and 1, so neighbouring cells meet without a crease.
float fade(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

// Blends the four surrounding grid values. With period 4, u = 0.9 gives x = 3.6, between columns 3
// and 4, and 4 wraps to 0, which makes the edges tile.
float value_noise(float u, float v, int period, std::uint32_t seed) {
  const float x = u * static_cast<float>(period);
  const float y = v * static_cast<float>(period);
  const float fx = std::floor(x), fy = std::floor(y);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const float tx = fade(x - fx), ty = fade(y - fy);
  const float a = lattice(wrap(x0, period), wrap(y0, period), seed);
  const float b = lattice(wrap(x0 + 1, period), wrap(y0, period), seed);
  const float c = lattice(wrap(x0, period), wrap(y0 + 1, period), seed);
  const float d = lattice(wrap(x0 + 1, period), wrap(y0 + 1, period), seed);
  const float top = a + (b - a) * tx;
  const float bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

float fbm(float u, float v, int period, int octaves, std::uint32_t seed) {
  float sum = 0, weight = 0.5f, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * value_noise(u, v, period, seed + static_cast<std::uint32_t>(o) * 101u);
    total += weight;
    weight *= 0.5f;
    // Doubling keeps the period whole, so each finer octave still tiles.
    period *= 2;
  }
  // Dividing by the weights used keeps the result in 0..1; four octaves total 0.9375. At least one
  // octave is needed, or this is 0 / 0.
  return sum / total;
}

}  // namespace texgen
