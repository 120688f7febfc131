#!/usr/bin/env bash
# Runs a command on an X server of its own: Xvfb with one 1920x1080x24 screen on the first free
# display, up for the whole command and stopped after it. The server never resets (-noreset): by
# default Xvfb resets whenever its last client leaves, and a client connecting during the reset
# loses its connection, which a run of many short test processes meets sooner or later.
# Usage: with-xvfb.sh COMMAND [ARGS...]; exits with the command's status.
set -euo pipefail
if (($# == 0)); then
  echo "usage: with-xvfb.sh COMMAND [ARGS...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "with-xvfb: Xvfb is not installed (Debian package xvfb)" >&2
  exit 2
fi

dir=$(mktemp -d)
# Xvfb picks the display itself (-displayfd), so servers started at the same moment never race for
# one number; it writes the number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$dir"
}
trap stop_server EXIT

for ((i = 0; i < 300; i++)); do
  grep -q '^[0-9]' "$dir/display" 2>/dev/null && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "with-xvfb: Xvfb ended before it took connections:" >&2
    cat "$dir/log" >&2
    exit 2
  fi
  sleep 0.1
done
if ! grep -q '^[0-9]' "$dir/display"; then
  echo "with-xvfb: Xvfb gave no display within 30 s" >&2
  exit 2
fi
export DISPLAY=":$(head -n 1 "$dir/display")"

status=0
"$@" || status=$?
exit "$status"
