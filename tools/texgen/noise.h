// Seeded value noise that tiles: every lattice wraps at its period, so the textures repeat
// without seams when the material scales them.
#pragma once

#include <cstdint>

namespace texgen {

// A hash of the lattice point and the seed to 0..1; the same everywhere, no library generator.
float lattice(int x, int y, std::uint32_t seed);

// Smooth noise in 0..1 at (u, v) in 0..1, with period cells across.
float value_noise(float u, float v, int period, std::uint32_t seed);

// Octaves of value_noise, each twice the cells and half the weight of the one before; 0..1.
float fbm(float u, float v, int period, int octaves, std::uint32_t seed);

}  // namespace texgen
