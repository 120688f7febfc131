#!/usr/bin/env bash
# Counts the instructions a pivot, a cube and a brush cost to make and free, at 1000 and at 100000
# objects alive at once: through the core's flat functions before the object layer starts
# ("alone"), through the same functions with the layer started ("flat") and through the program's
# commands ("handles"). Counted by valgrind's callgrind over the benchmark program's rounds alone,
# so the figures repeat exactly, whatever else the machine is doing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bench.sh --build-only
program=build-bench/bench/tarnel_bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# count WHO KIND N: writes the instructions an object to $out/WHO-KIND-N.
count() {
  local log=$out/$1-$2-$3.log
  valgrind --tool=callgrind --toggle-collect='bench::*counted_rounds*' --callgrind-out-file=/dev/null \
    "$program" --count_rounds "$1/$2/$3" >"$log.out" 2>"$log"
  local ir objects
  ir=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log")
  objects=$(sed -n 's/^objects counted: \([0-9]*\)$/\1/p' "$log.out")
  [[ -n "$ir" && -n "$objects" ]] || { echo "bench-instructions: $1/$2/$3 failed, see:" >&2; cat "$log" >&2; exit 1; }
  awk -v ir="$ir" -v n="$objects" 'BEGIN { printf "%.0f\n", ir / n }' >"$out/$1-$2-$3"
}

jobs=${TARNEL_JOBS:-$(nproc)}
for kind in pivots cubes brushes; do
  for who in alone flat handles; do
    for n in 1000 100000; do
      while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
      count "$who" "$kind" "$n" &
    done
  done
done
wait

printf '%-30s %12s %12s %12s\n' "instructions an object" "1000" "100000" "100000/1000"
for kind in pivots cubes brushes; do
  for who in alone flat handles; do
    small=$(cat "$out/$who-$kind-1000") large=$(cat "$out/$who-$kind-100000")
    awk -v s="$small" -v l="$large" -v label="$kind, $who" 'BEGIN { printf "%-30s %12d %12d %12.3f\n", label, s, l, l / s }'
  done
done
for kind in pivots cubes brushes; do
  for n in 1000 100000; do
    alone=$(cat "$out/alone-$kind-$n") handles=$(cat "$out/handles-$kind-$n")
    awk -v a="$alone" -v h="$handles" -v label="$kind at $n, handles/alone" 'BEGIN { printf "%-30s %12.2f\n", label, h / a }'
  done
done
