#!/usr/bin/env bash
# Runs the model viewer as a newcomer would, under an X server of its own: on a cube that our B3D
# writer makes it shows the cube in the middle of the window, a drag with the left button turns it
# (its corners then reach out past where the face-on cube ended), and Esc ends it with status 0 and
# nothing on standard error. On a file that is not there it ends with status 1 and says why, from
# the engine's debug log.
#   model_viewer_e2e.sh VIEWER B3D_WRITE PNG_PROBE
set -euo pipefail
if [[ "${1:-}" != --inside ]]; then
  exec bash "$(dirname "$0")/../../scripts/with-xvfb.sh" bash "$0" --inside "$@"
fi
viewer="$2"
b3d_write="$3"
probe="$4"

source "$(dirname "$0")/../demos/e2e_common.sh"

# The cube fitted from -1 to 1 and the camera 6 back, with a 90 degree view across the 800 pixels:
# face-on, its front face (5 away) spans 400 / 5 = 80 pixels each side of the centre (400, 300);
# turned 45 degrees about the vertical, its side corners (6 away) reach 400 * 1.414 / 6 = 94. In the
# window, end exclusive:
middle=(390 290 410 310)
beside=(308 295 316 305)   # between 84 and 92 pixels left of the centre
corner=(0 0 20 20)         # never reached by the cube

# away X0 Y0 X1 Y1: the share of the rectangle's pixels, in percent, away from the clear colour.
win_x=0 win_y=0
away() {
  local x0=$1 y0=$2 x1=$3 y1=$4 line
  line=$("$probe" "$shot" $((win_x + x0)) $((win_y + y0)) $((win_x + x1)) $((win_y + y1)) | sed -n 2p)
  read -r _ lit _ <<<"$line"
  echo $((lit * 100 / ((x1 - x0) * (y1 - y0))))
}
# wait_until WHAT X0 Y0 X1 Y1 CMP PERCENT: grabs until the rectangle's share away from the clear
# colour compares so (CMP -gt or -lt), for up to 40 s.
wait_until() {
  local what=$1 end=$((SECONDS + 40)) share=none
  local rect=("$2" "$3" "$4" "$5") cmp=$6 percent=$7
  while ((SECONDS < end)); do
    shot="$(grab now)"
    share=$(away "${rect[@]}")
    test "$share" "$cmp" "$percent" && return 0
    sleep 0.2
  done
  fail "$what: the screen never showed it (last: $share% away from the clear colour)"
}

"$b3d_write" cube "$work/cube.b3d"
"$viewer" "$work/cube.b3d" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tarnel$' | head -1) || fail "no viewer window"
eval "$(xdotool getwindowgeometry --shell "$window")"
win_x=$X win_y=$Y
[[ "$WIDTH $HEIGHT" == "800 600" ]] || fail "the window is $WIDTH x $HEIGHT, not 800 x 600"

# Until its first frame the window is black, away from the clear colour everywhere: the first frame
# has come when the corner shows the clear colour.
wait_until "the first frame" "${corner[@]}" -lt 5
wait_until "the cube in the middle" "${middle[@]}" -gt 95
[[ $(away "${beside[@]}") -lt 5 ]] || fail "the face-on cube already reaches past its front face"

# A drag of 90 pixels to the right: 45 degrees.
xdotool mousemove $((win_x + 300)) $((win_y + 300))
sleep 0.5
xdotool mousedown 1
sleep 0.5
xdotool mousemove $((win_x + 345)) $((win_y + 300))
sleep 0.5
xdotool mousemove $((win_x + 390)) $((win_y + 300))
sleep 0.5
xdotool mouseup 1
wait_until "the cube turned by the drag" "${beside[@]}" -gt 95
shows_middle=$(away "${middle[@]}")
((shows_middle > 95)) || fail "the turned cube left the middle ($shows_middle%)"

end_with_esc "the model viewer" 20
[[ ! -s "$work/err.txt" ]] || fail "it wrote to standard error"

# A file that is not there: status 1, and the reason on standard error.
status=0
"$viewer" "$work/none.b3d" >"$work/out.txt" 2>"$work/err.txt" || status=$?
[[ $status == 1 ]] || fail "a missing file ended with status $status, not 1"
grep -q "none.b3d.*no such file" "$work/err.txt" || fail "the missing file's reason was not reported"
echo "the model viewer showed and turned the cube, and reported the missing file"
