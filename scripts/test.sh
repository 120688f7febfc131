#!/usr/bin/env bash
# Builds and runs the whole test suite under Xvfb, then again built with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
run_suite() {
  local dir=$1 ctest_extra=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" $ctest_extra
}

echo "== tests =="
run_suite build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# LeakSanitizer's exit-time thread tracer now and then crashes on the GL driver's threads after a
# test has passed ("Tracer caught signal 11"); such a test gets two more runs. A real sanitizer
# report fails every run.
run_suite build-asan "--repeat until-pass:3" -DCMAKE_BUILD_TYPE=Debug -DTARNEL_SANITIZE=ON
