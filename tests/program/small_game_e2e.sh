#!/usr/bin/env bash
# Plays the README's small game as a person would, under an X server of its own: points at walls and
# sees the one under the pointer lit, holds the arrow keys to roll the ball into the walls and along
# them from corner to corner, checks the screen at each stop, and ends with Esc; the ball's place
# that the program prints at the end is where the walls held it.
#   small_game_e2e.sh PROGRAM PNG_PROBE
set -euo pipefail
if [[ "${1:-}" != --inside ]]; then
  exec bash "$(dirname "$0")/../../scripts/with-xvfb.sh" bash "$0" --inside "$@"
fi
program="$2"
probe="$3"

source "$(dirname "$0")/../demos/e2e_common.sh"

# The camera looks straight down from 20 above the yard's middle with a 90 degree view across the
# 800 pixels: a point (x, y, z) shows 400 x / (20 - y) pixels right of the centre (400, 300) and
# 400 z / (20 - y) above it. Rectangles x0 y0 x1 y1 in the window, end exclusive:
ball_middle=(392 292 408 308)      # the ball at (0, 1, 0)
ball_right=(582 292 598 308)       # the ball against the right wall, at (9, 1, 0)
ball_far_right=(582 103 598 118)   # in the far right corner, at (9, 1, 9)
ball_far_left=(202 103 218 118)    # in the far left corner, at (-9, 1, 9)
ball_near_left=(202 482 218 497)   # in the near left corner, at (-9, 1, -9)
far_wall=(380 60 420 74)           # the far wall's top: z 10 to 11, y 2
right_wall=(626 280 640 320)       # the right wall's top: x 10 to 11, y 2
ground=(290 390 310 410)           # the ground at (-5, 0, -5)

# probe_rect X0 Y0 X1 Y1: "green lit r g b" of the rectangle of the window in the latest grab.
win_x=0 win_y=0
probe_rect() {
  local x0=$1 y0=$2 x1=$3 y1=$4
  "$probe" "$shot" $((win_x + x0)) $((win_y + y0)) $((win_x + x1)) $((win_y + y1)) | sed -n 2p
}
# Colour tests on that line.
red() { local r g b; read -r _ _ r g b <<<"$1"; ((r > 150 && g < 100 && b < 100)); }
yellow() { local r g b; read -r _ _ r g b <<<"$1"; ((r > 180 && g > 150 && b < 80)); }
grey() { local r g b; read -r _ _ r g b <<<"$1"; ((r > 80 && (r - g) ** 2 < 625 && (g - b) ** 2 < 625)); }
lawn() { local r g b; read -r _ _ r g b <<<"$1"; ((g > r + 40 && g > b + 40)); }

# shows TEST X0 Y0 X1 Y1: whether the latest grab passes the test in the rectangle.
shows() {
  local test=$1
  shift
  "$test" "$(probe_rect "$@")"
}

# wait_for WHAT TEST X0 Y0 X1 Y1: grabs until the rectangle passes the test, for up to 40 s.
wait_for() {
  local what=$1 end=$((SECONDS + 40))
  shift
  while ((SECONDS < end)); do
    shot="$(grab now)"
    shows "$@" && return 0
    sleep 0.2
  done
  fail "$what: the screen never showed it (last: $(probe_rect "${@:2}"))"
}

start=$(date +%s)
"$program" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
# The window is made hidden, placed, then shown: it is where it stays once it is visible.
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tarnel$' | head -1) || fail "no game window"
eval "$(xdotool getwindowgeometry --shell "$window")"
win_x=$X win_y=$Y
echo "window $WIDTH x $HEIGHT at $X, $Y after $(($(date +%s) - start)) s"
[[ "$WIDTH $HEIGHT" == "800 600" ]] || fail "the window is $WIDTH x $HEIGHT, not 800 x 600"

# The pointer over the ground (it picks nothing there) and in the window, which then has the keys.
xdotool mousemove $((win_x + 300)) $((win_y + 400))
wait_for "the first frame" lawn "${ground[@]}"
echo "first frame after $(($(date +%s) - start)) s"
shows red "${ball_middle[@]}" || fail "no ball in the middle: $(probe_rect "${ball_middle[@]}")"
shows grey "${far_wall[@]}" || fail "the far wall is not grey: $(probe_rect "${far_wall[@]}")"
shows grey "${right_wall[@]}" || fail "the right wall is not grey: $(probe_rect "${right_wall[@]}")"

# The wall under the pointer is lit, and only that one.
xdotool mousemove $((win_x + 400)) $((win_y + 67))
wait_for "the far wall lit under the pointer" yellow "${far_wall[@]}"
shows grey "${right_wall[@]}" || fail "the right wall is lit too: $(probe_rect "${right_wall[@]}")"
xdotool mousemove $((win_x + 633)) $((win_y + 300))
wait_for "the right wall lit under the pointer" yellow "${right_wall[@]}"
shows grey "${far_wall[@]}" || fail "the far wall stays lit: $(probe_rect "${far_wall[@]}")"
xdotool mousemove $((win_x + 300)) $((win_y + 400))
wait_for "no wall lit over the ground" grey "${right_wall[@]}"
echo "picks seen after $(($(date +%s) - start)) s"

# hold KEYS WHAT RECT: holds the keys until the ball shows in the rectangle.
hold() {
  local keys=$1 what=$2 key
  shift 2
  for key in $keys; do xdotool keydown "$key"; done
  wait_for "$what" red "$@"
  for key in $keys; do xdotool keyup "$key"; done
}
# Right stops at the right wall; Right and Up together slide the ball up along it into the corner
# (a stopping wall would hold it where it was); Left rolls it along the far wall; Down and Left
# slide it down the left wall.
hold "Right" "the ball stopped by the right wall" "${ball_right[@]}"
shows red "${ball_middle[@]}" && fail "the ball is still in the middle"
hold "Right Up" "the ball slid up the right wall" "${ball_far_right[@]}"
hold "Left" "the ball rolled to the far left corner" "${ball_far_left[@]}"
hold "Down Left" "the ball slid down the left wall" "${ball_near_left[@]}"
shows red "${ball_far_left[@]}" && fail "the ball is still in the far left corner"
echo "ball moved after $(($(date +%s) - start)) s"

end_with_esc "the small game" 20
[[ "$(cat "$work/out.txt")" == "ball at -9.00 -9.00" ]] || fail "the ball did not end in the near left corner"
[[ ! -s "$work/err.txt" ]] || fail "it wrote to standard error"
echo "ended with status 0 after $(($(date +%s) - start)) s: $(cat "$work/out.txt")"
