#!/usr/bin/env bash
# The image memory run of the texture formats but DDS: for each format a real file of a
# SIDE x SIDE image (8192 by default) and, for the formats that have one, a tiny file whose header
# alone claims 16384 x 16384, each loaded through the texture commands and the two decoders alone
# in a process of its own, with the process's peak memory (maximum resident set, /usr/bin/time) and
# the command's seconds. The Floor row of each real file is a bare GL program's upload of an image
# of its sides (its RGBA pixels made, then mipmapped), in the same run; ratio is a row's peak over
# it. The first row is the display alone. Needs a display: run it as with-xvfb.sh image_memory_run.sh.
# Usage: image_memory_run.sh [BUILD_DIR] (default build); SIDE=4096 for a smaller run.
set -euo pipefail
build=${1:-build}
probe=$build/tools/packed_png/image_load_probe
maker=$build/tools/packed_png/big_image
side=${SIDE:-8192}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
floor=0

measure() {  # command file loader kind bytes
  local out loaded seconds rss ratio=-
  out=$(/usr/bin/time -f 'rss_kb %M' "$probe" "$1" "$2" "$3" 2>&1) || true
  loaded=$(sed -n 's/.* loaded \([01]\) .*/\1/p' <<<"$out")
  seconds=$(sed -n 's/.* seconds \([0-9.]*\).*/\1/p' <<<"$out")
  rss=$(( $(sed -n 's/^rss_kb \([0-9]*\)/\1/p' <<<"$out" || echo 0) / 1024 ))
  [[ $1 == Floor ]] && floor=$rss
  ((floor > 0)) && ratio=$(awk -v a="$rss" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')
  printf '%-10s %10s %-16s %6s %6s %8s %8s %6s\n' "$4" "$5" "$1" "$3" "${loaded:--}" "${seconds:--}" "$rss" "$ratio"
}

printf '%-10s %10s %-16s %6s %6s %8s %8s %6s\n' kind bytes command loader loaded seconds rss_mb ratio
measure LoadTexture "$dir/none.tga" 1 display 0
for kind in png tga bmp ppm psd hdr gif pic jpeg; do
  file=$dir/big.$kind
  if [[ $kind == png ]]; then "$build/tools/packed_png/packed_png" rgba8 "$side" "$file"
  else "$maker" "$kind" "$side" "$file"; fi
  bytes=$(stat -c %s "$file")
  floor=0
  measure Floor "$file" 1 "$kind" "$bytes"
  measure DecodePixmap "$file" 1 "$kind" "$bytes"
  measure DecodeCore "$file" 1 "$kind" "$bytes"
  for loader in 1 2; do
    measure LoadTexture "$file" "$loader" "$kind" "$bytes"
    measure LoadBrush "$file" "$loader" "$kind" "$bytes"
  done
  rm -f "$file"
done
floor=0
for kind in tiny-ppm tiny-pgm16 tiny-hdr tiny-psd tiny-gif tiny-gif-frames tiny-pic; do
  file=$dir/$kind
  "$maker" "$kind" 16384 "$file"
  bytes=$(stat -c %s "$file")
  measure DecodePixmap "$file" 1 "$kind" "$bytes"
  measure DecodeCore "$file" 1 "$kind" "$bytes"
  for loader in 1 2; do
    measure LoadTexture "$file" "$loader" "$kind" "$bytes"
    measure LoadAnimTexture "$file" "$loader" "$kind" "$bytes"
    measure LoadBrush "$file" "$loader" "$kind" "$bytes"
  done
done
