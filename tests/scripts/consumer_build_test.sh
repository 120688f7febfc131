#!/bin/bash
# Builds the small program of tests/consumer outside the tree against the engine both ways a
# project takes it (from its sources, and installed as a package into a temporary prefix) and runs
# it; once more as a C++17 program against the installed package, which the engine's target raises
# to C++20; and with the README's CMakeLists of a program's own, as written there. Arguments: the
# source tree, the build tree, the C and C++ compilers, the sanitizer switch. TARNEL_JOBS sets the
# build jobs (one a CPU by default).
set -euo pipefail
jobs=${TARNEL_JOBS:-$(nproc)}
source_dir=$1 build_dir=$2 cc=$3 cxx=$4 sanitize=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx")
expected="pivot at 1.5 -2 3"

# check DIR LABEL [PROGRAM]: the program (consumer) in DIR prints what is expected.
check() {
  local got
  got=$("$1/${3:-consumer}")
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
cmake --build "$work/sub" -j "$jobs" >"$work/sub_build.log" 2>&1 || { tail -50 "$work/sub_build.log"; exit 1; }
check "$work/sub" "add_subdirectory"

cmake --install "$build_dir" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
cmake -S "$source_dir/tests/consumer" -B "$work/pkg" "${common[@]}" -DCMAKE_PREFIX_PATH="$work/prefix" \
  >"$work/pkg.log" 2>&1 || { cat "$work/pkg.log"; exit 1; }
cmake --build "$work/pkg" -j "$jobs" >"$work/pkg_build.log" 2>&1 || { tail -50 "$work/pkg_build.log"; exit 1; }
check "$work/pkg" "find_package"

# A C++17 program: the engine's headers need C++20, and the package's target asks for it.
cmake -S "$source_dir/tests/consumer" -B "$work/pkg17" "${common[@]}" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCONSUMER_CXX_STANDARD=17 >"$work/pkg17.log" 2>&1 || { cat "$work/pkg17.log"; exit 1; }
cmake --build "$work/pkg17" -v >"$work/pkg17_build.log" 2>&1 || { tail -50 "$work/pkg17_build.log"; exit 1; }
if ! grep -Eq -- '-std=(c|gnu)\+\+20' "$work/pkg17_build.log"; then
  echo "find_package, C++17: the consumer was not compiled as C++20" >&2
  exit 1
fi
check "$work/pkg17" "find_package, C++17 consumer"

# The README's CMakeLists of a program's own, as written there, with the same program.
mkdir -p "$work/readme"
awk '/^```cmake$/ { on = 1; next } on && /^```$/ { exit } on' "$source_dir/README.md" >"$work/readme/CMakeLists.txt"
grep -q 'find_package(Tarnel' "$work/readme/CMakeLists.txt" || { echo "the README has no CMake block of a program" >&2; exit 1; }
cp "$source_dir/tests/consumer/main.cpp" "$work/readme/main.cpp"
cmake -S "$work/readme" -B "$work/readme/build" "${common[@]}" -DCMAKE_PREFIX_PATH="$work/prefix" \
  >"$work/readme.log" 2>&1 || { cat "$work/readme.log"; exit 1; }
cmake --build "$work/readme/build" >"$work/readme_build.log" 2>&1 || { tail -50 "$work/readme_build.log"; exit 1; }
check "$work/readme/build" "the README's CMakeLists" game
