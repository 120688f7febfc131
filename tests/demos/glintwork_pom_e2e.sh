#!/usr/bin/env bash
# Drives the built Glintwork_POM as a person would, under an X server of its own: reads the GL limit
# lines it prints, grabs the screen (the program has no screenshot key) to see its model and overlay,
# presses Space, turns the model through its pitch with the pointer looking for the light markers'
# colours, and ends it with an Esc tap; a second start ends with the window's close request, and
# starts without each data folder it needs end at once saying which file is missing.
#   glintwork_pom_e2e.sh CASE PROGRAM_DIR PNG_PROBE WM_CLOSE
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
run_case Glintwork_POM models models/rounded.b3d fx fx/env.tga

start=$(date +%s)
"$src_dir/Glintwork_POM" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
timeout 60 xdotool search --sync --name 'Glintshow' >/dev/null || fail "no Glintwork_POM window"
echo "window after $(($(date +%s) - start)) s"

wait_first_frame
echo "first frame after $(($(date +%s) - start)) s"
# The limits are printed before the scene is built, so they are there once a frame is.
mapfile -t lines <"$work/out.txt"
((${#lines[@]} == 5)) || fail "${#lines[@]} lines on standard output, not 5"
prefixes=("Max Vertex Uniforms..: " "Max Fragment Uniforms: " "Max Vertex Attributes: "
  "GL Version:..........: " "GLSL Version.........: ")
for i in 0 1 2; do
  [[ "${lines[$i]}" =~ ^"${prefixes[$i]}"[1-9][0-9]*$ ]] || fail "line $((i + 1)) is '${lines[$i]}'"
done
for i in 3 4; do
  [[ "${lines[$i]}" == "${prefixes[$i]}"?* ]] || fail "line $((i + 1)) is '${lines[$i]}'"
done
[[ "${lines[4]}" =~ [0-9]+\.[0-9]+ ]] || fail "no shading-language version in '${lines[4]}'"

# Regions: the overlay's label, the place of the third letter of "off" (after "on" there is none), the
# second line, the model at the centre and the clear corner at the bottom left.
regions=(
  0 0 150 14        # 1: "Parallax Occlusion"
  176 0 192 14      # 2: beyond "on"
  0 15 150 29       # 3: the FPS line
  760 340 1160 740  # 4: the model
  0 900 120 1080    # 5: the corner
)
first="$(grab first)"
mapfile -t a < <("$probe" "$first" "${regions[@]}")
echo "first: ${a[*]}"
[[ "${a[0]}" == "1920 1080" ]] || fail "the grab is ${a[0]}, not 1920 1080"
read -r _ label _ _ _ <<<"${a[1]}"
((label > 50)) || fail "no overlay label: ${a[1]}"
read -r _ beyond _ _ _ <<<"${a[2]}"
((beyond == 0)) || fail "the switch does not read 'on' at start: ${a[2]}"
read -r _ fps _ _ _ <<<"${a[3]}"
((fps > 50)) || fail "no FPS line: ${a[3]}"
read -r _ model _ _ _ <<<"${a[4]}"
((model > 150000)) || fail "the model does not fill the centre: ${a[4]}"
read -r _ corner _ _ _ <<<"${a[5]}"
((corner < 200)) || fail "the corner is not the clear colour: ${a[5]}"

# switch_off SIZE LABEL BEYOND ...: whether the switch reads "off" (its third letter is there).
switch_off() {
  local beyond
  read -r _ beyond _ <<<"$3"
  ((beyond > 3))
}
xdotool key space
grab_until second 30 switch_off "${regions[@]}" || true
b=("${got[@]}")
echo "second: ${b[*]}"
read -r _ beyond _ _ _ <<<"${b[2]}"
((beyond > 3)) || fail "the switch does not read 'off' after Space: ${b[2]}"
[[ "${a[1]}" == "${b[1]}" ]] || fail "the overlay label changed: ${a[1]} / ${b[1]}"

# The markers orbit: the pointer's height pitches the model's pivot, and the lights with it, through
# a whole turn. Full-bright, each shows its colour exactly; white is left out (the overlay is white).
# The sweep ends once four have been seen; one that ends seeing fewer is made again, waiting longer
# at each height: on a loaded machine the frame of a height may come a second or more after the
# pointer got there.
colours=(255 0 0 255 128 0 255 255 0 0 255 0 0 255 255 0 0 255 255 0 255)
seen=(0 0 0 0 0 0 0)
count=0
for wait in 0.5 2 4; do
  for y in 0 135 270 405 540 675 810 945 1079; do
    xdotool mousemove 960 "$y"
    sleep "$wait"
    shot="$(grab "pitch_$y")"
    mapfile -t n < <("$probe" "$shot" --colours 6 "${colours[@]}")
    echo "pointer y $y after $wait s: ${n[*]}"
    for i in "${!n[@]}"; do
      if ((n[i] >= 25)); then seen[i]=1; fi
    done
    count=0
    for s in "${seen[@]}"; do count=$((count + s)); done
    ((count >= 4)) && break 2
  done
done
((count >= 4)) || fail "only $count of the seven marker colours were seen"
echo "$count of seven marker colours seen"

end_with_tap Glintwork_POM 10
[[ ! -s "$work/err.txt" ]] || fail "it wrote to standard error"
echo "ended by an Esc tap with status 0 after $(($(date +%s) - start)) s"
