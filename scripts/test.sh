#!/usr/bin/env bash
# Builds and runs the whole test suite under Xvfb, then again built with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== layers =="
bash scripts/check-layers.sh
bash scripts/install-deps.sh

jobs=$(nproc)
# run_suite DIR RETRIES CMAKE-ARGS...: RETRIES above 1 gives a failed test further runs, and what
# still failed then runs again one test at a time, on a quiet machine.
run_suite() {
  local dir=$1 retries=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  local repeat=()
  ((retries > 1)) && repeat=(--repeat "until-pass:$retries")
  xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${repeat[@]}" && return 0
  ((retries > 1)) || return 1
  echo "== the tests that failed, once more one at a time =="
  xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$dir" --output-on-failure --rerun-failed -j 1 "${repeat[@]}"
}

echo "== tests =="
run_suite build 1 -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# LeakSanitizer's exit-time thread tracer now and then crashes on the GL driver's threads after a
# test has passed ("Tracer caught signal 11"), more often on a loaded machine; such a test gets
# more runs. A real sanitizer report fails every run.
run_suite build-asan 3 -DCMAKE_BUILD_TYPE=Debug -DTARNEL_SANITIZE=ON
