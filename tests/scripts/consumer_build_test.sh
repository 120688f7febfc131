#!/bin/bash
# The small program of tests/consumer outside the tree against the engine both ways a project takes
# it, one case a run so that the cases run side by side:
#   subdirectory  from its sources (add_subdirectory): configured only, to see that nothing but the
#                 engine comes in;
#   install       this build tree installed as a package into PREFIX, whose layout is checked;
#   package       the program built against that package and run, asking for version 1.0;
#   version       the same program refused at configuration when it asks for 2.0;
#   cxx17         the same as a C++17 program, which the engine's target raises to C++20;
#   readme        the README's CMakeLists of a program's own, as written there.
# Only the program is compiled: the libraries are the build tree's.
# Arguments: the case, the source tree, the build tree, the package prefix, the C and C++ compilers.
set -euo pipefail
case_name=$1 source_dir=$2 build_dir=$3 prefix=$4 cc=$5 cxx=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx")
expected="pivot at 1.5 -2 3"

fail() {
  echo "$*" >&2
  exit 1
}
# run LOG COMMAND...: runs the command with its output in $work/LOG, shown when it fails.
run() {
  local log=$work/$1
  shift
  "$@" >"$log" 2>&1 || { tail -50 "$log"; fail "failed: $*"; }
}
# check DIR LABEL [PROGRAM]: the program (consumer) in DIR prints what is expected.
check() {
  local got
  got=$("$1/${3:-consumer}")
  [[ $got == "$expected" ]] || fail "$2: the program printed '$got', not '$expected'"
  echo "$2: $got"
}
# The cases after the install need its package.
if [[ $case_name != subdirectory && $case_name != install ]]; then
  [[ -f $prefix/include/tarnel/tarnel.h ]] || fail "no package installed in $prefix (the install case runs first)"
fi

case $case_name in
subdirectory)
  run sub.log cmake -S "$source_dir/tests/consumer" -B "$work/sub" "${common[@]}" -DTARNEL_SOURCE_DIR="$source_dir"
  # Inside another project the tests, demos, examples and benchmarks stay out.
  for part in tests demos examples bench; do
    [[ ! -e $work/sub/tarnel/$part ]] || fail "add_subdirectory configured the $part too"
  done
  grep -q '^build consumer:' "$work/sub/build.ninja" || fail "add_subdirectory: no consumer to build"
  echo "add_subdirectory: configured the engine alone"
  ;;
install)
  rm -rf "$prefix"
  run install.log cmake --install "$build_dir" --prefix "$prefix"
  config_dir=$(find "$prefix" -type d -path '*/cmake/Tarnel' | head -1)
  [[ -n $config_dir ]] || fail "the package has no cmake/Tarnel folder"
  for file in "$prefix"/include/tarnel/{tarnel.h,engine/objects/tarnel.h,platform/debug_log.h} \
    "$config_dir"/{TarnelConfig.cmake,TarnelConfigVersion.cmake,TarnelTargets.cmake}; do
    [[ -f $file ]] || fail "the package has no ${file#"$prefix"/}"
  done
  for dir in include/engine include/platform; do
    [[ ! -e $prefix/$dir ]] || fail "the package puts $dir at the top of include"
  done
  echo "install: the package's layout is as it should be"
  ;;
package)
  run pkg.log cmake -S "$source_dir/tests/consumer" -B "$work/pkg" "${common[@]}" -DCMAKE_PREFIX_PATH="$prefix"
  run pkg_build.log cmake --build "$work/pkg"
  check "$work/pkg" "find_package(Tarnel 1.0)"
  ;;
version)
  # A version the package is not: refused at configuration.
  if cmake -S "$source_dir/tests/consumer" -B "$work/pkg2" "${common[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCONSUMER_TARNEL_VERSION=2.0 >"$work/pkg2.log" 2>&1; then
    fail "find_package(Tarnel 2.0) took the package of version 1.0"
  fi
  grep -q 'TarnelConfig.cmake, version: 1.0' "$work/pkg2.log" || { cat "$work/pkg2.log"; fail "find_package(Tarnel 2.0) failed for another reason"; }
  echo "find_package(Tarnel 2.0): refused"
  ;;
cxx17)
  # A C++17 program: the engine's headers need C++20, and the package's target asks for it.
  run pkg17.log cmake -S "$source_dir/tests/consumer" -B "$work/pkg17" "${common[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCONSUMER_CXX_STANDARD=17
  run pkg17_build.log cmake --build "$work/pkg17" -v
  grep -Eq -- '-std=(c|gnu)\+\+20' "$work/pkg17_build.log" || fail "find_package, C++17: the consumer was not compiled as C++20"
  check "$work/pkg17" "find_package, C++17 consumer"
  ;;
readme)
  # The README's CMakeLists of a program's own, as written there, with the same program.
  mkdir -p "$work/readme"
  awk '/^```cmake$/ { on = 1; next } on && /^```$/ { exit } on' "$source_dir/README.md" >"$work/readme/CMakeLists.txt"
  grep -q 'find_package(Tarnel' "$work/readme/CMakeLists.txt" || fail "the README has no CMake block of a program"
  cp "$source_dir/tests/consumer/main.cpp" "$work/readme/main.cpp"
  run readme.log cmake -S "$work/readme" -B "$work/readme/build" "${common[@]}" -DCMAKE_PREFIX_PATH="$prefix"
  run readme_build.log cmake --build "$work/readme/build"
  check "$work/readme/build" "the README's CMakeLists" game
  ;;
*)
  fail "no case '$case_name' (subdirectory, install, package, version, cxx17 or readme)"
  ;;
esac
