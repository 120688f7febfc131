#!/usr/bin/env bash
# Installs the Debian packages a task needs. Quick when everything is already present: apt is only
# asked when a package is missing.
# Usage: install-deps.sh [SET...], a set being
#   engine  what the engine needs to build and run (the compiler, CMake, GL, GLEW, GLFW, the image
#           and font libraries, a font)
#   tests   the engine, and what the tests and demos need (GoogleTest, Xvfb, xdotool, ImageMagick)
#   bench   the engine, and what the benchmarks measure against (Google Benchmark, the peer engine,
#           the model importer, the mesh-boolean library) and count with (valgrind)
#   demo    the engine, and Xvfb to show the demos where there is no display
#   fuzz    the engine, and clang for the fuzz targets
# With no set: tests.
set -euo pipefail

engine=(
  build-essential cmake ninja-build ccache pkg-config
  libgl1-mesa-dev libgl1-mesa-dri libglu1-mesa-dev libglew-dev libglfw3-dev libx11-dev
  libstb-dev libpng-dev libjpeg-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-liberation2
)
tests=(libgtest-dev libgmock-dev googletest xvfb xauth xdotool x11-utils imagemagick)
bench=(libbenchmark-dev libirrlicht-dev libassimp-dev libcgal-dev valgrind xvfb)
fuzz=(clang)

packages=("${engine[@]}")
(($# > 0)) || set -- tests
for set in "$@"; do
  case $set in
    engine) ;;
    tests) packages+=("${tests[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    demo) packages+=(xvfb) ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    *)
      echo "install-deps: no package set '$set' (engine, tests, bench, demo or fuzz)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
