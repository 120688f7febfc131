#!/usr/bin/env bash
# Regenerates the demos' data under demos/data/ with our own tools: one line per generated group.
# Usage: scripts/make-demo-data.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
data="$root/demos/data"

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target tarnel_texgen b3d_write
texgen="$build/tools/texgen/tarnel_texgen"
b3d_write="$build/tools/b3d_writer/b3d_write"

mkdir -p "$data/textures" "$data/fx" "$data/models"
"$texgen" material panel "$data/textures"
"$texgen" material gold "$data/textures"
"$texgen" material rock "$data/textures"
"$texgen" material normals "$data/textures"
"$texgen" env "$data/fx/env.tga"
"$b3d_write" mat "$data/models/mat.b3d"
"$b3d_write" rounded "$data/models/rounded.b3d"
