# What the demos' end-to-end scripts share, sourced after their arguments are read (src_dir, probe):
# a work folder cleaned up at exit, failing with the program's output, grabbing the screen,
# waiting for the first frame, and holding Esc until the program has ended.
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

# Grabs the whole screen (the window covers it) into $work/$1.png; fast compression, the file is
# read once.
grab() {
  import -window root -quality 10 "$work/$1.png" || fail "import could not grab the screen"
  echo "$work/$1.png"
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

# end_with_esc NAME SECONDS: Esc is read as held once a pass, so it is held until the program has
# gone; fails unless it ends with status 0 within SECONDS.
end_with_esc() {
  local name=$1 limit=$(($2 * 10)) i status=""
  xdotool keydown Escape
  for ((i = 0; i < limit; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && status=0 || status=$?
      break
    fi
    sleep 0.1
  done
  xdotool keyup Escape
  [[ -n "$status" ]] || fail "$name did not end within $2 s of Esc"
  pid=""
  [[ "$status" == 0 ]] || fail "$name ended with status $status"
}
