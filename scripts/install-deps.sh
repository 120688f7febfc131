#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the demos need.
# Quick when everything is already present: apt is only asked when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgl1-mesa-dev libgl1-mesa-dri libglu1-mesa-dev libglew-dev libglfw3-dev
  libstb-dev libpng-dev libjpeg-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-liberation2
  libgtest-dev libgmock-dev googletest libbenchmark-dev libirrlicht-dev
  libx11-dev xvfb xauth xdotool x11-utils
  imagemagick valgrind
  clang
  libassimp-dev
  libcgal-dev
)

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
