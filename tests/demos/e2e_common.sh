# What the end-to-end scripts share, sourced after their arguments are read (src_dir, probe, and
# for the demos wm_close): a work folder cleaned up at exit, failing with the program's output, the
# check that the X server is there, grabbing the screen (once, or until it shows something), waiting
# for the first frame, ending the program with Esc (held or tapped) or with the window's close
# request, and starts without data.
work="$(mktemp -d)"
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  xdotool keyup Escape 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [[ -f "$work/out.txt" ]] && sed 's/^/stdout: /' "$work/out.txt"
  [[ -f "$work/err.txt" ]] && sed 's/^/stderr: /' "$work/err.txt"
  exit 1
}

# Every step drives the X server that with-xvfb.sh started: without it nothing below can work.
xdotool getdisplaygeometry >/dev/null 2>&1 ||
  fail "cannot reach the X display '${DISPLAY:-}' (did with-xvfb.sh start its server?)"

# Grabs the whole screen (the window covers it) into $work/$1.png; fast compression, the file is
# read once.
grab() {
  import -window root -quality 10 "$work/$1.png" || fail "import could not grab the screen"
  echo "$work/$1.png"
}

# grab_until NAME SECONDS CHECK REGIONS...: grabs the screen until CHECK passes on what the probe
# reads of the regions (CHECK gets the probe's lines as its arguments, the size first), for up to
# SECONDS; the last grab's lines are left in the array got. On a loaded machine a frame may take a
# second or more, so a fixed wait after an input can grab the frame before the input was seen.
grab_until() {
  local name=$1 end=$((SECONDS + $2)) check=$3
  shift 3
  while :; do
    mapfile -t got < <("$probe" "$(grab "$name")" "$@")
    "$check" "${got[@]}" && return 0
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}

# The window shows before the scene is built; the first frame has come when a corner shows the
# clear colour. Waits up to 90 s.
wait_first_frame() {
  local i c
  for ((i = 0; i < 90; i++)); do
    c="$("$probe" "$(grab wait)" 0 1000 80 1080 | sed -n 2p)"
    [[ "$c" == "0 0 32 32 32" ]] && return 0
    sleep 1
  done
  fail "no frame drawn within 90 s of the window"
}

# wait_end NAME SECONDS WHAT: fails unless the program ends with status 0 within SECONDS of WHAT.
wait_end() {
  local name=$1 limit=$(($2 * 10)) i status=""
  for ((i = 0; i < limit; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && status=0 || status=$?
      break
    fi
    sleep 0.1
  done
  [[ -n "$status" ]] || fail "$name did not end within $2 s of $3"
  pid=""
  [[ "$status" == 0 ]] || fail "$name ended with status $status after $3"
}

# end_with_esc NAME SECONDS: Esc held until the program has gone.
end_with_esc() {
  xdotool keydown Escape
  wait_end "$1" "$2" "Esc held"
  xdotool keyup Escape
}

# end_with_tap NAME SECONDS: one quick Esc press and release, as a person taps it; at a few frames a
# second both fall between two of the program's polls.
end_with_tap() {
  xdotool key Escape
  wait_end "$1" "$2" "an Esc tap"
}

# end_with_close NAME WINDOW SECONDS: the close request a window manager sends when the window's
# close button is pressed (Xvfb has none, so the test sends it).
end_with_close() {
  "$wm_close" "$2" || fail "could not send $1's window the close request"
  wait_end "$1" "$3" "the close request"
}

# close_run NAME PROGRAM: starts the program once more and sends its window the close request as
# soon as the window shows; the request stays until the main loop reads it, which ends the program.
close_run() {
  local wid
  "$2" >"$work/close_out.txt" 2>"$work/close_err.txt" &
  pid=$!
  wid="$(timeout 60 xdotool search --sync --name 'Glintshow' | head -1)" || fail "no $1 window to close"
  end_with_close "$1" "$wid" 60
  [[ ! -s "$work/close_err.txt" ]] || fail "$1 wrote to stderr: $(cat "$work/close_err.txt")"
}

# start_without NAME FOLDER FILE: the program started from a folder of its own that has the data
# folders beside it but FOLDER; it must end at once with status 1 and one line on stderr naming FILE.
start_without() {
  local name=$1 folder=$2 file=$3 dir="$work/without_$2" from d status=0
  from="$(cd "$src_dir" && pwd)"
  mkdir "$dir"
  cp "$from/$name" "$dir/"
  for d in models textures shader fx; do
    [[ "$d" == "$folder" ]] || ln -s "$from/$d" "$dir/$d"
  done
  timeout 30 "$dir/$name" >"$dir/out.txt" 2>"$dir/err.txt" || status=$?
  mapfile -t lines <"$dir/err.txt"
  ((status == 1)) || fail "$name without $folder/ ended with status $status: ${lines[*]}"
  ((${#lines[@]} == 1)) && [[ "${lines[0]}" == "$name: "*"$file"*" is missing"* ]] ||
    fail "$name without $folder/ said: ${lines[*]}"
  echo "without $folder/: ${lines[0]}"
}

# run_case NAME FOLDER FILE FOLDER FILE: the demos' scripts take a case, $case_name. "missing"
# starts the program without each of the two folders (start_without) and "close" ends a start
# with the close request (close_run), and either ends the script; "play" returns, for the script
# to drive the program.
run_case() {
  case $case_name in
  missing)
    start_without "$1" "$2" "$3"
    start_without "$1" "$4" "$5"
    exit 0
    ;;
  close)
    close_run "$1" "$src_dir/$1"
    echo "ended by the close request with status 0"
    exit 0
    ;;
  play) ;;
  *) fail "no case '$case_name' (play, close or missing)" ;;
  esac
}
