#!/usr/bin/env bash
# The packed PNG run: small files of 16384 x 16384 images (1-bit grey, 1-bit palette, 8-bit grey,
# RGBA), each loaded through every image-loading command in a process of its own, with the
# process's peak memory (maximum resident set, /usr/bin/time) and the command's seconds; the
# first row is the display alone; DecodePixmap and DecodeCore rows (DECODE=0 leaves them out) are the
# two decoders alone, as RGBA. Needs a display: run it as with-xvfb.sh packed_png_run.sh.
# Usage: packed_png_run.sh [BUILD_DIR [PROBE]] (defaults: build, its image_load_probe).
set -euo pipefail
build=${1:-build}
probe=${2:-$build/tools/packed_png/image_load_probe}
maker=$build/tools/packed_png/packed_png
side=16384
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

measure() {  # command file loader
  local out
  out=$(/usr/bin/time -f 'rss_kb %M' "$probe" "$1" "$2" "$3" 2>&1) || true
  local loaded seconds rss
  loaded=$(sed -n 's/.* loaded \([01]\) .*/\1/p' <<<"$out")
  seconds=$(sed -n 's/.* seconds \([0-9.]*\).*/\1/p' <<<"$out")
  rss=$(sed -n 's/^rss_kb \([0-9]*\)/\1/p' <<<"$out")
  printf '%-9s %10s %-16s %6s %6s %8s %8s\n' "$4" "$5" "$1" "$3" "${loaded:--}" "${seconds:--}" \
    "$((${rss:-0} / 1024))"
}

printf '%-9s %10s %-16s %6s %6s %8s %8s\n' kind bytes command loader loaded seconds rss_mb
measure LoadTexture "$dir/none.png" 1 display 0
for kind in grey1 palette1 grey8 rgba8; do
  file=$dir/$kind.png
  "$maker" "$kind" "$side" "$file"
  bytes=$(stat -c %s "$file")
  if [[ ${DECODE:-1} == 1 ]]; then
    measure DecodePixmap "$file" 1 "$kind" "$bytes"
    measure DecodeCore "$file" 1 "$kind" "$bytes"
  fi
  measure LoadTexture "$file" 1 "$kind" "$bytes"
  measure LoadTexture "$file" 2 "$kind" "$bytes"
  measure LoadAnimTexture "$file" 1 "$kind" "$bytes"
  measure LoadAnimTexture "$file" 2 "$kind" "$bytes"
  measure LoadMaterial "$file" 1 "$kind" "$bytes"
  measure LoadTerrain "$file" 1 "$kind" "$bytes"
  measure LoadGeosphere "$file" 1 "$kind" "$bytes"
  rm -f "$file"
done
