#!/usr/bin/env bash
# Checks the layers through the includes: the core (engine/core/) names no header outside
# engine/core/ but the standard and system ones, the platform layer no engine header, and only
# platform/ names the windowing, font and image libraries.
# Usage: check-layers.sh [ROOT] (the repository by default); exits 1 naming every offending line.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
if [[ ! -d $root ]]; then
  echo "check-layers: no folder $root" >&2
  exit 2
fi
cd "$root"

sources=(-type f \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \))
found=0

# report RULE FILE...: every include line of the files whose target matches the extended regex
# in $pattern is printed with the rule it breaks.
report() {
  local rule=$1
  shift
  (($# > 0)) || return 0
  local hits
  hits=$(grep -HnP "^\\s*#\\s*include\\s*$pattern" "$@" || true)
  [[ -n $hits ]] || return 0
  local line
  while IFS= read -r line; do echo "$line: $rule"; done <<<"$hits"
  found=1
}

files_in() {
  local dir
  for dir in "$@"; do
    [[ -d $dir ]] && find "$dir" "${sources[@]}" -print
  done
  return 0
}

# The core: everything under engine/core/, its readers and file helpers included.
mapfile -t core < <(files_in engine/core)
mapfile -t platform < <(files_in platform)
mapfile -t outside < <(files_in engine demos)

# A quoted include of the core names a file under engine/core/ and never climbs out of it; an angle
# include names no folder of this repository.
pattern='("(?!engine/core/)|"[^"]*\.\./|<[^>]*\.\./|<(engine|platform|tests|demos|tools|bench)/)'
report "the core includes a header outside engine/core/" "${core[@]}"

pattern='[<"]([^">]*/)?engine/'
report "the platform layer includes an engine header" "${platform[@]}"

# FreeType's headers are named through macros (#include FT_FREETYPE_H) once ft2build.h is in.
pattern='([<"](GLFW|freetype|freetype2)/|[<"](ft2build|png|pngconf|jpeglib|jerror|jconfig|jmorecfg|turbojpeg)\.h[">]|FT_[A-Z0-9_]+_H)'
report "a windowing, font or image library header outside platform/" "${outside[@]}"

if ((found)); then
  echo "check-layers: layer rules broken" >&2
  exit 1
fi
echo "check-layers: the includes keep to the layers"
