#!/usr/bin/env bash
# Builds and runs the whole test suite under Xvfb, then again built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the plain build's test binaries also run as one process each, shuffled.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== layers =="
bash scripts/check-layers.sh
bash scripts/install-deps.sh

# Parallel jobs of the builds and of ctest: TARNEL_JOBS, else one a CPU.
jobs=${TARNEL_JOBS:-$(nproc)}
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")
# build_suite DIR CMAKE-ARGS...
build_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
}

# Each test binary once more as one process, in an order that changes from run to run: a test
# that depends on what an earlier one left shows here. The seed repeats a failing order
# (--gtest_shuffle --gtest_random_seed=SEED).
shuffled_runs() {
  local dir=$1 seed=$((RANDOM % 99999 + 1)) binary
  for binary in "$dir"/tests/tarnel_*_tests; do
    echo "== $(basename "$binary") as one process, shuffled with seed $seed =="
    "${xvfb[@]}" "$binary" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1
  done
}

echo "== tests =="
build_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
"${xvfb[@]}" ctest --test-dir build --output-on-failure -j "$jobs"
shuffled_runs build

echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
build_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DTARNEL_SANITIZE=ON
# LeakSanitizer's exit-time thread tracer now and then crashes on the GL driver's threads after a
# test has passed ("Tracer caught signal 11"), more often on a loaded machine: such a test, and only
# such a test, gets up to three runs in all. Any other failure fails at once.
"${xvfb[@]}" bash scripts/ctest-tracer-reruns.sh build-asan 3 -j "$jobs"
