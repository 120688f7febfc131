#!/usr/bin/env bash
# Runs one reader's fuzz target: scripts/fuzz.sh NAME SECONDS (NAME: b3d_core or b3d_objects).
# NAME may also be 3ds_core or 3ds_objects.
# Builds the clang fuzz build in build-fuzz, seeds the corpus with our writer's models, then fuzzes
# for SECONDS; crashes are kept in build-fuzz/artifacts/NAME/.
set -euo pipefail

name=${1:?usage: fuzz.sh NAME SECONDS}
seconds=${2:?usage: fuzz.sh NAME SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz

command -v clang++ >/dev/null || bash "$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTARNEL_FUZZ=ON -DTARNEL_TESTS=OFF >/dev/null
cmake --build "$build" -j3 --target "${name}_fuzz" b3d_write

corpus=$build/corpus/$name
artifacts=$build/artifacts/$name
mkdir -p "$corpus" "$artifacts"
case $name in
  b3d_core | b3d_objects)
    writer=$build/tools/b3d_writer/b3d_write
    "$writer" cube "$corpus/cube.b3d" tex.png
    "$writer" hierarchy "$corpus/hierarchy.b3d"
    "$writer" skinned "$corpus/skinned.b3d"
    ;;
  3ds_core | 3ds_objects)
    cmake --build "$build" -j3 --target 3ds_write
    writer=$build/tools/3ds_writer/3ds_write
    "$writer" cube "$corpus/cube.3ds" tex.png
    "$writer" objects "$corpus/objects.3ds"
    "$writer" animated "$corpus/animated.3ds"
    ;;
  *)
    echo "fuzz.sh: no fuzz target $name" >&2
    exit 2
    ;;
esac

"$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$corpus"
