#!/bin/bash
# Builds the small program of tests/consumer outside the tree against the engine both ways a
# project takes it (from its sources, and installed as a package into a temporary prefix) and runs
# it. Arguments: the source tree, the build tree, the C and C++ compilers, the sanitizer switch.
set -euo pipefail
source_dir=$1 build_dir=$2 cc=$3 cxx=$4 sanitize=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx")
expected="pivot at 1.5 -2 3"

check() {
  local got
  got=$("$1/consumer")
  if [[ $got != "$expected" ]]; then
    echo "$2: the program printed '$got', not '$expected'" >&2
    exit 1
  fi
  echo "$2: $got"
}

cmake -S "$source_dir/tests/consumer" -B "$work/sub" "${common[@]}" -DTARNEL_SOURCE_DIR="$source_dir" \
  -DTARNEL_SANITIZE="$sanitize" >"$work/sub.log" 2>&1 || { cat "$work/sub.log"; exit 1; }
# Inside another project the tests, demos and benchmarks stay out.
if [[ -e $work/sub/tarnel/tests || -e $work/sub/tarnel/demos ]]; then
  echo "add_subdirectory built more than the engine" >&2
  exit 1
fi
cmake --build "$work/sub" -j "$(nproc)" >"$work/sub_build.log" 2>&1 || { tail -50 "$work/sub_build.log"; exit 1; }
check "$work/sub" "add_subdirectory"

cmake --install "$build_dir" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
cmake -S "$source_dir/tests/consumer" -B "$work/pkg" "${common[@]}" -DCMAKE_PREFIX_PATH="$work/prefix" \
  >"$work/pkg.log" 2>&1 || { cat "$work/pkg.log"; exit 1; }
cmake --build "$work/pkg" -j "$(nproc)" >"$work/pkg_build.log" 2>&1 || { tail -50 "$work/pkg_build.log"; exit 1; }
check "$work/pkg" "find_package"
