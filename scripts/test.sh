#!/usr/bin/env bash
# Builds and runs the whole test suite on an X server of its own, then again built with
# AddressSanitizer and UndefinedBehaviorSanitizer; the plain build's test binaries also run as one
# process each, shuffled. Each part's time is printed when it ends, and all of them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

# Parallel jobs of the builds and of ctest: TARNEL_JOBS, else one a CPU.
jobs=${TARNEL_JOBS:-$(nproc)}
# ccache keys compilations on paths relative to the checkout, so another clone of the same
# sources on this machine reuses what an earlier one compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
xvfb=(bash scripts/with-xvfb.sh)

times=()
part_start=0
# begin NAME: a part starts; finish: it ended, its time kept for the summary.
begin() {
  part_name=$1
  part_start=$SECONDS
  echo "== $part_name =="
}
finish() {
  local took=$((SECONDS - part_start))
  times+=("$(printf '%-34s %4d min %02d s' "$part_name" $((took / 60)) $((took % 60)))")
  echo "== $part_name: $((took / 60)) min $((took % 60)) s =="
}
summary() {
  local line
  echo "== times =="
  for line in "${times[@]}"; do echo "$line"; done
}
trap summary EXIT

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

begin "layers"
bash scripts/check-layers.sh
finish

begin "dependencies"
bash scripts/install-deps.sh
finish

# Both builds keep what a failure report needs and no more: the plain build's optimised engine
# without debug information (a quarter less to compile), the sanitizer build with line tables only
# (the sanitizers' stack traces name functions, files and lines).
begin "plain build"
build_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
finish

begin "plain tests"
"${xvfb[@]}" ctest --test-dir build --output-on-failure -j "$jobs"
finish

begin "shuffled one-process runs"
shuffled_runs build
finish

# The sanitizer build leaves out the check of the demos' generated data, which the plain run has made.
begin "sanitizer build"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
# Thread-local storage is not scanned for pointers (use_tls=0): this compiler's leak checker reads
# a garbage range for a block of dynamic thread-local storage now and then (one of the GL driver's,
# which is loaded at run time; seen as "DTLS 11 at 0x00000000292a-0x001800003a2c") and its exit-time
# check then crashes after the test has passed ("Tracer caught signal 11"). Nothing of ours is held
# by thread-local storage alone; what the dynamic loader and dlerror keep there is in the
# suppressions.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
build_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DTARNEL_SANITIZE=ON
finish

begin "sanitizer tests"
"${xvfb[@]}" ctest --test-dir build-asan --output-on-failure -j "$jobs"
finish
