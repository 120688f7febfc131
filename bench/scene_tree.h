// The tree of the world-matrix benchmarks: the root, kBranches children, and kLeaves children
// under each, 10000 below the root.
#pragma once

namespace benchmark {
class State;
}

namespace bench {

constexpr int kBranches = 100, kLeaves = 99;

void WorldMatricesPeer(benchmark::State& state);

}  // namespace bench
