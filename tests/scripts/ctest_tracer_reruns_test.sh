#!/usr/bin/env bash
# The sanitizer run's reruns: a test that failed by the tracer crash runs again and may pass; a
# test that failed otherwise runs once only, even when it would pass a second time.
# Usage: ctest_tracer_reruns_test.sh PATH-TO-ctest-tracer-reruns.sh
set -uo pipefail
rerun=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# fake NAME FIRST-OUTPUT: a test command that prints FIRST-OUTPUT and fails on its first run,
# and passes on every later run; each run is counted in NAME.runs.
fake() {
  cat >"$work/$1.sh" <<SCRIPT
#!/usr/bin/env bash
echo run >>"$work/$1.runs"
if [[ \$(wc -l <"$work/$1.runs") -eq 1 ]]; then echo "$2"; exit 1; fi
echo passed
SCRIPT
  chmod +x "$work/$1.sh"
}

# suite DIR NAME...: a CTest directory whose tests are the fake commands named.
suite() {
  local dir=$1
  shift
  mkdir -p "$dir"
  : >"$dir/CTestTestfile.cmake"
  for name in "$@"; do echo "add_test($name \"$work/$name.sh\")" >>"$dir/CTestTestfile.cmake"; done
}

runs_of() { [[ -f $work/$1.runs ]] && wc -l <"$work/$1.runs" || echo 0; }

check() {  # check WHAT GOT EXPECTED
  if [[ $2 != "$3" ]]; then
    echo "FAIL: $1: $2, expected $3"
    failures=$((failures + 1))
  fi
}

cat >"$work/steady.sh" <<'SCRIPT'
#!/usr/bin/env bash
echo passed
SCRIPT
chmod +x "$work/steady.sh"

# The tracer's crash after a passed test: a second run, which passes.
fake tracer "[  PASSED  ] 1 test.
Tracer caught signal 11: addr=0x0 pc=0x0 sp=0x0
==1==LeakSanitizer has encountered a fatal error."
suite "$work/a" steady tracer
bash "$rerun" "$work/a" 3 >"$work/a.out" 2>&1
check "a tracer crash, then a pass: exit status" $? 0
check "a tracer crash, then a pass: runs" "$(runs_of tracer)" 2

# Any other failure is not run again, though a second run would pass.
fake fault "Expected equality of these values: 1 and 2"
suite "$work/b" steady fault
bash "$rerun" "$work/b" 3 >"$work/b.out" 2>&1
check "another failure: exit status" $? 1
check "another failure: runs" "$(runs_of fault)" 1

# Both in one suite: the tracer crash passes on its rerun, the fault still fails the suite.
rm -f "$work"/*.runs
suite "$work/c" tracer fault steady
bash "$rerun" "$work/c" 3 >"$work/c.out" 2>&1
check "both: exit status" $? 1
check "both: runs of the tracer crash" "$(runs_of tracer)" 2
check "both: runs of the fault" "$(runs_of fault)" 1

# Two tracer crashes in one suite: each is judged by its own first output, not by the log of the
# other's rerun, and each passes on its second run.
rm -f "$work"/*.runs
fake tracer2 "Tracer caught signal 11: addr=0x0 pc=0x0 sp=0x0"
suite "$work/e" tracer steady tracer2
bash "$rerun" "$work/e" 3 >"$work/e.out" 2>&1
check "two tracer crashes: exit status" $? 0
check "two tracer crashes: runs of the first" "$(runs_of tracer)" 2
check "two tracer crashes: runs of the second" "$(runs_of tracer2)" 2

# A crash on every run fails after the runs allowed.
cat >"$work/always.sh" <<SCRIPT
#!/usr/bin/env bash
echo run >>"$work/always.runs"
echo "Tracer caught signal 11"
exit 1
SCRIPT
chmod +x "$work/always.sh"
suite "$work/d" always
bash "$rerun" "$work/d" 3 >"$work/d.out" 2>&1
check "a crash every run: exit status" $? 1
check "a crash every run: runs" "$(runs_of always)" 3

if ((failures)); then
  for f in "$work"/?.out; do echo "--- $f"; cat "$f"; done
  exit 1
fi
echo "all cases as expected"
