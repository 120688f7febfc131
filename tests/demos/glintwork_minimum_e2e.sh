#!/usr/bin/env bash
# Drives the built Glintwork_minimum as a person would, under an X server of its own: starts it
# without each data folder it needs, grabs the screen (the program has no screenshot key) to see its
# gold model, turns it over with the pointer, ends it with an Esc tap, and ends a second start with
# the window's close request.
#   glintwork_minimum_e2e.sh CASE PROGRAM_DIR PNG_PROBE WM_CLOSE
set -euo pipefail
if [[ "${1:-}" != --inside ]]; then
  exec bash "$(dirname "$0")/../../scripts/with-xvfb.sh" bash "$0" --inside "$@"
fi
case_name="$2"
src_dir="$3"
probe="$4"
wm_close="$5"

source "$(dirname "$0")/e2e_common.sh"

# The "missing" and "close" cases end here; "play" goes on below.
run_case Glintwork_minimum models models/mat.b3d shader shader/pbr.vert

# Regions: the lower half of the model's ball, the front of its base, and the clear corners.
regions=(
  880 520 1040 620  # 1: the ball
  640 880 900 980   # 2: the base
  0 0 200 200       # 3: top-left corner
  1700 0 1920 200   # 4: top-right corner
)

# Gold: red over green over blue, well away from the grey clear colour.
gold() {
  local r g b
  read -r _ _ r g b <<<"$1"
  ((r > g && g > b + 20 && r > b + 35))
}

start=$(date +%s)
"$src_dir/Glintwork_minimum" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
timeout 60 xdotool search --sync --name 'Glintshow' >/dev/null || fail "no Glintwork_minimum window"
echo "window after $(($(date +%s) - start)) s"
wait_first_frame
echo "first frame after $(($(date +%s) - start)) s"
sleep 1
first="$(grab first)"
mapfile -t a < <("$probe" "$first" "${regions[@]}")
echo "first: ${a[*]}"
[[ "${a[0]}" == "1920 1080" ]] || fail "the grab is ${a[0]}, not 1920 1080"
for i in 1 2; do
  read -r _ lit _ _ _ <<<"${a[$i]}"
  ((lit > 12000)) || fail "region $i shows the clear colour: ${a[$i]}"
  gold "${a[$i]}" || fail "region $i is not gold: ${a[$i]}"
done
for i in 3 4; do
  read -r _ lit _ _ _ <<<"${a[$i]}"
  ((lit == 0)) || fail "corner $i is not the clear colour: ${a[$i]}"
done

# At the top edge the pivot pitches half a turn: the base goes up and the ball down.
# base_away SIZE MODEL BASE ...: whether the base has turned out of its region.
base_away() {
  local lit
  read -r _ lit _ <<<"$3"
  ((lit < 1000))
}
xdotool mousemove 960 0
grab_until second 30 base_away "${regions[@]}" || true
b=("${got[@]}")
echo "pointer at the top: ${b[*]}"
read -r _ lit _ _ _ <<<"${b[2]}"
((lit < 1000)) || fail "the base did not turn away with the pointer: ${b[2]}"
read -r _ lit _ _ _ <<<"${b[1]}"
((lit > 12000)) || fail "the model left the centre: ${b[1]}"

end_with_tap Glintwork_minimum 10
[[ ! -s "$work/out.txt" && ! -s "$work/err.txt" ]] || fail "it printed something"
echo "ended by an Esc tap with status 0 after $(($(date +%s) - start)) s"
