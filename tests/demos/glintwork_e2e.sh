#!/usr/bin/env bash
# Drives the built Glintwork as a person would, under an X server of its own: waits for its window,
# takes a screenshot with Enter, switches every effect with the keys 1 to 6 and Tab, takes a second
# one, and ends it with an Esc tap; a second start ends with the window's close request, and starts
# without its shader or environment-map folder end at once saying which file is missing.
#   glintwork_e2e.sh CASE GLINTWORK_DIR PNG_PROBE WM_CLOSE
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
run_case Glintwork shader shader/pbr.vert fx fx/env.tga

# A copy of the program's folder, so the screenshots land in a folder of the test's own.
cp -r "$src_dir/Glintwork" "$src_dir/models" "$src_dir/textures" "$src_dir/shader" "$src_dir/fx" "$work/"

# Waits up to $1 seconds for a new screenshot beyond the $2 already there; prints its name.
wait_shot() {
  local limit=$(($1 * 10)) known="$2" i f
  for ((i = 0; i < limit; i++)); do
    mapfile -t shots < <(ls "$work" | grep -E '^screenshot_[0-9]+\.png$' | sort -t_ -k2 -n)
    if ((${#shots[@]} > known)); then
      f="$work/${shots[-1]}"
      # Written at once after the grab; read it when it parses.
      if "$probe" "$f" >/dev/null 2>&1; then
        echo "$f"
        return 0
      fi
    fi
    sleep 0.1
  done
  return 1
}

# Rectangles read from each screenshot: the overlay's first value and label columns, the FPS
# line, the three models, the background above them, and the flames at the bottom edge.
regions=(
  60 0 110 16   # 1: the PBR value ("on" / "off")
  60 80 140 96  # 2: the tone-map value
  0 0 50 16     # 3: the PBR label
  400 400 500 500  # 4: the left model
  910 400 1010 500  # 5: the middle model
  1420 400 1520 500  # 6: the right model
  800 150 1100 200  # 7: background between the overlay and the models
  0 1040 1920 1080  # 8: the bottom edge, where the flames rise
)

start=$(date +%s)
cd "$work"
./Glintwork &
pid=$!
wid="$(timeout 60 xdotool search --sync --name 'Glintshow' | head -1)" || fail "no Glintwork window"
echo "window $wid after $(($(date +%s) - start)) s"
# The fade-in ends at logic step 299 (about 4.8 s of the program's clock, longer on a loaded
# machine): wait until the screen shows the overlay and the middle model lit, then a little more.
shown=0
for ((i = 0; i < 120; i++)); do
  mapfile -t w < <("$probe" "$(grab fade)" 0 0 50 16 910 400 1010 500)
  read -r green _ _ _ _ <<<"${w[1]}"
  read -r _ lit _ _ _ <<<"${w[2]}"
  if ((green > 10 && lit > 8000)); then
    shown=1
    break
  fi
  sleep 1
done
((shown)) || fail "the scene did not fade in within 120 s: ${w[*]}"
echo "faded in after $(($(date +%s) - start)) s"
sleep 2
xdotool key Return
first="$(wait_shot 60 0)" || fail "no screenshot after Enter"
echo "first screenshot $(basename "$first") after $(($(date +%s) - start)) s"
mapfile -t a < <("$probe" "$first" "${regions[@]}")
echo "first: ${a[*]}"
[[ "${a[0]}" == "1920 1080" ]] || fail "first screenshot is ${a[0]}, not 1920 1080"
read -r _ _ _ _ _ <<<"${a[1]}"
for i in 1 3; do
  read -r green _ _ _ _ <<<"${a[$i]}"
  ((green > 10)) || fail "no overlay text in region $i: ${a[$i]}"
done
for i in 4 5 6; do
  read -r _ lit _ _ _ <<<"${a[$i]}"
  ((lit > 8000)) || fail "model region $i shows the clear colour: ${a[$i]}"
done
read -r _ lit _ _ _ <<<"${a[7]}"
((lit < 100)) || fail "the background is not the clear colour: ${a[7]}"
read -r _ lit _ _ _ <<<"${a[8]}"
((lit > 10000)) || fail "no flames at the bottom edge: ${a[8]}"

for key in 1 2 3 4 5 6 Tab; do
  xdotool key "$key"
  sleep 0.3
done
sleep 1
xdotool key Return
second="$(wait_shot 60 1)" || fail "no second screenshot"
mapfile -t b < <("$probe" "$second" "${regions[@]}")
echo "second: ${b[*]}"
[[ "${b[0]}" == "1920 1080" ]] || fail "second screenshot is ${b[0]}, not the desktop's 1920 1080"
read -r g1 _ _ _ _ <<<"${a[1]}"
read -r g2 _ _ _ _ <<<"${b[1]}"
((g2 > g1)) || fail "the PBR value did not turn from on to off ($g1 -> $g2 green pixels)"
[[ "${a[2]}" != "${b[2]}" ]] || fail "the tone-map value did not change"
[[ "${a[3]}" == "${b[3]}" ]] || fail "the PBR label changed: ${a[3]} / ${b[3]}"
for i in 4 5 6; do
  read -r _ _ r1 g1 b1 <<<"${a[$i]}"
  read -r _ _ r2 g2 b2 <<<"${b[$i]}"
  diff=$(( ${r1} - ${r2} )); diff=${diff#-}
  d2=$(( ${g1} - ${g2} )); d2=${d2#-}
  d3=$(( ${b1} - ${b2} )); d3=${d3#-}
  ((diff + d2 + d3 > 6)) || fail "model region $i did not change with the effects: ${a[$i]} / ${b[$i]}"
done
read -r _ lit _ _ _ <<<"${b[8]}"
read -r _ lit1 _ _ _ <<<"${a[8]}"
((lit < lit1 / 4)) || fail "the 2D effect still shows at the bottom edge: ${b[8]}"

end_with_tap Glintwork 15
echo "ended by an Esc tap with status 0 after $(($(date +%s) - start)) s"
