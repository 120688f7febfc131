// Random numbers: one seedable generator for the programs, with integers in a closed range and reals
// in a half-open one. The same seed gives the same sequence on every run and every machine.
#pragma once

namespace platform {

void SeedRnd(int seed);
// The seed the generator was last given.
int RndSeed();
// An integer from lo to hi, both included (the bounds may come in either order).
int Rand(int lo, int hi);
// A real from lo up to, not including, hi (the bounds may come in either order).
double Rnd(double lo = 0.0, double hi = 1.0);

}  // namespace platform
