#!/usr/bin/env bash
# Runs a build's CTest suite and gives a failed test further runs only when its output shows
# LeakSanitizer's exit-time tracer crash ("Tracer caught signal"); any other failure stands.
# Usage: ctest-tracer-reruns.sh BUILD-DIR RUNS [CTEST-ARGS...]  (RUNS: the most runs of a test)
set -uo pipefail

dir=$1 runs=$2
shift 2
tracer_crash="Tracer caught signal"
ctest=${CTEST:-ctest}

# The output of test NAME in the first run's log (a rerun writes a log of its own).
first_log=$(mktemp)
trap 'rm -f "$first_log"' EXIT
test_output() {
  awk -v name="$1" '
    !on && /^[0-9]+\/[0-9]+ Test: / && substr($0, index($0, " Test: ") + 7) == name { on = 1; next }
    on && index($0, "\"" name "\" end time") == 1 { exit }
    on { print }' "$first_log"
}

rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
"$ctest" --test-dir "$dir" --output-on-failure "$@" && exit 0
failed_list="$dir/Testing/Temporary/LastTestsFailed.log"
[[ -s $failed_list ]] || exit 1  # ctest itself failed, not a test
mapfile -t failed <"$failed_list"
cp "$dir/Testing/Temporary/LastTest.log" "$first_log"

status=0
for entry in "${failed[@]}"; do
  number=${entry%%:*} name=${entry#*:}
  output=$(test_output "$name")
  run=1
  while grep -qF "$tracer_crash" <<<"$output" && ((run < runs)); do
    ((++run))
    echo "== $name: the tracer crashed, run $run of $runs =="
    # The rerun draws without the software rasteriser's worker threads, which the tracer trips on.
    if output=$(LP_NUM_THREADS=0 "$ctest" --test-dir "$dir" --output-on-failure -I "$number,$number" 2>&1); then
      echo "$output" | tail -n 3
      continue 2
    fi
    echo "$output"
  done
  if grep -qF "$tracer_crash" <<<"$output"; then
    echo "== $name: failed $runs runs, the tracer crashing each time =="
  else
    echo "== $name: failed, and not by the tracer crash: no further run =="
  fi
  status=1
done
exit "$status"
