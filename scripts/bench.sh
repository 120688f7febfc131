#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them (under Xvfb when there is no display):
# Google Benchmark's report, then the table of our figures against the peer engine and raw GL.
# Arguments go to the benchmark program (--benchmark_filter=..., --benchmark_repetitions=...);
# --build-only builds it and runs nothing. Fails when any row did not run (each is named on stderr).
set -euo pipefail
# Parallel build jobs: TARNEL_JOBS, else one a CPU.
jobs=${TARNEL_JOBS:-$(nproc)}
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNEL_BENCH=ON -DTARNEL_TESTS=OFF
cmake --build build-bench -j "$jobs" --target tarnel_bench
[[ "${1:-}" == "--build-only" ]] && exit 0
program=build-bench/bench/tarnel_bench
if [[ -z "${DISPLAY:-}" ]]; then
  exec bash scripts/with-xvfb.sh "$program" "$@"
fi
exec "$program" "$@"
